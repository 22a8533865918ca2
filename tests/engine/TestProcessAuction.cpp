/*
 * Exercises the engine's auction writer, EbayProcessAuction, by handing it a page object filled as
 * the parser would fill it, together with the queue item it belongs to. The test then reads the
 * results back from the Auctions table, the general and auction logs and the grid, using
 * EngineFixture. page() builds a page that passes every check. field() lets a data row blank or
 * spoil one member by name. process() creates an import or refresh queue item, sets it as the
 * engine's last queue item and runs the writer. Imports that fail a check log a message and store
 * nothing; refreshes keep what they cannot read and close ended auctions.
 */
#include "EngineFixture.h"
#include "engine/GridRowCells.h"
#include "engine/clsEbayAuction.h"
#include "platform/Database.h"
#include "platform/TreeGrid.h"
#include "platform/Values.h"
#include "store/AuctionRow.h"
#include "store/Globals.h"

#include <QtTest>

// The auction writer driven directly: a page as the parser would have filled it, and the queue
// item it belongs to.
namespace {

// The colour value the grid reports for a maximum bid that is losing; refreshWritesTheStoredRow
// compares TreeGrid::cellColor against it.
constexpr qint32 kRed = 255;
// Default item number: page() builds the title "Lot " plus this number, and the expected log
// messages quote it.
const QString kItem = QStringLiteral("3002000001");

// Builds a page that passes every check of the writer, so each data row can change exactly one
// field and see only that field's check fire.
clsEbayAuction page(const QString &item = kItem)
{
    clsEbayAuction a;
    a.ItemNumber = item;
    a.title = QStringLiteral("Lot ") + item;
    a.CurrentBid = QStringLiteral("$12.50");
    a.MinimumBid = QStringLiteral("$13.00");
    a.Quantity = QStringLiteral("1");
    a.TimeLeft = QStringLiteral("2 hours, 5 mins");
    a.TimeEnds = QStringLiteral("Dec-20-26 09:00:00 PST");
    a.NumberOfBids = QStringLiteral("3");
    // PageTexts is keyed by the Auctions column each text is stored in; field() reaches the
    // location and the seller through these same keys.
    a.PageTexts = {{QStringLiteral("AUC_CityLocation"), QStringLiteral("Springfield")},
                   {QStringLiteral("AUC_CountryRegion"), QStringLiteral("USA")},
                   {QStringLiteral("AUC_Seller"), QStringLiteral("seller1")},
                   {QStringLiteral("AUC_HighBidder"), QStringLiteral("bob")}};
    a.AuctionType = QStringLiteral("REG");
    // The high-bidder flag is text, not a bool; closeOnRefresh shows "TRUE" and "true" both count
    // as won.
    a.MeHighBidder = QStringLiteral("FALSE");
    return a;
}

// Maps a data row's field name to the member of this page it edits, so a row can write any value
// into it. Names outside both tables return null, which callers dereference unchecked, so every
// data row must use a listed name.
QString *field(clsEbayAuction &a, const QString &name)
{
    // Pointers to members: a.*f.second names the QString inside this very object, so a write
    // through the returned pointer changes the page passed in.
    const std::pair<const char *, QString clsEbayAuction::*> fields[] = {
        {"title", &clsEbayAuction::title},           {"ItemNumber", &clsEbayAuction::ItemNumber},
        {"CurrentBid", &clsEbayAuction::CurrentBid}, {"MinimumBid", &clsEbayAuction::MinimumBid},
        {"Quantity", &clsEbayAuction::Quantity},     {"TimeLeft", &clsEbayAuction::TimeLeft},
        {"TimeEnds", &clsEbayAuction::TimeEnds},     {"NumberOfBids", &clsEbayAuction::NumberOfBids},
    };
    for (const auto &f : fields) {
        if (name == QLatin1String(f.first))
            return &(a.*f.second);
    }
    // Captions that live in PageTexts rather than in members. For example, "Location" yields the
    // PageTexts entry keyed "AUC_CityLocation".
    const std::pair<const char *, const char *> pageTexts[] = {{"Location", "AUC_CityLocation"},
                                                               {"Seller", "AUC_Seller"}};
    for (const auto &[caption, column] : pageTexts) {
        if (name == QLatin1String(caption))
            return &a.PageTexts[QLatin1String(column)];
    }
    return nullptr;
}

// Creates the queue item the way the pump would and runs the writer on the page. An import gets
// the blank-trimmed number; a refresh gets the number as it stands. The tests pass 0 for an import
// and 1 for a refresh as the mode. The item is returned so callers can see what the writer changed
// on it; closeOnRefresh reads its Folder.
QItemPtr process(EngineFixture &f, clsEbayAuction &a, qint16 mode, qint32 folder)
{
    const QItemPtr item = mode == BNQItem::Import ? BNQItem::import(Values::trimBlanks(a.ItemNumber), f.userKey, folder)
                                                  : BNQItem::refresh(a.ItemNumber, f.userKey, folder);
    // The writer works on the engine's current queue item, so it must be set before the call.
    f.engine->mLastQueueItem = item;
    f.engine->EbayProcessAuction(a, mode);
    return item;
}

// Number of stored auctions; the import tests start with none, so 0 or 1 tells whether the page
// was saved.
int auctionRows()
{
    auto rs = gDB->openQuery(QStringLiteral("SELECT count(*) AS n FROM Auctions"));
    return rs->value(QStringLiteral("n")).toInt();
}

// The largest key; this is the auction's key only when a single row exists, which every caller
// ensures first.
qint32 onlyAuctionKey()
{
    auto rs = gDB->openQuery(QStringLiteral("SELECT max(AUC_Primary) AS k FROM Auctions"));
    return rs->value(QStringLiteral("k")).toInt();
}

// Shows every optional column of the grid.
void showAllColumns(EngineFixture &f)
{
    // Gives the eight optional columns grid positions from 9 upward in the listed order (Location
    // 9 through Comments 16). setUpColumns then lays the grid out again, so cells at those indexes
    // exist.
    AucColumns &c = gCurrentUser->Columns;
    qint16 next = 9;
    for (qint16 *pos :
         {&c.Location, &c.CountryRegion, &c.Seller, &c.HighBidder, &c.Paid, &c.Received, &c.LeftFeedback, &c.Comments})
        *pos = next++;
    f.window->setUpColumns();
}

} // namespace

