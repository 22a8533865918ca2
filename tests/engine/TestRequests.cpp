/*
 * Tests how requests reach the engine's queue. These include adding an auction by a typed number
 * or from the browser's page, the folder and duplicate checks behind adding, refreshing selected
 * rows or all rows, and the auto-refresh minute counter. Each slot builds its own EngineFixture,
 * and most record message boxes with MsgBoxRecorder. They then check the queue's items, the
 * window's recorded state and the database rows. Where the pump runs through runUntilIdle, they
 * also check what the site received. Data-driven slots take one scenario per row, and addAuction
 * maps each setup name to a folder selection, an existing row or an item already queued or in
 * flight.
 */
#include "EngineFixture.h"
#include "MsgBoxRecorder.h"
#include "platform/Database.h"
#include "platform/TreeGrid.h"
#include "store/Globals.h"

#include <QtTest>

namespace {

// Item numbers of the queue's items in queue order, so tests can compare both order and content.
QStringList queuedNumbers(BNQueue &q)
{
    QStringList out;
    for (const QItemPtr &i : q.items())
        out << i->ItemNumber;
    return out;
}

// Joins every recorded box as "title: prompt" with '|' so a sequence compares as one string; empty
// when no box appeared.
QString boxText(const MsgBoxRecorder &r)
{
    QStringList out;
    for (const MsgBox::Request &b : r.boxes)
        out << b.title + QStringLiteral(": ") + b.prompt;
    return out.join(QLatin1Char('|'));
}

} // namespace

// Each slot creates its own fixture, so no queue, row or window state carries from one slot to the
// next.
class TestRequests : public QObject
{
    Q_OBJECT
private slots:
    void addAuction_data();
    void addAuction();
    void canAddAuction_data();
    void canAddAuction();
    void oneAuctionOneRow_data();
    void oneAuctionOneRow();
    void refreshSelectedRows();
    void aRefreshTouchesOnlyItsOwnRow();
    void refreshAllInClosingOrder();
    void autoRefreshCountsIdleMinutes();
    void refreshKeepsMarksAndComment();
    void refreshAfterTheCloseMovesTheAuction();
    void importReadsTheSitesPrices();
};

// Both ways of adding, the add strip's typed number and the browser's page, through the one call.
void TestRequests::addAuction_data()
{
    QTest::addColumn<bool>("fromBrowser");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("number"); // typed, or in the page's address
    // The expected boxes in boxText's form, empty when none should appear.
    QTest::addColumn<QString>("box");
    // The window's alreadyQueued list joined with '|'.
    QTest::addColumn<QString>("alreadyQueued");
    QTest::addColumn<bool>("stripHidden");
    QTest::addColumn<QString>("request"); // the queued request's message, empty when none
    QTest::addColumn<QString>("queueText");

    // Adds one row; request and queueText default to empty, which means nothing must be queued and
    // the status panel is not checked.
    const auto row = [](const char *name, bool fromBrowser, const char *setup, const char *number, const QString &box,
                        const char *alreadyQueued, bool stripHidden, const char *request = "",
                        const char *queueText = "") {
        QTest::newRow(name) << fromBrowser << QString::fromLatin1(setup) << QString::fromLatin1(number) << box
                            << QString::fromLatin1(alreadyQueued) << stripHidden << QString::fromLatin1(request)
                            << QString::fromLatin1(queueText);
    };
    const QString none;
    const QString closed = QStringLiteral("Cannot Add Auctions to Closed Folders: You must first select the Open "
                                          "Auctions folder or one of its subfolders before adding an auction.");
    const QString added7 = QStringLiteral("Auction Already Added: This auction (Item # 7) has already been added.");
    // The typed number is trimmed of its spaces; the typed request's message has a space after '#'
    // and at the end, while the page's message has neither.
    row("typed, accepted", false, "", " 3003000001 ", none, "", true, "Adding Auction # 3003000001 ",
        "Items in Queue: 2");
    row("typed, no folder selected", false, "noFolder", "3003000001",
        QStringLiteral("Select a Folder First: You must first select a folder before adding an auction."), "", false);
    row("typed, closed branch selected", false, "closedFolder", "3003000001", closed, "", false);
    row("typed, already queued", false, "queued", "3003000001", none, "3003000001", false);
    // "007" matches the existing row "7" because leading zeros are dropped before the duplicate
    // check.
    row("typed, already added, with leading zeros", false, "added7", "007", added7, "", true);
    row("typed, not a number", false, "", "30030x", none, "", true);
    // With the number in flight the typed path reports nothing and queues nothing, while the page
    // path reports it through alreadyQueued.
    row("typed, being served", false, "inFlight", "3003000001", none, "", true);

    // The address's leading zero is dropped, so the request is for 3003000001.
    row("page, accepted", true, "", "03003000001", none, "", false, "Adding Auction #3003000001", "Items in Queue: 1");
    row("page, no folder selected", true, "noFolder", "3003000001",
        QStringLiteral("Select a Folder First: You must first select an Open Auctions Folder before adding an "
                       "auction."),
        "", false);
    row("page, closed branch selected", true, "closedFolder", "3003000001", closed, "", false);
    // For the page path, selecting the tree's first row gives the same box as having no folder.
    row("page, the tree's first row selected", true, "firstRow", "3003000001",
        QStringLiteral("Select a Folder First: You must first select an Open Auctions Folder before adding an "
                       "auction."),
        "", false);
    row("page, already queued", true, "queued", "3003000001", none, "3003000001", false);
    row("page, already added", true, "added7", "007", added7, "", false);
    // A page whose address has no whole number raises no box and queues nothing.
    row("page without a number", true, "", "30030x", none, "", false);
    row("page, being served", true, "inFlight", "3003000001", none, "3003000001", false);
}

