/*
 * Checks AuctionGridPane through one GridFixture made per class and reset before each test, so
 * every test starts with an empty Auctions table and a new pane. Auctions are written with
 * addAuction, the pane is filled with BuildAuctionGrid for the open folder, and the TreeGrid's
 * cells, captions, pictures and colours are read back or driven through sftAuctions_Click as the
 * grid's own clicks would. Rows are found by auction key, not by position, because sorting and
 * inserts move them. Several tests compare whole-grid snapshots to show that only the expected
 * cells changed. gCurrentUser and gDB are shared globals, and Clock::advance moves the frozen
 * clock.
 */
#include "GridFixture.h"
#include "engine/GridRowCells.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Values.h"
#include "platform_gui/QtTreeGrid.h"
#include "store/AuctionRow.h"
#include "store/Globals.h"

#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

// The auction grid pane: what a folder's rows show, how they sort, what survives a rebuild and
// what the grid's clicks store.
namespace {

// What cellColor gives for a cell with no colour set, as hiddenTimeEndsSkipsTheRedRule expects.
constexpr qint32 kNone = -1;
// Colours are compared as the plain integers the grid stores.
constexpr qint32 kRed = 255;
constexpr qint32 kBlue = TreeGrid::rgb(16, 16, 255);

// Picture names of the check-flag cells, unchecked and checked.
const QString kChecked = QStringLiteral("imgChecked");
const QString kUnchecked = QStringLiteral("imgUnchecked");

// Shorthand that turns a field or text literal into a QString.
QString f(const char *name)
{
    return QLatin1String(name);
}

// Every row's key and every cell's text, picture and colour, top to bottom.
QStringList snapshot(TreeGrid &g)
{
    // One header line per row with its key, then one line per cell as "column: text | picture |
    // colour", so any change to a cell changes the list.
    QStringList out;
    for (qint32 r = 0; r < g.rowCount(); ++r) {
        out << QStringLiteral("row %1, key %2").arg(r).arg(g.rowKey(r));
        for (qint32 c = 0; c < g.columnCount(); ++c)
            out << QStringLiteral("  %1: %2 | %3 | %4")
                       .arg(c)
                       .arg(g.cellText(r, c), g.cellPicture(r, c))
                       .arg(g.cellColor(r, c));
    }
    // Column 0's caption carries the item count, so it belongs in the snapshot too.
    out << g.columnCaption(0);
    return out;
}

} // namespace

class TestAuctionGrid : public QObject
{
    Q_OBJECT

private slots:
    // The fixture builds its program folder once here and is destroyed in cleanupTestCase; init()
    // only resets it.
    void initTestCase() { m_fx = std::make_unique<GridFixture>(); }
    void init() { m_fx->reset(); }
    void cleanupTestCase() { m_fx.reset(); }
    void rowWritesItsCells();
    void hiddenTimeEndsSkipsTheRedRule();
    void captionCountsTheFolder();
    void sortOrder_data();
    void sortOrder();
    void headerClicksCycleTheArrow();
    void removedSortColumnSortsByTitle();
    void selectionKeptByKey();
    void rowShownInPlaceMatchesARebuild_data();
    void rowShownInPlaceMatchesARebuild();
    void timeLeftText_data();
    void timeLeftText();
    void timeLeftRewrite();
    void timeLeftColumnFitsTheGridsText();
    void refreshMarksTheTitlesByKey();
    void checkFlagClickStoresByKey();
    void checkFlagClickWithTheMouse();
    void commentStoredForTheRowItWasOpenedFor();
    void commentCancelAndEmpty();
    void dragStartKeepsTheKeys();
    void deleteAuction();
    void configureColumns();

private:
    std::unique_ptr<GridFixture> m_fx;
};

// The pane writes a row's cells by the rule its cases are tested with (TestGridRowCells): one
// row that sets most of them, on a clock frozen at 09:00 site time.
void TestAuctionGrid::rowWritesItsCells()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    // Every column is shown so that each cell the rule produces has a grid column to land in.
    fx.showAllColumns();
    const qint32 key = fx.addAuction({{f("AUC_Title"), f("Brass lamp")},
                                      {f("AUC_Status"), 2},
                                      {f("AUC_Refreshed"), 0},
                                      {f("AUC_CurrentBid"), 12.5},
                                      {f("AUC_MaxBid"), 10.0},
                                      {f("AUC_BidQuantity"), 1},
                                      {f("AUC_HighBidder"), f("bob")},
                                      {f("AUC_Ended"), GridFixture::siteNow().addSecs(30 * 60)},
                                      {f("AUC_TimeLeft"), f("30 mins")},
                                      {f("AUC_Paid"), 1},
                                      {f("AUC_Comments"), f("ask")}});
    // Current bid 12.5 against a maximum of 10, an end 30 minutes after the frozen site time and a
    // refresh flag of 0 make the red and blue cases below appear.
    fx.pane->BuildAuctionGrid(fx.openFolder);

    TreeGrid &g = fx.pane->auctionGrid();
    QCOMPARE(g.rowCount(), 1);
    QCOMPARE(g.rowKey(0), key);
    QCOMPARE(g.cellText(0, 0), QStringLiteral("Brass lamp"));
    const std::optional<AuctionRow> row = AuctionRow::load(*gDB, key);
    QVERIFY(row);
    const QList<grid_row::Cell> cells = grid_row::cells(*row, *gCurrentUser, GridFixture::siteNow());
    // kCount text columns plus one extra cell for the status picture.
    QCOMPARE(cells.size(), AucColumns::kCount + 1); // and the status picture
    // Time Left is left out of the loop because the grid rewrites it from the end time after the
    // rows are in.
    const qint32 timeLeft = fx.gridColumn(QStringLiteral("Time Left"));
    for (const grid_row::Cell &cell : cells) {
        // The time left is rewritten from the end once the rows are in.
        if (cell.text && cell.column != timeLeft)
            QCOMPARE(g.cellText(0, cell.column), *cell.text);
        if (cell.picture)
            QCOMPARE(g.cellPicture(0, cell.column), *cell.picture);
        if (cell.color)
            QCOMPARE(g.cellColor(0, cell.column), *cell.color);
    }
    // The cases that show here: a losing maximum, the last hour, a refresh waiting.
    QCOMPARE(g.cellColor(0, fx.gridColumn(QStringLiteral("My Max Bid"))), kRed);
    QCOMPARE(g.cellColor(0, fx.gridColumn(QStringLiteral("Time Ends"))), kRed);
    // End minus site now is 1800 s, i.e. 30 minutes 0 seconds, which replaces the stored "30
    // mins".
    QCOMPARE(g.cellText(0, timeLeft), QStringLiteral("30 Mins, 0 Secs +"));
    // The title cell carries both the blue of a waiting refresh and the status picture.
    QCOMPARE(g.cellColor(0, 0), kBlue);
    QCOMPARE(g.cellPicture(0, 0), QStringLiteral("picScheduled"));
}

