/*
 * Keeps log entries and auction-row changes in order while the database cannot take them, and
 * writes them as soon as it can. Each new write joins the queue m_held, and flush applies from the
 * oldest and stops at the first refusal, so nothing is written ahead of what came before it. A row
 * change names the row state it was made for; if the row has changed since, the change is dropped
 * and a log note takes its place. A failed flush is reported once per spell, and saveHeld and
 * loadHeld carry the queue, and the auctions whose final post went out, from one run to the next.
 */
#include "engine/DeferredWrites.h"

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/RegularFile.h"
#include "store/AuctionDatabase.h"
#include "store/BSN_Log.h"
#include "store/Globals.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {
// Far more than any spell of a locked database produces; past it the oldest rows give way.
constexpr qsizetype kMaxHeld = 10000;

// The database's own wait for a lock, switched off for one write.
class NoWait
{
public:
    // Sets the lock wait to 0 so a locked database refuses at once instead of stalling the caller.
    // The destructor restores the earlier wait, also when apply leaves by an exception.
    explicit NoWait(Database &db) : m_db(db), m_before(db.busyTimeout()) { m_db.setBusyTimeout(0); }
    ~NoWait() { m_db.setBusyTimeout(m_before); }
    // Not copyable, so the earlier timeout is restored exactly once.
    NoWait(const NoWait &) = delete;
    NoWait &operator=(const NoWait &) = delete;

private:
    Database &m_db;
    int m_before;
};
} // namespace

void DeferredWrites::log(qint32 auctionKey, qint32 userKey, const QString &message)
{
    // A write with no columns is a log entry, which apply sends to the log rather than to the
    // Auctions row.
    Write w;
    w.auctionKey = auctionKey;
    w.userKey = userKey;
    w.message = message;
    w.at = Clock::now();
    add(std::move(w));
}

// For the change to apply, the row must still have one of the given statuses and exactly this
// maximum and quantity, compared to the cent.
DeferredWrites::Expected DeferredWrites::snipeRow(const QVariantList &statuses, double maxBid, qint32 quantity)
{
    return {{"AUC_Status", statuses}, {"AUC_MaxBid", {maxBid}}, {"AUC_BidQuantity", {quantity}}};
}

void DeferredWrites::updateAuction(qint32 auctionKey, const Columns &columns, const Expected &expected)
{
    // Dropped here because a write with no columns would be taken for a log entry.
    if (columns.isEmpty())
        return;
    Write w;
    w.auctionKey = auctionKey;
    w.columns = columns;
    w.expected = expected;
    w.at = Clock::now();
    add(std::move(w));
}

bool DeferredWrites::heldFor(qint32 auctionKey) const
{
    // Scans every held write, log entries included.
    return std::any_of(m_held.cbegin(), m_held.cend(),
                       [auctionKey](const Write &w) { return w.auctionKey == auctionKey; });
}

void DeferredWrites::add(Write w)
{
    // Held writes go first: the log keeps the order things happened in.
    w.refused = !m_held.isEmpty();
    // A write added behind others is marked refused, which picks the wording of its note if it
    // proves outdated. Once 10000 are held, the oldest is dropped to make room for the next.
    if (m_held.size() >= kMaxHeld)
        m_held.removeFirst();
    m_held.append(std::move(w));
    // Every add tries to write at once, and the new write goes only after all older ones.
    flush();
}

bool DeferredWrites::flush()
{
    while (!m_held.isEmpty()) {
        QString why;
        qint32 rowUser = 0;
        // Always the oldest first. On refusal it stays at the front for the next try.
        const Applied applied = apply(m_held.first(), why, &rowUser);
        if (applied == Applied::Refused) {
            m_held.first().refused = true;
            // If the database file was replaced and reopened, a note is put first and the loop
            // starts again on the file now in use.
            if (reopenReplacedFile())
                continue;
            // Otherwise the queue is left as it is, and false tells the caller that writing
            // stopped.
            report(why);
            return false;
        }
        const Write done = m_held.takeFirst();
        // The change is dropped. The note goes to the front so it is written next, where the
        // change would have been, under the user that owns the row.
        if (applied == Applied::Outdated) {
            // Said where the user reads the auction's story, in its place among the rows.
            Write note;
            note.auctionKey = done.auctionKey;
            note.userKey = rowUser;
            note.message = done.refused
                               ? QStringLiteral("A held change to this auction was not applied: the auction changed "
                                                "since.")
                               : QStringLiteral("A change to this auction by its snipe was not applied: the auction "
                                                "changed since.");
            note.at = Clock::now();
            m_held.prepend(std::move(note));
        }
    }
    // Reached only when the queue is empty, so only then can the next failure be reported again.
    m_reported = false; // a later spell is reported again
    return true;
}