void TestRequests::addAuction()
{
    QFETCH(bool, fromBrowser);
    QFETCH(QString, setup);
    QFETCH(QString, number);
    QFETCH(QString, request);
    EngineFixture f;
    QVERIFY(f.isValid());
    MsgBoxRecorder boxes;
    QItemPtr before;
    if (setup == QLatin1String("noFolder")) {
        // -1 stands for no folder selected.
        f.window->selectedFolder = f.window->selectedFolderRoot = -1;
    } else if (setup == QLatin1String("closedFolder")) {
        f.window->selectedFolder = f.window->selectedFolderRoot = f.closedFolder;
    } else if (setup == QLatin1String("firstRow")) {
        // The first-row case also selects the closed folder, then row 0 of the grid.
        f.window->selectedFolder = f.window->selectedFolderRoot = f.closedFolder;
        f.window->selectedRow = 0;
    } else if (setup == QLatin1String("added7")) {
        f.addAuctionRow(QStringLiteral("7"));
    } else if (setup == QLatin1String("queued") || setup == QLatin1String("inFlight")) {
        // Builds a queue item for the number; only the branch below decides whether it waits in
        // the queue or counts as the item being served.
        before = BNQItem::import(QStringLiteral("3003000001"), f.userKey, f.openFolder);
        if (setup == QLatin1String("queued"))
            f.engine->queue().Add(before);
        else
            f.engine->mLastQueueItem = before;
    }
    // Taken after setup, so the queued case counts its pre-existing item.
    const int queuedBefore = f.engine->queue().Count();

    if (fromBrowser) {
        f.window->address =
            QStringLiteral("http://127.0.0.1/aw-cgi/eBayISAPI.dll?ViewItem&item=") + number + QStringLiteral("&rd=1");
        // With true, the number comes from the window's address; Queued must come back exactly
        // when the row expects a request.
        const auto result = f.engine->AddAuction(true);
        QCOMPARE(result == AuctionEngine::AddResult::Queued, !request.isEmpty());
    } else {
        // The page's address names a different item, 42, so a typed add must use the typed number
        // and not the page's.
        f.window->address = QStringLiteral("http://127.0.0.1/aw-cgi/eBayISAPI.dll?ViewItem&item=42");
        f.engine->cmdAuctionAddOK_Click(number);
    }

    QTEST(boxText(boxes), "box");
    for (const MsgBox::Request &b : boxes.boxes)
        QCOMPARE(b.icon, MsgBox::Icon::Information);
    QTEST(f.window->alreadyQueued.join(QLatin1Char('|')), "alreadyQueued");
    QTEST(f.window->stripHidden, "stripHidden");
    QCOMPARE(f.engine->queue().Count(), queuedBefore + (request.isEmpty() ? 0 : 1));
    // The already-added case counts as having passed the folder checks even though it shows a box.
    if (!fromBrowser && (boxes.boxes.isEmpty() || setup == QLatin1String("added7")))
        QVERIFY(!f.window->addEnabled); // disabled once the folder checks passed
    if (request.isEmpty())
        return;
    // The new request is the last item in the queue.
    const QItemPtr item = f.engine->queue().items().last();
    QCOMPARE(item->Action, qint32(BNQItem::Import));
    // An added auction is queued at priority 1, above the 0 given by a whole-list refresh.
    QCOMPARE(item->Priority, 1);
    QCOMPARE(item->ItemNumber, QStringLiteral("3003000001"));
    QCOMPARE(item->UserKey, f.userKey);
    QCOMPARE(item->Folder, f.openFolder);
    QCOMPARE(item->message, request);
    QTEST(f.window->statusPanel(3), "queueText");
    // Only the typed path writes the "2:" entry to panelWrites.
    QCOMPARE(f.window->panelWrites.contains(QStringLiteral("2:")), !fromBrowser);
}