void TestAuctionGrid::hiddenTimeEndsSkipsTheRedRule()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    // -1 hides Time Ends while Time Left is kept in column 7.
    gCurrentUser->Columns.TimeEnds = -1;
    gCurrentUser->Columns.TimeLeft = 7;
    fx.pane->ConfigureAuctionGridColumns();
    fx.addAuction({{f("AUC_Ended"), GridFixture::siteNow().addSecs(600)}, {f("AUC_TimeLeft"), f("10 mins")}});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    const qint32 col = fx.gridColumn(QStringLiteral("Time Left"));
    // The end lies 10 minutes ahead, well within the last hour, yet no colour is set, because the
    // red rule needs the Time Ends column.
    QCOMPARE(fx.pane->auctionGrid().cellColor(0, col), kNone);
    // Without an end time the stored text stays.
    QCOMPARE(fx.pane->auctionGrid().cellText(0, col), QStringLiteral("10 mins"));
}

void TestAuctionGrid::captionCountsTheFolder()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    TreeGrid &g = fx.pane->auctionGrid();
    fx.pane->BuildAuctionGrid(fx.openFolder);
    // An empty folder still gets a caption, with a count of 0.
    QCOMPARE(g.columnCaption(0), QStringLiteral("Auctions (0 Items)"));
    for (int i = 0; i < 3; ++i)
        fx.addAuction();
    // The fourth auction lies in the closed folder, so the count and the rows stay at three.
    fx.addAuction({{f("AUC_Folder"), fx.closedFolder}});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    QCOMPARE(g.columnCaption(0), QStringLiteral("Auctions (3 Items)"));
    QCOMPARE(g.rowCount(), 3);
    for (qint32 r = 0; r < 3; ++r)
        QCOMPARE(g.rowLevel(r), 0);

    // Nobody signed in: the grid empties.
    CurrentUser::instance().signOut();
    fx.pane->BuildAuctionGrid(fx.openFolder);
    // The rows go even though the auctions are still in the table.
    QCOMPARE(g.rowCount(), 0);
}

// Three auctions whose every sortable field orders them differently; the expected order is the
// ascending one, descending is its reverse.
void TestAuctionGrid::sortOrder_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("ascending");
    const auto order = [](const char *a, const char *b, const char *c) {
        return QStringList{QLatin1String(a), QLatin1String(b), QLatin1String(c)};
    };
    // Titles sort ignoring case: plain code-point order would put Bravo before alpha.
    QTest::newRow("title, regardless of case") << "Auctions" << order("alpha", "Bravo", "charlie");
    QTest::newRow("item number") << "Item #" << order("Bravo", "charlie", "alpha");
    // Bids of 9, 20 and 100 give charlie, alpha, Bravo; sorted as text, 100 would come first and 9
    // last.
    QTest::newRow("current bid, as numbers") << "Current Bid" << order("charlie", "alpha", "Bravo");
    QTest::newRow("max bid") << "My Max Bid" << order("Bravo", "charlie", "alpha");
    QTest::newRow("bid quantity") << "My Bid Qty" << order("Bravo", "alpha", "charlie");
    QTest::newRow("bids") << "# of Bids" << order("charlie", "Bravo", "alpha");
    QTest::newRow("quantity") << "Qty for Sale" << order("alpha", "charlie", "Bravo");
    QTest::newRow("time ends") << "Time Ends" << order("charlie", "alpha", "Bravo");
    // Time Left sorts by the end hours 1, 2, 3, not by its text.
    QTest::newRow("time left orders by the end") << "Time Left" << order("charlie", "alpha", "Bravo");
    // amsterdam, Madrid, Zurich: lower-case amsterdam comes first only when case is ignored.
    QTest::newRow("location") << "Location" << order("Bravo", "charlie", "alpha");
    QTest::newRow("country") << "Country/Region" << order("charlie", "alpha", "Bravo");
    QTest::newRow("seller") << "Seller" << order("Bravo", "alpha", "charlie");
    QTest::newRow("high bidder") << "High Bidder" << order("Bravo", "alpha", "charlie");
    // Flags sort as numbers: Bravo's -1, charlie's 0, then alpha's 1.
    QTest::newRow("paid") << "Paid" << order("Bravo", "charlie", "alpha");
    QTest::newRow("received") << "Received" << order("charlie", "alpha", "Bravo");
    QTest::newRow("left feedback") << "Left Feedback" << order("alpha", "Bravo", "charlie");
    QTest::newRow("comments") << "Comments" << order("charlie", "alpha", "Bravo");
}

