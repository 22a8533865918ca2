#include "SnipeTestSupport.h"
#include "platform/Database.h"
#include "platform/Values.h"
#include "store/AuctionRecords.h"
#include "store/BSN_Log.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

// Another program holding the database's write lock on a thread of its own, so that it can let
// go while this thread waits for the lock (as a write of the refresh does).
class LockingProgram
{
public:
    LockingProgram() : m_path(gDB->path()) {}
    ~LockingProgram() { letGo(0); }
    LockingProgram(const LockingProgram &) = delete;
    LockingProgram &operator=(const LockingProgram &) = delete;

    bool hold()
    {
        std::future<bool> held = m_held.get_future();
        m_thread = std::thread([this] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locking"));
                db.setDatabaseName(m_path);
                m_held.set_value(db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")));
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_letGoAfterMs >= 0; });
                const int after = m_letGoAfterMs;
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(after));
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("locking"));
        });
        return held.get();
    }
    // Lets go afterMs from now, whatever this thread is doing then; 0 waits until it has.
    void letGo(int afterMs)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_letGoAfterMs < 0)
                m_letGoAfterMs = afterMs;
        }
        m_wake.notify_all();
        if (afterMs == 0 && m_thread.joinable())
            m_thread.join();
    }

private:
    QString m_path;
    std::promise<bool> m_held;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_letGoAfterMs = -1;
};

} // namespace

// Whole conversations against the practice site when the site, the network or the database
// fails at the worst moment. Money first: the final post must go out, and its result must be
// told as it is.
class TestSnipeFaults : public SnipeTestBase
{
    Q_OBJECT

    qint32 schedule(const QString &item, qint64 secondsFromNow, int bidSecs,
                    const std::vector<practice::Bid> &rivals = {})
    {
        practice::Auction a = f->siteAuction(item, secondsFromNow, 10.0);
        a.bids = rivals;
        f->site.addAuction(a);
        const qint32 key = f->addAuctionRow(item, 2, EngineFixture::siteWall(a.end), 20.0, 1, bidSecs);
        f->engine->QueueDueSnipes();
        return key;
    }
    bool conversationOver(qint32 key) { return ::conversationOver(*f, key); }
    // The schedule command with a write of the dialog's (its save or its unschedule).
    void scheduleCommand(qint32 key, bool unschedule, const std::function<auction_store::SnipeWrite()> &write)
    {
        const bool written = write() == auction_store::SnipeWrite::Written;
        f->engine->ScheduleSnipe(key, !written     ? ScheduleAnswer::Cancelled
                                      : unschedule ? ScheduleAnswer::Unscheduled
                                                   : ScheduleAnswer::Scheduled);
    }

private slots:
    void init()
    {
        f = std::make_unique<EngineFixture>();
        QVERIFY(f->isValid());
        gSettings->ConnectXPriortoBid = 1;
    }
    void cleanup() { f.reset(); }