void TestRequests::canAddAuction_data()
{
    QTest::addColumn<bool>("fromBrowser");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("showMessages");
    QTest::addColumn<QString>("queued");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<int>("boxes");

    // The query uses other letter cases and a padded number, so reading it ignores case and drops
    // zeros: Item=0042 reads as 42.
    const QString page = QStringLiteral("http://127.0.0.1/aw-cgi/eBayISAPI.dll?viewitem&Item=0042&ssPageName=x");
    // CanAddAuction rewrites text in place, so " 0099 " becomes "99" when accepted. A refused
    // typed number is left as given, while the browser path sets text to the page's number even
    // when it refuses.
    QTest::newRow("typed, leading zeros dropped") << false << page << " 0099 " << true << "" << true << "99" << 0;
    QTest::newRow("typed, already added") << false << ""
                                          << " 007 " << true << "" << false << " 007 " << 1;
    // showMessages false suppresses the box without changing the result.
    QTest::newRow("typed, already added, quietly") << false << ""
                                                   << "007" << false << "" << false << "007" << 0;
    // Only whole numbers pass; 12.5 fails without a box.
    QTest::newRow("typed, not whole") << false << ""
                                      << "12.5" << true << "" << false << "12.5" << 0;
    QTest::newRow("from the browser's page") << true << page << "" << true << "" << true << "42" << 0;
    QTest::newRow("from a page without a number") << true << "http://127.0.0.1/index.html"
                                                  << "" << true << "" << false << "" << 0;
    QTest::newRow("from the browser, already queued") << true << page << "" << true << "42" << false << "42" << 0;
    QTest::newRow("queued under the same text") << false << ""
                                                << "55" << true << "55" << false << "55" << 0;
    // "+55" matches the queued "55" because the sign is dropped before comparing with the queue,
    // yet text keeps the sign.
    QTest::newRow("queued as the plain number") << false << ""
                                                << "+55" << true << "55" << false << "+55" << 0;
}

void TestRequests::canAddAuction()
{
    QFETCH(bool, fromBrowser);
    QFETCH(QString, address);
    QFETCH(QString, text);
    QFETCH(bool, showMessages);
    QFETCH(QString, queued);
    EngineFixture f;
    QVERIFY(f.isValid());
    MsgBoxRecorder boxes;
    // Row "7" exists in every case, which is what the already-added rows hit.
    f.addAuctionRow(QStringLiteral("7"));
    f.window->address = address;
    if (!queued.isEmpty()) {
        f.engine->queue().Add(BNQItem::import(queued, f.userKey, f.openFolder));
    }
    QTEST(f.engine->CanAddAuction(fromBrowser, text, showMessages), "result");
    QTEST(text, "textAfter");
    QTEST(int(boxes.boxes.size()), "boxes");
    if (!boxes.boxes.isEmpty())
        QCOMPARE(boxText(boxes),
                 QStringLiteral("Auction Already Added: This auction (Item # 7) has already been added."));
}

