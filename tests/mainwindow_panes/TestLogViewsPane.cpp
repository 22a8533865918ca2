/*
 * Exercises LogViewsPane against a fresh program folder and store for each test: the auction-log
 * and error-log row models it exposes, how they page older rows in and append new ones, and the
 * export of the selected auction's log to a text file under the logs folder. Rows are written
 * through BSN_Log with the clock frozen a chosen number of minutes after m_day, so expected time
 * stamps follow from those offsets. init signs in user 1 "ann" and installs an opener that records
 * each URL in m_opened and returns m_openResult. cleanup undoes this, so each test starts from the
 * same state. Message boxes are captured by MsgBoxRecorder instead of being shown.
 */
#include "FullDisk.h"
#include "MsgBoxRecorder.h"
#include "ShownToolTip.h"
#include "TestProgramFolder.h"
#include "mainwindow/LogRowsModel.h"
#include "mainwindow/LogViewsPane.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "platform/Transaction.h"
#include "platform_gui/DesktopServices.h"
#include "store/BSN_Log.h"
#include "store/BSN_User.h"
#include "store/Globals.h"

#include <QMenu>
#include <QTreeView>
#include <QtTest>

// QTest::addColumn needs a registered metatype to hold FullDisk::Kind in the full-disk data table.
Q_DECLARE_METATYPE(FullDisk::Kind)

