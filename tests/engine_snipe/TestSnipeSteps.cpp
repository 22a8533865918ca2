/*
 * Tests single steps of a snipe conversation by calling ServeQueue once, or a set number of times,
 * on a clock frozen at m_now, then checking the next action, queue contents, log rows and row
 * columns. init freezes the clock and cleanup unfreezes it before the fixture goes, so siteIn
 * yields ends an exact number of seconds from the program's site time. snipeItem makes queue items
 * that start at any next action, so a test can begin mid-conversation. Connection steps stand
 * NetworkManager in with FakeNmcli, and run a ClockRunner while a dial waits. Tests that reach the
 * site check only that nothing was sent, or which command came first.
 */
#include "MsgBoxRecorder.h"
#include "SnipeTestSupport.h"
#include "engine/ebayURLS.h"
#include "platform/Database.h"
#include "store/AuctionRecords.h"
#include "store/BSN_Log.h"

#include <QtTest>

// Registers AbortReason with the meta-type system so it can be a QTest data column in
// abortTakesTheRowOffTheGrid.
Q_DECLARE_METATYPE(AuctionEngine::AbortReason)

// The steps of a snipe that need no reply from the site, on a clock the test holds still.
class TestSnipeSteps : public QObject
{
    Q_OBJECT

    std::unique_ptr<EngineFixture> f;
    // The instant the clock is frozen at. siteNow derives from it through TimeOffset, as
    // siteClockIsLocalLessTheOffset shows.
    const QDateTime m_now{QDate(2026, 12, 10), QTime(12, 0, 0)};

    // Ends are measured from the program's site clock, not local time, so they stay right for any
    // TimeOffset.
    QDateTime siteIn(qint64 seconds) const { return AuctionEngine::siteNow().addSecs(seconds); }

private slots:
    void init()
    {
        f = std::make_unique<EngineFixture>();
        QVERIFY(f->isValid());
        // Frozen after the fixture is built, so every step in the test sees one unchanging now.
        Clock::freeze(m_now);
    }
    void cleanup()
    {
        // Unfrozen before the fixture is dropped, so its teardown runs on the normal clock.
        Clock::unfreeze();
        f.reset();
    }

    // The boundary of the wait step when ConnectXPriortoBid is 5. At 310 s left the snipe keeps
    // waiting (action 0); at 309 it moves to action 1 and logs its start.
    void waitStep_data()
    {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<int>("nextAction");
        QTest::newRow("310 left waits") << qint64(310) << 0;
        QTest::newRow("309 left starts") << qint64(309) << 1;
    }
    void waitStep()
    {
        QFETCH(qint64, secondsLeft);
        QFETCH(int, nextAction);
        gSettings->ConnectXPriortoBid = 5;
        const qint32 key = f->addAuctionRow(QStringLiteral("100"), 2);
        auto item = snipeItem(*f, key, siteIn(secondsLeft), 10);
        f->engine->queue().Add(item);
        f->engine->ServeQueue();
        QCOMPARE(item->Bid->GetNextAction(), nextAction);
        // Either way the item goes back in the queue: waiting and starting both leave work to do.
        QCOMPARE(f->engine->queue().Count(), 1); // put back either way
        QCOMPARE(f->auctionLog(key),
                 nextAction == 1 ? QStringList{QStringLiteral("Initiating Snipe...")} : QStringList());
        // The wait step never talks to the site.
        QVERIFY(f->site.requests().empty());
    }

    // siteNow is m_now minus TimeOffset hours. An offset of 3 gives m_now − 3 h; an offset of −2
    // gives m_now + 2 h.
    void siteClockIsLocalLessTheOffset()
    {
        gSettings->TimeOffset = 3;
        QCOMPARE(AuctionEngine::siteNow(), m_now.addSecs(-3 * 3600));
        gSettings->TimeOffset = -2;
        QCOMPARE(AuctionEngine::siteNow(), m_now.addSecs(2 * 3600));
    }