void TestRequests::oneAuctionOneRow_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("servedBetween");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("alreadyQueued");
    const QString added = QStringLiteral("Auction Already Added: This auction (Item # 12) has already been added.");
    // When the first add is served in between, the second finds the database row and shows
    // already-added. When both are waiting, the queue catches the second and reports it through
    // alreadyQueued.
    QTest::newRow("with a sign, then without") << "+12"
                                               << "12" << true << added << "";
    QTest::newRow("leading zeros twice") << "0012"
                                         << "0012" << true << added << "";
    QTest::newRow("with a sign, then without, both waiting") << "+12"
                                                             << "12" << false << ""
                                                             << "12";
    // The alreadyQueued entry keeps the second text as typed, spaces included.
    QTest::newRow("leading zeros, then plain, both waiting") << "012"
                                                             << " 12 " << false << ""
                                                             << " 12 ";
}

void TestRequests::oneAuctionOneRow()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, servedBetween);
    EngineFixture f;
    QVERIFY(f.isValid());
    MsgBoxRecorder boxes;
    f.site.addAuction(f.siteAuction(QStringLiteral("12"), 3600, 10.0));

    f.engine->cmdAuctionAddOK_Click(first);
    // Runs the pump so the first import writes its row before the second add.
    if (servedBetween)
        QVERIFY(f.runUntilIdle());
    f.engine->cmdAuctionAddOK_Click(second);
    QVERIFY(f.runUntilIdle());

    QTEST(boxText(boxes), "box");
    QTEST(f.window->alreadyQueued.join(QLatin1Char('|')), "alreadyQueued");
    auto rs = gDB->openQuery(QStringLiteral("SELECT AUC_ItemNumber FROM Auctions"));
    // Either way exactly one row exists, stored under the plain number.
    QCOMPARE(rs->recordCount(), 1);
    QCOMPARE(rs->value(QStringLiteral("AUC_ItemNumber")).toString(), QStringLiteral("12"));
    const auto requests = f.site.requests();
    // The site saw one page request, for the plain number, so the second add never reached it.
    QCOMPARE(int(requests.size()), 1);
    QCOMPARE(requests[0].query, QStringLiteral("ViewItem&item=12"));
}

void TestRequests::aRefreshTouchesOnlyItsOwnRow()
{
    // Two rows whose numbers read as the same number, as older versions could store them.
    EngineFixture f;
    QVERIFY(f.isValid());
    // Only the padded number exists on the site.
    f.site.addAuction(f.siteAuction(QStringLiteral("012"), 3600, 10.0));
    const qint32 padded = f.addAuctionRow(QStringLiteral("012"));
    const qint32 plain = f.addAuctionRow(QStringLiteral("12"));
    f.window->BuildAuctionGrid(f.openFolder);
    TreeGrid &g = f.window->grid;
    const qint16 currentBid = gCurrentUser->Columns.CurrentBid;
    // Noted before the refresh so the checks can tell whether the plain row moved or took the
    // other row's result.
    const qint32 plainRow = g.findRowByKey(plain, 0);

    f.engine->RefreshAuction({padded});
    // Only the refreshed key is marked, although both numbers read as 12.
    QCOMPARE(f.window->markedRefreshing, QSet<qint32>{padded});

    QVERIFY(f.runUntilIdle());
    QCOMPARE(g.rowKey(plainRow), plain);
    // The plain row keeps its place and key and gets no bid, while the padded row shows the site's
    // $10.00 in the grid and the database.
    QVERIFY(g.cellText(plainRow, currentBid).isEmpty());
    QCOMPARE(g.cellText(g.findRowByKey(padded, 0), currentBid), QStringLiteral("$10.00"));
    QCOMPARE(f.column(padded, QStringLiteral("AUC_CurrentBid")).toDouble(), 10.0);
}