// Qt Test slots: each _data function fills the table its namesake reads with QFETCH and QTEST,
// running the test once per row.
class TestProcessAuction : public QObject
{
    Q_OBJECT
private slots:
    void importFailures_data();
    void importFailures();
    void overlongTitleIsSaid();
    void refreshKeepsWhatItCannotRead_data();
    void refreshKeepsWhatItCannotRead();
    void refreshOfAnInvalidItemPage();
    void closeOnRefresh_data();
    void closeOnRefresh();
    void gridRowOfAnImport();
    void importIntoAFolderNotShown();
    void refreshPaintsTheTitleBlackAgain();
    void refreshLeavesTheRowInItsFolder();
    void refreshWritesTheStoredRow();
};

// Columns: the field to spoil, the value written into it, the general log expected (lines joined
// by '|'), and whether an auction row is stored.
void TestProcessAuction::importFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("saved");

    // Prefix of the messages for checks made once the item number is known.
    const QString item = QStringLiteral("Item #") + kItem;
    QTest::newRow("no title") << QStringLiteral("title") << QStringLiteral("")
                              << QStringLiteral("Invalid Item Number: ") + kItem +
                                     QStringLiteral(".  Unable to import this auction.")
                              << false;
    // With no item number the message cannot name the item, so its text differs from the title
    // case.
    QTest::newRow("no item number") << "ItemNumber"
                                    << ""
                                    << "Invalid Item Number: Unable to import auction." << false;
    const QString currentBid =
        item + QStringLiteral(": Unable to retrieve Current Bid for this item.  Aborting auction import.");
    QTest::newRow("no current bid") << "CurrentBid"
                                    << "" << currentBid << false;
    QTest::newRow("current bid not a number") << "CurrentBid"
                                              << "n/a" << currentBid << false;
    QTest::newRow("minimum bid not a number")
        << QStringLiteral("MinimumBid") << QStringLiteral("--")
        << item + QStringLiteral(": Unable to retrieve Minimum Bid for this item.  Aborting auction import.") << false;
    QTest::newRow("no quantity")
        << QStringLiteral("Quantity") << QStringLiteral("")
        << item + QStringLiteral(": Unable to retrieve the Quantity for this item.  Aborting auction import.") << false;
    const QString endTime =
        item + QStringLiteral(": Unable to retrieve the End Time for this item.  Aborting auction import.");
    // Both rows reach the same end-time check: a four-character text is refused, and so is text
    // that is not a date.
    QTest::newRow("end time of four characters") << "TimeEnds"
                                                 << "2026" << endTime << false;
    QTest::newRow("end time not a date") << "TimeEnds"
                                         << "Soon, Dec PST" << endTime << false;
    QTest::newRow("no end time") << "TimeEnds"
                                 << "" << endTime << false;
    QTest::newRow("number of bids not a number")
        << QStringLiteral("NumberOfBids") << QStringLiteral("x")
        << item + QStringLiteral(": Unable to retrieve the Number of Bids for this item.  Aborting auction import.")
        << false;
    // The single check here that logs but lets the import go on: the row is stored and shown.
    QTest::newRow("no time left is imported anyway")
        << QStringLiteral("TimeLeft") << QStringLiteral("")
        << item + QStringLiteral(": Unable to retrieve the Time Left for this item.") << true;
}

