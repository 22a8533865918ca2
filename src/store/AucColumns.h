#pragma once

#include <QString>
#include <QStringList>
#include <iterator>
#include <vector>

struct GridColumn;

// Which of the auction-grid columns a user shows, and in which order: a position per column
// (0 = first shown, -1 = hidden). What a column is otherwise is its row of kGridColumns below.
class AucColumns
{
public:
    AucColumns();

    qint16 AuctionName = -1, ItemNumber = -1, CurrentBid = -1, MyMaxBid = -1, NumOfBids = -1, QtyOffered = -1,
           TimeEnds = -1, TimeLeft = -1, MyBidQty = -1, Location = -1, CountryRegion = -1, Seller = -1, HighBidder = -1,
           Paid = -1, Received = -1, LeftFeedback = -1, Comments = -1;

    QStringList ViewColumns;
    QStringList NonViewColumns;

    void RestoreDefaults();
    void CreateViewNonViewColumns();

    static const int kCount; // the rows of kGridColumns
    // The columns in the table's order, for code that walks all of them.
    struct Column
    {
        qint16 *position;
        const QString *caption;
    };
    Column column(int i);
    qint16 *positionByCaption(const QString &caption);
    // A column's caption, as shown and as its settings key ("col" + caption) reads.
    static const QString &caption(int i);
    // The column table's rows in the shown list's order, which is also the order in which a
    // later column wins a shared position.
    static const std::vector<const GridColumn *> &shownOrder();
};

// How the cell of a column is written: Text shows the field as stored, Own has its own rule in
// the grid's row writer.
enum class GridCell
{
    Text,
    Own,
};

// How a column's text read from the item page is cleaned before it is stored: the page's
// character references decoded (Decoded), after its tags are removed (Untagged); or the name
// inside a link, none when the text is no link (LinkText), and "Unknown" for a link inside the
// link (BidderLink).
enum class PageText
{
    Decoded,
    Untagged,
    LinkText,
    BidderLink,
};

// One column of the auction grid. A column added to the Auctions table after the first layout
// names its type for older databases: upgradeType is the field type code of BNTableAdd, 0 when
// every database has the field.
struct GridColumn
{
    qint16 AucColumns::*position;
    const char *caption;
    const char *field;     // the Auctions field the cell shows
    const char *sortField; // the ORDER BY field of the column
    bool sortsAsText;      // text sorts without regard to case, as the user reads it
    GridCell cell;
    qint32 cellAlign;    // 0 left, 1 centred, 2 right, 8 the title column
    qint32 captionAlign; // 1 aligns the caption like the cells, 0 keeps it left
    qint16 defaultPosition;
    // The column's place in the chooser's hidden list and in the shown list's order among
    // columns at one position; the same order decides which style wins a shared position.
    qint16 hiddenRank, shownRank;
    qint32 upgradeType;
    const char *upgradeSize;
    // A column read from the item page: its key in ebparse.zdx, a key tried when the first
    // gives an empty text, and the text's cleaning. None for a column the page does not give.
    const char *pageKey = nullptr;
    const char *pageKey2 = nullptr;
    PageText pageText = PageText::Decoded;
};

// Adding a column: a position member above and a row here; the rest follows from the row.
// Each row: position member, caption, field, sort field, sorts as text, cell, cell alignment,
// caption alignment, default position, hidden rank, shown rank, upgrade type and size, and for
// a column read from the item page its page key, second key and cleaning. There is no width:
// the grid fits its columns to what they show.
inline constexpr GridColumn kGridColumns[] = {
    {&AucColumns::AuctionName, "Auctions", "AUC_Title", "AUC_Title", true, GridCell::Own, 8, 0, 0, 0, 0, 0, ""},
    {&AucColumns::ItemNumber, "Item #", "AUC_ItemNumber", "AUC_ItemNumber", true, GridCell::Own, 0, 1, 1, 2, 4, 0, ""},
    {&AucColumns::CurrentBid, "Current Bid", "AUC_CurrentBid", "AUC_CurrentBid", false, GridCell::Own, 2, 1, 2, 1, 2, 0,
     ""},
    {&AucColumns::MyMaxBid, "My Max Bid", "AUC_MaxBid", "AUC_MaxBid", false, GridCell::Own, 2, 1, 5, 4, 8, 0, ""},
    {&AucColumns::NumOfBids, "# of Bids", "AUC_NumberOfBids", "AUC_NumberOfBids", false, GridCell::Own, 1, 1, 3, 5, 9,
     0, ""},
    {&AucColumns::QtyOffered, "Qty for Sale", "AUC_Quantity", "AUC_Quantity", false, GridCell::Own, 1, 1, 4, 6, 11, 0,
     ""},
    {&AucColumns::TimeEnds, "Time Ends", "AUC_Ended", "AUC_Ended", false, GridCell::Own, 0, 1, 7, 7, 14, 0, ""},
    {&AucColumns::TimeLeft, "Time Left", "AUC_TimeLeft", "AUC_Ended", false, GridCell::Own, 0, 1, 8, 8, 15, 0, ""},
    {&AucColumns::MyBidQty, "My Bid Qty", "AUC_BidQuantity", "AUC_BidQuantity", false, GridCell::Own, 1, 1, 6, 3, 7, 0,
     ""},
    {&AucColumns::Location, "Location", "AUC_CityLocation", "AUC_CityLocation", true, GridCell::Text, 0, 1, -1, 11, 6,
     10, "255", "LOCATION", nullptr, PageText::Untagged},
    {&AucColumns::CountryRegion, "Country/Region", "AUC_CountryRegion", "AUC_CountryRegion", true, GridCell::Text, 0, 1,
     -1, 12, 1, 10, "255", "COUNTRY", "COUNTRY2", PageText::Decoded},
    {&AucColumns::Seller, "Seller", "AUC_Seller", "AUC_Seller", true, GridCell::Text, 0, 1, -1, 10, 13, 10, "255",
     "Seller", nullptr, PageText::LinkText},
    {&AucColumns::HighBidder, "High Bidder", "AUC_HighBidder", "AUC_HighBidder", true, GridCell::Text, 0, 1, -1, 9, 3,
     10, "255", "HIGHBID", nullptr, PageText::BidderLink},
    {&AucColumns::Paid, "Paid", "AUC_Paid", "AUC_Paid", false, GridCell::Own, 1, 1, -1, 13, 10, 4, "0"},
    {&AucColumns::Received, "Received", "AUC_Received", "AUC_Received", false, GridCell::Own, 1, 1, -1, 14, 12, 4, "0"},
    {&AucColumns::LeftFeedback, "Left Feedback", "AUC_LeftFeedback", "AUC_LeftFeedback", false, GridCell::Own, 1, 1, -1,
     15, 5, 4, "0"},
    {&AucColumns::Comments, "Comments", "AUC_Comments", "AUC_Comments", true, GridCell::Own, 0, 1, -1, 16, 16, 10,
     "255"},
};

inline const int AucColumns::kCount = static_cast<int>(std::size(kGridColumns));