void TestRequests::refreshSelectedRows()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    const qint32 a = f.addAuctionRow(QStringLiteral("3003000011"));
    const qint32 b = f.addAuctionRow(QStringLiteral("3003000012"));
    const qint32 c = f.addAuctionRow(QStringLiteral("3003000013"));
    // Another user's row that somehow shows in the grid is left alone.
    gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_User = ? WHERE AUC_Primary = ?"), {f.userKey + 100, c});
    // Selected out of order; c belongs to another user.
    const QList<qint32> selected = {b, a, c};

    f.engine->RefreshAuction(selected);
    f.engine->RefreshAuction(selected); // no search for duplicates
    // Each call queues a and b again, so there are 2 × 2 = 4 items, and c is never queued.
    QCOMPARE(f.engine->queue().Count(), 4);
    for (const QItemPtr &i : f.engine->queue().items()) {
        QCOMPARE(i->Action, qint32(BNQItem::Refresh));
        QCOMPARE(i->Priority, 1);
        QCOMPARE(i->UserKey, f.userKey);
        QCOMPARE(i->Folder, f.openFolder);
        QCOMPARE(i->message, QStringLiteral("Refreshing Auction #") + i->ItemNumber);
    }
    QStringList numbers = queuedNumbers(f.engine->queue());
    // Sorted, because this test does not assert the order of selected refreshes.
    numbers.sort();
    QCOMPARE(numbers, (QStringList{QStringLiteral("3003000011"), QStringLiteral("3003000011"),
                                   QStringLiteral("3003000012"), QStringLiteral("3003000012")}));
    // Only rows that were actually queued are marked as refreshing.
    QCOMPARE(f.window->markedRefreshing, (QSet<qint32>{a, b}));
    // A queued row's AUC_Refreshed reads 0, while the skipped row c reads 1.
    QCOMPARE(f.column(a, QStringLiteral("AUC_Refreshed")).toInt(), 0);
    QCOMPARE(f.column(c, QStringLiteral("AUC_Refreshed")).toInt(), 1);
    QCOMPARE(f.window->statusPanel(3), QStringLiteral("Items in Queue: 5"));
}

void TestRequests::refreshAllInClosingOrder()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    const QDateTime t0(QDate(2026, 12, 20), QTime(9, 0));
    // Item numbers name the order of their end times.
    const struct
    {
        const char *item;
        // The row's AUC_Status.
        int status;
        // The end time's offset from t0, in hours.
        int hours;
    } rows[] = {{"c3", 3, 3}, {"x4", 4, 0}, {"a1", 1, 1}, {"x6", 6, 2}, {"d2", 2, 4},
                {"x5", 5, 5}, {"b1", 1, 2}, {"x7", 7, 1}, {"e3", 3, 6}, {"f7", 7, 7}};
    QList<qint32> keys;
    // Each row ends at t0 plus its hours.
    for (const auto &r : rows)
        keys << f.addAuctionRow(QLatin1String(r.item), r.status, t0.addSecs(3600 * r.hours));
    // Results that a page after the end brought are in; f7 ended early (an aborted snipe) and
    // its page after the end is still to be read.
    gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_TimeLeft = 'Auction has ended.' WHERE AUC_Status >= 4 AND "
                                "AUC_ItemNumber <> 'f7'"));
    // Another user's row, ending earliest of all, which must not be queued.
    const qint32 others = f.addAuctionRow(QStringLiteral("z1"), 1, t0);
    gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_User = ? WHERE AUC_Primary = ?"), {f.userKey + 100, others});
    f.window->BuildAuctionGrid(f.openFolder);
    const int builds = f.window->builds;

    f.engine->mnuActionsRefresh_Click();
    // By these rows, rows with status below 4 are queued, plus f7, whose page after the end is
    // unread. They come in ascending end time: a1 at 1 h, b1 at 2 h, c3 at 3 h, d2 at 4 h, e3 at 6
    // h and f7 at 7 h. x7 ends at 1 h but is left out because its result is in.
    QCOMPARE(queuedNumbers(f.engine->queue()),
             (QStringList{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c3"), QStringLiteral("d2"),
                          QStringLiteral("e3"), QStringLiteral("f7")}));
    for (const QItemPtr &i : f.engine->queue().items())
        QCOMPARE(i->Priority, 0);
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(f.column(keys[i], QStringLiteral("AUC_Refreshed")).toInt(),
                 rows[i].status < 4 || QLatin1String(rows[i].item) == QLatin1String("f7") ? 0 : 1);
    QCOMPARE(f.column(others, QStringLiteral("AUC_Refreshed")).toInt(), 1);
    // The marked rows are painted where they stand; the grid is not built again.
    QCOMPARE(f.window->builds, builds);
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(f.window->markedRefreshing.contains(keys[i]),
                 f.column(keys[i], QStringLiteral("AUC_Refreshed")).toInt() == 0);
    QVERIFY(!f.window->markedRefreshing.contains(others));
    QCOMPARE(f.window->statusPanel(3), QStringLiteral("Items in Queue: 7"));
}

