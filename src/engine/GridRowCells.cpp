/*
 * Turns an auction's stored fields and the user's column layout into grid cells and writes them
 * into a TreeGrid row. cells builds a text, picture, check box or colour for each shown column,
 * skipping columns at position -1. write applies only the parts each cell sets. The other helpers
 * find an auction's row by its key at level 0, the level write gives every row, in order to
 * remove, select or rewrite it. writeStored loads the row from the database first, then refits the
 * columns.
 */
#include "engine/GridRowCells.h"

#include "engine/AuctionEngine.h"
#include "platform/Values.h"
#include "store/BSN_User.h"

namespace grid_row {

bool isEndedText(const QString &timeLeft)
{
    return timeLeft.compare(QLatin1String("Auction has Ended"), Qt::CaseInsensitive) == 0;
}

QList<Cell> cells(const AuctionRow &row, const BSN_User &user, const QDateTime &siteNow)
{
    const AucColumns &c = user.Columns;
    QList<Cell> out;
    // Returns the appended cell so the caller can add a picture to it at once, before any later
    // append; a hidden column gets no cell and nullptr.
    const auto add = [&](qint16 pos, std::optional<QString> text,
                         std::optional<qint32> color = std::nullopt) -> Cell * {
        if (pos == -1)
            return nullptr;
        out.append(Cell{pos, std::move(text), std::nullopt, false, color});
        return &out.last();
    };
    const auto check = [&](qint16 pos, bool marked) {
        if (pos != -1)
            out.append(Cell{pos, std::nullopt, marked ? kChecked : kUnchecked, true, std::nullopt});
    };

    add(c.ItemNumber, Values::trimBlanks(row.itemNumber));
    add(c.CurrentBid, row.currentBid ? Values::formatMoney(*row.currentBid) : QString());
    if (row.maxBid > 0) {
        const bool userIsHighBidder =
            !row.highBidder.isEmpty() && (row.highBidder == user.EbayName || row.highBidder == user.EbayEmail);
        // Red only for a single-item auction whose max bid does not beat the current bid and where
        // neither the user's name nor email is the high bidder. For example, max 10.00 against
        // current 10.00 is red. A missing current bid counts as 0, so any positive max bid stays
        // green.
        const bool losing =
            row.quantity.toLongLong() == 1 && row.maxBid <= row.currentBid.value_or(0) && !userIsHighBidder;
        add(c.MyMaxBid, Values::formatMoney(row.maxBid), losing ? kRed : kGreen);
    } else {
        add(c.MyMaxBid, QStringLiteral("--"), kGreen);
    }
    if (row.bidQuantity > 0)
        add(c.MyBidQty, QString::number(row.bidQuantity), kGreen);
    else
        add(c.MyBidQty, QStringLiteral("--"));
    add(c.NumOfBids, row.numberOfBids);
    add(c.QtyOffered, row.quantity);
    // A row without a readable end time is never near its end; hidden end times paint nothing.
    const bool ending = c.TimeEnds != -1 && row.ended.isValid() && Values::minutesCrossed(siteNow, row.ended) < 61 &&
                        !isEndedText(row.timeLeft);
    // Both time cells share this colour: 60 minutes still to cross paints them red, while at 61
    // their colour is left as it is.
    const std::optional<qint32> timeColor = ending ? std::optional<qint32>(kRed) : std::nullopt;
    add(c.TimeEnds, row.ended.isValid() ? Values::formatGeneralDate(row.ended) : QString(), timeColor);
    add(c.TimeLeft, row.timeLeft, timeColor);
    // The columns that show their field as stored, in the column table's order.
    for (const GridColumn &g : kGridColumns) {
        if (g.cell == GridCell::Text)
            add(c.*g.position, row.columnTexts.value(QLatin1String(g.field)));
    }
    check(c.Paid, row.paid);
    check(c.Received, row.received);
    check(c.LeftFeedback, row.leftFeedback);
    if (Cell *comments = add(c.Comments, row.comments))
        comments->picture = kPencil;
    // The status picture always goes in column 0, the title column, whatever the user's layout.
    out.append(Cell{0, std::nullopt, GetStatusPicture(row.status), false, std::nullopt});
    // Colour 0 marks a refreshed row; an unrefreshed one is blue.
    out.append(Cell{c.AuctionName, std::nullopt, std::nullopt, false, row.refreshed ? 0 : kBlue});
    return out;
}

void write(TreeGrid &grid, qint32 gridRow, const AuctionRow &row, const BSN_User &user, const QDateTime &siteNow)
{
    grid.setRowKey(gridRow, row.primary);
    grid.setRowLevel(gridRow, 0);
    for (const Cell &cell : cells(row, user, siteNow)) {
        if (cell.text)
            grid.setCellText(gridRow, cell.column, *cell.text);
        if (cell.picture)
            grid.setCellPicture(gridRow, cell.column, *cell.picture);
        // Marks the picture just written as a check box.
        if (cell.checkBox)
            grid.setCellPictureSetting(gridRow, cell.column, 1);
        if (cell.color)
            grid.setCellColor(gridRow, cell.column, *cell.color);
    }
}

void removeAuction(TreeGrid &grid, qint32 auctionKey)
{
    // An empty grid is left alone without searching it.
    if (grid.rowCount() == 0)
        return;
    const qint32 row = grid.findRowByKey(auctionKey, 0);
    if (row > -1)
        grid.removeRow(row);
}

void fitTitles(TreeGrid &grid)
{
    grid.fitColumn(0);
    grid.refreshLayout();
}

void selectAuction(TreeGrid &grid, qint32 auctionKey)
{
    const qint32 row = grid.findRowByKey(auctionKey, 0);
    // Selecting the row that is already current is skipped.
    if (row > -1 && row != grid.currentRow())
        grid.selectRow(row);
}

void showRowCount(TreeGrid &grid)
{
    grid.setColumnCaption(0, QStringLiteral("Auctions (%1 Items)").arg(grid.rowCount()));
}

void writeStored(TreeGrid &grid, Database &db, const BSN_User &user, qint32 auctionKey, bool newRow)
{
    const std::optional<AuctionRow> stored = AuctionRow::load(db, auctionKey);
    if (!stored)
        return;
    // A refreshed auction's row is found by its key, never by the text of its number.
    const qint32 row = newRow ? grid.addRow(stored->title) : grid.findRowByKey(auctionKey, 0);
    if (row < 0)
        return;
    // The row shows what was stored, as a rebuild of the grid would.
    write(grid, row, *stored, user, AuctionEngine::siteNow());
    // Column 0 is left to fitTitles.
    for (qint32 col = 1; col < grid.columnCount(); ++col) {
        grid.fitColumn(col);
        grid.setColumnWidth(col, grid.columnWidth(col) + 100);
    }
}

} // namespace grid_row