// Only the named field is spoiled, so the logged message and the stored row count come from that
// one check.
void TestProcessAuction::importFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, saved);
    EngineFixture f;
    QVERIFY(f.isValid());
    clsEbayAuction a = page();
    *field(a, name) = value;
    // An import into the open folder, which the fixture's grid shows, so a stored row also appears
    // as a grid row.
    process(f, a, 0, f.openFolder);

    // QTEST compares against the row's "message" column; joining makes several log lines visible
    // in one string.
    QTEST(f.generalLog().join(QLatin1Char('|')), "message");
    QCOMPARE(auctionRows(), saved ? 1 : 0);
    // The grid follows the table: a refused import adds no row.
    QCOMPARE(f.window->grid.rowCount(), saved ? 1 : 0);
}

// A title the parser had to cut is stored cut, and the general log says why it is short.
void TestProcessAuction::overlongTitleIsSaid()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    clsEbayAuction a = page();
    // The title fills the page's width while TitleLength reports a longer source. The message
    // quotes TitleLength's 102400, not the length of the title text.
    a.title = QStringLiteral("A").repeated(clsEbayAuction::kTitleWidth);
    a.TitleLength = 102400;
    process(f, a, 0, f.openFolder);

    QCOMPARE(auctionRows(), 1);
    QCOMPARE(f.column(onlyAuctionKey(), QStringLiteral("AUC_Title")).toString(), a.title);
    QCOMPARE(f.generalLog(), QStringList{QStringLiteral("Item #") + kItem +
                                         QStringLiteral(": The page's title is too long (102400 characters); it "
                                                        "was cut to 255 characters.")});
}