void TestAuctionGrid::sortOrder()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, ascending);
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    fx.showAllColumns();
    const QDateTime site = GridFixture::siteNow();
    struct Row
    {
        const char *title, *item;
        double current, max;
        int bidQty, bids, qty, endHours;
        const char *location, *country, *seller, *bidder;
        int paid, received, feedback;
        const char *comment;
    };
    // Each field is chosen so that no two columns give the same order, so a sort on the wrong
    // column shows.
    const Row rows[] = {
        {"alpha", "300", 20, 50, 2, 10, 1, 2, "Zurich", "B", "m", "y", 1, 0, -1, "b note"},
        {"Bravo", "100", 100, 0, 1, 2, 3, 3, "amsterdam", "C", "a", "x", -1, 1, 0, "C note"},
        {"charlie", "200", 9, 5, 3, 1, 2, 1, "Madrid", "A", "z", "z", 0, -1, 1, "a note"},
    };
    for (const Row &r : rows) {
        fx.addAuction({{f("AUC_Title"), f(r.title)},
                       {f("AUC_ItemNumber"), f(r.item)},
                       {f("AUC_CurrentBid"), r.current},
                       {f("AUC_MaxBid"), r.max},
                       {f("AUC_BidQuantity"), r.bidQty},
                       {f("AUC_NumberOfBids"), r.bids},
                       {f("AUC_Quantity"), r.qty},
                       {f("AUC_Ended"), site.addSecs(r.endHours * 3600)},
                       {f("AUC_CityLocation"), f(r.location)},
                       {f("AUC_CountryRegion"), f(r.country)},
                       {f("AUC_Seller"), f(r.seller)},
                       {f("AUC_HighBidder"), f(r.bidder)},
                       {f("AUC_Paid"), r.paid},
                       {f("AUC_Received"), r.received},
                       {f("AUC_LeftFeedback"), r.feedback},
                       {f("AUC_Comments"), f(r.comment)}});
    }
    // A header click only records the sort and emits sortChanged; the rows are rebuilt here, as
    // the main window would.
    connect(fx.pane.get(), &AuctionGridPane::sortChanged, fx.pane.get(),
            [&] { fx.pane->BuildAuctionGrid(fx.openFolder); });
    fx.pane->BuildAuctionGrid(fx.openFolder);
    const qint32 col = fx.gridColumn(caption);
    QVERIFY(col >= 0);

    // The first click on a column sorts ascending, the second the same column descending.
    fx.pane->sftAuctions_Click(-1, col, TreeGrid::ClickArea::ColumnHeader, Qt::LeftButton);
    QCOMPARE(fx.titles(), ascending);
    fx.pane->sftAuctions_Click(-1, col, TreeGrid::ClickArea::ColumnHeader, Qt::LeftButton);
    std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(fx.titles(), ascending);
}

