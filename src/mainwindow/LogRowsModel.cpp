/*
 * Keeps one log's rows in memory for a two-column table view. restart() resets the model to the
 * newest page, read up to the table's last key at that moment. appendNew() then adds the rows
 * written after m_newestKey at the end. fetchOlder() adds a page of older rows in front, bounded
 * by the first row held and by m_pagesUpTo. Views learn of each change through the model's reset
 * and insert signals.
 */
#include "mainwindow/LogRowsModel.h"

#include "platform/Database.h"
#include "platform/Values.h"
#include "platform_gui/ElidedTextToolTip.h"
#include "store/AuctionRecords.h"
#include "store/Globals.h"
#include "store/LogRecords.h"

LogRowsModel::LogRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

void LogRowsModel::showGeneral()
{
    // Both keys are 0, and auctionKey() answers 0 for Kind::General whatever m_auctionKey holds.
    restart(Kind::General, 0, 0);
}

void LogRowsModel::showAuction(qint32 auctionKey, qint32 userKey)
{
    // The rows of an auction that is no longer stored are not shown.
    if (!auction_store::auctionExists(*gDB, auctionKey)) {
        // The reset blanks any view still showing the previous log's rows.
        clear();
        return;
    }
    restart(Kind::Auction, auctionKey, userKey);
}

void LogRowsModel::clear()
{
    beginResetModel();
    m_kind = Kind::None;
    m_rows.clear();
    m_pagesUpTo = 0;
    m_newestKey = 0;
    m_atStart = true;
    endResetModel();
}

QVector<LogRowsModel::Row> LogRowsModel::rows(const QVector<log_store::Entry> &entries)
{
    QVector<Row> out;
    out.reserve(entries.size());
    for (const log_store::Entry &entry : entries)
        out.push_back({entry.key, entry.stamp, Values::formatGeneralDate(entry.stamp), entry.message});
    return out;
}

void LogRowsModel::restart(Kind kind, qint32 auctionKey, qint32 userKey)
{
    // Read before the model changes: a log that cannot be read leaves the view empty.
    m_kind = kind;
    m_auctionKey = auctionKey;
    m_userKey = userKey;
    qint64 upTo = 0;
    QVector<Row> page;
    try {
        if (gDB) {
            upTo = log_store::lastKey(*gDB);
            page = rows(log_store::pageBefore(*gDB, this->auctionKey(), m_userKey, upTo, nullptr, kPageRows));
        }
    } catch (...) {
        // The error still reaches the caller, but clear() first resets the kind and keys set
        // above, so showsLog() is false.
        clear();
        throw;
    }
    beginResetModel();
    m_rows = std::move(page);
    m_pagesUpTo = upTo;
    m_newestKey = upTo;
    // A short first page means the log's oldest row is already held: 150 rows sets m_atStart,
    // while exactly 200 leaves it false until a later page comes back short.
    m_atStart = m_rows.size() < kPageRows;
    endResetModel();
}

void LogRowsModel::appendNew()
{
    if (m_kind == Kind::None || !gDB)
        return;
    // Everything written since: a burst of rows between two looks is still read whole.
    const QVector<Row> fresh = rows(log_store::writtenAfter(*gDB, auctionKey(), m_userKey, m_newestKey));
    if (fresh.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(fresh.size()) - 1);
    m_rows += fresh;
    // The next appendNew() reads only rows written after this key, so no row is added twice.
    m_newestKey = fresh.last().key;
    endInsertRows();
}

int LogRowsModel::fetchOlder()
{
    if (!canFetchOlder() || !gDB)
        return 0;
    QVector<Row> page;
    try {
        log_store::Entry first;
        // The first held row's key and time are the boundary that the older page must end before.
        if (!m_rows.isEmpty())
            first = {m_rows.first().key, m_rows.first().at, QString()};
        page = rows(log_store::pageBefore(*gDB, auctionKey(), m_userKey, m_pagesUpTo,
                                          m_rows.isEmpty() ? nullptr : &first, kPageRows));
    } catch (const DbError &) {
        // Asked for while the view scrolls: a log that cannot be read shows no more rows.
        m_atStart = true;
        return 0;
    }
    m_atStart = page.size() < kPageRows;
    if (page.isEmpty())
        return 0;
    const int added = static_cast<int>(page.size());
    beginInsertRows(QModelIndex(), 0, added - 1);
    // The row count returned below lets the view scroll so the row that was on top stays in place.
    m_rows = page + m_rows;
    endInsertRows();
    return added;
}

int LogRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LogRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant LogRowsModel::data(const QModelIndex &index, int role) const
{
    // Only the display and tooltip roles carry text; every other role gets an empty QVariant.
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const Row &row = m_rows.at(index.row());
    const QString &text = index.column() == 0 ? row.stamp : row.message;
    return role == Qt::ToolTipRole ? plainTextToolTip(text) : text;
}

QVariant LogRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return section == 0 ? QStringLiteral("Time") : QStringLiteral("Message");
}
