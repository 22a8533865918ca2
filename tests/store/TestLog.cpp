/*
 * Tests the log writer, the purge of old auctions and log rows, and the paged log readers against
 * the auction database opened in each test's init. Time is pinned with Clock::freeze at m_now.
 * addLog moves the frozen clock back to stamp a row in the past and then restores it, and
 * addAuction sets AUC_Ended relative to m_now. The purge tests build a BSN_User and AppSettings by
 * hand and pass them to PurgeOldRecords. One test instead goes through the global gSettings and
 * the no-argument PurgeOldRecords, whose work continues on the event loop. Results are read back
 * with SQL in key order.
 */
#include "TestProgramFolder.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "platform/SettingsStore.h"
#include "platform/Transaction.h"
#include "platform/Values.h"
#include "store/AppSettings.h"
#include "store/AuctionDatabase.h"
#include "store/BSN_Log.h"
#include "store/BSN_User.h"
#include "store/Globals.h"
#include "store/LogRecords.h"

#include <QtTest>
#include <limits>

class TestLog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    // The fixed moment that every stamp and end time in these tests is measured from.
    const QDateTime m_now{QDate(2026, 12, 10), QTime(12, 0, 0)};

    // The where text is pasted into the SQL, and the default "1 = 1" matches every row. The result
    // is in LOG_Primary order, that is, the order of writing.
    QStringList messages(const QString &where = QStringLiteral("1 = 1"))
    {
        QStringList out;
        auto rs =
            gDB->openQuery(QStringLiteral("SELECT LOG_Message FROM Logs WHERE %1 ORDER BY LOG_Primary").arg(where));
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out << rs->value(QStringLiteral("LOG_Message")).toString();
        return out;
    }

    // AUC_Ended is set endedDaysAgo days before m_now, for example 31 for "ann-31".
    void addAuction(qint32 user, const QString &item, int endedDaysAgo)
    {
        gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_User, AUC_ItemNumber, AUC_Ended) VALUES (?, ?, ?)"),
                     {user, item, m_now.addDays(-endedDaysAgo)});
    }
    // MarkAuction stamps the row from Clock, so the clock is frozen at the past moment for the
    // write. It is set back to m_now afterwards so later code still sees m_now.
    void addLog(qint32 auction, qint32 user, const QString &msg, int daysAgo)
    {
        Clock::freeze(m_now.addDays(-daysAgo));
        BSN_Log().MarkAuction(auction, user, msg);
        Clock::freeze(m_now);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(OpenAuctionDatabase());
        Clock::freeze(m_now);
        // Both flags are cleared so each test sees only the flags raised by its own writes.
        ConnectionLogChanged = AuctionLogChanged = false;
    }
    void cleanup()
    {
        // Unfrozen so the pinned time does not reach the next test.
        Clock::unfreeze();
        m_folder.reset();
    }

    void messageIsCutAndTrimmed_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        const QString x300 = QString(300, QLatin1Char('x'));
        // Cut to the first 255 characters.
        QTest::newRow("300 characters") << x300 << x300.left(255);
        QTest::newRow("blanks around") << "  Item #7 refreshed  "
                                       << "Item #7 refreshed";
        QTest::newRow("blanks only") << "     "
                                     << "";
        // 250 a's plus five blanks make exactly 255. Cutting first leaves trailing blanks that
        // trimming removes, giving 250 a's. Trimming first would keep the five blanks.
        QTest::newRow("cut then trimmed")
            << QString(250, QLatin1Char('a')) + QStringLiteral("     tail") << QString(250, QLatin1Char('a'));
        // The quote and semicolon are expected stored as given.
        QTest::newRow("apostrophe") << "Ann's bid; DROP TABLE Logs"
                                    << "Ann's bid; DROP TABLE Logs";
    }
    void messageIsCutAndTrimmed()
    {
        QFETCH(QString, message);
        QFETCH(QString, stored);
        // Auction 3 and user 1 are checked on the row below, along with the stamp taken from the
        // frozen clock.
        BSN_Log().MarkAuction(3, 1, message);
        QCOMPARE(messages(), QStringList{stored});
        auto rs = gDB->openQuery(QStringLiteral("SELECT * FROM Logs"));
        QCOMPARE(rs->value(QStringLiteral("LOG_TimeStamp")).toDateTime(), m_now);
        QCOMPARE(rs->value(QStringLiteral("LOG_Auction")).toLongLong(), 3);
        QCOMPARE(rs->value(QStringLiteral("LOG_User")).toLongLong(), 1);
    }

    void eachKindRaisesItsOwnFlag()
    {
        BSN_Log log;
        // Auction 0 marks a general (connection) log row and raises only ConnectionLogChanged.
        log.MarkAuction(0, 1, QStringLiteral("general"));
        QVERIFY(ConnectionLogChanged);
        QVERIFY(!AuctionLogChanged);
        // Only the connection flag is cleared, so the next check shows the auction write raised
        // its own flag and not the other.
        ConnectionLogChanged = false;
        log.MarkAuction(12, 1, QStringLiteral("auction"));
        QVERIFY(AuctionLogChanged);
        QVERIFY(!ConnectionLogChanged);
    }

    void purgeByAge_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("userPurge");
        QTest::addColumn<bool>("generalPurge");
        QTest::addColumn<QStringList>("auctionsLeft");
        QTest::addColumn<QStringList>("logsLeft");
        const QStringList allAuctions = {QStringLiteral("ann-31"), QStringLiteral("ann-29"), QStringLiteral("bob-90")};
        const QStringList allLogs = {QStringLiteral("ann auction 31"), QStringLiteral("ann auction 29"),
                                     QStringLiteral("bob auction 90"), QStringLiteral("ann general 31"),
                                     QStringLiteral("bob general 8"),  QStringLiteral("bob general 6")};
        // Ann's 30 days remove her auction ended 31 days ago and her auction row logged 31 days
        // ago; Bob's auction and rows are not hers. The 7 days for general rows remove those from
        // 31 and 8 days ago, for any user.
        QTest::newRow("both on") << true << true << true
                                 << QStringList({QStringLiteral("ann-29"), QStringLiteral("bob-90")})
                                 << QStringList({QStringLiteral("ann auction 29"), QStringLiteral("bob auction 90"),
                                                 QStringLiteral("bob general 6")});
        QTest::newRow("user only") << true << true << false
                                   << QStringList({QStringLiteral("ann-29"), QStringLiteral("bob-90")})
                                   << QStringList({QStringLiteral("ann auction 29"), QStringLiteral("bob auction 90"),
                                                   QStringLiteral("ann general 31"), QStringLiteral("bob general 8"),
                                                   QStringLiteral("bob general 6")});
        QTest::newRow("general only") << true << false << true << allAuctions
                                      << QStringList(
                                             {QStringLiteral("ann auction 31"), QStringLiteral("ann auction 29"),
                                              QStringLiteral("bob auction 90"), QStringLiteral("bob general 6")});
        // With no user signed in, no auction rows go even though userPurge is on; the general
        // purge still runs.
        QTest::newRow("nobody signed in")
            << false << true << true << allAuctions
            << QStringList({QStringLiteral("ann auction 31"), QStringLiteral("ann auction 29"),
                            QStringLiteral("bob auction 90"), QStringLiteral("bob general 6")});
        QTest::newRow("all off") << true << false << false << allAuctions << allLogs;
    }
    void purgeByAge()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, userPurge);
        QFETCH(bool, generalPurge);
        QFETCH(QStringList, auctionsLeft);
        QFETCH(QStringList, logsLeft);
        // The same user keys as in the auctions and logs added below.
        const qint32 ann = 1, bob = 2;
        addAuction(ann, QStringLiteral("ann-31"), 31);
        addAuction(ann, QStringLiteral("ann-29"), 29);
        addAuction(bob, QStringLiteral("bob-90"), 90);
        addLog(5, ann, QStringLiteral("ann auction 31"), 31);
        addLog(6, ann, QStringLiteral("ann auction 29"), 29);
        addLog(7, bob, QStringLiteral("bob auction 90"), 90);
        addLog(0, ann, QStringLiteral("ann general 31"), 31);
        addLog(0, bob, QStringLiteral("bob general 8"), 8);
        addLog(0, bob, QStringLiteral("bob general 6"), 6);

        BSN_User user;
        user.PrimaryKey = ann;
        user.AutoDeleteAuctions = userPurge;
        // Ann's auctions, and her auction log rows, older than 30 days are due when
        // AutoDeleteAuctions is on.
        user.DeleteAuctionDays = 30;
        AppSettings settings(*gDB, SettingsStore::instance());
        settings.AutoDeleteErrorLogs = generalPurge;
        // General log rows older than 7 days are due when AutoDeleteErrorLogs is on.
        settings.DeleteErrorLogDays = 7;

        // A null user stands for nobody signed in.
        PurgeOldRecords(*gDB, signedIn ? &user : nullptr, settings);

        QStringList items;
        auto rs = gDB->openQuery(QStringLiteral("SELECT AUC_ItemNumber FROM Auctions ORDER BY AUC_Primary"));
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            items << rs->value(QStringLiteral("AUC_ItemNumber")).toString();
        QCOMPARE(items, auctionsLeft);
        QCOMPARE(messages(), logsLeft);
    }

    // The purge never reaches a running auction or a live snipe: counts below a day are taken as
    // the default, and a scheduled or submitted row stays. The end (the site's clock) is compared
    // with this clock's cutoff unshifted: a site up to 20 hours behind never loses a running
    // auction to a count of one day.
    void purgeSparesLiveAuctions_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("timeOffset");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("endedHoursAgo"); // on the site's clock; negative: still running
        QTest::addColumn<bool>("kept");
        QTest::newRow("no count, site 3 hours behind, ends in 2 hours") << 0 << 3 << 2 << -2 << true;
        QTest::newRow("negative count, running") << -30 << 0 << 1 << -5 << true;
        QTest::newRow("negative count, ended yesterday") << -30 << 0 << 1 << 24 << true;
        // The site clock is m_now minus 3 hours and the end is 22 hours before that, so 25 hours
        // before m_now. The 24-hour cutoff has passed, and the row goes.
        QTest::newRow("count 1, site 3 hours behind, ended 22 hours ago") << 1 << 3 << 1 << 22 << false;
        // The site clock is m_now plus 3 hours, so the end is 22 hours before m_now. That is
        // inside the 24-hour cutoff, and the row stays.
        QTest::newRow("count 1, site 3 hours ahead, ended 25 hours ago") << 1 << -3 << 1 << 25 << true;
        // The auction ends an hour after the site's now, which is 19 hours before m_now, inside
        // the one-day cutoff.
        QTest::newRow("count 1, site 20 hours behind, running") << 1 << 20 << 1 << -1 << true;
        QTest::newRow("30 days, ended 31 days ago") << 30 << 0 << 6 << 31 * 24 << false;
        QTest::newRow("30 days, scheduled, ended 31 days ago") << 30 << 0 << 2 << 31 * 24 << true;
        QTest::newRow("30 days, bid submitted, ended 31 days ago") << 30 << 0 << 3 << 31 * 24 << true;
    }
    void purgeSparesLiveAuctions()
    {
        QFETCH(int, days);
        QFETCH(int, timeOffset);
        QFETCH(int, status);
        QFETCH(int, endedHoursAgo);
        QFETCH(bool, kept);
        // A positive offset puts the site's clock that many hours behind m_now.
        const QDateTime siteNow = m_now.addSecs(-3600LL * timeOffset);
        gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_User, AUC_ItemNumber, AUC_Ended, AUC_Status) "
                                    "VALUES (1, 'item', ?, ?)"),
                     {siteNow.addSecs(-3600LL * endedHoursAgo), status});
        BSN_User user;
        user.PrimaryKey = 1;
        user.AutoDeleteAuctions = true;
        user.DeleteAuctionDays = static_cast<qint16>(days);
        AppSettings settings(*gDB, SettingsStore::instance());
        settings.TimeOffset = static_cast<qint16>(timeOffset);
        settings.AutoDeleteErrorLogs = true;
        // A negative count for general rows must not remove the row written at m_now.
        settings.DeleteErrorLogDays = -30;
        addLog(0, 1, QStringLiteral("general now"), 0);
        PurgeOldRecords(*gDB, &user, settings);
        QCOMPARE(gDB->openQuery(QStringLiteral("SELECT * FROM Auctions"))->recordCount(), kept ? 1 : 0);
        QCOMPARE(messages(), QStringList({QStringLiteral("general now")}));
    }

    // Run again in New York (see CMakeLists): 30 days before 7 April 02:30 is 02:30 on the day
    // the clock springs forward, an hour that clock skips; the stored times are wall-clock times.
    void purgeCutoffOnTheWallClock()
    {
        // The cutoff 30 days before is 02:30 on 8 March. Of the four ends on that day, 01:50 and
        // 02:10 fall before it and are expected gone; 02:50 and 03:10 stay.
        const QDateTime now(QDate(2026, 4, 7), QTime(2, 30));
        Clock::freeze(now);
        for (const QTime &t : {QTime(1, 50), QTime(2, 10), QTime(2, 50), QTime(3, 10)})
            gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_User, AUC_ItemNumber, AUC_Ended) VALUES (1, ?, ?)"),
                         {t.toString(QStringLiteral("HH:mm")), Values::wallClock(QDate(2026, 3, 8), t)});
        BSN_User user;
        user.PrimaryKey = 1;
        user.AutoDeleteAuctions = true;
        user.DeleteAuctionDays = 30;
        AppSettings settings(*gDB, SettingsStore::instance());
        PurgeOldRecords(*gDB, &user, settings);
        QStringList left;
        auto rs = gDB->openQuery(QStringLiteral("SELECT AUC_ItemNumber FROM Auctions ORDER BY AUC_Primary"));
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            left << rs->value(QStringLiteral("AUC_ItemNumber")).toString();
        QCOMPARE(left, QStringList({QStringLiteral("02:50"), QStringLiteral("03:10")}));
    }

    void theProgramsPurgeGoesOnASliceAtATime()
    {
        // Months of general rows past the age: the program's purge deletes a first slice at once
        // and the rest while the event loop turns; the rows of today stay.
        {
            // The 25000 old rows are written in one transaction, a second apart starting 40 days
            // back.
            Transaction rows(*gDB);
            for (int i = 0; i < 25000; ++i)
                BSN_Log().MarkAuction(0, 1, QStringLiteral("old"), m_now.addDays(-40).addSecs(i));
            rows.commit();
        }
        addLog(0, 1, QStringLiteral("today"), 0);
        addLog(7, 1, QStringLiteral("an auction's, old"), 40); // no user signed in: stays
        // The no-argument PurgeOldRecords reads its settings from gSettings, so the global is set
        // here.
        gSettings = std::make_unique<AppSettings>(*gDB, SettingsStore::instance());
        gSettings->AutoDeleteErrorLogs = true;
        gSettings->DeleteErrorLogDays = 30;
        const auto count = [] {
            return gDB->openQuery(QStringLiteral("SELECT COUNT(*) AS n FROM Logs"))->value(QStringLiteral("n")).toInt();
        };
        PurgeOldRecords();
        // Right after the call, some old rows must be gone and some still left: more than the 2
        // kept rows, fewer than the 25002 written. On failure the message shows the count.
        QVERIFY2(count() > 2 && count() < 25002, qPrintable(QString::number(count())));
        // Turns the event loop until the remaining slices have run and only the two kept rows are
        // left.
        QTRY_COMPARE(count(), 2);
        QCOMPARE(messages(), QStringList({QStringLiteral("today"), QStringLiteral("an auction's, old")}));
        // Cleared so no later test sees this test's global settings.
        gSettings.reset();
    }

    void purgeKeepsAuctionsWithoutAnEnd()
    {
        // The row has no AUC_Ended, and a count of 0 is taken as the default. The row is expected
        // to stay because it has no end to compare.
        gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_User, AUC_ItemNumber) VALUES (1, 'no end')"));
        BSN_User user;
        user.PrimaryKey = 1;
        user.AutoDeleteAuctions = true;
        user.DeleteAuctionDays = 0;
        AppSettings settings(*gDB, SettingsStore::instance());
        PurgeOldRecords(*gDB, &user, settings);
        QCOMPARE(gDB->openQuery(QStringLiteral("SELECT * FROM Auctions"))->recordCount(), 1);
    }

    // The views read a log a page at a time, oldest first within a page: the general log by its
    // time stamps, an auction's rows in the order of writing; then what was written after. The
    // export reads an auction's rows in order.
    void pagesOfRows_data()
    {
        QTest::addColumn<QString>("read"); // "page", "after" or "inOrder"
        QTest::addColumn<qint32>("auction");
        QTest::addColumn<qint32>("user");
        // The bound key leaves out rows written later. For example, "c1" bounds auction 5 to a1
        // and a2, since a3 was written after c1.
        QTest::addColumn<QString>("upTo"); // the row whose key bounds the pages; empty for none
        QTest::addColumn<QString>("from"); // the row before (page) or after (the others); empty for none
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("rows");
        const auto list = [](const char *names) { return QString::fromLatin1(names).split(QLatin1Char(' ')); };
        // General rows come from any user, ordered by stamp: g2 at -5 minutes, g1 at 0, g3 at +1.
        QTest::newRow("general, by time stamp") << "page" << 0 << 0 << ""
                                                << "" << 100 << list("g2 g1 g3");
        // With a limit of 2 the page holds the two newest, g1 and g3, oldest first.
        QTest::newRow("general, the newest page") << "page" << 0 << 0 << ""
                                                  << "" << 2 << list("g1 g3");
        QTest::newRow("general, the next older page") << "page" << 0 << 0 << ""
                                                      << "g1" << 2 << list("g2");
        // g2's key bounds the rows to g1 and g2, which are then ordered by stamp.
        QTest::newRow("general, up to a row") << "page" << 0 << 0 << "g2"
                                              << "" << 100 << list("g2 g1");
        QTest::newRow("general, written after") << "after" << 0 << 0 << ""
                                                << "g1" << 0 << list("g2 g3");
        // a1, a2 and a3 have stamps of +9, 0 and -9 minutes, yet come back in the order of
        // writing.
        QTest::newRow("an auction of a user") << "page" << 5 << 1 << ""
                                              << "" << 100 << list("a1 a2 a3");
        QTest::newRow("an auction, the next older page") << "page" << 5 << 1 << ""
                                                         << "a3" << 1 << list("a2");
        QTest::newRow("an auction, up to a row") << "page" << 5 << 1 << "c1"
                                                 << "" << 100 << list("a1 a2");
        QTest::newRow("an auction of another user") << "page" << 5 << 2 << ""
                                                    << "" << 100 << list("b1");
        QTest::newRow("an auction, written after") << "after" << 5 << 1 << ""
                                                   << "a1" << 0 << list("a2 a3");
        QTest::newRow("in order") << "inOrder" << 5 << 1 << ""
                                  << "" << 100 << list("a1 a2 a3");
        QTest::newRow("in order, the next slice") << "inOrder" << 5 << 1 << ""
                                                  << "a1" << 1 << list("a2");
    }
    void pagesOfRows()
    {
        QFETCH(QString, read);
        QFETCH(qint32, auction);
        QFETCH(qint32, user);
        QFETCH(QString, upTo);
        QFETCH(QString, from);
        QFETCH(int, limit);
        QFETCH(QStringList, rows);
        // Maps each message to the key read with lastKey right after its insert, together with its
        // stamp, to check what the readers return.
        QHash<QString, log_store::Entry> written;
        const struct
        {
            qint32 auction, user;
            const char *message;
            int minutes; // the stamp, after m_now
        } logged[] = {{0, 0, "g1", 0}, {5, 1, "a1", 9}, {5, 2, "b1", 0}, {0, 1, "g2", -5},
                      {5, 1, "a2", 0}, {6, 1, "c1", 0}, {0, 0, "g3", 1}, {5, 1, "a3", -9}};
        for (const auto &w : logged) {
            const QDateTime at = m_now.addSecs(60 * w.minutes);
            gDB->execute(QStringLiteral("INSERT INTO Logs (LOG_TimeStamp, LOG_Auction, LOG_User, LOG_Message) "
                                        "VALUES (?, ?, ?, ?)"),
                         {at, w.auction, w.user, QLatin1String(w.message)});
            written[QLatin1String(w.message)] = {log_store::lastKey(*gDB), at, QLatin1String(w.message)};
        }
        // With no upTo the bound is the newest key, so every row is in range.
        const qint64 bound = upTo.isEmpty() ? log_store::lastKey(*gDB) : written.value(upTo).key;
        // An empty from gives a default Entry. pageBefore and inOrder then get no mark, or 0,
        // instead of its key.
        const log_store::Entry mark = written.value(from);
        QVector<log_store::Entry> entries;
        if (read == QLatin1String("page"))
            entries = log_store::pageBefore(*gDB, auction, user, bound, from.isEmpty() ? nullptr : &mark, limit);
        else if (read == QLatin1String("after"))
            entries = log_store::writtenAfter(*gDB, auction, user, mark.key);
        else
            entries = log_store::inOrder(*gDB, auction, user, from.isEmpty() ? 0 : mark.key, limit);
        QStringList got;
        for (const log_store::Entry &e : entries) {
            got << e.message;
            // Each returned entry must carry the key and stamp recorded when its row was written.
            QCOMPARE(e.key, written.value(e.message).key);
            QCOMPARE(e.stamp, written.value(e.message).stamp);
        }
        QCOMPARE(got, rows);
    }
};

// Builds a main that runs these slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestLog)
#include "TestLog.moc"