void TestAuctionGrid::headerClicksCycleTheArrow()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    fx.addAuction({{f("AUC_Title"), f("b")}});
    fx.addAuction({{f("AUC_Title"), f("a")}});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    TreeGrid &g = fx.pane->auctionGrid();
    QSignalSpy sortChanged(fx.pane.get(), &AuctionGridPane::sortChanged);
    // The header pictures of the first three columns: imgUp, imgDown or empty.
    const auto arrows = [&] {
        QStringList out;
        for (qint32 c = 0; c < 3; ++c)
            out << g.columnHeaderPicture(c);
        return out;
    };
    const auto click = [&](qint32 col, Qt::MouseButton button = Qt::LeftButton) {
        fx.pane->sftAuctions_Click(-1, col, TreeGrid::ClickArea::ColumnHeader, button);
    };

    // A first click on a column is ascending.
    click(1);
    QCOMPARE(arrows(), (QStringList{QStringLiteral(""), QStringLiteral("imgUp"), QStringLiteral("")}));
    QCOMPARE(fx.pane->sortColumn(), qint16(1));
    QCOMPARE(fx.pane->sortDescending(), false);
    // Clicks on the same column alternate descending and ascending.
    click(1);
    QCOMPARE(arrows(), (QStringList{QStringLiteral(""), QStringLiteral("imgDown"), QStringLiteral("")}));
    QCOMPARE(fx.pane->sortDescending(), true);
    click(1);
    QCOMPARE(arrows(), (QStringList{QStringLiteral(""), QStringLiteral("imgUp"), QStringLiteral("")}));
    QCOMPARE(fx.pane->sortDescending(), false);
    click(1);
    // Column 1 was descending after the fourth click, yet column 2 still starts at imgUp.
    click(2); // another header always starts ascending
    QCOMPARE(arrows(), (QStringList{QStringLiteral(""), QStringLiteral(""), QStringLiteral("imgUp")}));
    QCOMPARE(fx.pane->sortDescending(), false);
    // Other buttons do nothing, every time they are pressed.
    click(0, Qt::RightButton);
    click(0, Qt::RightButton);
    QCOMPARE(arrows(), (QStringList{QStringLiteral(""), QStringLiteral(""), QStringLiteral("imgUp")}));
    // Five left clicks, five signals; the two right clicks emitted nothing.
    QCOMPARE(sortChanged.count(), 5);
    // The rows wait for the window's rebuild.
    QCOMPARE(fx.titles(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestAuctionGrid::removedSortColumnSortsByTitle()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    fx.showAllColumns();
    fx.addAuction({{f("AUC_Title"), f("b")}, {f("AUC_Comments"), f("1")}});
    fx.addAuction({{f("AUC_Title"), f("a")}, {f("AUC_Comments"), f("2")}});
    fx.addAuction({{f("AUC_Title"), f("c")}, {f("AUC_Comments"), f("0")}});
    const qint32 comments = fx.gridColumn(QStringLiteral("Comments"));
    // Comments "1", "2", "0" sort c, b, a.
    fx.pane->sftAuctions_Click(-1, comments, TreeGrid::ClickArea::ColumnHeader, Qt::LeftButton);
    fx.pane->BuildAuctionGrid(fx.openFolder);
    QCOMPARE(fx.titles(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));

    // The grid loses that column without a new column set: the rows fall back to the title.
    fx.pane->auctionGrid().setColumnCount(5);
    fx.pane->BuildAuctionGrid(fx.openFolder);
    QCOMPARE(fx.titles(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    // The user's new column set no longer has it: the sort column comes back into range.
    gCurrentUser->Columns.RestoreDefaults();
    fx.pane->ConfigureAuctionGridColumns();
    // Configuring the restored column set brings the sort column back to 0, the title.
    QCOMPARE(fx.pane->sortColumn(), qint16(0));
    fx.pane->BuildAuctionGrid(fx.openFolder);
    QCOMPARE(fx.titles(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

void TestAuctionGrid::selectionKeptByKey()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    fx.addAuction({{f("AUC_Title"), f("b")}});
    const qint32 c = fx.addAuction({{f("AUC_Title"), f("c")}});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    TreeGrid &g = fx.pane->auctionGrid();
    g.selectRow(1);
    // Row 1 holds c, since the rows sort by title b, c.
    QCOMPARE(fx.pane->currentAuctionKey(), c);

    QSignalSpy shown(fx.pane.get(), &AuctionGridPane::showSelectedAuction);
    QSignalSpy toolbars(fx.pane.get(), &AuctionGridPane::toolBarsMenusChanged);
    fx.addAuction({{f("AUC_Title"), f("a")}});
    // a sorts first, so c moves from row 1 to row 2 and the grid follows it by key.
    fx.pane->BuildAuctionGrid(fx.openFolder);
    QCOMPARE(g.currentRow(), 2);
    QCOMPARE(fx.pane->currentAuctionKey(), c);
    QVERIFY(fx.pane->IsAnAuctionSelected());
    // The same auction: nothing for the window to follow.
    QCOMPARE(shown.count(), 0);
    QCOMPARE(toolbars.count(), 0);

    // The auction leaves the folder: nothing is selected and the window is told once.
    gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Folder = ? WHERE AUC_Primary = ?"), {fx.closedFolder, c});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    // c has left the folder: the selection is cleared and only toolBarsMenusChanged fires, once.
    QCOMPARE(g.currentRow(), -1);
    QVERIFY(!fx.pane->IsAnAuctionSelected());
    QCOMPARE(shown.count(), 0);
    QCOMPARE(toolbars.count(), 1);
}

void TestAuctionGrid::rowShownInPlaceMatchesARebuild_data()
{
    QTest::addColumn<QVariantMap>("change");
    // Each row is a set of field changes to write to the last auction, and the column to sort by
    // first.
    QTest::addColumn<QString>("sortBy"); // caption start of the sort column; empty: by title
    const QDateTime soon = GridFixture::siteNow().addSecs(20 * 60);
    QTest::newRow("bid submitted") << QVariantMap{{f("AUC_Status"), 3}} << QString();
    QTest::newRow("outbid past the maximum") << QVariantMap{{f("AUC_CurrentBid"), 30.0}} << QString();
    QTest::newRow("refresh waiting") << QVariantMap{{f("AUC_Refreshed"), 0}} << QString();
    QTest::newRow("ends within the hour") << QVariantMap{{f("AUC_Ended"), soon}} << QString();
    QTest::newRow("ended") << QVariantMap{{f("AUC_TimeLeft"), f("Auction has Ended")}, {f("AUC_Status"), 4}}
                           << QString();
    // The row's place in the sort changes: the grid is built again.
    QTest::newRow("new title, sorted by title") << QVariantMap{{f("AUC_Title"), f("Aardvark")}} << QString();
    QTest::newRow("earlier end, sorted by time left")
        << QVariantMap{{f("AUC_Ended"), soon}} << QStringLiteral("Time Left");
    QTest::newRow("same end, sorted by time left") << QVariantMap{{f("AUC_Status"), 3}} << QStringLiteral("Time Left");
    // "closed" stands for the fixture's closed folder and is swapped for its key below.
    QTest::newRow("moved to another folder") << QVariantMap{{f("AUC_Folder"), f("closed")}} << QString();
}

// The final post rewrites its auction's row alone: the grid must read as a rebuild of the whole
// folder would show it.
void TestAuctionGrid::rowShownInPlaceMatchesARebuild()
{
    QFETCH(QVariantMap, change);
    QFETCH(QString, sortBy);
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    fx.showAllColumns();
    // Four auctions with maxima, bids and ends 3 to 6 hours away; the fifth, changed below, has no
    // end or bid quantity of its own.
    for (int i = 0; i < 4; ++i)
        fx.addAuction({{f("AUC_MaxBid"), 20.0},
                       {f("AUC_BidQuantity"), 1},
                       {f("AUC_Status"), 2},
                       {f("AUC_Ended"), GridFixture::siteNow().addSecs(3600 * (3 + i))}});
    const qint32 key = fx.addAuction({{f("AUC_MaxBid"), 20.0}, {f("AUC_Status"), 2}});
    if (!sortBy.isEmpty())
        fx.pane->sftAuctions_Click(-1, fx.gridColumn(sortBy), TreeGrid::ClickArea::ColumnHeader, Qt::LeftButton);
    fx.pane->BuildAuctionGrid(fx.openFolder);
    const QStringList before = snapshot(fx.pane->auctionGrid());
    for (auto it = change.begin(); it != change.end(); ++it) {
        // Field names come from the data table and are put into the SQL text, the values bound.
        const QVariant value = it.value() == f("closed") ? QVariant(fx.closedFolder) : it.value();
        gDB->execute(QStringLiteral("UPDATE Auctions SET %1 = ? WHERE AUC_Primary = ?").arg(it.key()), {value, key});
    }

    // Only this auction's row is updated in place, not the whole folder.
    fx.pane->showAuctionRow(key);
    const QStringList inPlace = snapshot(fx.pane->auctionGrid());
    // The change must show in the grid, or the comparison below would prove nothing.
    QVERIFY(inPlace != before);
    fx.pane->BuildAuctionGrid(fx.openFolder);
    QCOMPARE(inPlace, snapshot(fx.pane->auctionGrid()));
}

void TestAuctionGrid::timeLeftText_data()
{
    QTest::addColumn<QString>("timeEnds");
    QTest::addColumn<QString>("expected");
    // Local now is 12:00; the site's 09:00 is that moment.
    const QDateTime site = GridFixture::siteNow();
    // at(secs) gives the site time secs seconds after the frozen 09:00, in the general date form
    // the Time Ends cell holds.
    const auto at = [&](qint64 secs) { return Values::formatGeneralDate(site.addSecs(secs)); };
    // 86700 s is 1 day, 0 hours and 5 minutes; with days shown, the minutes are dropped.
    QTest::newRow("1 day 0 hours 5 minutes") << at(86400 + 300) << "1 Days, 0 Hours +";
    QTest::newRow("2 days 23 hours 59 minutes") << at(3 * 86400 - 60) << "2 Days, 23 Hours +";
    // With hours shown the seconds are dropped; under a minute the text has no plus sign.
    QTest::newRow("2 hours 0 minutes") << at(7200) << "2 Hours, 0 Mins +";
    QTest::newRow("3 minutes 7 seconds") << at(187) << "3 Mins, 7 Secs +";
    QTest::newRow("1 minute 0 seconds") << at(60) << "1 Mins, 0 Secs +";
    QTest::newRow("45 seconds") << at(45) << "45 Seconds";
    // An end at or before now gives "---".
    QTest::newRow("0 seconds") << at(0) << "---";
    QTest::newRow("passed") << at(-1) << "---";
    QTest::newRow("a day ago") << at(-86400) << "---";
    // 10:00 in the site's page form is an hour after the frozen 09:00 site time.
    QTest::newRow("site's page form, offset applied") << "Mar-10-26 10:00:00"
                                                      << "1 Hours, 0 Mins +";
    // Text that is not a date, or an empty cell, gives an empty result.
    QTest::newRow("not a date") << "Thursday"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestAuctionGrid::timeLeftText()
{
    QFETCH(QString, timeEnds);
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    fx.addAuction();
    fx.pane->BuildAuctionGrid(fx.openFolder);
    // The end is written straight into row 0's Time Ends cell, which TimeLeftText reads.
    fx.pane->auctionGrid().setCellText(0, gCurrentUser->Columns.TimeEnds, timeEnds);
    // QTEST compares with the row's "expected" column.
    QTEST(fx.pane->TimeLeftText(0), "expected");
}

void TestAuctionGrid::timeLeftRewrite()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    const QDateTime site = GridFixture::siteNow();
    fx.addAuction({{f("AUC_Title"), f("a")}, {f("AUC_Ended"), site.addSecs(3600)}});
    fx.addAuction(
        {{f("AUC_Title"), f("b")}, {f("AUC_Ended"), site.addSecs(-60)}, {f("AUC_TimeLeft"), f("auction HAS ended")}});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    TreeGrid &g = fx.pane->auctionGrid();
    const qint16 left = gCurrentUser->Columns.TimeLeft;
    // a ends one hour after the frozen time.
    QCOMPARE(g.cellText(0, left), QStringLiteral("1 Hours, 0 Mins +"));
    // Half an hour later the rewrite gives 30 minutes left.
    Clock::advance(30 * 60 * 1000);
    fx.pane->UpdateTimeLeftColumn();
    QCOMPARE(g.cellText(0, left), QStringLiteral("30 Mins, 0 Secs +"));
    // b ended and keeps its stored text as written, in its odd case, rather than getting "---".
    QCOMPARE(g.cellText(1, left), QStringLiteral("auction HAS ended"));
}

// The site's page said less than the grid writes: the column is as wide as the grid's text.
void TestAuctionGrid::timeLeftColumnFitsTheGridsText()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    // 234 s is 3 minutes 54 seconds, longer than the stored "3 mins".
    fx.addAuction({{f("AUC_Ended"), GridFixture::siteNow().addSecs(234)}, {f("AUC_TimeLeft"), f("3 mins")}});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    const qint16 left = gCurrentUser->Columns.TimeLeft;
    QCOMPARE(fx.pane->auctionGrid().cellText(0, left), QStringLiteral("3 Mins, 54 Secs +"));
    QTreeWidget *tree = fx.pane->sftAuctions();
    // The width the view would need for the rewritten text of row 0.
    const int needed = tree->sizeHintForIndex(tree->model()->index(0, left)).width();
    QVERIFY2(tree->columnWidth(left) >= needed,
             qPrintable(QStringLiteral("%1 < %2").arg(tree->columnWidth(left)).arg(needed)));
}

void TestAuctionGrid::refreshMarksTheTitlesByKey()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    fx.showAllColumns();
    QList<qint32> keys;
    for (const char *title : {"a", "b", "c"})
        keys << fx.addAuction({{f("AUC_Title"), f(title)}, {f("AUC_Refreshed"), 1}});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    TreeGrid &g = fx.pane->auctionGrid();
    const QStringList before = snapshot(g);
    const qint32 title = gCurrentUser->Columns.AuctionName;
    const qint32 was = g.cellColor(1, title);
    QVERIFY(was != kBlue);
    // b's row is the second by title; another auction's key marks nothing here.
    QCOMPARE(g.rowKey(1), keys[1]);
    // keys[2] + 100 matches no row and is ignored.
    fx.pane->markRowsRefreshing({keys[1], keys[2] + 100});
    QCOMPARE(g.cellColor(1, title), kBlue);
    // Putting the old colour back must restore the snapshot exactly, proving that only that one
    // cell changed.
    g.setCellColor(1, title, was);
    QCOMPARE(snapshot(g), before); // nothing else changed
}

void TestAuctionGrid::checkFlagClickStoresByKey()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    fx.showAllColumns();
    fx.addAuction({{f("AUC_Title"), f("a")}, {f("AUC_Paid"), -1}});
    const qint32 b = fx.addAuction({{f("AUC_Title"), f("b")}, {f("AUC_Received"), 1}});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    TreeGrid &g = fx.pane->auctionGrid();
    const qint32 paid = fx.gridColumn(QStringLiteral("Paid"));
    // Rows sort by title, so b's row is found by its key.
    const qint32 row = g.findRowByKey(b, 0);

    // A right click on the picture changes nothing.
    fx.pane->sftAuctions_Click(row, paid, TreeGrid::ClickArea::CellPicture, Qt::RightButton);
    QCOMPARE(g.cellPicture(row, paid), kUnchecked);
    fx.pane->sftAuctions_Click(row, paid, TreeGrid::ClickArea::CellPicture, Qt::LeftButton);
    QCOMPARE(g.cellPicture(row, paid), kChecked);
    // Only Paid of b changes; its other flags and a's Paid of -1 stay.
    QCOMPARE(fx.column(b, f("AUC_Paid")).toInt(), 1);
    QCOMPARE(fx.column(b, f("AUC_Received")).toInt(), 1);
    QCOMPARE(fx.column(b, f("AUC_LeftFeedback")).toInt(), 0);
    QCOMPARE(fx.column(g.rowKey(1 - row), f("AUC_Paid")).toInt(), -1);
    fx.pane->sftAuctions_Click(row, paid, TreeGrid::ClickArea::CellPicture, Qt::LeftButton);
    // A second left click clears the flag to 0.
    QCOMPARE(fx.column(b, f("AUC_Paid")).toInt(), 0);

    // Deleted meanwhile: the picture changes, nothing is stored.
    gDB->execute(QStringLiteral("DELETE FROM Auctions WHERE AUC_Primary = ?"), {b});
    fx.pane->sftAuctions_Click(row, paid, TreeGrid::ClickArea::CellPicture, Qt::LeftButton);
    // The row is still shown, so its picture flips, while the missing auction gets no write.
    QCOMPARE(g.cellPicture(row, paid), kChecked);

    // A click on another picture leaves the flags alone, the hidden ones too.
    const qint32 a = g.rowKey(1 - row);
    gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Paid = 1, AUC_Received = 0 WHERE AUC_Primary = ?"), {a});
    gCurrentUser->Columns.RestoreDefaults();
    fx.pane->ConfigureAuctionGridColumns();
    fx.pane->BuildAuctionGrid(fx.openFolder);
    // Column 0's picture is not a flag, so the click must leave a's stored flags unchanged.
    fx.pane->sftAuctions_Click(0, 0, TreeGrid::ClickArea::CellPicture, Qt::LeftButton);
    QCOMPARE(fx.column(a, f("AUC_Paid")).toInt(), 1);
    QCOMPARE(fx.column(a, f("AUC_Received")).toInt(), 0);
}

void TestAuctionGrid::checkFlagClickWithTheMouse()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    fx.showAllColumns();
    const qint32 key = fx.addAuction();
    fx.pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(fx.pane.get()));
    fx.pane->BuildAuctionGrid(fx.openFolder);
    // The grid under this pane is a QtTreeGrid, which gives the picture's rectangle for real
    // clicks.
    auto &grid = static_cast<QtTreeGrid &>(fx.pane->auctionGrid());
    const qint32 col = fx.gridColumn(QStringLiteral("Received"));
    grid.makeVisible(0);
    // Received may lie beyond the visible width, so it is scrolled into view before its rectangle
    // is read.
    fx.pane->sftAuctions()->scrollTo(fx.pane->sftAuctions()->model()->index(0, col));
    // The rectangle is in the viewport's coordinates, where the clicks below are sent.
    const QRect picture = grid.pictureRect(0, col);
    QVERIFY(!picture.isEmpty());
    QWidget *viewport = fx.pane->sftAuctions()->viewport();

    // Beside the picture is not on it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(picture.right() + 12, picture.center().y()));
    // A click that does nothing gives no sign to wait for: it is looked at after a while.
    QTest::qWait(20);
    QCOMPARE(grid.cellPicture(0, col), kUnchecked);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, picture.center());
    // The click goes through the event loop, so the stored value is waited for.
    QTRY_COMPARE(fx.column(key, f("AUC_Received")).toInt(), 1);
    QCOMPARE(grid.cellPicture(0, col), kChecked);
    // Every click acts, not every other one.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, picture.center());
    QTRY_COMPARE(fx.column(key, f("AUC_Received")).toInt(), 0);
}

