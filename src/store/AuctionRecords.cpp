/*
 * Reads and writes Auctions rows for the window and the dialogs, binding keys and values as query
 * parameters. The grid's sort field comes from kGridColumns through sortField, so a caption only
 * picks among the table's fields. An import and a refresh both write the page through writePage,
 * and differ in which fields they add around it. The two snipe writes read the row through
 * snipeRow and edit it inside one Transaction, so the status check and the write go together. The
 * batch delete and the batch move each run in one Transaction, whose commit comes after every
 * key's statement.
 */
#include "store/AuctionRecords.h"

#include "platform/Database.h"
#include "platform/Recordset.h"
#include "platform/Transaction.h"
#include "platform/Values.h"
#include "store/AucColumns.h"
#include "store/AuctionStatus.h"

namespace auction_store {

namespace {

// The ORDER BY field of the column with that caption, from the column table; any other caption
// (the title column's counted one among them) sorts by title. Text sorts without regard to case,
// as the user reads it.
QString sortField(const QString &caption)
{
    // An exact caption match is needed; the first matching row wins. "Seller" gives "AUC_Seller
    // COLLATE NOCASE", while "Time Left" gives "AUC_Ended", because its sortField differs from its
    // field.
    for (const GridColumn &c : kGridColumns) {
        if (caption == QLatin1String(c.caption))
            return QLatin1String(c.sortField) + (c.sortsAsText ? QStringLiteral(" COLLATE NOCASE") : QString());
    }
    return QStringLiteral("AUC_Title COLLATE NOCASE");
}

QVariant flagValue(const std::optional<bool> &flag)
{
    // An unset flag becomes a null value, which the COALESCE in saveCheckFlags turns back into the
    // stored value; true is 1 and false is 0.
    return flag ? QVariant(*flag ? 1 : 0) : QVariant();
}

// The row to write, positioned; nullptr and why when it may not be written.
std::unique_ptr<Recordset> snipeRow(Database &db, qint32 auctionKey, qint32 loadedStatus, SnipeWrite *refusal)
{
    auto row = db.openTable(QStringLiteral("Auctions"));
    // Seeks on the primary-key index, so at most one row can match auctionKey.
    row->setIndex(QStringLiteral("PrimaryKey"));
    if (!row->seek(QStringLiteral("="), auctionKey)) {
        *refusal = SnipeWrite::Missing;
        return nullptr;
    }
    // A bid placed or an auction closed meanwhile is the engine's to record.
    const auto status = static_cast<qint32>(row->value(QStringLiteral("AUC_Status")).toLongLong());
    // The row may be written if its status is still the one the dialog loaded, or is plain
    // scheduled or not scheduled. A row loaded as scheduled that now holds any other code is
    // refused.
    if (status != loadedStatus && status != AuctionStatus::NotScheduled && status != AuctionStatus::Scheduled) {
        *refusal = SnipeWrite::StatusChanged;
        return nullptr;
    }
    return row;
}

// The page's columns, into a row being added or edited; a refresh writes them too.
void writePage(Recordset &row, qint32 userKey, const PageValues &page)
{
    // Writes an optional only when it holds a value, so an import keeps the table's default and a
    // refresh keeps the stored value.
    auto setIf = [&row](const char *column, const auto &value) {
        if (value)
            row.setValue(QLatin1String(column), *value);
    };
    row.setValue(QStringLiteral("AUC_User"), userKey);
    row.setValue(QStringLiteral("AUC_Title"), page.title);
    setIf("AUC_ItemNumber", page.itemNumber);
    setIf("AUC_CurrentBid", page.currentBid);
    setIf("AUC_MinBid", page.minBid);
    setIf("AUC_Quantity", page.quantity);
    setIf("AUC_TimeLeft", page.timeLeft);
    // The field names are the table's, never the page's.
    for (const GridColumn &c : kGridColumns) {
        // Looked up by the table's field name, so a hash entry under any other key is never
        // written, and neither is a field whose column has no pageKey.
        const auto text = page.columnTexts.constFind(QLatin1String(c.field));
        if (c.pageKey && text != page.columnTexts.cend())
            row.setValue(QLatin1String(c.field), *text);
    }
    // The zone is written only with an end time, so a stored end time never pairs with the zone of
    // another.
    if (page.ended) {
        row.setValue(QStringLiteral("AUC_Ended"), *page.ended);
        row.setValue(QStringLiteral("AUC_EndedZone"), page.endedZone);
    }
    setIf("AUC_NumberOfBids", page.numberOfBids);
    setIf("AUC_Type", page.type);
    // Written on every page; nothing reads the first three.
    row.setValue(QStringLiteral("AUC_ResistancePoint"), 0);
    row.setValue(QStringLiteral("AUC_SnipeOffsetTime"), 0);
    row.setValue(QStringLiteral("AUC_Alert"), false);
    row.setValue(QStringLiteral("AUC_OpenClosed"), true);
    // 1 is the mark clearRefreshMarks writes, so a written row counts as needing no refresh.
    row.setValue(QStringLiteral("AUC_Refreshed"), 1);
}

} // namespace

qint64 countScheduledSnipes(Database &db, std::optional<qint32> userKey)
{
    // Two query texts rather than one with an optional term; with no user every user's scheduled
    // rows are counted.
    auto rs = userKey ? db.openQuery(QStringLiteral("SELECT count(*) AS n FROM Auctions WHERE AUC_Status = ? AND "
                                                    "AUC_User = ?"),
                                     {AuctionStatus::Scheduled, *userKey})
                      : db.openQuery(QStringLiteral("SELECT count(*) AS n FROM Auctions WHERE AUC_Status = ?"),
                                     {AuctionStatus::Scheduled});
    return rs->eof() ? 0 : rs->value(QStringLiteral("n")).toLongLong();
}

void clearRefreshMarks(Database &db)
{
    // IS NOT 1 also catches NULL marks, and rows already at 1 are left untouched.
    db.execute(QStringLiteral("UPDATE Auctions SET AUC_Refreshed = 1 WHERE AUC_Refreshed IS NOT 1"));
}

bool auctionExists(Database &db, qint32 auctionKey)
{
    return !db.openQuery(QStringLiteral("SELECT AUC_Primary FROM Auctions WHERE AUC_Primary = ?"), {auctionKey})->eof();
}

std::optional<QString> itemNumber(Database &db, qint32 auctionKey)
{
    auto rs = db.openQuery(QStringLiteral("SELECT AUC_ItemNumber FROM Auctions WHERE AUC_Primary = ?"), {auctionKey});
    if (rs->eof())
        return std::nullopt;
    return Values::trimBlanks(rs->value(QStringLiteral("AUC_ItemNumber")).toString());
}

int deleteAuctions(Database &db, qint32 userKey, const QList<qint32> &auctionKeys)
{
    int deleted = 0;
    Transaction t(db);
    // Each count adds the statement's affected rows, so a missing key or another user's key adds
    // nothing to the total.
    for (qint32 key : auctionKeys)
        deleted +=
            db.execute(QStringLiteral("DELETE FROM Auctions WHERE AUC_Primary = ? AND AUC_User = ?"), {key, userKey});
    t.commit();
    return deleted;
}

int moveAuctions(Database &db, qint32 userKey, const QList<qint32> &auctionKeys, qint32 folderKey)
{
    int moved = 0;
    Transaction t(db);
    for (qint32 key : auctionKeys)
        moved += db.execute(QStringLiteral("UPDATE Auctions SET AUC_Folder = ? WHERE AUC_Primary = ? AND AUC_User = ?"),
                            {folderKey, key, userKey});
    t.commit();
    return moved;
}

QString comment(Database &db, qint32 auctionKey)
{
    auto rs = db.openQuery(QStringLiteral("SELECT AUC_Comments FROM Auctions WHERE AUC_Primary = ?"), {auctionKey});
    return rs->eof() ? QString() : rs->value(QStringLiteral("AUC_Comments")).toString();
}

bool saveComment(Database &db, qint32 auctionKey, const QString &comment)
{
    // Returns true only when a row was updated; a missing key gives false.
    return db.execute(QStringLiteral("UPDATE Auctions SET AUC_Comments = ? WHERE AUC_Primary = ?"),
                      {comment.isNull() ? QLatin1String("") : comment, auctionKey}) > 0;
}

bool saveCheckFlags(Database &db, qint32 auctionKey, const CheckFlags &flags)
{
    // Returns false without touching the database when every flag is unset.
    if (!flags.paid && !flags.received && !flags.leftFeedback)
        return false;
    // Each COALESCE keeps the stored value when its parameter is null, so only the flags that were
    // set change.
    return db.execute(QStringLiteral("UPDATE Auctions SET AUC_Paid = COALESCE(?, AUC_Paid), "
                                     "AUC_Received = COALESCE(?, AUC_Received), "
                                     "AUC_LeftFeedback = COALESCE(?, AUC_LeftFeedback) WHERE AUC_Primary = ?"),
                      {flagValue(flags.paid), flagValue(flags.received), flagValue(flags.leftFeedback), auctionKey}) >
           0;
}

std::vector<AuctionRow> folderRows(Database &db, qint32 folderKey, const QString &sortCaption, bool descending)
{
    // The field comes from the table above, never from the caption itself.
    auto rs = db.openQuery(QStringLiteral("SELECT ") + AuctionRow::selectColumns() +
                               QStringLiteral(" FROM Auctions WHERE AUC_Folder = ? ORDER BY ") +
                               sortField(sortCaption) + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")),
                           {folderKey});
    std::vector<AuctionRow> rows;
    // Reserves room for every row from recordCount before they are read.
    rows.reserve(static_cast<size_t>(rs->recordCount()));
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        rows.push_back(AuctionRow::read(*rs));
    return rows;
}

std::optional<SnipeTerms> loadSnipeTerms(Database &db, qint32 auctionKey)
{
    auto rs =
        db.openQuery(QStringLiteral("SELECT AUC_Title, AUC_MinBid, AUC_MaxBid, AUC_Status, AUC_Quantity, "
                                    "AUC_BidSecs, AUC_BidQuantity, AUC_Ended FROM Auctions WHERE AUC_Primary = ?"),
                     {auctionKey});
    // No row gives nullopt; otherwise moveFirst positions on the first row before any value is
    // read.
    if (rs->recordCount() == 0)
        return std::nullopt;
    rs->moveFirst();
    SnipeTerms t;
    t.title = rs->value(QStringLiteral("AUC_Title")).toString();
    t.minBid = rs->value(QStringLiteral("AUC_MinBid")).toDouble();
    t.maxBid = rs->value(QStringLiteral("AUC_MaxBid")).toDouble();
    t.status = static_cast<qint32>(rs->value(QStringLiteral("AUC_Status")).toLongLong());
    t.quantity = rs->value(QStringLiteral("AUC_Quantity")).toLongLong();
    t.bidSeconds = rs->value(QStringLiteral("AUC_BidSecs")).toLongLong();
    t.bidQuantity = rs->value(QStringLiteral("AUC_BidQuantity")).toLongLong();
    t.ended = rs->value(QStringLiteral("AUC_Ended")).toDateTime();
    return t;
}

SnipeWrite scheduleSnipe(Database &db, qint32 auctionKey, qint32 loadedStatus, double maxBid, qint64 bidSeconds,
                         qint64 bidQuantity)
{
    // On a refusal the function returns before commit, so nothing is written for a missing row or
    // a changed status.
    Transaction t(db);
    SnipeWrite refusal = SnipeWrite::Written;
    auto row = snipeRow(db, auctionKey, loadedStatus, &refusal);
    if (!row)
        return refusal;
    row->edit();
    row->setValue(QStringLiteral("AUC_MaxBid"), maxBid);
    row->setValue(QStringLiteral("AUC_BidSecs"), bidSeconds);
    row->setValue(QStringLiteral("AUC_BidQuantity"), bidQuantity);
    // The status is set last among the fields, after the terms it schedules, all in the one
    // update.
    row->setValue(QStringLiteral("AUC_Status"), AuctionStatus::Scheduled);
    row->update();
    t.commit();
    return SnipeWrite::Written;
}

SnipeWrite unscheduleSnipe(Database &db, qint32 auctionKey, qint32 loadedStatus)
{
    Transaction t(db);
    SnipeWrite refusal = SnipeWrite::Written;
    auto row = snipeRow(db, auctionKey, loadedStatus, &refusal);
    if (!row)
        return refusal;
    row->edit();
    // Unscheduling zeroes the maximum and the quantity but keeps the bid seconds.
    row->setValue(QStringLiteral("AUC_Status"), AuctionStatus::NotScheduled);
    row->setValue(QStringLiteral("AUC_MaxBid"), 0);
    row->setValue(QStringLiteral("AUC_BidQuantity"), 0);
    row->update();
    t.commit();
    return SnipeWrite::Written;
}

std::optional<qint32> status(Database &db, qint32 auctionKey)
{
    auto rs = db.openQuery(QStringLiteral("SELECT AUC_Status FROM Auctions WHERE AUC_Primary = ?"), {auctionKey});
    if (rs->recordCount() == 0)
        return std::nullopt;
    rs->moveFirst();
    return static_cast<qint32>(rs->value(QStringLiteral("AUC_Status")).toLongLong());
}

qint32 importAuction(Database &db, qint32 userKey, qint32 folderKey, qint32 bidSeconds, const PageValues &page)
{
    auto row = db.openTable(QStringLiteral("Auctions"));
    // writePage fills the page fields; the folder, the not-scheduled status and the bid seconds
    // are then set by this function alone.
    row->addNew();
    writePage(*row, userKey, page);
    row->setValue(QStringLiteral("AUC_Folder"), folderKey);
    row->setValue(QStringLiteral("AUC_Status"), AuctionStatus::NotScheduled);
    row->setValue(QStringLiteral("AUC_BidSecs"), bidSeconds);
    row->update();
    // The key of the row just added, as the recordset reports it after update.
    return static_cast<qint32>(row->lastInsertedKey());
}

std::optional<RefreshRow> findRefreshRow(Database &db, qint32 userKey, const QString &itemNumber)
{
    // "+AUC_User": found by the item number's index, not among every row of the user.
    auto rs = db.openQuery(QStringLiteral("SELECT AUC_Primary, AUC_Folder, AUC_Status, AUC_Refreshed, AUC_MaxBid "
                                          "FROM Auctions WHERE AUC_ItemNumber = ? AND +AUC_User = ?"),
                           {Values::trimBlanks(itemNumber), userKey});
    if (rs->recordCount() == 0)
        return std::nullopt;
    rs->moveFirst();
    RefreshRow r;
    r.key = static_cast<qint32>(rs->value(QStringLiteral("AUC_Primary")).toLongLong());
    r.folder = static_cast<qint32>(rs->value(QStringLiteral("AUC_Folder")).toLongLong());
    r.status = rs->value(QStringLiteral("AUC_Status")).toInt();
    r.refreshed = static_cast<qint16>(rs->value(QStringLiteral("AUC_Refreshed")).toInt());
    r.maxBid = rs->value(QStringLiteral("AUC_MaxBid")).toDouble();
    return r;
}

bool refreshAuction(Database &db, qint32 userKey, qint32 auctionKey, const PageValues &page,
                    std::optional<qint32> status, std::optional<qint32> folder)
{
    // Filtering on both the key and the user makes another user's key look like a missing row, so
    // the function returns false.
    auto row = db.openQuery(QStringLiteral("SELECT AUC_Primary FROM Auctions WHERE AUC_Primary = ? AND AUC_User = ?"),
                            {auctionKey, userKey}, QStringLiteral("Auctions"));
    if (row->recordCount() == 0)
        return false;
    row->moveFirst();
    row->edit();
    writePage(*row, userKey, page);
    // Status and folder are written after writePage, and only when given, so a refresh without
    // them keeps the row's status and folder.
    if (status)
        row->setValue(QStringLiteral("AUC_Status"), *status);
    if (folder)
        row->setValue(QStringLiteral("AUC_Folder"), *folder);
    row->update();
    return true;
}

} // namespace auction_store
