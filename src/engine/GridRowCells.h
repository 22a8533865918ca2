#pragma once

#include "platform/TreeGrid.h"
#include "store/AuctionRow.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class BSN_User;
class Database;

// The cells of an auction's row in the auction grid, one rule for every writer: the grid pane
// when it builds a folder, the page processing when an auction's page comes in.
namespace grid_row {

inline const QString kChecked = QStringLiteral("imgChecked");
inline const QString kUnchecked = QStringLiteral("imgUnchecked");
inline const QString kPencil = QStringLiteral("imgPencil");
constexpr qint32 kGreen = TreeGrid::rgb(31, 116, 21);
constexpr qint32 kRed = TreeGrid::rgb(255, 0, 0);
constexpr qint32 kBlue = TreeGrid::rgb(16, 16, 255);

// The site's time-left text of an auction that has closed, in any letter case.
bool isEndedText(const QString &timeLeft);

// One cell: its grid column and what is written there; what is not given is left as it is.
struct Cell
{
    qint32 column = -1;
    std::optional<QString> text;
    std::optional<QString> picture;
    bool checkBox = false; // the picture is a check box: the cell's picture setting becomes 1
    std::optional<qint32> color;
};

// The row's cells in the user's column set (a hidden column gets none), in the order they are
// written. The row's own text, the title, is not among them: the grid's row is added with it.
QList<Cell> cells(const AuctionRow &row, const BSN_User &user, const QDateTime &siteNow);

// Writes the cells into a grid row, with the row's key and level.
void write(TreeGrid &grid, qint32 gridRow, const AuctionRow &row, const BSN_User &user, const QDateTime &siteNow);

// The row edits of a page's import or refresh and of a snipe's abort, as every window that
// shows the grid makes them.
// Removes the auction's row; nothing when the grid does not show it.
void removeAuction(TreeGrid &grid, qint32 auctionKey);
// Fits the first column to its texts and lays the grid out again.
void fitTitles(TreeGrid &grid);
// Makes the auction's row current, unless it is already or not shown.
void selectAuction(TreeGrid &grid, qint32 auctionKey);
// Heads the first column with the count of the rows.
void showRowCount(TreeGrid &grid);
// Writes the row from what is stored, into a new row (its text the title) or into the row the
// grid shows for the auction (none: nothing); then fits the other columns with 100 twips to spare.
void writeStored(TreeGrid &grid, Database &db, const BSN_User &user, qint32 auctionKey, bool newRow);

} // namespace grid_row