void TestAuctionGrid::commentStoredForTheRowItWasOpenedFor()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    fx.showAllColumns();
    const qint32 b = fx.addAuction({{f("AUC_Title"), f("b")}, {f("AUC_Comments"), f("old")}});
    const qint32 c = fx.addAuction({{f("AUC_Title"), f("c")}});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    TreeGrid &g = fx.pane->auctionGrid();
    const qint32 comments = fx.gridColumn(QStringLiteral("Comments"));
    // Row 0 is b, whose stored comment is "old".
    g.selectRow(0);

    // While the dialog is open the pump imports an auction that sorts first and rebuilds the grid.
    qint32 a = -1;
    // The hook sees the current comment; a is added and sorts before b, so the rows shift while
    // the dialog is open.
    fx.dialogs().onComment = [&](QString &text) {
        if (text != QLatin1String("old"))
            return false;
        a = fx.addAuction({{f("AUC_Title"), f("a")}});
        fx.pane->BuildAuctionGrid(fx.openFolder);
        text = QStringLiteral("new note");
        return true;
    };
    fx.pane->sftAuctions_Click(0, comments, TreeGrid::ClickArea::CellPicture, Qt::LeftButton);
    // The dialog is titled with the auction it was opened for.
    QCOMPARE(fx.dialogs().commentTitle, QStringLiteral("b"));
    QCOMPARE(fx.column(b, f("AUC_Comments")).toString(), QStringLiteral("new note"));
    QCOMPARE(fx.column(a, f("AUC_Comments")).toString(), QString());
    QCOMPARE(fx.column(c, f("AUC_Comments")).toString(), QString());
    // The new text lands in b's cell wherever b now is, and a's row stays empty.
    QCOMPARE(g.cellText(g.findRowByKey(b, 0), comments), QStringLiteral("new note"));
    QCOMPARE(g.cellText(g.findRowByKey(a, 0), comments), QString());

    // This time the auction leaves the folder while the dialog is open.
    fx.dialogs().onComment = [&](QString &text) {
        // b is moved to the closed folder and the grid rebuilt without it.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Folder = ? WHERE AUC_Primary = ?"), {fx.closedFolder, b});
        fx.pane->BuildAuctionGrid(fx.openFolder);
        text = QStringLiteral("moved");
        return true;
    };
    fx.pane->sftAuctions_Click(g.findRowByKey(b, 0), comments, TreeGrid::ClickArea::CellPicture, Qt::LeftButton);
    // The comment is still stored for b, the auction the dialog was opened for.
    QCOMPARE(fx.column(b, f("AUC_Comments")).toString(), QStringLiteral("moved"));
    QCOMPARE(fx.column(a, f("AUC_Comments")).toString(), QString());
    QCOMPARE(fx.column(c, f("AUC_Comments")).toString(), QString());
    // No row left in the grid shows the moved auction's text.
    for (qint32 r = 0; r < g.rowCount(); ++r)
        QCOMPARE(g.cellText(r, comments), QString());
}