void TestRequests::autoRefreshCountsIdleMinutes()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    f.addAuctionRow(QStringLiteral("3003000021"));
    // With 3, the third counted idle minute triggers a refresh.
    gCurrentUser->AutoRefeshMins = 3;
    BNQueue &q = f.engine->queue();

    f.engine->tmrAutoRefresh_Timer();
    f.engine->tmrAutoRefresh_Timer();
    // Two idle ticks count to 2 without queueing anything yet.
    QCOMPARE(f.engine->autoRefreshCounter(), qint16(2));
    QCOMPARE(q.Count(), 0);
    // A busy minute neither counts nor refreshes.
    f.engine->mblnServingItem = true;
    f.engine->tmrAutoRefresh_Timer();
    f.engine->mblnServingItem = false;
    // A waiting item also makes the minute busy, so this tick neither counts nor queues.
    q.Add(BNQItem::import(QStringLiteral("3003000002"), f.userKey, f.openFolder));
    f.engine->tmrAutoRefresh_Timer();
    QCOMPARE(f.engine->autoRefreshCounter(), qint16(2));
    QCOMPARE(q.Count(), 1);
    // Empties the queue so the next tick is idle.
    q.NextItem();

    f.engine->tmrAutoRefresh_Timer(); // the third idle minute
    // The third idle minute resets the counter to 0 and queues a refresh of the user's only row.
    QCOMPARE(f.engine->autoRefreshCounter(), qint16(0));
    QCOMPARE(queuedNumbers(q), QStringList{QStringLiteral("3003000021")});
    q.NextItem();

    // Switched off, or nobody signed in: nothing counts.
    gCurrentUser->AutoRefeshMins = 0;
    f.engine->tmrAutoRefresh_Timer();
    QCOMPARE(f.engine->autoRefreshCounter(), qint16(0));
    // Kept so the same user can sign in again after the sign-out.
    const UserPtr ann = gCurrentUser;
    ann->AutoRefeshMins = 3;
    CurrentUser::instance().signOut();
    f.engine->tmrAutoRefresh_Timer();
    CurrentUser::instance().signIn(ann);
    QCOMPARE(f.engine->autoRefreshCounter(), qint16(0));
    // Neither the switched-off tick nor the signed-out one queued anything.
    QCOMPARE(q.Count(), 0);
}