// Columns: the spoiled field and its value, the Auctions column that must keep its stored value,
// and the messages expected in the auction log and the general log. An empty general message means
// the refresh went on past the bad field.
void TestProcessAuction::refreshKeepsWhatItCannotRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("auctionMessage");
    QTest::addColumn<QString>("generalMessage");

    QTest::newRow("current bid") << "CurrentBid"
                                 << "n/a"
                                 << "AUC_CurrentBid"
                                 << "Unable to refresh Current Bid for this item."
                                 << "";
    QTest::newRow("minimum bid") << "MinimumBid"
                                 << ""
                                 << "AUC_MinBid"
                                 << "Unable to refresh Minimum Bid for this item."
                                 << "";
    QTest::newRow("quantity") << "Quantity"
                              << "many"
                              << "AUC_Quantity"
                              << "Unable to refresh the Quantity for this item."
                              << "";
    QTest::newRow("time left") << "TimeLeft"
                               << ""
                               << "AUC_TimeLeft"
                               << "Unable to refresh the Time Left for this item."
                               << "";
    QTest::newRow("end time short") << "TimeEnds"
                                    << "2026"
                                    << "AUC_Ended"
                                    << "Unable to refresh the End Time for this item."
                                    << "";
    QTest::newRow("end time not a date") << "TimeEnds"
                                         << "Soon, Dec PST"
                                         << "AUC_Ended"
                                         << "Unable to refresh the End Time for this item."
                                         << "";
    QTest::newRow("number of bids") << "NumberOfBids"
                                    << "x"
                                    << "AUC_NumberOfBids"
                                    << "Unable to refresh the Number of Bids for this item."
                                    << "";
    // An empty location keeps the stored one without any message in either log.
    QTest::newRow("location, silently") << "Location"
                                        << ""
                                        << "AUC_CityLocation"
                                        << ""
                                        << "";
    // A page without a title stops the refresh at once: nothing of it is stored.
    QTest::newRow("no title") << QStringLiteral("title") << QStringLiteral("") << QStringLiteral("AUC_Title")
                              << QStringLiteral("")
                              << QStringLiteral("Invalid Item Number: ") + kItem +
                                     QStringLiteral(".  Unable to import this auction.");
}

// An import first stores a good row with no messages. A refresh page then differs from it in
// seller, current bid and location, and also has one spoiled field. The spoiled field's column
// must keep the imported value. The seller shows whether the rest of the page was written.
void TestProcessAuction::refreshKeepsWhatItCannotRead()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, column);
    QFETCH(QString, generalMessage);
    EngineFixture f;
    QVERIFY(f.isValid());
    clsEbayAuction first = page();
    process(f, first, 0, f.openFolder);
    QVERIFY(f.generalLog().isEmpty());
    const qint32 key = onlyAuctionKey();
    const QVariant before = f.column(key, column);
    // A non-null stored value makes the later equality prove the value was kept, not that both
    // sides are empty.
    QVERIFY(!before.isNull());

    clsEbayAuction a = page();
    // Differences the refresh must write, so a refresh that stored the page can be told apart from
    // one that stopped.
    a.PageTexts[QStringLiteral("AUC_Seller")] = QStringLiteral("seller2");
    a.CurrentBid = QStringLiteral("$14.00");
    a.PageTexts[QStringLiteral("AUC_CityLocation")] = QStringLiteral("Shelbyville");
    *field(a, name) = value;
    // Mode 1: a refresh of the item just imported.
    process(f, a, 1, f.openFolder);

    // For the "current bid" row, this also shows the new $14.00 was not stored in place of the old
    // value.
    QCOMPARE(f.column(key, column), before);
    QTEST(f.auctionLog(key).join(QLatin1Char('|')), "auctionMessage");
    QCOMPARE(f.generalLog().join(QLatin1Char('|')), generalMessage);
    QCOMPARE(auctionRows(), 1);
    // The rest of the page is stored, unless the refresh stopped.
    QCOMPARE(f.column(key, QStringLiteral("AUC_Seller")).toString(),
             generalMessage.isEmpty() ? QStringLiteral("seller2") : QStringLiteral("seller1"));
}

// The window's document title reads as an invalid-item page for this item. An import ignores it. A
// refresh replaces the stored title with a fixed error text. The same kind of title naming another
// item leaves the page's own title in place.
void TestProcessAuction::refreshOfAnInvalidItemPage()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    f.window->documentTitle = QStringLiteral("Invalid item ") + kItem;
    clsEbayAuction first = page();
    process(f, first, 0, f.openFolder);
    const qint32 key = onlyAuctionKey();
    QCOMPARE(f.column(key, QStringLiteral("AUC_Title")).toString(), first.title); // an import keeps its title

    clsEbayAuction a = page();
    // Same window title, now as a refresh: the stored title becomes the error text.
    process(f, a, 1, f.openFolder);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Title")).toString(), QStringLiteral("Error - Invalid Item"));

    f.window->documentTitle = QStringLiteral("INVALID item 3002999999"); // another item's page
    a = page();
    process(f, a, 1, f.openFolder);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Title")).toString(), a.title);
}

