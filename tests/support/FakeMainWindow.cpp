/*
 * Runs the window calls the engine makes against a real, never-shown tree-grid and records the
 * rest in fields a test reads. Columns come from the signed-in user's column set at construction,
 * so a user put in gCurrentUser later needs another setUpColumns call for the grid to match. Row
 * writes, removal, selection, title fitting and the row count go to grid_row over that grid, while
 * BuildAuctionGrid fills it straight from the Auctions table. Status text reaches the panels
 * through setStatusPanel, which logs each write in panelWrites.
 */
#include "FakeMainWindow.h"

#include "engine/GridRowCells.h"
#include "platform/Database.h"
#include "store/AucColumns.h"
#include "store/Globals.h"

#include <stdexcept>

FakeMainWindow::FakeMainWindow()
{
    setUpColumns();
}

void FakeMainWindow::setUpColumns()
{
    // With no one signed in, a default-built AucColumns is used. The local copy lets
    // CreateViewNonViewColumns build its view list without touching the user's own set.
    AucColumns cols = gCurrentUser ? gCurrentUser->Columns : AucColumns();
    cols.CreateViewNonViewColumns();
    // Column count and captions follow ViewColumns order, column i taking caption ViewColumns[i].
    grid.setColumnCount(static_cast<qint32>(cols.ViewColumns.size()));
    for (int i = 0; i < cols.ViewColumns.size(); ++i)
        grid.setColumnCaption(i, cols.ViewColumns[i]);
}

void FakeMainWindow::removeAuctionRow(qint32 auctionKey)
{
    grid_row::removeAuction(grid, auctionKey);
}

void FakeMainWindow::fitAuctionTitles()
{
    grid_row::fitTitles(grid);
}

void FakeMainWindow::writeAuctionRow(qint32 auctionKey, bool newRow)
{
    // Without a database or a signed-in user the call does nothing, and no row is written.
    if (gDB && gCurrentUser)
        grid_row::writeStored(grid, *gDB, *gCurrentUser, auctionKey, newRow);
}

void FakeMainWindow::SetStatusText(QString &action, QString &step)
{
    // The parameters are references: the caller's empty strings come back holding these defaults.
    if (action.isEmpty())
        action = QStringLiteral("None");
    if (step.isEmpty())
        step = QStringLiteral("Complete");
    // A panel is written only when its text changes, so panelWrites lists changes rather than
    // calls, and repeating the same status adds nothing.
    if (panels[1] != action)
        setStatusPanel(1, action);
    if (panels[2] != step)
        setStatusPanel(2, step);
    // The count shown is one more than queueCount reports: with queueCount returning 2 the panel
    // reads "Items in Queue: 3", and with no queueCount set it reads 1.
    const QString q = QStringLiteral("Items in Queue: %1").arg((queueCount ? queueCount() : 0) + 1);
    if (panels[3] != q)
        setStatusPanel(3, q);
}

void FakeMainWindow::setStatusPanel(int panel, const QString &text)
{
    // Only panels 1 to 3 are kept; panel 0 and any other index are dropped with no record in
    // panelWrites.
    if (panel < 1 || panel > 3)
        return;
    panels[panel] = text;
    panelWrites << QStringLiteral("%1:%2").arg(panel).arg(text);
}

void FakeMainWindow::BuildAuctionGrid(qint32 folderKey)
{
    // builds counts every call, early returns included, and the grid is cleared first so a missing
    // database or user leaves it empty.
    ++builds;
    grid.clear();
    if (!gDB || !gCurrentUser)
        return;
    auto rs = gDB->openQuery(QStringLiteral("SELECT AUC_Primary, AUC_Title, AUC_ItemNumber FROM Auctions "
                                            "WHERE AUC_Folder = ? ORDER BY AUC_Title"),
                             {folderKey});
    // The index of the item-number column in the user's set; a negative value leaves that cell
    // unwritten, so only the title and row key go in.
    const qint16 itemCol = gCurrentUser->Columns.ItemNumber;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        // Rows follow the query's title order, and each row's key is the auction's AUC_Primary
        // narrowed to 32 bits.
        const qint32 row = grid.addRow(rs->value(QStringLiteral("AUC_Title")).toString());
        grid.setRowKey(row, static_cast<qint32>(rs->value(QStringLiteral("AUC_Primary")).toLongLong()));
        if (itemCol >= 0)
            grid.setCellText(row, itemCol, rs->value(QStringLiteral("AUC_ItemNumber")).toString().trimmed());
    }
}

void FakeMainWindow::selectAuctionRow(qint32 auctionKey)
{
    grid_row::selectAuction(grid, auctionKey);
}

void FakeMainWindow::showAuctionCount()
{
    grid_row::showRowCount(grid);
}

void FakeMainWindow::reloadGeneralLogView()
{
    ++generalLogReloads;
    // The count rises before the throw, so a test sees the reload was tried even when the view is
    // broken.
    if (generalLogBroken)
        throw std::runtime_error("the error log cannot be read");
}

void FakeMainWindow::reloadAuctionLogView()
{
    ++auctionLogReloads;
    if (auctionLogBroken)
        throw std::runtime_error("the auction log cannot be read");
}