void TestAuctionGrid::commentCancelAndEmpty()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    fx.showAllColumns();
    const qint32 key = fx.addAuction({{f("AUC_Comments"), f("keep")}});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    const qint32 comments = fx.gridColumn(QStringLiteral("Comments"));
    // The text is changed but the dialog returns false, as a cancel does.
    fx.dialogs().onComment = [](QString &text) {
        text = QStringLiteral("typed, then cancelled");
        return false;
    };
    fx.pane->sftAuctions_Click(0, comments, TreeGrid::ClickArea::CellPicture, Qt::LeftButton);
    // A cancel stores nothing and leaves the cell as it was.
    QCOMPARE(fx.column(key, f("AUC_Comments")).toString(), QStringLiteral("keep"));
    QCOMPARE(fx.pane->auctionGrid().cellText(0, comments), QStringLiteral("keep"));

    // Accepting an empty text stores an empty string, not Null, and empties the cell.
    fx.dialogs().onComment = [](QString &text) {
        text.clear();
        return true;
    };
    fx.pane->sftAuctions_Click(0, comments, TreeGrid::ClickArea::CellPicture, Qt::LeftButton);
    QCOMPARE(fx.column(key, f("AUC_Comments")).toString(), QString());
    QVERIFY(!fx.column(key, f("AUC_Comments")).isNull());
    QCOMPARE(fx.pane->auctionGrid().cellText(0, comments), QString());
    // The dialog was opened once for each click.
    QCOMPARE(fx.dialogs().calls, (QStringList{QStringLiteral("comment"), QStringLiteral("comment")}));
}