// One row per case of a refresh on an auction already stored with the status in "stored". "me" is
// the page's high-bidder text and "timeLeft" its time left. "noClosedFolder" deletes the closed
// folder beforehand. The rest give the expected status, auction-log text, folder move, grid
// removal and row picture.
void TestProcessAuction::closeOnRefresh_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("me");
    QTest::addColumn<QString>("timeLeft");
    QTest::addColumn<bool>("noClosedFolder");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<bool>("rowRemoved"); // whatever the status: a row moved out of the folder shown
    QTest::addColumn<QString>("picture"); // of the grid row, when kept

    // This time-left text marks the auction as ended; the running rows use an ordinary remaining
    // time instead.
    const QString ended = QStringLiteral("Auction has ended.");
    // Example: a row stored with status 1 whose page has ended gets status 6, one log line, and
    // moves to the closed folder, which takes it off the open folder's grid.
    QTest::newRow("1 closes") << 1 << "" << ended << false << 6 << "Auction Closed - No Bid Scheduled." << true << true
                              << "";
    QTest::newRow("2 was never bid")
        << 2 << "FALSE" << ended << false << 7
        << "This auction was scheduled but the bid was not finalized.  It is likely that Zandrift was not running when "
           "bidding window was open or that your max bid was out-bid near the end of the auction."
        << true << true << "";
    QTest::newRow("3 won") << 3 << "TRUE" << ended << false << 4 << "Congratulations, you have Won this Auction."
                           << true << true << "";
    QTest::newRow("3 won, lower case") << 3 << "true" << ended << false << 4
                                       << "Congratulations, you have Won this Auction." << true << true << "";
    QTest::newRow("3 lost") << 3 << "FALSE" << ended << false << 5 << "You did not win this Auction.  You were outbid."
                            << true << true << "";
    // "Unknown" keeps status 3 and explains why; any other text keeps 3 with nothing logged.
    QTest::newRow("3 unknown") << 3 << "Unknown" << ended << false << 3
                               << "The high bidder at the end of this auction cannot be determined by Zandrift.  "
                                  "Please view the auction to determine the results of the auction."
                               << true << true << "";
    QTest::newRow("3 anything else") << 3 << "" << ended << false << 3 << "" << true << true << "";
    // The page decides: the user as its high bidder has won, whatever the row said.
    QTest::newRow("2 high bidder after all")
        << 2 << "TRUE" << ended << false << 4 << "Congratulations, you have Won this Auction." << true << true << "";
    QTest::newRow("7 high bidder after all")
        << 7 << "TRUE" << ended << false << 4 << "Congratulations, you have Won this Auction." << true << true << "";
    // Rows already closed (6 or 7) go through the move again but add no message.
    QTest::newRow("6 moved again") << 6 << "" << ended << false << 6 << "" << true << true << "";
    QTest::newRow("7 moved again") << 7 << "FALSE" << ended << false << 7 << "" << true << true << "";
    // Running auctions keep their status and folder, and stay on the grid with the picture their
    // status calls for.
    QTest::newRow("1 still running") << 1 << ""
                                     << "3 hours, 2 mins" << false << 1 << "" << false << false << "picNotScheduled";
    QTest::newRow("3 still running") << 3 << "TRUE"
                                     << "1 min, 5 secs" << false << 3 << "" << false << false << "picBidSubmitted";
    // Without a closed folder, the status and message still change, but the row stays in the open
    // folder, shown with the closed picture.
    QTest::newRow("no closed folder") << 1 << "" << ended << true << 6 << "Auction Closed - No Bid Scheduled." << false
                                      << false << "picClosed";
}