void TestRequests::refreshKeepsMarksAndComment()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    AucColumns &c = gCurrentUser->Columns;
    // Places the marks and comment columns at 9–12 so that setUpColumns lays them out before the
    // grid is built.
    c.Paid = 9;
    c.Received = 10;
    c.LeftFeedback = 11;
    c.Comments = 12;
    f.window->setUpColumns();
    const QString item = QStringLiteral("3003000031");
    f.site.addAuction(f.siteAuction(item, 3600, 10.0));
    f.engine->cmdAuctionAddOK_Click(item);
    QVERIFY(f.runUntilIdle());
    auto rs = gDB->openQuery(QStringLiteral("SELECT AUC_Primary FROM Auctions WHERE AUC_ItemNumber = ?"), {item});
    QCOMPARE(rs->recordCount(), 1);
    const qint32 key = rs->value(QStringLiteral("AUC_Primary")).toInt();
    // The user's own marks and comment, set after the import and absent from the site's page.
    gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Paid = 1, AUC_Received = 0, AUC_LeftFeedback = 1, "
                                "AUC_Comments = 'ask about postage' WHERE AUC_Primary = ?"),
                 {key});
    // A rival bid changes the site's high bidder, which the refresh must take while the current
    // bid still reads 10.0.
    QCOMPARE(f.site.placeBid(item, QStringLiteral("rival"), 25.0), practice::BidResult::HighBidder);

    f.window->BuildAuctionGrid(f.openFolder);
    TreeGrid &g = f.window->grid;
    f.engine->RefreshAuction({key});
    QVERIFY(f.runUntilIdle());

    QVERIFY(f.generalLog().isEmpty());
    QCOMPARE(f.column(key, QStringLiteral("AUC_CurrentBid")).toDouble(), 10.0);
    QCOMPARE(f.column(key, QStringLiteral("AUC_HighBidder")).toString(), QStringLiteral("rival"));
    // The refresh writes the site's fields but leaves the user's marks and comment as they were.
    QCOMPARE(f.column(key, QStringLiteral("AUC_Paid")).toInt(), 1);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Received")).toInt(), 0);
    QCOMPARE(f.column(key, QStringLiteral("AUC_LeftFeedback")).toInt(), 1);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Comments")).toString(), QStringLiteral("ask about postage"));
    const qint32 row = g.findRowByKey(key, 0);
    // The grid shows each mark as a picture matching its database value.
    QCOMPARE(g.cellPicture(row, c.Paid), QStringLiteral("imgChecked"));
    QCOMPARE(g.cellPicture(row, c.Received), QStringLiteral("imgUnchecked"));
    QCOMPARE(g.cellPicture(row, c.LeftFeedback), QStringLiteral("imgChecked"));
    QCOMPARE(g.cellText(row, c.Comments), QStringLiteral("ask about postage"));
    QCOMPARE(g.cellText(row, c.CurrentBid), QStringLiteral("$10.00"));
}

void TestRequests::refreshAfterTheCloseMovesTheAuction()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    const QString item = QStringLiteral("3003000041");
    // The site auction ended ten minutes ago.
    f.site.addAuction(f.siteAuction(item, -600, 8.0));
    f.engine->cmdAuctionAddOK_Click(item);
    QVERIFY(f.runUntilIdle());
    auto rs = gDB->openQuery(QStringLiteral("SELECT AUC_Primary FROM Auctions WHERE AUC_ItemNumber = ?"), {item});
    QCOMPARE(rs->recordCount(), 1);
    const qint32 key = rs->value(QStringLiteral("AUC_Primary")).toInt();
    QCOMPARE(f.column(key, QStringLiteral("AUC_Status")).toInt(), 1); // an import decides nothing
    QCOMPARE(f.window->grid.rowCount(), 1);

    f.engine->RefreshAllAuctions();
    QVERIFY(f.runUntilIdle());
    // The refresh sees the close, so the status becomes 6, the row moves to the closed folder, one
    // line is logged and the row leaves the open folder's grid.
    QCOMPARE(f.column(key, QStringLiteral("AUC_Status")).toInt(), 6);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Folder")).toInt(), f.closedFolder);
    QCOMPARE(f.auctionLog(key), QStringList{QStringLiteral("Auction Closed - No Bid Scheduled.")});
    QCOMPARE(f.window->grid.findRowByKey(key, 0), -1);
}

// Also run on German and French desktops (see CMakeLists): the site's "$1,234.50" is the same
// amount there.
void TestRequests::importReadsTheSitesPrices()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    const QString item = QStringLiteral("3003000051");
    // The site renders 1234.5 as "$1,234.50", which must read the same whatever the desktop's
    // number separators.
    f.site.addAuction(f.siteAuction(item, 3600, 1234.5));
    f.engine->cmdAuctionAddOK_Click(item);
    QVERIFY(f.runUntilIdle());
    // An empty general log shows that the prices were read without complaint.
    QCOMPARE(f.generalLog(), QStringList());
    auto rs = gDB->openQuery(QStringLiteral("SELECT AUC_CurrentBid, AUC_MinBid FROM Auctions WHERE AUC_ItemNumber = ?"),
                             {item});
    QCOMPARE(rs->recordCount(), 1);
    QCOMPARE(rs->value(QStringLiteral("AUC_CurrentBid")).toDouble(), 1234.5);
    QCOMPARE(rs->value(QStringLiteral("AUC_MinBid")).toDouble(), 1234.5); // no bids yet
}

QTEST_MAIN(TestRequests)
#include "TestRequests.moc"