namespace {
// "column IN (...)" for the values a change expects. Numbers compare to the cent (amounts are
// stored in whole cents): a maximum kept in the file as a whole number still matches its row.
QString expectedClause(const QByteArray &column, const QVariantList &values, QVariantList &params)
{
    // For AUC_MaxBid expecting {12.5}, this gives ROUND(IFNULL(AUC_MaxBid, 0), 2) IN (ROUND(?, 2))
    // with the name quoted, so a NULL column counts as 0.
    const QString name = Database::quoteIdentifier(QString::fromLatin1(column));
    const bool text =
        std::all_of(values.cbegin(), values.cend(), [](const QVariant &v) { return v.typeId() == QMetaType::QString; });
    QStringList placeholders;
    for (const QVariant &v : values) {
        placeholders << (text ? QStringLiteral("?") : QStringLiteral("ROUND(?, 2)"));
        // Values are appended after the parameters already there, in placeholder order, matching
        // their place in the SQL.
        params.append(v);
    }
    const QString left = text ? name : QStringLiteral("ROUND(IFNULL(%1, 0), 2)").arg(name);
    return left + QStringLiteral(" IN (") + placeholders.join(QStringLiteral(", ")) + QStringLiteral(")");
}
} // namespace

DeferredWrites::Applied DeferredWrites::apply(const Write &w, QString &why, qint32 *rowUser)
{
    // Refused rather than lost: the write stays held until the database is open.
    if (!gDB || !gDB->isOpen()) {
        why = QStringLiteral("The database is not open.");
        return Applied::Refused;
    }
    try {
        NoWait noWait(*gDB);
        // Log entries carry the time the write was made, so a late write keeps its time.
        if (w.columns.isEmpty()) {
            BSN_Log(*gDB).MarkAuction(w.auctionKey, w.userKey, w.message, w.at);
            return Applied::Written;
        }
        QString sql = QStringLiteral("UPDATE Auctions SET ");
        QVariantList params;
        // Parameters follow the order their placeholders appear: SET values, then the key, then
        // each expected list.
        for (const auto &[column, value] : w.columns) {
            if (!params.isEmpty())
                sql += QStringLiteral(", ");
            sql += Database::quoteIdentifier(QString::fromLatin1(column)) + QStringLiteral(" = ?");
            params.append(value);
        }
        sql += QStringLiteral(" WHERE AUC_Primary = ?");
        params.append(w.auctionKey);
        for (const auto &[column, values] : w.expected) {
            // An empty expected list sets no condition for that column.
            if (!values.isEmpty())
                sql += QStringLiteral(" AND ") + expectedClause(column, values, params);
        }
        // A change that expects nothing counts as written even when no row matched, so a deleted
        // row is not reported.
        if (gDB->execute(sql, params) > 0 || w.expected.isEmpty())
            return Applied::Written;
        // Nothing changed: a row deleted meanwhile is left alone, one that changed is said.
        auto row =
            gDB->openQuery(QStringLiteral("SELECT AUC_User FROM Auctions WHERE AUC_Primary = ?"), {w.auctionKey});
        // The row is gone, so there is nothing to apply and nothing to say.
        if (row->recordCount() == 0)
            return Applied::Written;
        // report calls without rowUser; flush uses it to file the note under the row's user.
        if (rowUser)
            *rowUser = static_cast<qint32>(row->value(QStringLiteral("AUC_User")).toLongLong());
        return Applied::Outdated;
    } catch (const std::exception &e) {
        // Any exception thrown here becomes a refusal, with its text as the reason.
        why = QString::fromLocal8Bit(e.what());
        return Applied::Refused;
    }
}

bool DeferredWrites::reopenReplacedFile()
{
    QString note;
    // Returns false when no replaced file was reopened; when one was, the note says what was done.
    if (!ReopenReplacedAuctionDatabase(&note))
        return false;
    // Said first in the file now in use, before what was held for it.
    Write w;
    w.message = note;
    w.at = Clock::now();
    // Prepended so that flush writes it before the held writes that follow.
    m_held.prepend(std::move(w));
    return true;
}

void DeferredWrites::report(const QString &why)
{
    // One report per spell, since m_reported stays set until flush empties the queue.
    if (m_reported)
        return;
    m_reported = true;
    const QString text = QStringLiteral("Zandrift could not write to its database (%1).  Snipes go on; their log "
                                        "entries and status changes are kept and written as soon as the database "
                                        "can be written again.")
                             .arg(why);
    Write w;
    w.message = text;
    w.at = Clock::now();
    QString stillWhy;
    // Tried at once, ahead of the queue. If the database takes it, the reporter is not called.
    if (apply(w, stillWhy) == Applied::Written)
        return;
    // Written later with the rest; meanwhile the window says it.
    m_held.prepend(std::move(w));
    if (m_reporter)
        m_reporter(text);
}

