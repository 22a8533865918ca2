/*
 * Turns the auction grid's selection, click, header and drag events into stored flags, comments,
 * sort state and signals, and fills its time-left column. Left clicks on a cell picture either
 * toggle one stored check flag or open the comment editor. Clicks on a header flip the sort arrow
 * and record the sort column and direction for sortChanged listeners. Database writes run inside
 * runGuarded, which logs any error. Code that may run after a dialog or drag has let the grid
 * change finds the auction again by its row key. Time-left text comes from the end-time column,
 * using cached parsed dates plus the settings' hour offset.
 */
#include "dialogs/IDialogs.h"
#include "engine/EventGuard.h"
#include "mainwindow/AuctionGridPane.h"
#include "mainwindow/AuctionGridPaneSupport.h"
#include "platform/Clock.h"
#include "platform/Values.h"
#include "platform_gui/QtTreeGrid.h"
#include "store/AppSettings.h"
#include "store/AuctionRecords.h"
#include "store/Globals.h"

#include <cmath>

using namespace auction_grid;

void AuctionGridPane::sftAuctions_SelChange()
{
    // The selected auction is shown only while there is a current row (-1 means none). Toolbars
    // and menus are told in every case, so they also update when the selection is cleared.
    if (m_grid->currentRow() != -1)
        emit showSelectedAuction();
    emit toolBarsMenusChanged();
}

void AuctionGridPane::sftAuctions_Click(qint32 row, qint32 column, TreeGrid::ClickArea area, Qt::MouseButton button)
{
    // Only left clicks count. Other click areas are ignored.
    if (button != Qt::LeftButton)
        return;
    if (area == TreeGrid::ClickArea::CellPicture)
        pictureClicked(row, column);
    else if (area == TreeGrid::ClickArea::ColumnHeader)
        headerClicked(column);
}

void AuctionGridPane::pictureClicked(qint32 row, qint32 column)
{
    const QString picture = m_grid->cellPicture(row, column);
    // The pencil opens the comment editor. Other pictures need a signed-in user and must be one of
    // the two checkbox pictures.
    if (picture == kPencil) {
        editComment(row);
        return;
    }
    if (!gCurrentUser || (picture != kChecked && picture != kUnchecked))
        return;
    // The click turns the box the user sees over; only its own flag is stored.
    const AucColumns &c = gCurrentUser->Columns;
    // The stored state is the opposite of the picture shown. Example: clicking kUnchecked in the
    // Paid column saves paid = true and then draws kChecked.
    const bool checked = picture == kUnchecked;
    auction_store::CheckFlags flags;
    if (column == c.Paid)
        flags.paid = checked;
    else if (column == c.Received)
        flags.received = checked;
    else if (column == c.LeftFeedback)
        flags.leftFeedback = checked;
    else
        return;
    const qint32 key = m_grid->rowKey(row);
    if (gDB)
        runGuarded("SaveAuctionCheckFlags", ErrorReport::Log, [&] { auction_store::saveCheckFlags(*gDB, key, flags); });
    m_grid->setCellPicture(row, column, checked ? kChecked : kUnchecked);
}

void AuctionGridPane::DeleteAuction(qint32 row)
{
    // A missing database or user, or a row outside 0..rowCount-1, does nothing.
    if (!gDB || !gCurrentUser || row < 0 || row >= m_grid->rowCount())
        return;
    // The item number and key are read before the guarded block because removeRow discards the row
    // they come from.
    const QString itemNumber = m_grid->cellText(row, gCurrentUser->Columns.ItemNumber);
    const qint32 key = m_grid->rowKey(row);
    // The row is removed and auctionDeleted sent only after deleteAuctions returns, inside the
    // same guarded block.
    runGuarded("DeleteAuction", ErrorReport::Log, [&] {
        auction_store::deleteAuctions(*gDB, gCurrentUser->PrimaryKey, {key});
        m_grid->removeRow(row);
        emit auctionDeleted(key, itemNumber);
    });
}

void AuctionGridPane::editComment(qint32 row)
{
    if (!gDB || !gCurrentUser)
        return;
    // The dialog lets timers run and the grid may be rebuilt meanwhile: from here on the
    // auction is known by its key only.
    const qint32 key = m_grid->rowKey(row);
    // The dialog's title is the text of the row's first column.
    const QString title = m_grid->cellText(row, 0);
    QString comment;
    runGuarded("sftAuctions_Click", ErrorReport::Log, [&] { comment = auction_store::comment(*gDB, key); });
    // A cancelled dialog saves nothing.
    if (!m_dialogs.comment(window(), title, comment))
        return;
    runGuarded("sftAuctions_Click", ErrorReport::Log, [&] {
        // When saveComment returns false, the grid is left as it was.
        if (!auction_store::saveComment(*gDB, key, comment))
            return;
        // The user may have changed while the dialog was open, so the Comments column is read
        // again. -1 stands for no such column.
        const qint16 commentsColumn = gCurrentUser ? gCurrentUser->Columns.Comments : qint16(-1);
        // -1 here means the auction is no longer shown; the new comment is then only in the store.
        const qint32 shown = m_grid->findRowByKey(key, 0);
        if (shown > -1 && commentsColumn != -1)
            m_grid->setCellText(shown, commentsColumn, comment);
        fitColumns(0);
        m_grid->refreshLayout();
    });
}