// Two rows are put on the grid so the test can see that only the processed row is removed and its
// neighbour stays.
void TestProcessAuction::closeOnRefresh()
{
    QFETCH(int, stored);
    QFETCH(QString, me);
    QFETCH(QString, timeLeft);
    QFETCH(bool, noClosedFolder);
    QFETCH(bool, moved);
    QFETCH(bool, rowRemoved);
    EngineFixture f;
    QVERIFY(f.isValid());
    // The processed row gets the status under test; the second row keeps the fixture's defaults.
    const qint32 key = f.addAuctionRow(kItem, stored);
    const qint32 other = f.addAuctionRow(QStringLiteral("3002000099"));
    if (noClosedFolder)
        gDB->execute(QStringLiteral("DELETE FROM Folders WHERE FLD_Primary = ?"), {f.closedFolder});
    // The grid shows the open folder, where both rows start.
    f.window->BuildAuctionGrid(f.openFolder);
    QCOMPARE(f.window->grid.rowCount(), 2);

    clsEbayAuction a = page();
    a.TimeLeft = timeLeft;
    a.MeHighBidder = me;
    // The returned item lets the test check that the writer moved the queue item's folder as well
    // as the row's.
    const QItemPtr item = process(f, a, 1, f.openFolder);

    QTEST(f.column(key, QStringLiteral("AUC_Status")).toInt(), "status");
    QTEST(f.auctionLog(key).join(QLatin1Char('|')), "message");
    const qint32 folder = moved ? f.closedFolder : f.openFolder;
    QCOMPARE(f.column(key, QStringLiteral("AUC_Folder")).toInt(), folder);
    QCOMPARE(item->Folder, folder);
    const TreeGrid &grid = f.window->grid;
    // findRowByKey gives -1 for a key not on the grid.
    QCOMPARE(grid.findRowByKey(key, 0) == -1, rowRemoved);
    QVERIFY(grid.findRowByKey(other, 0) != -1);
    // The picture is read only from a row still on the grid.
    if (!rowRemoved)
        QTEST(grid.cellPicture(grid.findRowByKey(key, 0), 0), "picture");
}