bool DeferredWrites::saveHeld(const QString &path, const QMap<qint32, PostedBid> &sentAuctions) const
{
    // An empty queue removes the file, so the next start finds nothing to load.
    if (m_held.isEmpty()) {
        QFile::remove(path);
        return true;
    }
    QJsonArray writes;
    for (const Write &w : m_held) {
        QJsonObject o{{QStringLiteral("auction"), w.auctionKey},
                      {QStringLiteral("user"), w.userKey},
                      {QStringLiteral("at"), w.at.toString(Qt::ISODateWithMs)}};
        // Log entries keep their message, and row changes keep their columns and expected states.
        if (w.columns.isEmpty()) {
            o.insert(QStringLiteral("message"), w.message);
        } else {
            QJsonObject columns;
            for (const auto &[column, value] : w.columns)
                columns.insert(QString::fromLatin1(column), QJsonValue::fromVariant(value));
            o.insert(QStringLiteral("columns"), columns);
            QJsonObject expected;
            for (const auto &[column, values] : w.expected)
                expected.insert(QString::fromLatin1(column), QJsonArray::fromVariantList(values));
            o.insert(QStringLiteral("expected"), expected);
        }
        writes.append(o);
    }
    // The keys alone as before, so that an older program still reads the file; what the posts
    // carried beside them.
    QJsonArray sent;
    QJsonArray carried;
    // finalPostsSent lists the keys only, while finalPostsCarried gives each key with its maximum
    // and quantity.
    for (auto it = sentAuctions.cbegin(); it != sentAuctions.cend(); ++it) {
        sent.append(it.key());
        carried.append(QJsonObject{{QStringLiteral("auction"), it.key()},
                                   {QStringLiteral("maxBid"), it->maxBid},
                                   {QStringLiteral("quantity"), it->quantity}});
    }
    const QJsonObject root{{QStringLiteral("writes"), writes},
                           {QStringLiteral("finalPostsSent"), sent},
                           {QStringLiteral("finalPostsCarried"), carried}};
    // The whole file is written with owner-only access.
    return writeFileWhole(path, QJsonDocument(root).toJson(), NewFileAccess::OwnerOnly);
}

bool DeferredWrites::loadHeld(const QString &path, QMap<qint32, PostedBid> &sentAuctions, QString *error)
{
    // Only a regular file is read: a FIFO there would hold the start for ever.
    if (!QFileInfo::exists(path) && writablePath(path))
        return true;
    // A missing file at a writable path means nothing was held. Otherwise the path must open as a
    // regular file, or the load returns false with error set.
    QFile file;
    if (!openRegularFile(file, path, error))
        return false;
    QJsonParseError parseError{};
    // Reads at most 16 MiB, and anything that does not parse to a JSON object fails the load with
    // the parser's message.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(16 * 1024 * 1024), &parseError);
    file.close();
    if (!doc.isObject()) {
        if (error)
            *error = parseError.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    QList<Write> earlier;
    const QJsonArray writes = root.value(QStringLiteral("writes")).toArray();
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const QJsonObject o = writes.at(i).toObject();
        Write w;
        // Missing fields read as 0 or empty.
        w.auctionKey = o.value(QStringLiteral("auction")).toInt();
        w.userKey = o.value(QStringLiteral("user")).toInt();
        w.at = QDateTime::fromString(o.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
        w.message = o.value(QStringLiteral("message")).toString();
        const QJsonObject columns = o.value(QStringLiteral("columns")).toObject();
        for (auto c = columns.begin(); c != columns.end(); ++c)
            w.columns.append({c.key().toLatin1(), c.value().toVariant()});
        // A file of a run that named no state for its changes has none: they apply as they did.
        const QJsonObject expected = o.value(QStringLiteral("expected")).toObject();
        for (auto c = expected.begin(); c != expected.end(); ++c)
            w.expected.append({c.key().toLatin1(), c.value().toArray().toVariantList()});
        // Marked refused because they were held in an earlier run, so an outdated note uses the
        // held wording.
        w.refused = true;
        // An entry with neither a message nor columns is skipped.
        if (!w.message.isEmpty() || !w.columns.isEmpty())
            earlier.append(std::move(w));
    }
    const QJsonArray sent = root.value(QStringLiteral("finalPostsSent")).toArray();
    // Every listed key starts with an empty PostedBid.
    for (qsizetype i = 0; i < sent.size(); ++i)
        sentAuctions.insert(sent.at(i).toInt(), PostedBid());
    const QJsonArray carried = root.value(QStringLiteral("finalPostsCarried")).toArray();
    for (qsizetype i = 0; i < carried.size(); ++i) {
        const QJsonObject o = carried.at(i).toObject();
        const qint32 key = o.value(QStringLiteral("auction")).toInt();
        // Carried values apply only to keys already listed in finalPostsSent.
        if (sentAuctions.contains(key))
            sentAuctions.insert(key, {o.value(QStringLiteral("maxBid")).toDouble(),
                                      static_cast<qint16>(o.value(QStringLiteral("quantity")).toInt())});
    }
    // Loaded writes go ahead of any held during this run, keeping the order they were made in;
    // nothing is flushed here.
    m_held = earlier + m_held;
    return true;
}