    // One table: a fault on one step of the conversation, every time or a few times, and what
    // the user is told in the end (after the refresh that follows the auction's end).
    void faultOnAStep_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("endsIn");
        QTest::addColumn<int>("bidSecs");
        QTest::addColumn<bool>("won");
        QTest::addColumn<int>("statusAfterConversation");
        QTest::addColumn<int>("statusAfterRefresh");
        QTest::addColumn<QString>("logged");
        using K = practice::FaultKind;
        const QString noClock =
            QStringLiteral("Unable to Synchronize System Clock to eBay time... continuing with bidding process...");
        const QString mayHaveLanded =
            QStringLiteral("eBay did not confirm the final bid, but it may have received it.  The result will be "
                           "read from the auction page after the auction ends.");
        const QString confirmed = QStringLiteral("Bid placement of $20.00 for item #%1 Confirmed.");
        QTest::newRow("time page 500") << "TimeShow" << int(K::ServerError) << -1 << 8 << 2 << true << 3 << 4
                                       << noClock;
        QTest::newRow("time page empty") << "TimeShow" << int(K::Empty) << -1 << 8 << 2 << true << 3 << 4 << noClock;
        QTest::newRow("time page cut short")
            << "TimeShow" << int(K::CutShort) << -1 << 8 << 2 << true << 3 << 4 << noClock;
        QTest::newRow("time page dropped") << "TimeShow" << int(K::Drop) << -1 << 8 << 2 << true << 3 << 4 << noClock;
        QTest::newRow("time page hangs") << "TimeShow" << int(K::Delay) << -1 << 16 << 2 << true << 3 << 4 << noClock;
        QTest::newRow("preparatory bid 500 twice")
            << "MakeBid" << int(K::ServerError) << 2 << 8 << 2 << true << 3 << 4 << confirmed;
        QTest::newRow("final answer cut short")
            << "AcceptBid" << int(K::CutShort) << -1 << 8 << 2 << true << 3 << 4 << mayHaveLanded;
        // The site never took the bid, and its price stayed below the maximum: not placed, not outbid.
        QTest::newRow("final post dropped")
            << "AcceptBid" << int(K::Drop) << -1 << 8 << 2 << false << 3 << 7 << mayHaveLanded;
        QTest::newRow("final post 500") << "AcceptBid" << int(K::ServerError) << -1 << 8 << 2 << false << 3 << 7
                                        << mayHaveLanded;
        // A brief outage: the three sends are spread over the eight seconds, the last one lands.
        QTest::newRow("final post 500 twice, eight seconds")
            << "AcceptBid" << int(K::ServerError) << 2 << 13 << 8 << true << 3 << 4 << confirmed;
    }
    void faultOnAStep()
    {
        QFETCH(QString, command);
        QFETCH(int, kind);
        QFETCH(int, times);
        QFETCH(int, endsIn);
        QFETCH(int, bidSecs);
        QFETCH(bool, won);
        QFETCH(int, statusAfterConversation);
        QFETCH(int, statusAfterRefresh);
        QFETCH(QString, logged);
        const QString item = QStringLiteral("7001");
        f->site.setFault(target(command), {practice::FaultKind(kind), 60000, times});
        const qint32 key = schedule(item, endsIn, bidSecs);
        QVERIFY(f->runUntil([&] { return conversationOver(key); }, (endsIn + 10) * 1000));
        f->site.clearFaults();

        const QStringList log = f->auctionLog(key);
        const QString text = log.join(QStringLiteral(" | "));
        QVERIFY2(log.contains(QString(logged).replace(QLatin1String("%1"), item)), qPrintable(text));
        QCOMPARE(weAreHighBidder(item), won);
        QCOMPARE(status(key), statusAfterConversation);
        if (statusAfterConversation != 7)
            QVERIFY2(!log.contains(QStringLiteral("Snipe Aborted.")), qPrintable(text));
        // Every final post left before the end.
        const QList<practice::RecordedRequest> finals = posts(QStringLiteral("AcceptBid"), item);
        QVERIFY(!finals.isEmpty());
        const qint64 end = f->site.auction(item)->end.toMSecsSinceEpoch();
        for (const auto &r : finals)
            QVERIFY2(r.arrivalMs < end, qPrintable(QString::number(end - r.arrivalMs)));
        if (command == QLatin1String("AcceptBid") && times > 0) {
            // Spaced, so that an outage of a second or two is outlasted.
            QCOMPARE(finals.size(), times + 1);
            for (qsizetype i = 1; i < finals.size(); ++i)
                QVERIFY2(finals[i].arrivalMs - finals[i - 1].arrivalMs >= 1000,
                         qPrintable(QString::number(finals[i].arrivalMs - finals[i - 1].arrivalMs)));
        }

        refreshAfterTheEnd(item);
        QCOMPARE(status(key), statusAfterRefresh);
    }

    // A page that trickles in holds the only transfer; a snipe step that falls due meanwhile
    // makes it wait (it is fetched again later), and the final post leaves at its moment.
    void trickleInFlightMakesWay_data()
    {
        QTest::addColumn<qint64>("pieceBytes");
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("64 KB every 500 ms") << qint64(64 * 1024) << 500;
        QTest::newRow("a byte every 5 s") << qint64(1) << 5000;
    }
    void trickleInFlightMakesWay()
    {
        QFETCH(qint64, pieceBytes);
        QFETCH(int, pauseMs);
        f->engine->Inet1().setRequestTimeoutMs(InetTransfer::kDefaultTimeoutMs); // silence alone never ends it
        const QString slow = QStringLiteral("7010");
        f->site.addAuction(f->siteAuction(slow, 3600));
        f->addAuctionRow(slow, 1);
        practice::Fault trickle{practice::FaultKind::LargePage, pauseMs, -1, 4 * 1024 * 1024};
        trickle.pieceBytes = pieceBytes;
        f->site.setFault(target(QStringLiteral("ViewItem")), trickle);
        const QItemPtr refresh = refreshItem(*f, slow);
        f->engine->queue().Add(refresh);
        QVERIFY(f->runUntil([&] { return f->engine->Inet1().StillExecuting(); }));

        const QString item = QStringLiteral("7011");
        const qint32 key = schedule(item, 8, 3);
        QVERIFY2(f->runUntil([&] { return conversationOver(key); }, 20000),
                 qPrintable(f->auctionLog(key).join(QStringLiteral(" | "))));
        const QList<practice::RecordedRequest> finals = posts(QStringLiteral("AcceptBid"), item);
        QCOMPARE(finals.size(), 1);
        const qint64 end = f->site.auction(item)->end.toMSecsSinceEpoch();
        // The clock is set from a page of whole seconds: up to half a second early.
        QVERIFY2(finals[0].arrivalMs >= end - 3000 - 600 && finals[0].arrivalMs < end - 1000,
                 qPrintable(QString::number(end - finals[0].arrivalMs)));
        QVERIFY(weAreHighBidder(item));
        // The page that made way is still wanted.
        QVERIFY(f->engine->queue().IsRefreshing() || f->engine->mLastQueueItem == refresh);
    }

    // A snipe whose moment and end both passed while the program was not running: no bid was
    // made, the row says so, and the refresh after the end keeps it so.
    void missedSnipeIsToldAsMissed()
    {
        const QString item = QStringLiteral("7002");
        practice::Auction a = f->siteAuction(item, -5, 10.0);
        f->site.addAuction(a);
        const qint32 key = f->addAuctionRow(item, 2, EngineFixture::siteWall(a.end), 20.0, 1, 3);
        f->engine->QueueDueSnipes();
        QVERIFY(f->runUntil([&] { return conversationOver(key); }));
        QCOMPARE(status(key), 7);
        refreshAfterTheEnd(item);
        QCOMPARE(status(key), 7);
        const QStringList log = f->auctionLog(key);
        QVERIFY(log.contains(QStringLiteral("Auction has ended...too late to submit a bid.")));
        QVERIFY(!log.contains(QStringLiteral("You did not win this Auction.  You were outbid.")));
        QVERIFY(posts(QStringLiteral("AcceptBid"), item).isEmpty());
    }

    // Another connection holds the database across the final moment (as another program or a
    // backup would), or the disk is full: the bid goes out on time all the same, and what could
    // not be written is written once the database takes writes again.
    void databaseRefusesWritesAtTheMoment_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::newRow("write lock") << "BEGIN IMMEDIATE";
        QTest::newRow("read transaction") << "BEGIN";
        QTest::newRow("disk full") << "full";
    }
    void databaseRefusesWritesAtTheMoment()
    {
        QFETCH(QString, hold);
        const QString item = QStringLiteral("7003");
        const qint32 key = schedule(item, 8, 2);
        // Up to the key of the preparatory bid: the final post is all that is left.
        QVERIFY(f->runUntil([&] {
            const QItemPtr i = f->engine->mLastQueueItem;
            return i && i->Bid && i->Bid->PrimaryKey == key && !i->Bid->FinalFormData.isEmpty() &&
                   !f->engine->Inet1().StillExecuting();
        }));
        const qsizetype rowsBefore = f->auctionLog(key).size();

        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(gDB->path());
        QVERIFY(other.open());
        {
            QSqlQuery q(other);
            QSqlQuery own(gDB->connection());
            if (hold == QLatin1String("full")) {
                // No page beyond those the file has, and those filled.
                QVERIFY(own.exec(QStringLiteral("PRAGMA page_count")) && own.next());
                QVERIFY(own.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(own.value(0).toLongLong())));
                for (int i = 0; i < 100000; ++i)
                    if (!own.exec(QStringLiteral("INSERT INTO Logs (LOG_Auction, LOG_User, LOG_Message) VALUES "
                                                 "(0, 0, 'filler filler filler filler filler filler filler')")))
                        break;
                QVERIFY(own.lastError().text().contains(QStringLiteral("full"), Qt::CaseInsensitive));
            } else {
                QVERIFY2(q.exec(hold), qPrintable(q.lastError().text()));
                QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Auctions")) && q.next());
            }

            // Held across the moment and the end.
            QVERIFY(f->runUntil([&] { return conversationOver(key); }, 15000));
            QVERIFY(f->runUntil([&] { return f->site.now() > f->site.auction(item)->end; }, 15000));
            QCOMPARE(posts(QStringLiteral("AcceptBid"), item).size(), 1);
            QVERIFY(weAreHighBidder(item));
            QVERIFY(f->engine->records().held() > 0);
            QCOMPARE(f->auctionLog(key).size(), rowsBefore); // nothing got through meanwhile
            // Said once; with even the general log refusing it, by the window.
            QCOMPARE(f->window->databaseTroubles.size(), 1);

            if (hold == QLatin1String("full")) {
                QVERIFY(own.exec(QStringLiteral("DELETE FROM Logs WHERE LOG_Message LIKE 'filler%'")));
                QVERIFY(own.exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
            } else {
                q.exec(QStringLiteral("ROLLBACK"));
                q.finish();
            }
        }
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));

        // Written later, in order, with the report of the trouble once in the general log.
        QVERIFY(f->runUntil([&] { return f->engine->records().held() == 0; }, 5000));
        const QStringList log = f->auctionLog(key);
        const qsizetype closes =
            log.indexOf(QStringLiteral("Auction Closes in 2 Seconds: Finalizing bid of $20.00 for snipetester..."));
        QVERIFY2(closes >= 0, qPrintable(log.join(QStringLiteral(" | "))));
        QVERIFY2(log.last() == QStringLiteral("Bid placement of $20.00 for item #7003 Confirmed.") &&
                     !log.contains(QStringLiteral("Snipe Aborted.")),
                 qPrintable(log.join(QStringLiteral(" | "))));
        QCOMPARE(status(key), 3);
        QCOMPARE(f->generalLog().filter(QStringLiteral("could not write to its database")).size(), 1);
    }

    // Another program holds the database's write lock from the start of the conversation and
    // lets go after the end, while the refresh after the end waits to write: the result comes
    // after the snipe's own rows and status, and nothing held is written over it.
    void theResultComesAfterTheHeldWrites()
    {
        const QString item = QStringLiteral("8008");
        const qint32 key = schedule(item, 8, 2);
        LockingProgram other;
        QVERIFY(other.hold());
        QVERIFY(f->runUntil([&] { return over(key) && f->site.now() > f->site.auction(item)->end; }, 20000));
        QVERIFY(weAreHighBidder(item));
        QVERIFY(f->engine->records().held() > 0);
        QCOMPARE(status(key), 2);

        other.letGo(1500);
        f->engine->queue().Add(refreshItem(*f, item));
        const QString won = QStringLiteral("Congratulations, you have Won this Auction.");
        QVERIFY2(
            f->runUntil([&] { return f->auctionLog(key).contains(won) && f->engine->records().held() == 0; }, 15000),
            qPrintable(log(key)));
        QVERIFY(f->runUntilIdle());
        QCOMPARE(status(key), 4);
        const QStringList rows = f->auctionLog(key);
        QVERIFY2(rows.indexOf(QStringLiteral("Initiating Snipe...")) == 0 && rows.last() == won, qPrintable(log(key)));
        QVERIFY2(rows.filter(QStringLiteral("not applied")).isEmpty(), qPrintable(log(key)));
    }

    // The user unschedules while the preparatory bid is out and the database refuses the cancel's
    // writes; then saves a schedule, which reaches the row first. The held cancel does not undo
    // it (a restart would find no snipe), and the auction's log says why.
    void aHeldCancelNeverUndoesANewerSchedule_data()
    {
        QTest::addColumn<double>("maxBid");
        QTest::addColumn<int>("quantity");
        QTest::newRow("$25") << 25.0 << 1;
        QTest::newRow("$20 x1 again, as cancelled") << 20.0 << 1;
        QTest::newRow("quantity 2") << 20.0 << 2;
    }
    void aHeldCancelNeverUndoesANewerSchedule()
    {
        QFETCH(double, maxBid);
        QFETCH(int, quantity);
        const QString item = QStringLiteral("8009");
        practice::Auction a = f->siteAuction(item, 30, 10.0);
        a.quantity = 3;
        f->site.addAuction(a);
        f->site.setFault(target(QStringLiteral("MakeBid")), {practice::FaultKind::Delay, 1500, 1});
        const qint32 key = f->addAuctionRow(item, 2, EngineFixture::siteWall(a.end), 20.0, 1, 3);
        f->engine->QueueDueSnipes();
        QVERIFY(f->runUntil([&] {
            const QItemPtr i = f->engine->mLastQueueItem;
            return i && i->Bid && i->Bid->PrimaryKey == key && i->Bid->GetNextAction() == BNBidTalk::PrepareBid &&
                   f->engine->Inet1().StillExecuting();
        }));
        scheduleCommand(key, true, [&] { return auction_store::unscheduleSnipe(*gDB, key, 2); });
        LockingProgram other;
        QVERIFY(other.hold());
        QVERIFY(f->runUntil([&] { return over(key) && f->engine->records().held() > 0; }));

        // Free again: the save lands at once, before the held writes are tried.
        other.letGo(0);
        scheduleCommand(key, false, [&] { return auction_store::scheduleSnipe(*gDB, key, 1, maxBid, 3, quantity); });
        QVERIFY(f->runUntil([&] { return f->engine->records().held() == 0; }, 5000));
        QCOMPARE(status(key), 2);
        QCOMPARE(f->column(key, QStringLiteral("AUC_MaxBid")).toDouble(), maxBid);
        QCOMPARE(f->column(key, QStringLiteral("AUC_BidQuantity")).toInt(), quantity);
        const QStringList rows = f->auctionLog(key);
        QVERIFY2(rows.contains(QStringLiteral("Snipe Aborted: User Canceled Bid.")) &&
                     rows.contains(QStringLiteral("A held change to this auction was not applied: the auction changed "
                                                  "since.")),
                 qPrintable(log(key)));
    }
};

QTEST_MAIN(TestSnipeFaults)
#include "TestSnipeFaults.moc"