void TestAuctionGrid::dragStartKeepsTheKeys()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    const qint32 a = fx.addAuction({{f("AUC_Title"), f("a")}});
    fx.addAuction({{f("AUC_Title"), f("b")}});
    const qint32 c = fx.addAuction({{f("AUC_Title"), f("c")}});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    TreeGrid &g = fx.pane->auctionGrid();
    g.selectRow(0);
    // Rows a and c are selected, b between them is not.
    fx.pane->sftAuctions()->topLevelItem(2)->setSelected(true);
    QSignalSpy started(fx.pane.get(), &AuctionGridPane::dragStarted);
    fx.pane->sftAuctions_DragStart();
    QCOMPARE(started.count(), 1);
    // The signal and dragRow give the row the drag started from.
    QCOMPARE(started.at(0).at(0).toInt(), 0);
    QCOMPARE(fx.pane->dragRow(), 0);
    // The keys come in row order: a, then c.
    QCOMPARE(fx.pane->dragAuctionKeys(), (QList<qint32>{a, c}));
    QCOMPARE(static_cast<QtTreeGrid &>(g).dragPicture(), QStringLiteral("imgDragIconAuction"));
}

void TestAuctionGrid::deleteAuction()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    const qint32 a = fx.addAuction({{f("AUC_Title"), f("a")}, {f("AUC_ItemNumber"), f("4001")}});
    const qint32 b = fx.addAuction({{f("AUC_Title"), f("b")}});
    gDB->execute(
        QStringLiteral("INSERT INTO Logs (LOG_Auction, LOG_User, LOG_Message, LOG_TimeStamp) VALUES (?, ?, ?, ?)"),
        {a, fx.userKey, f("imported"), GridFixture::localNow()});
    fx.pane->BuildAuctionGrid(fx.openFolder);
    QSignalSpy deleted(fx.pane.get(), &AuctionGridPane::auctionDeleted);
    // Row 0 holds a, the first by title.
    fx.pane->DeleteAuction(0);
    QCOMPARE(fx.titles(), QStringList{QStringLiteral("b")});
    // a's row is gone from the table, so its field reads as null; b is untouched.
    QVERIFY(fx.column(a, f("AUC_Title")).isNull());
    QCOMPARE(fx.column(b, f("AUC_Title")).toString(), QStringLiteral("b"));
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toInt(), a);
    // auctionDeleted carries the deleted auction's key and its item number.
    QCOMPARE(deleted.at(0).at(1).toString(), QStringLiteral("4001"));
    auto logs = gDB->openQuery(QStringLiteral("SELECT count(*) AS n FROM Logs WHERE LOG_Auction = ?"), {a});
    // The log line written for a is still there after the delete.
    QCOMPARE(logs->value(f("n")).toInt(), 1);
}