// The item number is padded with blanks on both sides. process() trims it for the import, and the
// stored number is trimmed. The title built from the padded number is shown as it stands, inner
// double space included.
void TestProcessAuction::gridRowOfAnImport()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    // Every optional column is shown, so the test can check each cell the writer fills.
    showAllColumns(f);
    clsEbayAuction a = page(QStringLiteral(" 3002000005 "));
    a.Paid = 1; // the row shows what was stored, and an import stores no marks
    a.Comments = QStringLiteral("call the seller");
    process(f, a, 0, f.openFolder);
    QVERIFY(f.generalLog().isEmpty());

    const qint32 key = onlyAuctionKey();
    // The stored number has no blanks, though the page's ItemNumber still has them.
    QCOMPARE(f.column(key, QStringLiteral("AUC_ItemNumber")).toString(), QStringLiteral("3002000005"));
    QCOMPARE(f.column(key, QStringLiteral("AUC_Status")).toInt(), 1);
    // A fresh import counts as refreshed, and bid seconds come from the user's setting.
    QCOMPARE(f.column(key, QStringLiteral("AUC_Refreshed")).toInt(), 1);
    QCOMPARE(f.column(key, QStringLiteral("AUC_BidSecs")).toInt(), gCurrentUser->BidSeconds);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Folder")).toInt(), f.openFolder);
    // The expected time is the page's end time without its zone suffix, as Values::toDate reads
    // it.
    QCOMPARE(f.column(key, QStringLiteral("AUC_Ended")).toDateTime(),
             Values::toDate(QStringLiteral("Dec-20-26 09:00:00")));

    const TreeGrid &g = f.window->grid;
    const AucColumns &c = gCurrentUser->Columns;
    QCOMPARE(g.rowCount(), 1);
    QCOMPARE(g.rowKey(0), key);
    // Column 0 shows the title as stored, padding and all.
    QCOMPARE(g.cellText(0, 0), QStringLiteral("Lot  3002000005 "));
    QCOMPARE(g.cellPicture(0, 0), QStringLiteral("picNotScheduled"));
    // A colour of 0 is what a row not waiting for refresh shows in the title column.
    QCOMPARE(g.cellColor(0, c.AuctionName), 0);
    QCOMPARE(g.rowLevel(0), 0);
    // With no bid scheduled, the maximum bid and bid quantity show "--". The end time is shown in
    // month/day/year form with AM/PM.
    const QList<std::pair<qint16, QString>> texts = {
        {c.ItemNumber, QStringLiteral("3002000005")},
        {c.CurrentBid, QStringLiteral("$12.50")},
        {c.MyMaxBid, QStringLiteral("--")},
        {c.MyBidQty, QStringLiteral("--")},
        {c.NumOfBids, QStringLiteral("3")},
        {c.QtyOffered, QStringLiteral("1")},
        {c.TimeEnds, QStringLiteral("12/20/2026 9:00:00 AM")},
        {c.TimeLeft, QStringLiteral("2 hours, 5 mins")},
        {c.Location, QStringLiteral("Springfield")},
        {c.CountryRegion, QStringLiteral("USA")},
        {c.Seller, QStringLiteral("seller1")},
        {c.HighBidder, QStringLiteral("bob")},
        {c.Comments, QString()},
    };
    for (const auto &[column, text] : texts)
        QCOMPARE(g.cellText(0, column), text);
    // The marks show unchecked even though the page object carried Paid = 1.
    for (qint16 column : {c.Paid, c.Received, c.LeftFeedback})
        QCOMPARE(g.cellPicture(0, column), QStringLiteral("imgUnchecked"));
    // The comments cell shows the pencil picture with empty text.
    QCOMPARE(g.cellPicture(0, c.Comments), QStringLiteral("imgPencil"));
}

// A folder is created under the open folder and the auction imported into it. The row is stored
// there, but the grid shows only the open folder's own rows, so it stays empty.
void TestProcessAuction::importIntoAFolderNotShown()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    gDB->execute(QStringLiteral("INSERT INTO Folders (FLD_User, FLD_Parent, FLD_Name) VALUES (?, ?, 'Cameras')"),
                 {f.userKey, f.openFolder});
    // The new folder's key, taken as the largest one in the table.
    auto rs = gDB->openQuery(QStringLiteral("SELECT max(FLD_Primary) AS k FROM Folders"));
    const qint32 sub = rs->value(QStringLiteral("k")).toInt();
    clsEbayAuction a = page();
    process(f, a, 0, sub);
    QCOMPARE(auctionRows(), 1);
    QCOMPARE(f.column(onlyAuctionKey(), QStringLiteral("AUC_Folder")).toInt(), sub);
    QCOMPARE(f.window->grid.rowCount(), 0);
}

// A row waiting for refresh (AUC_Refreshed 0) has its title cell painted blue. Processing the page
// sets the colour back to 0 and AUC_Refreshed to 1. The cell text keeps the old title until a
// rebuild.
void TestProcessAuction::refreshPaintsTheTitleBlackAgain()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    const qint32 key = f.addAuctionRow(kItem);
    f.window->BuildAuctionGrid(f.openFolder);
    TreeGrid &g = f.window->grid;
    const qint16 title = gCurrentUser->Columns.AuctionName;

    // Waiting for its refresh: painted blue, black again once the page is in.
    gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Refreshed = 0 WHERE AUC_Primary = ?"), {key});
    // The blue that marks a row as waiting for its refresh.
    g.setCellColor(0, title, TreeGrid::rgb(16, 16, 255));
    clsEbayAuction a = page();
    a.title = QStringLiteral("A new title");
    // The item's folder is the open folder, which the grid shows, so the row is repainted in
    // place.
    process(f, a, 1, f.openFolder);
    QCOMPARE(g.cellColor(0, title), 0);
    QCOMPARE(g.cellText(0, 0), QStringLiteral("Lot ") + kItem); // shown until the grid is rebuilt
    QCOMPARE(f.column(key, QStringLiteral("AUC_Title")).toString(), QStringLiteral("A new title"));
    QCOMPARE(f.column(key, QStringLiteral("AUC_Refreshed")).toInt(), 1);
}