    // Ended by a clock the site set in this run; on a clock never synchronised the conversation
    // begins, and its synchronisation tells.
    void endedBeforeTheFirstStep_data()
    {
        QTest::addColumn<bool>("synchronised");
        QTest::newRow("synchronised clock") << true;
        QTest::newRow("clock not synchronised") << false;
    }
    // The end is exactly now. Once the site has set the clock, the snipe is dropped from the queue
    // with status 7 and two log rows. Without that, it moves to action 1, status 2, and only logs
    // its start.
    void endedBeforeTheFirstStep()
    {
        QFETCH(bool, synchronised);
        // Only the first data row marks the clock as set by the site.
        if (synchronised)
            synchroniseAsItReads();
        const qint32 key = f->addAuctionRow(QStringLiteral("101"), 2, QDateTime(), 20.0, 1);
        const QItemPtr item = snipeItem(*f, key, siteIn(0), 10);
        f->engine->queue().Add(item);
        f->engine->ServeQueue();
        if (!synchronised) {
            QCOMPARE(item->Bid->GetNextAction(), 1);
            QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 2);
            QCOMPARE(f->auctionLog(key), QStringList{QStringLiteral("Initiating Snipe...")});
            return;
        }
        // Aborted and not put back: the queue is empty.
        QCOMPARE(f->engine->queue().Count(), 0);
        // No bid was made: the row is not "bid submitted".
        QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 7);
        QCOMPARE(f->auctionLog(key), QStringList({QStringLiteral("Auction has ended...too late to submit a bid."),
                                                  QStringLiteral("Snipe Aborted.")}));
    }

    void cancelledAtItsNextStep_data()
    {
        QTest::addColumn<int>("nextAction");
        QTest::newRow("waiting") << 0;
        QTest::newRow("before the final bid") << 4;
    }
    // At a waiting step and just before the final bid alike, the cancel takes effect on the next
    // serve. The queue empties, status returns to 1, and maximum and quantity are zeroed.
    void cancelledAtItsNextStep()
    {
        QFETCH(int, nextAction);
        const qint32 key = f->addAuctionRow(QStringLiteral("102"), 2, QDateTime(), 20.0, 1);
        auto item = snipeItem(*f, key, siteIn(600), 10, 20.0, 1, nextAction);
        f->engine->queue().Add(item);
        // The user's unschedule writes the row, then cancels the conversation.
        QVERIFY(auction_store::unscheduleSnipe(*gDB, key, 2) == auction_store::SnipeWrite::Written);
        // RemoveBid must report that it found the bid and must set CancelBid on the live item; the
        // re-add below then lets ServeQueue see that flag.
        QVERIFY(f->engine->queue().RemoveBid(key, *gCurrentUser, f->engine->mLastQueueItem));
        QVERIFY(item->Bid->CancelBid);
        f->engine->queue().Add(item); // as if it had been in flight
        f->engine->ServeQueue();
        QCOMPARE(f->engine->queue().Count(), 0);
        QCOMPARE(f->auctionLog(key),
                 QStringList({QStringLiteral("Bid Canceled..."), QStringLiteral("Snipe Aborted: User Canceled Bid.")}));
        QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 1);
        QCOMPARE(f->column(key, QStringLiteral("AUC_MaxBid")).toDouble(), 0.0);
        QCOMPARE(f->column(key, QStringLiteral("AUC_BidQuantity")).toInt(), 0);
    }

    // Each connections row is tab-separated; dialUpThatComesUp shows the fourth field going from 0
    // to 1 when the entry is brought up. Types 2 and 3 log Already Connected with no entries at
    // all. Type 1 with its entry down logs connecting and sets ConnectedBySnipe. Type 0 with its
    // entry up counts as connected.
    void connectStepByConnectionType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("connections");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("bySnipe");
        QTest::newRow("direct") << 2 << QByteArray()
                                << QStringList({QStringLiteral("Checking to see if connected to the Internet..."),
                                                QStringLiteral("Already Connected...")})
                                << false;
        QTest::newRow("proxy") << 3 << QByteArray()
                               << QStringList({QStringLiteral("Checking to see if connected to the Internet..."),
                                               QStringLiteral("Already Connected...")})
                               << false;
        QTest::newRow("AOL, offline: no dialling")
            << 1 << QByteArray("Home Modem\tu1\tgsm\t0\t\n")
            << QStringList({QStringLiteral("Checking to see if connected to the Internet..."),
                            QStringLiteral("Not connected... connecting now...")})
            << true;
        QTest::newRow("dial-up, already up")
            << 0 << QByteArray("Home Modem\tu1\tgsm\t1\t\n")
            << QStringList({QStringLiteral("Checking to see if connected to the Internet..."),
                            QStringLiteral("Already Connected...")})
            << false;
    }
    // Every type ends at next action 2, with the snipe still queued.
    void connectStepByConnectionType()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, connections);
        QFETCH(QStringList, log);
        QFETCH(bool, bySnipe);
        // The fake lives in the fixture's folder and takes the listed connections as its state.
        FakeNmcli nm(f->folder.path(), connections);
        gSettings->ConnectionType = type;
        const qint32 key = f->addAuctionRow(QStringLiteral("103"), 2);
        auto item = snipeItem(*f, key, siteIn(600), 10, 20.0, 1, 1);
        f->engine->queue().Add(item);
        f->engine->ServeQueue();
        QCOMPARE(item->Bid->GetNextAction(), 2);
        QCOMPARE(item->Bid->ConnectedBySnipe, bySnipe);
        QCOMPARE(f->auctionLog(key), log);
        QCOMPARE(f->engine->queue().Count(), 1);
    }

    // FAKE_NMCLI_FAIL up=4 makes bringing the entry up fail. Visits one to four each count a
    // reconnection attempt, log a retry, and stay at action 1. The fifth visit aborts with status
    // 7, moves the row to closedFolder, and leaves the message "Unable to Connect...".
    void dialUpGivesUpOnTheFifthVisit()
    {
        FakeNmcli nm(f->folder.path(), "Home Modem\tu1\tgsm\t0\t\n");
        // Kept in scope across every ServeQueue, since each dial is followed by a wait.
        ClockRunner dialWaitPasses;
        qputenv("FAKE_NMCLI_FAIL", "up=4");
        gSettings->ConnectionType = 0;
        gSettings->PhoneBookEntry = QStringLiteral("Home Modem");
        const qint32 key = f->addAuctionRow(QStringLiteral("104"), 2, QDateTime(), 20.0, 1);
        auto item = snipeItem(*f, key, siteIn(3600), 10, 20.0, 1, 1);
        f->engine->queue().Add(item);
        for (int visit = 1; visit <= 4; ++visit) {
            f->engine->ServeQueue();
            QCOMPARE(item->Bid->ReconnectionAttempts, visit);
            QCOMPARE(item->Bid->GetNextAction(), 1);
            QCOMPARE(f->engine->queue().Count(), 1);
        }
        f->engine->ServeQueue();
        QCOMPARE(f->engine->queue().Count(), 0);
        const QStringList log = f->auctionLog(key);
        QCOMPARE(log.count(QStringLiteral("Connection Failed... Retrying...")), 4);
        QCOMPARE(log.mid(log.size() - 2),
                 QStringList({QStringLiteral("Unable to connect to internet, unable to place bid."),
                              QStringLiteral("Snipe Aborted.")}));
        QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 7);
        QCOMPARE(f->column(key, QStringLiteral("AUC_Folder")).toInt(), f->closedFolder);
        QCOMPARE(item->message, QStringLiteral("Unable to Connect..."));
    }

    // A snipe dials by itself: no box waits for an answer while its moment comes, whatever the
    // dial-up layer has to say; it is in the general log.
    void dialingAloneAsksNobody_data()
    {
        QTest::addColumn<QByteArray>("connections"); // empty: no nmcli at all
        QTest::addColumn<QString>("said");
        QTest::newRow("no nmcli") << QByteArray() << "Unable to dial: NetworkManager's nmcli was not found";
        QTest::newRow("no such entry") << QByteArray("Other\tu2\tgsm\t0\t\n") << "Unable to resolve Phonebook Entry";
    }
    // Whether nmcli is missing or the entry is not listed, the failure goes to the general log, no
    // message box appears, and the snipe logs a retry of its own.
    void dialingAloneAsksNobody()
    {
        QFETCH(QByteArray, connections);
        QFETCH(QString, said);
        std::unique_ptr<FakeNmcli> nm;
        QTemporaryDir noTools;
        // PATH is saved so it can be restored straight after the serve, before any check that
        // could end the test early.
        const QByteArray path = qgetenv("PATH");
        if (connections.isEmpty())
            qputenv("PATH", noTools.path().toLocal8Bit());
        else
            nm = std::make_unique<FakeNmcli>(f->folder.path(), connections);
        ClockRunner dialWaitPasses;
        gSettings->ConnectionType = 0;
        gSettings->PhoneBookEntry = QStringLiteral("Home Modem");
        const qint32 key = f->addAuctionRow(QStringLiteral("107"), 2);
        auto item = snipeItem(*f, key, siteIn(3600), 10, 20.0, 1, 1);
        f->engine->queue().Add(item);
        // Set up before the serve so it captures any box raised during the dial step.
        MsgBoxRecorder boxes;
        f->engine->ServeQueue();
        qputenv("PATH", path);
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY2(!f->generalLog().filter(said).isEmpty(), qPrintable(f->generalLog().join(QStringLiteral(" | "))));
        QVERIFY(f->auctionLog(key).contains(QStringLiteral("Connection Failed... Retrying...")));
    }

    // A dial that comes up moves the snipe to action 2, marks it as connected by itself, and
    // leaves the fake's entry in the up state.
    void dialUpThatComesUp()
    {
        FakeNmcli nm(f->folder.path(), "Home Modem\tu1\tgsm\t0\t\n");
        ClockRunner dialWaitPasses;
        gSettings->ConnectionType = 0;
        gSettings->PhoneBookEntry = QStringLiteral("Home Modem");
        const qint32 key = f->addAuctionRow(QStringLiteral("105"), 2);
        auto item = snipeItem(*f, key, siteIn(3600), 10, 20.0, 1, 1);
        f->engine->queue().Add(item);
        f->engine->ServeQueue();
        QCOMPARE(item->Bid->GetNextAction(), 2);
        QVERIFY(item->Bid->ConnectedBySnipe);
        QCOMPARE(f->auctionLog(key).last(), QStringLiteral("Connected Successfully..."));
        QVERIFY(nm.read().contains("Home Modem\tu1\tgsm\t1"));
    }

    // The done step hangs up only when DisconnectAfterSnipe is 1 and the queue holds nothing else.
    void doneHangsUpOnlyWhenNothingElseWaits_data()
    {
        QTest::addColumn<int>("disconnect");
        QTest::addColumn<bool>("otherQueued");
        QTest::addColumn<bool>("hungUp");
        QTest::newRow("queue empty") << 1 << false << true;
        QTest::newRow("another item queued") << 1 << true << false;
        QTest::newRow("not asked to") << 0 << false << false;
    }
    void doneHangsUpOnlyWhenNothingElseWaits()
    {
        QFETCH(int, disconnect);
        QFETCH(bool, otherQueued);
        QFETCH(bool, hungUp);
        FakeNmcli nm(f->folder.path(), "Home Modem\tu1\tgsm\t1\t\n");
        gSettings->ConnectionType = 0;
        gSettings->DisconnectAfterSnipe = static_cast<qint16>(disconnect);
        // Status 3 and, below, next action 8 with an end 5 s past: the snipe is at its done step.
        const qint32 key = f->addAuctionRow(QStringLiteral("106"), 3);
        f->engine->queue().Add(snipeItem(*f, key, siteIn(-5), 10, 20.0, 1, 8));
        if (otherQueued) {
            // A background refresh of another item, which should keep the line up.
            f->engine->queue().Add(
                BNQItem::refresh(QStringLiteral("999"), f->userKey, f->openFolder, BNQItem::BackgroundPriority));
        }
        f->engine->ServeQueue();
        QCOMPARE(nm.read().contains("Home Modem\tu1\tgsm\t0"), hungUp);
        QCOMPARE(f->auctionLog(key).contains(QStringLiteral("Snipe Complete: Disconnecting from the Internet...")),
                 hungUp);
    }

    // snipes lists label:next action:seconds left, separated by ";". sent names the snipe expected
    // to be served. command is the first request the site records.
    void servingOrderOfSnipes_data()
    {
        // Snipes as label:next action:seconds left, each posting its final bid 10 s before the end.
        QTest::addColumn<QString>("snipes");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("after"); // label:next action of each after the tick
        QTest::newRow("waiting snipes do not use up the tick") << "w1:0:200;w2:0:200;w3:0:200;p:3:600"
                                                               << "p"
                                                               << "MakeBid"
                                                               << "w1:1,w2:1,w3:1,p:3";
        QTest::newRow("a due final post goes before another's clock synchronisation") << "c:2:600;a:4:5"
                                                                                      << "a"
                                                                                      << "AcceptBid"
                                                                                      << "c:2,a:4";
        QTest::newRow("a due final post goes before another's preparatory bid") << "c:3:600;a:4:5"
                                                                                << "a"
                                                                                << "AcceptBid"
                                                                                << "c:3,a:4";
        QTest::newRow("of two due final posts, the one due first") << "a:4:5;b:4:3;c:4:9"
                                                                   << "b"
                                                                   << "AcceptBid"
                                                                   << "a:4,b:4,c:4";
        QTest::newRow("a nearer snipe's preparatory bid before a farther one's clock") << "c:2:600;n:3:30"
                                                                                       << "n"
                                                                                       << "MakeBid"
                                                                                       << "c:2,n:3";
        QTest::newRow("a final post not yet due keeps its place") << "c:3:600;a:4:30"
                                                                  << "c"
                                                                  << "MakeBid"
                                                                  << "c:3,a:4";
    }
    // One ServeQueue chooses one snipe to send. Waiting snipes can still move from 0 to 1 in the
    // same tick without sending, as the first row shows.
    void servingOrderOfSnipes()
    {
        QFETCH(QString, snipes);
        QFETCH(QString, sent);
        gSettings->ConnectXPriortoBid = 5;
        QList<QPair<QString, QItemPtr>> items;
        for (const QString &spec : snipes.split(QLatin1Char(';'))) {
            const QStringList p = spec.split(QLatin1Char(':'));
            // Item numbers from "210" upward: size 0 gives "2" followed by "10".
            const QString item = QStringLiteral("2%1").arg(items.size() + 10);
            f->site.addAuction(f->siteAuction(item, p[2].toLongLong()));
            const qint32 key = f->addAuctionRow(item, 2, QDateTime(), 20.0, 1);
            auto snipe = snipeItem(*f, key, siteIn(p[2].toLongLong()), 10, 20.0, 1, p[1].toInt());
            // FinalFormData is filled in so a snipe at action 4 has a final form ready without a
            // preparatory reply.
            snipe->Bid->FinalFormData = QStringLiteral("MfcISAPICommand=AcceptBid&item=") + item;
            f->engine->queue().Add(snipe);
            items << qMakePair(p[0], snipe);
        }

        // Worked cases with the 10 s window. a:4:5 is due, so it goes ahead of c. a:4:30 is not
        // due yet, so c's MakeBid goes. Among 5, 3 and 9 s left, b at 3 goes first.
        f->engine->ServeQueue();
        QStringList after;
        for (const auto &i : items) {
            after << QStringLiteral("%1:%2").arg(i.first).arg(i.second->Bid->GetNextAction());
            if (i.first == sent)
                QCOMPARE(f->engine->mLastQueueItem, i.second);
        }
        QTEST(after.join(QLatin1Char(',')), "after");
        // The chosen snipe's request is in flight. Running until the site records it shows which
        // command went first.
        QVERIFY(f->engine->Inet1().StillExecuting());
        QVERIFY(f->runUntil([&] { return f->site.requestCount() > 0; }));
        QTEST(f->site.requests().front().command, "command");
    }

    // The preparatory bid went out at 20 but MaxBid is now 25. The final step clears
    // FinalFormData, returns to action 3, logs the new amount, and sends nothing.
    void changedMaximumMakesANewPreparatoryBid()
    {
        const qint32 key = f->addAuctionRow(QStringLiteral("108"), 2, QDateTime(), 25.0, 1);
        auto item = snipeItem(*f, key, siteIn(5), 10, 20.0, 1, 4);
        item->Bid->FinalFormData = QStringLiteral("MfcISAPICommand=AcceptBid&item=108&maxbid=20");
        item->Bid->MaxBid = 25.0; // the user saved a new maximum after the preparatory bid
        f->engine->queue().Add(item);
        f->engine->ServeQueue();
        QCOMPARE(item->Bid->GetNextAction(), 3);
        QVERIFY(item->Bid->FinalFormData.isEmpty());
        QVERIFY(f->site.requests().empty());
        QCOMPARE(f->auctionLog(key).last(),
                 QStringLiteral("Maximum bid or quantity changed: making a new preparatory bid of $25.00."));
    }

    void unsendableRequests()
    {
        // An address that cannot be sent to: the refresh is logged and dropped; a final post is
        // tried again while sends are left, and the third that cannot be sent aborts with status
        // 7, not the 3 of a bid that went out.
        QVERIFY(UseURLs());
        // Both URLs are given text that is not a usable address, so every send fails before
        // reaching the site.
        gURLs->EbayViewItemURL = QStringLiteral("not an address ");
        gURLs->EbayBiddingURL = QStringLiteral("not an address ");
        f->engine->queue().Add(BNQItem::refresh(QStringLiteral("109"), f->userKey, f->openFolder));
        f->engine->ServeQueue();
        QCOMPARE(f->generalLog(), QStringList{QStringLiteral("Unable to connect, aborting processing of Item: #109")});
        // A failed refresh leaves InetAvailable set, so the queue still accepts network work.
        QVERIFY(f->engine->queue().InetAvailable);

        const qint32 key = f->addAuctionRow(QStringLiteral("110"), 2, QDateTime(), 20.0, 1);
        auto item = snipeItem(*f, key, siteIn(30), 40, 20.0, 1, 4);
        f->engine->queue().Add(item);
        // Each round, this item alone is queued with status 2. The clock advances to RetryAtMs,
        // never backwards thanks to max with 0, and is served again. Three sends give two
        // reattempt rows and one abort.
        for (int send = 1; send <= 3; ++send) {
            QCOMPARE(f->engine->queue().items(), QList<QItemPtr>{item});
            QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 2);
            Clock::advance(std::max<qint64>(0, item->Bid->RetryAtMs - Clock::steadyMs()));
            f->engine->ServeQueue();
        }
        QCOMPARE(f->auctionLog(key).filter(QStringLiteral("Zandrift will reattempt to Confirm this Bid.")).size(), 2);
        QCOMPARE(f->auctionLog(key).filter(QStringLiteral("eBay has not responded to the last 3 requests.")).size(), 1);
        QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 7);
        QCOMPARE(f->engine->queue().Count(), 0);
        QVERIFY(f->site.requests().empty());
        // Drops the URL set holding the bad addresses.
        gURLs.reset();
    }

    void stoppedWhileDialling_data()
    {
        QTest::addColumn<bool>("unschedule");
        QTest::newRow("unscheduled: the conversation ends") << true;
        QTest::newRow("halted: the snipe goes on") << false;
    }
    // While a dial waits, an unschedule ends the conversation with status 1, but a halt leaves the
    // snipe queued at action 2 with its row and maximum untouched.
    void stoppedWhileDialling()
    {
        QFETCH(bool, unschedule);
        FakeNmcli nm(f->folder.path(), "Home Modem\tu1\tgsm\t0\t\n");
        ClockRunner dialWaitPasses;
        gSettings->ConnectionType = 0;
        gSettings->PhoneBookEntry = QStringLiteral("Home Modem");
        const qint32 key = f->addAuctionRow(QStringLiteral("111"), 2, QDateTime(), 20.0, 1);
        const QItemPtr item = snipeItem(*f, key, siteIn(3600), 10, 20.0, 1, 1);
        f->engine->queue().Add(item);
        // The user acts during the wait that follows the dial (minimising the window halts).
        QTimer::singleShot(0, f->engine.get(), [&] {
            // If the test halts instead, or the row write does not report Written, the lambda
            // calls HaltOperation.
            if (unschedule && auction_store::unscheduleSnipe(*gDB, key, 2) == auction_store::SnipeWrite::Written)
                f->engine->queue().RemoveBid(key, *gCurrentUser, f->engine->mLastQueueItem);
            else
                f->engine->HaltOperation();
        });
        f->engine->ServeQueue();
        const QStringList log = f->auctionLog(key);
        if (unschedule) {
            QCOMPARE(f->engine->queue().Count(), 0);
            QCOMPARE(log.mid(log.size() - 2), QStringList({QStringLiteral("Bid Canceled..."),
                                                           QStringLiteral("Snipe Aborted: User Canceled Bid.")}));
            QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 1);
            return;
        }
        // Halted, the snipe is the queue's only item and has moved past connecting to action 2.
        QCOMPARE(f->engine->queue().items(), QList<QItemPtr>{item});
        QCOMPARE(item->Bid->GetNextAction(), 2);
        QCOMPARE(log.last(), QStringLiteral("Connected Successfully..."));
        QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 2);
        QCOMPARE(f->column(key, QStringLiteral("AUC_MaxBid")).toDouble(), 20.0);
    }

    // A time synchronisation halted while dialling. The line is brought up, but no request is sent
    // and nothing is logged.
    void haltedTimeSynchronisationWhileDialling()
    {
        FakeNmcli nm(f->folder.path(), "Home Modem\tu1\tgsm\t0\t\n");
        ClockRunner dialWaitPasses;
        gSettings->ConnectionType = 0;
        gSettings->PhoneBookEntry = QStringLiteral("Home Modem");
        f->engine->queue().Add(BNQItem::timeSync(false));
        QTimer::singleShot(0, f->engine.get(), [&] { f->engine->HaltOperation(); });
        f->engine->ServeQueue();
        // The line came up, but the synchronisation was stopped: nothing is sent.
        QVERIFY(nm.read().contains("Home Modem\tu1\tgsm\t1"));
        QVERIFY(!f->engine->Inet1().StillExecuting());
        QVERIFY(f->engine->queue().InetAvailable);
        QVERIFY(f->generalLog().isEmpty());
    }

    // With the row deleted, both the abort and the status write leave no log row and do not
    // recreate the row.
    void deletedAuctionIsLeftAlone()
    {
        const qint32 key = f->addAuctionRow(QStringLiteral("107"), 2);
        auto item = snipeItem(*f, key, siteIn(600), 10);
        gDB->execute(QStringLiteral("DELETE FROM Auctions WHERE AUC_Primary = ?"), {key});
        f->engine->AbortSnipe(*item->Bid, QStringLiteral("Snipe gone"), AuctionEngine::AbortReason::Error);
        // The status write carries deferred snipe-row values, and they must not resurrect the
        // deleted row.
        f->engine->SetAuctionStatus(key, AuctionStatus::BidSubmitted,
                                    DeferredWrites::snipeRow({AuctionStatus::Scheduled}, 20, 1));
        QVERIFY(f->auctionLog(key).isEmpty());
        QCOMPARE(gDB->openQuery(QStringLiteral("SELECT * FROM Auctions"))->recordCount(), 0);
    }

    // An abort that ends the snipe takes the auction off the grid; the user's own cancel leaves
    // it there, not scheduled.
    void abortTakesTheRowOffTheGrid_data()
    {
        QTest::addColumn<AuctionEngine::AbortReason>("reason");
        QTest::addColumn<bool>("removed");
        QTest::newRow("outbid") << AuctionEngine::AbortReason::Outbid << true;
        QTest::newRow("error") << AuctionEngine::AbortReason::Error << true;
        QTest::newRow("cancelled by the user") << AuctionEngine::AbortReason::UserCancelled << false;
    }
    // Two rows are on the grid and only one is aborted, so the test also checks that the other row
    // stays.
    void abortTakesTheRowOffTheGrid()
    {
        QFETCH(AuctionEngine::AbortReason, reason);
        QFETCH(bool, removed);
        const qint32 key = f->addAuctionRow(QStringLiteral("108"), 2);
        const qint32 other = f->addAuctionRow(QStringLiteral("109"), 2);
        // The grid is built before the abort, so a removal is visible as findRowByKey returning
        // -1.
        f->window->BuildAuctionGrid(f->openFolder);
        auto item = snipeItem(*f, key, siteIn(600), 10);
        f->engine->AbortSnipe(*item->Bid, QStringLiteral("Snipe ends."), reason);
        const TreeGrid &grid = f->window->grid;
        QCOMPARE(grid.findRowByKey(key, 0) == -1, removed);
        QVERIFY(grid.findRowByKey(other, 0) > -1);
    }
};

// QTEST_MAIN provides main, and the moc include covers the Q_OBJECT class declared here.
QTEST_MAIN(TestSnipeSteps)
#include "TestSnipeSteps.moc"
