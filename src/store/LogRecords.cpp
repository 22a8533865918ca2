/*
 * Queries the Logs table for the log views. lastKey gives the key bound a view starts from.
 * pageBefore pages backward from a known entry, while writtenAfter and inOrder read forward from a
 * key. The row readers share entries, which copies the key, time stamp and message of each row in
 * recordset order. The general log, with auction key 0, pages by time stamp and key, and an
 * auction's log by key alone.
 */
#include "store/LogRecords.h"

#include "platform/Database.h"
#include "platform/Recordset.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace log_store {

namespace {
QVector<Entry> entries(Recordset &rs)
{
    QVector<Entry> out;
    // recordCount only sizes the reserve; the loop walks the whole recordset from its first row.
    out.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out.push_back({rs.value(QStringLiteral("LOG_Primary")).toLongLong(),
                       rs.value(QStringLiteral("LOG_TimeStamp")).toDateTime(),
                       rs.value(QStringLiteral("LOG_Message")).toString()});
    return out;
}
} // namespace

qint64 lastKey(Database &db)
{
    // MAX over an empty table gives one row holding Null, which reads as 0; the eof check covers a
    // result with no row at all.
    auto rs = db.openQuery(QStringLiteral("SELECT MAX(LOG_Primary) AS k FROM Logs"));
    return rs->eof() ? 0 : rs->value(QStringLiteral("k")).toLongLong();
}

QVector<Entry> pageBefore(Database &db, qint32 auctionKey, qint32 userKey, qint64 upTo, const Entry *before, int limit)
{
    const QString columns = QStringLiteral("SELECT LOG_Primary, LOG_TimeStamp, LOG_Message FROM Logs WHERE ");
    std::unique_ptr<Recordset> rs;
    if (auctionKey == 0) {
        // Walked backwards along the time stamps' index, rows of one second in the order of
        // writing ("+" keeps the planner off the auction index, which would sort every general row).
        const QString order = QStringLiteral(" ORDER BY LOG_TimeStamp DESC, LOG_Primary DESC LIMIT ?");
        // The row-value comparison keeps only rows strictly before the given entry in the same
        // order as ORDER BY, so rows sharing one second are neither skipped nor repeated across
        // pages. The upTo bound keeps out rows written after the view took its key.
        rs = before ? db.openQuery(columns +
                                       QStringLiteral("+LOG_Auction = 0 AND LOG_Primary <= ? AND "
                                                      "(LOG_TimeStamp, LOG_Primary) < (?, ?)") +
                                       order,
                                   {upTo, before->stamp, before->key, limit})
                    : db.openQuery(columns + QStringLiteral("+LOG_Auction = 0 AND LOG_Primary <= ?") + order,
                                   {upTo, limit});
    } else {
        // Without before, the upper bound is the largest qint64, so every key up to upTo
        // qualifies.
        rs =
            db.openQuery(columns + QStringLiteral("LOG_Auction = ? AND LOG_User = ? AND LOG_Primary <= ? AND "
                                                  "LOG_Primary < ? ORDER BY LOG_Primary DESC LIMIT ?"),
                         {auctionKey, userKey, upTo, before ? before->key : std::numeric_limits<qint64>::max(), limit});
    }
    QVector<Entry> page = entries(*rs);
    // The query reads newest first so that LIMIT takes the rows nearest before; the reversal
    // returns the page oldest first.
    std::reverse(page.begin(), page.end());
    return page;
}

QVector<Entry> writtenAfter(Database &db, qint32 auctionKey, qint32 userKey, qint64 after)
{
    // There is no limit here: every newer row is returned, ordered by key even for the general
    // log.
    auto rs = auctionKey == 0
                  ? db.openQuery(QStringLiteral("SELECT LOG_Primary, LOG_TimeStamp, LOG_Message FROM Logs WHERE "
                                                "+LOG_Auction = 0 AND LOG_Primary > ? ORDER BY LOG_Primary"),
                                 {after})
                  : db.openQuery(QStringLiteral("SELECT LOG_Primary, LOG_TimeStamp, LOG_Message FROM Logs WHERE "
                                                "LOG_Auction = ? AND LOG_User = ? AND LOG_Primary > ? "
                                                "ORDER BY LOG_Primary"),
                                 {auctionKey, userKey, after});
    return entries(*rs);
}

QVector<Entry> inOrder(Database &db, qint32 auctionKey, qint32 userKey, qint64 after, int limit)
{
    // Only for an auction's log: the auction column is compared with the key as given, including
    // when that key is 0.
    auto rs = db.openQuery(QStringLiteral("SELECT LOG_Primary, LOG_TimeStamp, LOG_Message FROM Logs WHERE "
                                          "LOG_Auction = ? AND LOG_User = ? AND LOG_Primary > ? "
                                          "ORDER BY LOG_Primary LIMIT ?"),
                           {auctionKey, userKey, after, limit});
    return entries(*rs);
}

} // namespace log_store