void TestProcessAuction::refreshLeavesTheRowInItsFolder()
{
    // Queued from "Open Auctions"; meanwhile the snipe was aborted and the row went to "Closed
    // Auctions". The auction still runs: the refresh leaves the row where it is now.
    EngineFixture f;
    QVERIFY(f.isValid());
    // Status 7 and the closed folder, while the queue item below still names the open folder.
    const qint32 key = f.addAuctionRow(kItem, 7);
    gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Folder = ? WHERE AUC_Primary = ?"), {f.closedFolder, key});
    clsEbayAuction a = page();
    // The page is still running, so neither the status nor the folder may change.
    process(f, a, 1, f.openFolder);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Folder")).toInt(), f.closedFolder);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Status")).toInt(), 7);
}

// A refresh writes the row by the rule a rebuild writes it by (its cases: TestGridRowCells), from
// what was stored: the user's marks and comment stay, a losing maximum is red.
void TestProcessAuction::refreshWritesTheStoredRow()
{
    // The row is stored with status 2, a $10.00 maximum bid and quantity 1, and marked paid with a
    // comment. The refresh page then carries a current bid far above the maximum. Each cell the
    // grid rule computes from the reloaded row must match the grid. Explicit checks then pin the
    // key values.
    EngineFixture f;
    QVERIFY(f.isValid());
    showAllColumns(f);
    // The assertions below show this row's maximum bid as $10.00 and its bid quantity as 1.
    const qint32 key = f.addAuctionRow(kItem, 2, QDateTime(), 10.0, 1);
    // Paid mark and comment go into the table only, so they can reach the grid only from the
    // stored row.
    gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Paid = 1, AUC_Comments = 'call' WHERE AUC_Primary = ?"),
                 {key});
    f.window->BuildAuctionGrid(f.openFolder);

    clsEbayAuction a = page(); // the page knows nothing of the marks
    a.CurrentBid = QStringLiteral("$1,500.00");
    process(f, a, 1, f.openFolder);

    const TreeGrid &g = f.window->grid;
    const AucColumns &c = gCurrentUser->Columns;
    // Reloads the row after the refresh; grid_row::cells gives the text, picture and colour a
    // rebuild would write. Only the parts a cell sets are compared.
    const std::optional<AuctionRow> row = AuctionRow::load(*gDB, key);
    QVERIFY(row);
    for (const grid_row::Cell &cell : grid_row::cells(*row, *gCurrentUser, AuctionEngine::siteNow())) {
        if (cell.text)
            QCOMPARE(g.cellText(0, cell.column), *cell.text);
        if (cell.picture)
            QCOMPARE(g.cellPicture(0, cell.column), *cell.picture);
        if (cell.color)
            QCOMPARE(g.cellColor(0, cell.column), *cell.color);
    }
    // Example: $1,500.00 against a $10.00 maximum, so the maximum cell turns red; status 2 shows
    // the scheduled picture.
    QCOMPARE(g.cellText(0, c.CurrentBid), QStringLiteral("$1,500.00"));
    QCOMPARE(g.cellText(0, c.MyMaxBid), QStringLiteral("$10.00"));
    QCOMPARE(g.cellColor(0, c.MyMaxBid), kRed);
    QCOMPARE(g.cellText(0, c.MyBidQty), QStringLiteral("1"));
    QCOMPARE(g.cellPicture(0, c.Paid), QStringLiteral("imgChecked"));
    QCOMPARE(g.cellText(0, c.Comments), QStringLiteral("call"));
    QCOMPARE(g.cellPicture(0, 0), QStringLiteral("picScheduled"));
}

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestProcessAuction)
#include "TestProcessAuction.moc"