void TestAuctionGrid::configureColumns()
{
    GridFixture &fx = *m_fx;
    QVERIFY(fx.isValid());
    auto &g = static_cast<QtTreeGrid &>(fx.pane->auctionGrid());
    QStringList captions;
    for (qint32 c = 0; c < g.columnCount(); ++c)
        captions << g.columnCaption(c);
    // Nine columns show before any are added.
    QCOMPARE(captions,
             (QStringList{QStringLiteral("Auctions"), QStringLiteral("Item #"), QStringLiteral("Current Bid"),
                          QStringLiteral("# of Bids"), QStringLiteral("Qty for Sale"), QStringLiteral("My Max Bid"),
                          QStringLiteral("My Bid Qty"), QStringLiteral("Time Ends"), QStringLiteral("Time Left")}));

    fx.showAllColumns();
    QCOMPARE(g.columnCount(), AucColumns::kCount);
    // A column's style is the pair of cell alignment and caption alignment.
    const auto style = [&](const char *caption) { return g.columnStyle(fx.gridColumn(QLatin1String(caption))); };
    using Style = QPair<qint32, qint32>;
    QCOMPARE(style("Auctions"), Style(8, 0));
    QCOMPARE(style("Current Bid"), Style(2, 1));
    QCOMPARE(style("My Max Bid"), Style(2, 1));
    QCOMPARE(style("Paid"), Style(1, 1));
    QCOMPARE(style("Left Feedback"), Style(1, 1));
    QCOMPARE(style("# of Bids"), Style(1, 1));
    QCOMPARE(style("Seller"), Style(0, 1));
    // Every column of the table reaches the grid with its alignment.
    for (const GridColumn &t : kGridColumns)
        QCOMPARE(style(t.caption), Style(t.cellAlign, t.captionAlign));
    for (qint32 c = 0; c < g.columnCount(); ++c)
        QVERIFY(g.columnHeaderFlag(c));

    // Nobody signed in: rows and columns stay, the header flag is set on what is there.
    fx.addAuction();
    fx.pane->BuildAuctionGrid(fx.openFolder);
    CurrentUser::instance().signOut();
    g.setColumnHeaderFlag(3, false);
    fx.pane->ConfigureAuctionGridColumns();
    QCOMPARE(g.columnCount(), AucColumns::kCount);
    QCOMPARE(g.rowCount(), 1);
    // Column 3's header flag was cleared by hand and is set again by the configure call.
    QVERIFY(g.columnHeaderFlag(3));
}

QTEST_MAIN(TestAuctionGrid)
#include "TestAuctionGrid.moc"
