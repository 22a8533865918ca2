#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

class Database;

// Reading the Logs table a page at a time, for the log views and the export. Each throws
// DbError when the database cannot be read.
namespace log_store {

struct Entry
{
    qint64 key = 0;
    QDateTime stamp;
    QString message;
};

// The key of the newest row of the whole table, 0 when it is empty.
qint64 lastKey(Database &db);
// A page of a log in the order it is read in: the general log (auctionKey 0) by its time stamps,
// one auction's rows of a user in the order of writing. The rows with keys up to upTo that come
// just before the row before (the newest of them when before is null), oldest first, at most
// limit of them.
QVector<Entry> pageBefore(Database &db, qint32 auctionKey, qint32 userKey, qint64 upTo, const Entry *before, int limit);
// The rows of a log (as pageBefore) with keys above after, in the order of writing.
QVector<Entry> writtenAfter(Database &db, qint32 auctionKey, qint32 userKey, qint64 after);
// An auction's rows of a user in the order of writing, from the first key above after.
QVector<Entry> inOrder(Database &db, qint32 auctionKey, qint32 userKey, qint64 after, int limit);

} // namespace log_store
