#include "HeadlessWindow.h"

#include "engine/GridRowCells.h"
#include "store/Globals.h"

HeadlessWindow::HeadlessWindow(qint32 folderKey) : m_folder(folderKey)
{
    // The grid's columns: the engine writes cells by position, so give it room.
    m_grid.setColumnCount(32);
}

void HeadlessWindow::removeAuctionRow(qint32 auctionKey)
{
    grid_row::removeAuction(m_grid, auctionKey);
}

void HeadlessWindow::fitAuctionTitles()
{
    grid_row::fitTitles(m_grid);
}

void HeadlessWindow::writeAuctionRow(qint32 auctionKey, bool newRow)
{
    if (gDB && gCurrentUser)
        grid_row::writeStored(m_grid, *gDB, *gCurrentUser, auctionKey, newRow);
}