void AuctionGridPane::headerClicked(qint32 column)
{
    // The arrow toggles. A column with no arrow or a down arrow becomes ascending (kUp), and one
    // showing kUp becomes descending. Example: three clicks on one header give up, down, up.
    const bool wasAscending = m_grid->columnHeaderPicture(column) == kUp;
    for (qint32 col = 0; col < m_grid->columnCount(); ++col)
        m_grid->setColumnHeaderPicture(col, QString());
    m_grid->setColumnHeaderPicture(column, wasAscending ? kDown : kUp);
    // The sort column and direction are stored before sortChanged, so its listeners read the new
    // values.
    mintSortColumn = static_cast<qint16>(column);
    mblnSortDescending = wasAscending;
    emit sortChanged();
    fitColumns(100);
}

QString AuctionGridPane::sftAuctions_HeaderToolTip(qint32) const
{
    return QStringLiteral("Click Column Header to Sort");
}

void AuctionGridPane::sftAuctions_DragStart()
{
    const qint32 row = m_grid->currentRow();
    // With no current row there is nothing to drag.
    if (row < 0)
        return;
    m_grid->setDragPicture(kDragIcon);
    // The drag runs its own event loop: the drop is told the auctions by key.
    mlngDragRow = row;
    m_dragKeys.clear();
    // Every selected row's key travels with the drag. When none is selected, the current row's key
    // is the only one.
    for (qint32 selected : m_grid->selectedRows())
        m_dragKeys << m_grid->rowKey(selected);
    if (m_dragKeys.isEmpty())
        m_dragKeys << m_grid->rowKey(row);
    emit dragStarted(row);
    m_grid->beginDrag();
}

void AuctionGridPane::UpdateTimeLeftColumn()
{
    if (m_grid->rowCount() == 0 || !gCurrentUser)
        return;
    const qint16 timeLeft = gCurrentUser->Columns.TimeLeft;
    const qint16 timeEnds = gCurrentUser->Columns.TimeEnds;
    if (timeLeft == -1 || timeEnds == -1)
        return;
    // The time is taken once, so every row is measured against the same second. The loop is
    // bracketed by bulk-update mode.
    const qint64 now = wallSeconds(Clock::now());
    m_grid->setBulkUpdate(true);
    for (qint32 row = 0, rows = m_grid->rowCount(); row < rows; ++row) {
        // Rows whose text already reads as ended keep that text.
        if (!isEndedText(m_grid->cellText(row, timeLeft)))
            m_grid->setCellText(row, timeLeft, timeLeftText(row, timeEnds, now));
    }
    m_grid->setBulkUpdate(false);
}

QString AuctionGridPane::TimeLeftText(qint32 row) const
{
    // Single-row form using the current clock. Without a user, the column is -1 and the text is
    // empty.
    return timeLeftText(row, gCurrentUser ? gCurrentUser->Columns.TimeEnds : qint16(-1), wallSeconds(Clock::now()));
}

qint64 AuctionGridPane::endTimeOf(const QString &text) const
{
    // Parsed end times are cached by their cell text, since the same texts are parsed on every
    // refresh.
    auto it = m_endTimes.constFind(text);
    if (it != m_endTimes.constEnd())
        return *it;
    const QDateTime end = Values::toDate(text);
    const qint64 seconds = end.isValid() ? wallSeconds(end) : kNoDate;
    // Once the cache holds more than 10000 texts it is emptied before the next insert. Unparsable
    // text is cached as kNoDate, so it is not parsed again.
    if (m_endTimes.size() > 10000)
        m_endTimes.clear();
    m_endTimes.insert(text, seconds);
    return seconds;
}

QString AuctionGridPane::timeLeftText(qint32 row, qint16 timeEndsColumn, qint64 localNowSeconds) const
{
    // Without an end-time column the cell is left empty.
    if (timeEndsColumn == -1)
        return QString();
    return timeLeftFromEnd(endTimeOf(m_grid->cellText(row, timeEndsColumn)), localNowSeconds);
}

QString AuctionGridPane::timeLeftFromEnd(qint64 siteEnd, qint64 localNowSeconds)
{
    // An end time that could not be parsed gives empty text.
    if (siteEnd == kNoDate)
        return QString();
    // The site's end time, taken on the local clock.
    const qint64 localEnd = siteEnd + qint64(gSettings ? gSettings->TimeOffset : 0) * 3600;
    qint64 s = localEnd - localNowSeconds;
    // floor rounds a negative gap down to at least -1 day, so any end in the past reads "---".
    // Example: s = -5 gives d = -1.
    const qint64 d = static_cast<qint64>(std::floor(double(s) / 86400.0));
    if (d < 0)
        return QStringLiteral("---");
    if (d > 0)
        s -= d * 86400;
    const qint64 h = s / 3600;
    if (h > 0)
        s -= h * 3600;
    const qint64 m = s / 60;
    if (m > 0)
        s -= m * 60;
    // Only the two largest non-zero units are shown. Example: s = 90061 gives d = 1, then s =
    // 3661, h = 1, s = 61, m = 1, s = 1, and the text "1 Days, 1 Hours +".
    if (d > 0)
        return QStringLiteral("%1 Days, %2 Hours +").arg(d).arg(h);
    if (h > 0)
        return QStringLiteral("%1 Hours, %2 Mins +").arg(h).arg(m);
    if (m > 0)
        return QStringLiteral("%1 Mins, %2 Secs +").arg(m).arg(s);
    // A gap of exactly 0 seconds falls through to "---".
    if (s >= 1)
        return QStringLiteral("%1 Seconds").arg(s);
    return QStringLiteral("---");
}