class TestLogViewsPane : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    // Each URL the pane asked the desktop to open, in order; tests expect exactly one after a
    // successful export and none otherwise.
    QList<QUrl> m_opened;
    // What the fake opener reports back; false makes the pane behave as if no program could open
    // the file.
    bool m_openResult = true;
    // Base of every stamp: a minute offset m gives 9:05:03 plus m minutes, so 30 gives 9:35:03 AM
    // and 10 gives 9:15:03 AM.
    const QDateTime m_day{QDate(2026, 12, 10), QTime(9, 5, 3)};

    // Returns the new auction's key, which log rows then refer to.
    static qint32 addAuction(qint32 user, const QString &item)
    {
        auto rs = gDB->openTable(QStringLiteral("Auctions"));
        rs->addNew();
        rs->setValue(QStringLiteral("AUC_User"), user);
        rs->setValue(QStringLiteral("AUC_ItemNumber"), item);
        rs->update();
        return static_cast<qint32>(rs->lastInsertedKey());
    }
    // The frozen clock stamps the row at m_day plus minutesLater and stays frozen until the next
    // call or cleanup; auction 0 gives a general row, which shows in the error log.
    void log(qint32 auction, qint32 user, const QString &message, int minutesLater)
    {
        Clock::freeze(m_day.addSecs(60 * minutesLater));
        BSN_Log(*gDB).MarkAuction(auction, user, message);
    }
    // A blank BSN_User is signed in and then given its key and name; the auction log filters on
    // the key and the export names its file after the name.
    static void signIn(qint32 key, const QString &name)
    {
        CurrentUser::instance().signIn(std::make_shared<BSN_User>());
        gCurrentUser->PrimaryKey = key;
        gCurrentUser->ZandroName = name;
    }
    // Only the rows loaded so far are read, each as "time | message" from columns 0 and 1.
    static QStringList rows(const LogRowsModel &log)
    {
        QStringList out;
        for (int r = 0; r < log.rowCount(); ++r)
            out << log.index(r, 0).data().toString() + QStringLiteral(" | ") + log.index(r, 1).data().toString();
        return out;
    }
    // Many rows of one log at once, a minute apart, the message numbering them from 1.
    void logMany(qint32 auction, qint32 user, int count)
    {
        // All rows are committed together, and each gets an explicit stamp (row i at m_day plus i
        // minutes) instead of reading the frozen clock.
        Transaction rows(*gDB);
        for (int i = 1; i <= count; ++i)
            BSN_Log(*gDB).MarkAuction(auction, user, QStringLiteral("row %1").arg(i), m_day.addSecs(60 * i));
        rows.commit();
    }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        // "<missing>" lets a file that could not be opened be told apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void init()
    {
        // Each test gets its own folder and store; the logs folder is created here because
        // exporting into a missing one is an error.
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->openStore());
        QDir(m_folder->path()).mkdir(QStringLiteral("logs"));
        signIn(1, QStringLiteral("ann"));
        m_opened.clear();
        m_openResult = true;
        // The lambda captures this; cleanup replaces it with an empty opener.
        DesktopServices::setOpener([this](const QUrl &url) {
            m_opened << url;
            return m_openResult;
        });
    }
    void cleanup()
    {
        // Undoes what init and log installed, so the next test starts with an unfrozen clock and
        // without the recording opener.
        DesktopServices::setOpener({});
        Clock::unfreeze();
        m_folder.reset();
    }

    // Only rows that carry both the selected auction and the signed-in user's key appear, and they
    // appear in the order written, not by stamp.
    void auctionLogShowsTheSignedInUsersRowsOfTheSelectedAuction()
    {
        const qint32 a = addAuction(1, QStringLiteral("100"));
        const qint32 b = addAuction(1, QStringLiteral("200"));
        // Written later but stamped earlier: the view keeps the order of writing, oldest first.
        log(a, 1, QStringLiteral("first"), 30);
        // Each of these three is left out by one rule: another auction, another user, and auction
        // 0, which belongs to the error log.
        log(b, 1, QStringLiteral("other auction"), 31);
        log(a, 2, QStringLiteral("other user"), 32);
        log(0, 1, QStringLiteral("general"), 33);
        log(a, 1, QStringLiteral("second"), 10);

        LogViewsPane pane;
        pane.setSelectedAuction(a, true);
        QCOMPARE(rows(pane.auctionLogRows()), (QStringList{QStringLiteral("12/10/2026 9:35:03 AM | first"),
                                                           QStringLiteral("12/10/2026 9:15:03 AM | second")}));

        // Changing user and calling ShowAuctionLog re-reads auction a for key 2, leaving only the
        // row at minute 32.
        signIn(2, QStringLiteral("bob"));
        pane.ShowAuctionLog();
        QCOMPARE(rows(pane.auctionLogRows()), QStringList{QStringLiteral("12/10/2026 9:37:03 AM | other user")});

        // With nobody signed in, the auction log shows no rows rather than every user's rows.
        CurrentUser::instance().signOut();
        pane.ShowAuctionLog();
        QCOMPARE(pane.auctionLogRows().rowCount(), 0);

        signIn(1, QStringLiteral("ann"));
        // Key -1 selects no auction, so nothing is read.
        pane.setSelectedAuction(-1, true);
        QCOMPARE(pane.auctionLogRows().rowCount(), 0);

        // The rows of an auction no longer stored are not shown.
        gDB->execute(QStringLiteral("DELETE FROM Auctions WHERE AUC_Primary = ?"), {a});
        // The Logs rows of a are still stored; only its Auctions row was deleted.
        pane.setSelectedAuction(a, true);
        QCOMPARE(pane.auctionLogRows().rowCount(), 0);
    }

    // A log line carries the site's text: its tooltip shows it as text, never as HTML.
    void logTooltipsShowText()
    {
        const qint32 a = addAuction(1, QStringLiteral("100"));
        // Markup, an image reference and an entity: the compare expects shownToolTip to give back
        // exactly this string, so tags must not be rendered and &lt; must not be decoded.
        const QString hostile = QStringLiteral("<h1>Outbid</h1> by <img src=\"/etc/hostname\"> &lt;b&gt;");
        log(a, 1, hostile, 1);
        log(0, 1, hostile, 2);
        LogViewsPane pane;
        pane.setSelectedAuction(a, true);
        pane.ShowErrorLog();
        // Both models get the same checks: the message column's tooltip is the raw message, and
        // the time column's tooltip equals its display text.
        for (const LogRowsModel *rows : {&pane.auctionLogRows(), &pane.errorLogRows()}) {
            QCOMPARE(rows->rowCount(), 1);
            QCOMPARE(shownToolTip(rows->index(0, 1).data(Qt::ToolTipRole).toString()), hostile);
            QCOMPARE(shownToolTip(rows->index(0, 0).data(Qt::ToolTipRole).toString()),
                     rows->index(0, 0).data().toString());
        }
    }

    // General rows of every user, user 0 included, go into the error log sorted by stamp; showing
    // it leaves the auction log that is already loaded as it was.
    void errorLogShowsAllUsersOldestStampFirstAndKeepsTheAuctionLog()
    {
        const qint32 a = addAuction(1, QStringLiteral("100"));
        // The general rows are at minutes 20, 10 and 20, so two share a second and fall back to
        // writing order.
        log(0, 2, QStringLiteral("bob's connection failed"), 20);
        log(a, 1, QStringLiteral("an auction row"), 5);
        log(0, 1, QStringLiteral("ann's time sync failed"), 10);
        log(0, 0, QStringLiteral("nobody signed in"), 20);

        LogViewsPane pane;
        pane.setSelectedAuction(a, true);
        QCOMPARE(pane.auctionLogRows().rowCount(), 1);
        pane.ShowErrorLog();
        // By time stamp, rows of one second in the order of writing.
        QCOMPARE(rows(pane.errorLogRows()),
                 (QStringList{QStringLiteral("12/10/2026 9:15:03 AM | ann's time sync failed"),
                              QStringLiteral("12/10/2026 9:25:03 AM | bob's connection failed"),
                              QStringLiteral("12/10/2026 9:25:03 AM | nobody signed in")}));
        QCOMPARE(rows(pane.auctionLogRows()), QStringList{QStringLiteral("12/10/2026 9:10:03 AM | an auction row")});
    }

    void aLongLogIsReadAsItIsScrolledTo_data()
    {
        QTest::addColumn<bool>("general");
        QTest::newRow("auction log") << false;
        QTest::newRow("error log") << true;
    }
    void aLongLogIsReadAsItIsScrolledTo()
    {
        QFETCH(bool, general);
        const qint32 a = addAuction(1, QStringLiteral("100"));
        // Five pages plus 50 rows; with kPageRows of 100 that is 550 rows: the first read shows
        // rows 451 to 550, fetches 1 to 4 add 100 each, and fetch 5 adds the last 50.
        const int count = 5 * LogRowsModel::kPageRows + 50;
        logMany(general ? 0 : a, 1, count);
        // The other log gets 30 rows of its own, which must never be counted in this one.
        logMany(general ? a : 0, 1, 30); // the other log's rows are never shown

        LogViewsPane pane;
        pane.setSelectedAuction(a, true);
        // Both logs are loaded, so the counts also prove that the two models do not mix.
        pane.ShowErrorLog();
        LogRowsModel &log = general ? pane.errorLogRows() : pane.auctionLogRows();
        // The newest page only, oldest first; each fetch puts the next older one in front.
        QCOMPARE(log.rowCount(), LogRowsModel::kPageRows);
        // Row 0 is the oldest row of the newest page, count - kPageRows + 1, which is 451 of 550
        // in the example.
        QCOMPARE(log.message(0), QStringLiteral("row %1").arg(count - LogRowsModel::kPageRows + 1));
        QCOMPARE(log.message(LogRowsModel::kPageRows - 1), QStringLiteral("row %1").arg(count));
        for (int fetched = 1; fetched <= 5; ++fetched) {
            QVERIFY(log.canFetchOlder());
            const int before = log.rowCount();
            // Before fetch k, kPageRows * k rows are loaded; the fetch returns how many it added:
            // a full page until the total would pass count, then the remainder.
            QCOMPARE(log.fetchOlder(), std::min(count, (fetched + 1) * LogRowsModel::kPageRows) - before);
        }
        // Once all rows are in, no older page remains to fetch.
        QVERIFY(!log.canFetchOlder());
        QCOMPARE(log.rowCount(), count);
        for (int r = 0; r < count; ++r)
            QCOMPARE(log.message(r), QStringLiteral("row %1").arg(r + 1));

        // Shown, the view stands at the newest row; scrolled to its top it reads the older page
        // and keeps the row that was on top in sight.
        pane.resize(600, 400);
        pane.show();
        QTreeView *view = general ? pane.sftErrorLog() : pane.sftAuctionLog();
        view->show();
        // Calling both Show methods again reloads the models, which drops the fully fetched log
        // back to its newest page, as the next check shows.
        pane.ShowErrorLog();
        pane.ShowAuctionLog();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QCOMPARE(log.rowCount(), LogRowsModel::kPageRows);
        // Row under a point just above the viewport's bottom edge, that is, the last row in sight.
        const auto lastShown = [view] { return view->indexAt(QPoint(5, view->viewport()->height() - 3)).row(); };
        QTRY_COMPARE(lastShown(), LogRowsModel::kPageRows - 1);
        // Reaching the top makes the model fetch one older page, which is inserted in front.
        view->scrollToTop();
        QTRY_COMPARE(log.rowCount(), 2 * LogRowsModel::kPageRows);
        // The row that was on top moves to index kPageRows because of the inserted page, and it is
        // still the top row in sight, so the scroll position was shifted along with the insert.
        QTRY_COMPARE(view->indexAt(QPoint(5, 3)).row(), LogRowsModel::kPageRows);
        QCOMPARE(log.message(view->indexAt(QPoint(5, 3)).row()),
                 QStringLiteral("row %1").arg(count - LogRowsModel::kPageRows + 1));
    }

    void newRowsGoAtTheEndWithoutAReload_data()
    {
        QTest::addColumn<bool>("general");
        QTest::newRow("auction log") << false;
        QTest::newRow("error log") << true;
    }
    void newRowsGoAtTheEndWithoutAReload()
    {
        QFETCH(bool, general);
        const qint32 a = addAuction(1, QStringLiteral("100"));
        const qint32 b = addAuction(1, QStringLiteral("200"));
        const qint32 shown = general ? 0 : a;
        // More than a page, so 10 older rows stay unfetched until the end of the test, where they
        // are checked not to double the new rows.
        logMany(shown, 1, LogRowsModel::kPageRows + 10);
        LogViewsPane pane;
        pane.resize(600, 400);
        pane.show();
        QTreeView *tree = general ? pane.sftErrorLog() : pane.sftAuctionLog();
        tree->show();
        pane.setSelectedAuction(a, true);
        pane.ShowErrorLog();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        LogRowsModel &view = general ? pane.errorLogRows() : pane.auctionLogRows();
        // The two spies tell an append (rowsInserted) apart from a full reload (modelReset).
        QSignalSpy resets(&view, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&view, &QAbstractItemModel::rowsInserted);

        // Minutes 500 to 503 are later than every logMany stamp; the row for auction b never
        // belongs to this log, and the other user's row belongs only to the error log.
        log(shown, 1, QStringLiteral("newer"), 500);
        log(b, 1, QStringLiteral("another auction's"), 501);
        log(shown, 2, QStringLiteral("another user's"), 502);
        log(shown, 1, QStringLiteral("newest"), 503);
        // The change handler of the shown log appends what was written since the last read.
        general ? pane.errorLogChanged() : pane.auctionLogChanged();
        QCOMPARE(resets.size(), 0);
        // All new rows arrive as a single inserted block.
        QCOMPARE(inserted.size(), 1);
        const QStringList expected =
            general ? QStringList{QStringLiteral("newer"), QStringLiteral("another user's"), QStringLiteral("newest")}
                    : QStringList{QStringLiteral("newer"), QStringLiteral("newest")};
        // The block starts right after the loaded page and spans expected.size() rows; for the
        // auction log's two new rows that is kPageRows to kPageRows + 1.
        QCOMPARE(inserted[0].at(1).toInt(), LogRowsModel::kPageRows);
        QCOMPARE(inserted[0].at(2).toInt(), LogRowsModel::kPageRows + expected.size() - 1);
        QCOMPARE(view.rowCount(), LogRowsModel::kPageRows + expected.size());
        for (int r = 0; r < expected.size(); ++r)
            QCOMPARE(view.message(LogRowsModel::kPageRows + r), expected[r]);
        // The page loaded before is untouched: its last row is still the newest logMany row.
        QCOMPARE(view.message(LogRowsModel::kPageRows - 1), QStringLiteral("row %1").arg(LogRowsModel::kPageRows + 10));
        // A view standing at the newest row follows the new ones.
        QTRY_COMPARE(tree->indexAt(QPoint(5, tree->viewport()->height() - 3)).row(), view.rowCount() - 1);
        // Nothing new: nothing changes.
        general ? pane.errorLogChanged() : pane.auctionLogChanged();
        QCOMPARE(inserted.size(), 1);
        // The rows written since are not read again with the older pages.
        while (view.canFetchOlder())
            view.fetchOlder();
        // With kPageRows of 100, the auction log ends with 112 rows: 110 from logMany plus the two
        // appended rows, each counted once.
        QCOMPARE(view.rowCount(), LogRowsModel::kPageRows + 10 + expected.size());

        if (!general) {
            // Another user signed in: that user's rows of the auction are read.
            signIn(2, QStringLiteral("bob"));
            // For the auction log a new signed-in user is not an append: the model resets and
            // reads that user's only row of auction a.
            pane.auctionLogChanged();
            QCOMPARE(resets.size(), 1);
            QCOMPARE(rows(view).size(), 1);
            QCOMPARE(view.message(0), QStringLiteral("another user's"));
        }
    }

    void anUnreadableLogReachesTheCaller()
    {
        const qint32 a = addAuction(1, QStringLiteral("100"));
        LogViewsPane pane;
        // With the Logs table gone, every read fails, and the test expects DbError to reach the
        // caller.
        gDB->execute(QStringLiteral("DROP TABLE Logs"));
        QVERIFY_THROWS_EXCEPTION(DbError, pane.ShowErrorLog());
        // The comma expression runs setSelectedAuction and then ShowAuctionLog inside one checked
        // expression, so a throw from either one passes the check.
        QVERIFY_THROWS_EXCEPTION(DbError, (pane.setSelectedAuction(a, true), pane.ShowAuctionLog()));
        // The selection is kept even though reading its log threw, and the model is left empty.
        QCOMPARE(pane.selectedAuction(), a);
        QCOMPARE(pane.auctionLogRows().rowCount(), 0);
    }

    void exportWritesTheLogAndOpensIt_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QByteArray>("body");
        // No rows: the file holds only the three header lines.
        QTest::newRow("no rows") << QStringList() << QByteArray();
        // Non-ASCII text and markup are written as plain UTF-8 bytes, unescaped, each line as
        // "time - message" ending in CR LF; the two rows are stamped at minutes 0 and 1.
        QTest::newRow("two rows") << QStringList{QStringLiteral("Preparatory bid sent"),
                                                 QStringLiteral("Höchstbieter: <b>anna</b> €5")}
                                  << QByteArray("12/10/2026 9:05:03 AM - Preparatory bid sent\r\n"
                                                "12/10/2026 9:06:03 AM - H\xc3\xb6"
                                                "chstbieter: <b>anna</b> \xe2\x82\xac"
                                                "5\r\n");
    }
    void exportWritesTheLogAndOpensIt()
    {
        QFETCH(QStringList, messages);
        QFETCH(QByteArray, body);
        // A program folder whose path needs quoting anywhere a shell would see it.
        const QString program = m_folder->file(QStringLiteral("my \"programs\" & 'co'"));
        QVERIFY(QDir().mkpath(program + QStringLiteral("/logs")));
        // The pane takes its program folder from this override, so the file lands under the path
        // with quotes, ampersand and apostrophes.
        ProgramFolder::setOverride(program);
        signIn(1, QStringLiteral("ann lee"));

        // The spaces around the item number are trimmed from both the file name and the header, as
        // the expected path and text show.
        const qint32 a = addAuction(1, QStringLiteral(" 110012345678 "));
        for (int i = 0; i < messages.size(); ++i)
            log(a, 1, messages[i], i);
        LogViewsPane pane;
        pane.setSelectedAuction(a, true);
        MsgBoxRecorder boxes;
        // A short log is fully written and opened before the click returns, with no message box.
        pane.mnuLogPopUpExport_Click();
        QCOMPARE(boxes.boxes.size(), 0);

        // The file name is the user name, an underscore and the trimmed item number; the space
        // inside "ann lee" is kept.
        const QString path = program + QStringLiteral("/logs/ann lee_110012345678.txt");
        // Header: a note with the full saved path, a dashed rule, and the item line, each ended by
        // CR LF, then the rows.
        const QByteArray expected = "NOTE: THIS LOG HAS BEEN SAVED AS " + path.toUtf8() +
                                    "\r\n----------------------------------------------------------\r\n"
                                    "Auction Log for Item Number: 110012345678\r\n" +
                                    body;
        QCOMPARE(readAll(path), expected);
        // Opened exactly once, as a local-file URL of that exact path.
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(m_opened[0].isLocalFile());
        QCOMPARE(m_opened[0].toLocalFile(), path);
    }

    void aLongLogIsExportedASliceAtATime()
    {
        const qint32 a = addAuction(1, QStringLiteral("42"));
        // Three slices in all: the click writes the first, the first call writes the second and
        // returns true, and the second call writes the last 7 rows and returns false.
        const int count = 2 * LogViewsPane::kExportSliceRows + 7;
        logMany(a, 1, count);
        // Bob's three rows would make the line count below too large if they were exported.
        logMany(a, 2, 3); // another user's rows of the same auction stay out
        LogViewsPane pane;
        pane.setSelectedAuction(a, true);
        MsgBoxRecorder boxes;
        pane.mnuLogPopUpExport_Click();
        // The window goes on while the rest is written; the file appears whole at the end.
        QVERIFY(pane.exporting());
        const QString path = m_folder->file(QStringLiteral("logs/ann_42.txt"));
        QVERIFY(!QFile::exists(path));
        pane.mnuLogPopUpExport_Click(); // a second click meanwhile starts nothing
        // Each call of the writer writes one slice, until the last ends the export.
        int calls = 0;
        while (pane.WriteAuctionLogFile())
            ++calls;
        QCOMPARE(calls, 1);
        QVERIFY(!pane.exporting());
        // Once the export is finished, a further call has nothing to write and returns false.
        QVERIFY(!pane.WriteAuctionLogFile());
        QCOMPARE(boxes.boxes.size(), 0);
        QCOMPARE(m_opened.size(), 1);
        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.size(), count + 3 + 1); // the last line's end leaves an empty piece
        for (int i = 1; i <= count; ++i)
            QVERIFY2(lines.at(2 + i).endsWith(" - row " + QByteArray::number(i) + "\r"), lines.at(2 + i).constData());
    }

    void secondExportOverwrites()
    {
        const qint32 a = addAuction(1, QStringLiteral("42"));
        log(a, 1, QStringLiteral("only row"), 0);
        const QString path = m_folder->file(QStringLiteral("logs/ann_42.txt"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // 4096 bytes, longer than the export, so any bytes left from the old file would make
            // the two reads differ.
            old.write(QByteArray(4096, 'x'));
        }
        LogViewsPane pane;
        pane.setSelectedAuction(a, true);
        pane.mnuLogPopUpExport_Click();
        const QByteArray first = readAll(path);
        QVERIFY(first.startsWith("NOTE: "));
        QVERIFY(first.endsWith("9:05:03 AM - only row\r\n"));
        pane.mnuLogPopUpExport_Click();
        // The second export overwrites the file in place, leaving no numbered copy or other file
        // in logs.
        QCOMPARE(readAll(path), first);
        QCOMPARE(QDir(m_folder->file(QStringLiteral("logs"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("ann_42.txt")});
    }

    void hostileNamesStayInTheLogsFolder_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("fileName");
        // Slashes and backslashes become "_" while dots are kept, so ".." can only remain as part
        // of a single file name.
        QTest::newRow("parent folders") << "../../evil"
                                        << "7"
                                        << ".._.._evil_7.txt";
        QTest::newRow("absolute") << "/tmp/evil"
                                  << "7"
                                  << "_tmp_evil_7.txt";
        QTest::newRow("dot dot alone") << ".."
                                       << "7"
                                       << ".._7.txt";
        QTest::newRow("backslashes") << "..\\..\\evil"
                                     << "7"
                                     << ".._.._evil_7.txt";
        QTest::newRow("item number") << "ann"
                                     << "../../7"
                                     << "ann_.._.._7.txt";
        // Line breaks, like the C1 control below, become "_".
        QTest::newRow("line break") << "ann\nx"
                                    << "7"
                                    << "ann_x_7.txt";
        // A name that reverses what follows it would show as "ann_7.exe.txt"-like lies.
        QTest::newRow("right-to-left override") << "ann\u202Etxt.exe"
                                                << "1"
                                                << "ann_txt.exe_1.txt";
        // Each isolate, pop or mark becomes its own "_": two in the user name after ann and x, one
        // more at its end, and one after the item number.
        QTest::newRow("isolate and mark") << "ann\u2067x\u2069\u200F"
                                          << "7\u202D"
                                          << "ann_x___7_.txt";
        QTest::newRow("C1 control") << QStringLiteral("ann\u0085x") << "7"
                                    << "ann_x_7.txt";
    }
    void hostileNamesStayInTheLogsFolder()
    {
        QFETCH(QString, user);
        QFETCH(QString, item);
        QFETCH(QString, fileName);
        // The program folder sits two levels down, so "../.." would land inside the test folder.
        const QString program = m_folder->file(QStringLiteral("a/b"));
        QVERIFY(QDir().mkpath(program + QStringLiteral("/logs")));
        ProgramFolder::setOverride(program);
        signIn(1, user);
        const qint32 a = addAuction(1, item);
        log(a, 1, QStringLiteral("row"), 0);

        LogViewsPane pane;
        pane.setSelectedAuction(a, true);
        MsgBoxRecorder boxes;
        pane.mnuLogPopUpExport_Click();
        QCOMPARE(boxes.boxes.size(), 0);
        // Hidden files are listed too, so a file whose name starts with a dot would still show up.
        QCOMPARE(QDir(program + QStringLiteral("/logs")).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].toLocalFile(), program + QStringLiteral("/logs/") + fileName);
        // Nothing was written anywhere else.
        QDirIterator it(m_folder->path(), {QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        QStringList written;
        while (it.hasNext())
            written << it.next();
        QCOMPARE(written, QStringList{program + QStringLiteral("/logs/") + fileName});
    }

    // A full disk fails the export and leaves the earlier one as it was.
    void exportOnAFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<FullDisk::Kind>("kind");
        QTest::newRow("full tmpfs") << FullDisk::Kind::Tmpfs;
        QTest::newRow("file-size limit") << FullDisk::Kind::FileSizeLimit;
    }
    void exportOnAFullDiskKeepsTheOldFile()
    {
        QFETCH(FullDisk::Kind, kind);
        FullDisk full(kind);
        // prepare returns a non-empty reason where this kind of full disk cannot be set up, and
        // the test is skipped.
        const QString unavailable = full.prepare(m_folder->file(QStringLiteral("logs")));
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        const qint32 a = addAuction(1, QStringLiteral("42"));
        log(a, 1, QStringLiteral("Preparatory bid sent"), 0);
        LogViewsPane pane;
        pane.setSelectedAuction(a, true);
        MsgBoxRecorder boxes;
        // The first export, made while there is room, gives the file that must survive.
        pane.mnuLogPopUpExport_Click();
        QCOMPARE(boxes.boxes.size(), 0);
        const QString path = m_folder->file(QStringLiteral("logs/ann_42.txt"));
        const QByteArray before = readAll(path);
        QVERIFY(before.endsWith("Preparatory bid sent\r\n"));

        log(a, 1, QStringLiteral("Final bid sent"), 1);
        // The disk is filled after the new row is logged, so the second export has more to write
        // than the first.
        QVERIFY(full.fill());
        pane.mnuLogPopUpExport_Click();
        full.lift();
        // The disk is freed right after the click, and QTRY_VERIFY waits in case the export is
        // still running.
        QTRY_VERIFY(!pane.exporting());
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY2(boxes.boxes[0].prompt.startsWith(QStringLiteral("Error exporting Auction Log.")),
                 qPrintable(boxes.boxes[0].prompt));
        // The old file is unchanged byte for byte, and nothing else is left beside it in logs.
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(m_folder->file(QStringLiteral("logs"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("ann_42.txt")});
        QCOMPARE(m_opened.size(), 1);
    }

    void exportWithoutTheLogsFolderIsAnError()
    {
        QVERIFY(QDir(m_folder->file(QStringLiteral("logs"))).removeRecursively());
        const qint32 a = addAuction(1, QStringLiteral("42"));
        LogViewsPane pane;
        pane.setSelectedAuction(a, true);
        MsgBoxRecorder boxes;
        pane.mnuLogPopUpExport_Click();
        QCOMPARE(boxes.boxes.size(), 1);
        // The fixed text, with its two spaces, is followed by an error number and a description.
        QVERIFY(boxes.boxes[0].prompt.startsWith(QStringLiteral("Error exporting Auction Log.  Error Number: ")));
        QVERIFY(boxes.boxes[0].prompt.contains(QStringLiteral(", Error Description: ")));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Error During Export"));
        QCOMPARE(boxes.boxes[0].buttons, MsgBox::Buttons::Ok);
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("logs/ann_42.txt"))));
        QVERIFY(m_opened.isEmpty());
    }

    void exportThatNoProgramOpensSaysWhereItWasSaved()
    {
        // The file is still written, and the opener's false result becomes an information box
        // naming the path with native separators.
        m_openResult = false;
        const qint32 a = addAuction(1, QStringLiteral("42"));
        LogViewsPane pane;
        pane.setSelectedAuction(a, true);
        MsgBoxRecorder boxes;
        pane.mnuLogPopUpExport_Click();
        const QString path = QDir::toNativeSeparators(m_folder->file(QStringLiteral("logs/ann_42.txt")));
        QVERIFY(QFile::exists(path));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(
            boxes.boxes[0].prompt,
            QStringLiteral("The Auction Log was saved as %1, but no program could be started to open it.").arg(path));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Auction Log Saved"));
        QCOMPARE(boxes.boxes[0].icon, MsgBox::Icon::Information);
    }

    void rightClickInTheAuctionLog_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("gridHasRows");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("message");
        // The menu shows only for a right button, with a user signed in, grid rows and an auction
        // selected; rows without a selection give the message instead, and every other case does
        // nothing.
        QTest::newRow("auction selected") << true << true << true << int(Qt::RightButton) << true << false;
        QTest::newRow("rows, none selected") << true << true << false << int(Qt::RightButton) << false << true;
        QTest::newRow("empty grid") << true << false << false << int(Qt::RightButton) << false << false;
        QTest::newRow("nobody signed in") << false << true << true << int(Qt::RightButton) << false << false;
        QTest::newRow("left button") << true << true << true << int(Qt::LeftButton) << false << false;
    }
    void rightClickInTheAuctionLog()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, gridHasRows);
        QFETCH(bool, selected);
        QFETCH(int, button);
        QFETCH(bool, menu);
        QFETCH(bool, message);
        const qint32 a = addAuction(1, QStringLiteral("42"));
        if (!signedIn)
            CurrentUser::instance().signOut();
        LogViewsPane pane;
        // Key 0 selects no auction; the second argument tells whether the grid has rows.
        pane.setSelectedAuction(selected ? a : 0, gridHasRows);
        MsgBoxRecorder boxes;
        pane.sftAuctionLog_MouseUp(Qt::MouseButton(button));
        QCOMPARE(pane.mnuLogPopUp()->isVisible(), menu);
        // The popup is hidden so it does not stay open after the test.
        pane.mnuLogPopUp()->hide();
        QCOMPARE(boxes.boxes.size(), message ? 1 : 0);
        if (message) {
            QCOMPARE(
                boxes.boxes[0].prompt,
                QStringLiteral("You must select an Auction in the Auction grid before Exporting the Auction Log."));
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("Select an Auction First"));
        }
        // A right click alone never exports.
        QCOMPARE(m_opened.size(), 0);
    }

    void ensureLogsFolder()
    {
        const QString logs = m_folder->file(QStringLiteral("logs"));
        QVERIFY(QDir(logs).removeRecursively());
        // SubFolderExists takes the folder name and the parent path; with logs removed it reports
        // false.
        QVERIFY(!LogViewsPane::SubFolderExists(QStringLiteral("logs"), m_folder->path()));
        LogViewsPane::EnsureLogsFolder();
        QVERIFY(QFileInfo(logs).isDir());
        QFile kept(logs + QStringLiteral("/kept.txt"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        // A second call keeps the existing folder and its contents.
        LogViewsPane::EnsureLogsFolder();
        QVERIFY(kept.exists());

        // A file in the way is left alone, silently.
        QVERIFY(QDir(logs).removeRecursively());
        // A plain file named logs blocks the folder; EnsureLogsFolder neither replaces it nor
        // reports anything.
        QFile blocker(logs);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LogViewsPane::EnsureLogsFolder();
        QVERIFY(QFileInfo(logs).isFile());
    }
};

QTEST_MAIN(TestLogViewsPane)
#include "TestLogViewsPane.moc"
