#include "mainwindow/AuctionGridPane.h"

#include "engine/AuctionEngine.h"
#include "engine/EventGuard.h"
#include "engine/GridRowCells.h"
#include "mainwindow/AuctionGridPaneSupport.h"
#include "platform/Clock.h"
#include "platform/Values.h"
#include "platform_gui/QtTreeGrid.h"
#include "platform_gui/TreeGridWidget.h"
#include "platform_gui/WidgetResizable.h"
#include "store/AppSettings.h"
#include "store/AuctionRecords.h"
#include "store/AuctionRow.h"
#include "store/Globals.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace auction_grid;

namespace {

// The hourglass for as long as a rebuild runs, whichever way it ends.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Bulk update for as long as a rebuild runs, whichever way it ends.
class BulkUpdate
{
public:
    explicit BulkUpdate(TreeGrid &grid) : m_grid(grid) { m_grid.setBulkUpdate(true); }
    ~BulkUpdate() { m_grid.setBulkUpdate(false); }

private:
    TreeGrid &m_grid;
};

} // namespace

AuctionGridPane::AuctionGridPane(IDialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_dialogs(dialogs), m_tree(new TreeGridWidget(this)), m_grid(new QtTreeGrid(m_tree, this))
{
    m_tree->setObjectName(QStringLiteral("sftAuctions"));
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setAllColumnsShowFocus(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    connect(m_grid, &QtTreeGrid::clicked, this, &AuctionGridPane::sftAuctions_Click);
    connect(m_grid, &QtTreeGrid::selectionChanged, this, [this] {
        if (!m_building)
            sftAuctions_SelChange();
    });
    connect(m_grid, &QtTreeGrid::headerToolTipRequested, this,
            [this](qint32 column, QString *text) { *text = sftAuctions_HeaderToolTip(column); });
    connect(m_grid, &QtTreeGrid::dragStartRequested, this, &AuctionGridPane::sftAuctions_DragStart);
    watchSplitDrag();
    showNobodysHeader();
}

AuctionGridPane::~AuctionGridPane() = default;

void AuctionGridPane::showNobodysHeader()
{
    m_grid->clear();
    m_grid->setColumnCount(1);
    m_grid->setColumnCaption(0, QStringLiteral("Auctions"));
}

TreeGrid &AuctionGridPane::auctionGrid()
{
    return *m_grid;
}

QTreeWidget *AuctionGridPane::sftAuctions() const
{
    return m_tree;
}

bool AuctionGridPane::IsAnAuctionSelected() const
{
    return m_grid->rowCount() >= 1 && m_grid->currentRow() > -1;
}

qint32 AuctionGridPane::currentAuctionKey() const
{
    const qint32 row = m_grid->currentRow();
    return row > -1 ? m_grid->rowKey(row) : -1;
}

QList<qint32> AuctionGridPane::selectedAuctionKeys() const
{
    QList<qint32> keys;
    for (qint32 row : m_grid->selectedRows())
        keys << m_grid->rowKey(row);
    return keys;
}

QString AuctionGridPane::currentItemNumber() const
{
    const qint32 row = m_grid->currentRow();
    if (row < 0 || !gCurrentUser)
        return QString();
    return m_grid->cellText(row, gCurrentUser->Columns.ItemNumber);
}

QString AuctionGridPane::sortCaption() const
{
    // A column the user has since removed sorts by title.
    if (mintSortColumn < 0 || mintSortColumn >= m_grid->columnCount())
        return QString();
    return m_grid->columnCaption(mintSortColumn);
}

void AuctionGridPane::fitColumns(float extra)
{
    for (qint32 col = 0; col < m_grid->columnCount(); ++col) {
        m_grid->fitColumn(col);
        if (extra > 0)
            m_grid->setColumnWidth(col, m_grid->columnWidth(col) + extra);
    }
    fitIntoView(extra);
    applySplit();
}

// Fitted to their captions and cells, the default columns are wider than the grid of a window
// on a small screen, and the time left counting down would sit beyond its right edge. Then the
// columns give up width until all of them show: the title first (its full text is in its
// tooltip), down to a floor, then the columns between it and the time left, each down to its
// cells (its caption shortened), in proportion to what each gives.
void AuctionGridPane::fitIntoView(float extra)
{
    m_narrowedTo = 0;
    const qint32 count = m_grid->columnCount();
    if (count < 2 || !gCurrentUser)
        return;
    const double tpp = WidgetResizable::twipsPerPixel(m_tree->screen());
    const int scrollBar = m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_tree);
    // The room beside a vertical scroll bar, whether or not the rows need one yet.
    const int room = m_tree->maximumViewportSize().width() - scrollBar;
    QVector<int> widths(count);
    int total = 0;
    for (qint32 col = 0; col < count; ++col)
        total += widths[col] = m_tree->columnWidth(col);
    int over = total - room;
    m_narrowedTo = over > 0 && room > 0 ? room : 0;
    if (m_narrowedTo == 0)
        return;
    const QFontMetrics metrics(m_tree->font());
    const int pad = static_cast<int>(std::lround(extra / std::max(tpp, 1.0)));
    const int titleFloor = 12 * metrics.averageCharWidth() + pad;
    const int title = std::max(titleFloor, widths[0] - over);
    over -= widths[0] - std::min(widths[0], title);
    widths[0] = std::min(widths[0], title);
    const qint32 timeLeft = gCurrentUser->Columns.TimeLeft;
    QVector<int> spare(count, 0);
    int spareTotal = 0;
    for (qint32 col = 1; col < count && over > 0; ++col) {
        if (col == timeLeft)
            continue;
        // The widest cell as the grid draws it (picture and margins included).
        const int cells = m_grid->fittedCellsWidth(col);
        const QString caption = m_grid->columnCaption(col);
        const int shortCaption = metrics.horizontalAdvance(caption.left(3) + QChar(0x2026)) +
                                 2 * m_tree->style()->pixelMetric(QStyle::PM_HeaderMargin);
        const int floor = std::max(cells, shortCaption) + pad;
        spareTotal += spare[col] = std::max(0, widths[col] - floor);
    }
    if (over > 0 && spareTotal > 0) {
        const double share = std::min(1.0, double(over) / spareTotal);
        for (qint32 col = 1; col < count; ++col)
            widths[col] -= static_cast<int>(std::ceil(spare[col] * share));
    }
    for (qint32 col = 0; col < count; ++col)
        m_tree->setColumnWidth(col, widths[col]);
}

void AuctionGridPane::BuildAuctionGrid(qint32 folderKey)
{
    const qint32 keptKey = IsAnAuctionSelected() ? m_grid->rowKey(m_grid->currentRow()) : -1;
    // A rebuild (a sort by a header, a refresh) keeps the columns the user scrolled to.
    const int scrolledTo = m_tree->horizontalScrollBar()->value();
    m_folderKey = folderKey;
    {
        WaitCursor hourglass;
        BulkUpdate bulk(*m_grid);
        m_building = true;
        runGuarded("BuildAuctionGrid", ErrorReport::Log, [&] {
            m_grid->clear();
            m_endTimes.clear();
            // Nobody's grid counts nothing: its one column reads as the empty grid's header.
            if (!gDB || !gCurrentUser) {
                showNobodysHeader();
                return;
            }
            const std::vector<AuctionRow> rows =
                auction_store::folderRows(*gDB, folderKey, sortCaption(), mblnSortDescending);
            m_grid->setColumnCaption(0, QStringLiteral("Auctions (%1 Items)").arg(rows.size()));
            if (rows.empty())
                return;
            if (gCurrentUser) {
                const QDateTime siteNow = AuctionEngine::siteNow();
                const qint64 localNow = wallSeconds(Clock::now());
                for (const AuctionRow &auction : rows)
                    writeRow(auction, m_grid->addRow(auction.title), siteNow, localNow);
            }
            // The time left is fitted as the grid writes it, not as the site's page had it.
            UpdateTimeLeftColumn();
            fitColumns(100);
            if (keptKey >= 0 && m_grid->rowCount() > 0) {
                const qint32 row = m_grid->findRowByKey(keptKey, 0);
                if (row > -1)
                    m_grid->selectRow(row);
            }
        });
        m_building = false;
    }
    m_tree->horizontalScrollBar()->setValue(scrolledTo);
    // The selection handler runs once, when the rebuild lost or changed the selected auction.
    if (currentAuctionKey() != keptKey)
        sftAuctions_SelChange();
}

void AuctionGridPane::markRowsRefreshing(const QSet<qint32> &auctionKeys)
{
    if (!gCurrentUser || auctionKeys.isEmpty())
        return;
    const qint16 title = gCurrentUser->Columns.AuctionName;
    BulkUpdate bulk(*m_grid);
    for (qint32 row = 0, rows = m_grid->rowCount(); row < rows; ++row) {
        if (auctionKeys.contains(m_grid->rowKey(row)))
            m_grid->setCellColor(row, title, grid_row::kBlue);
    }
}

void AuctionGridPane::selectAuctionRow(qint32 auctionKey)
{
    grid_row::selectAuction(*m_grid, auctionKey);
}

qint32 AuctionGridPane::FindAuctionRow(qint64 itemNumber)
{
    if (!gCurrentUser)
        return -1;
    return m_grid->findRowByText(QString::number(itemNumber), gCurrentUser->Columns.ItemNumber, 0);
}

void AuctionGridPane::showRowCount()
{
    grid_row::showRowCount(*m_grid);
}

void AuctionGridPane::showAuctionRow(qint32 auctionKey)
{
    if (!gDB || !gCurrentUser)
        return;
    const qint32 row = m_grid->findRowByKey(auctionKey, 0);
    if (row < 0)
        return;
    const std::optional<AuctionRow> auction = AuctionRow::load(*gDB, auctionKey);
    // The rows are in the order of the sort column's field: a change there moves the row. The
    // time left sorts by the end, whose text does not change by the minute.
    const AucColumns &c = gCurrentUser->Columns;
    const qint32 sortText = mintSortColumn == c.TimeLeft && c.TimeEnds != -1 ? c.TimeEnds : mintSortColumn;
    const bool sorted = sortText >= 0 && sortText < m_grid->columnCount();
    const QString sortedBy = sorted ? m_grid->cellText(row, sortText) : QString();
    if (!auction || auction->folder != m_folderKey) {
        BuildAuctionGrid(m_folderKey);
        return;
    }
    m_grid->setCellText(row, 0, auction->title);
    writeRow(*auction, row, AuctionEngine::siteNow(), wallSeconds(Clock::now()));
    if (sorted && m_grid->cellText(row, sortText) != sortedBy)
        BuildAuctionGrid(m_folderKey);
}

void AuctionGridPane::writeRow(const AuctionRow &auction, qint32 row, const QDateTime &siteNow, qint64 localNowSeconds)
{
    const AucColumns &c = gCurrentUser->Columns;
    if (c.TimeLeft != -1 && c.TimeEnds != -1 && !isEndedText(auction.timeLeft)) {
        // Written once, from the end, rather than as stored and then again by the rewrite.
        AuctionRow shown = auction;
        shown.timeLeft =
            timeLeftFromEnd(auction.ended.isValid() ? wallSeconds(auction.ended) : kNoDate, localNowSeconds);
        grid_row::write(*m_grid, row, shown, *gCurrentUser, siteNow);
    } else {
        grid_row::write(*m_grid, row, auction, *gCurrentUser, siteNow);
    }
    // The time-left rewrite reads the end back from the cell's text.
    if (gCurrentUser->Columns.TimeEnds != -1 && auction.ended.isValid())
        m_endTimes.insert(Values::formatGeneralDate(auction.ended), wallSeconds(auction.ended));
}

void AuctionGridPane::ConfigureAuctionGridColumns()
{
    if (gCurrentUser) {
        AucColumns &c = gCurrentUser->Columns;
        m_grid->clear();
        c.CreateViewNonViewColumns();
        const QStringList captions = c.ViewColumns;
        m_grid->setColumnCount(static_cast<qint32>(captions.size()));
        for (int i = 0; i < captions.size(); ++i)
            m_grid->setColumnCaption(i, captions[i]);
        // The column table's alignments; a later column wins a shared position.
        for (const GridColumn *g : AucColumns::shownOrder()) {
            const qint16 position = c.*g->position;
            if (position >= 0 && position < m_grid->columnCount())
                m_grid->setColumnStyle(position, g->cellAlign, g->captionAlign);
        }
        // The sort column must still exist; its arrow went with it.
        if (mintSortColumn >= m_grid->columnCount()) {
            mintSortColumn = 0;
            mblnSortDescending = false;
        }
    }
    for (qint32 col = 0; col < m_grid->columnCount(); ++col)
        m_grid->setColumnHeaderFlag(col, true);
}
