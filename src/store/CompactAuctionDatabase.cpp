/*
 * Compacts the auction database by writing a compacted copy beside it and swapping that copy in.
 * CompactAuctionDatabase closes gDB, checks the original with unsoundness and clears a stale copy.
 * It has Database::compact write the copy, checks it too, runs the optional beforeSwap hook,
 * replaces the original with replaceFile and reopens gDB. Failures before the swap go through
 * fail, which reopens the original if it was left closed. The trouble out-parameter is updated
 * step by step, so a false result names the stage and file that went wrong.
 */
#include "store/CompactAuctionDatabase.h"

#include "platform/Database.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"
#include "store/AuctionDatabase.h"
#include "store/Globals.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Empty when the file opens as a database and passes SQLite's integrity check, else why not.
QString unsoundness(const QString &path)
{
    QString why;
    // Opens the file on a connection of its own; a file that will not open gives the reason
    // Database::open wrote into why.
    auto db = Database::open(path, &why);
    if (!db)
        return why;
    // Anything other than exactly "ok" from the integrity check counts as damage, and the check's
    // text goes into the message.
    const QString check = db->integrityCheck();
    if (check == QLatin1String("ok"))
        return QString();
    return QStringLiteral("The file \"%1\" is damaged: %2").arg(path, check);
}

} // namespace

// The full form with no hook and no trouble record.
bool CompactAuctionDatabase(QString *error, CompactionSizes *sizes)
{
    return CompactAuctionDatabase(error, sizes, {});
}

bool CompactAuctionDatabase(QString *error, CompactionSizes *sizes, const std::function<bool()> &beforeSwap,
                            CompactionTrouble *trouble)
{
    const QString dbPath = AuctionDatabasePath();
    const QString copyPath = ProgramFolder::file(QLatin1String(kCompactedFileName));
    auto note = [&](CompactionTrouble::Kind kind, const QString &path) {
        if (trouble)
            *trouble = {kind, path};
    };
    auto report = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // Every failure ends on the original, open again.
    auto fail = [&](const QString &message) {
        QString why;
        // Reopens only when gDB exists and is closed; if the reopen fails, its reason is appended
        // to the message.
        if (gDB && !gDB->isOpen() && !ReopenAuctionDatabase(&why))
            return report(message + QLatin1Char(' ') + why);
        return report(message);
    };

    // Set before the first check, so that an early return blames the database file.
    note(CompactionTrouble::Kind::Error, dbPath);
    if (!gDB)
        return report(QStringLiteral("The database is not open."));
    // Refused while a transaction is open; gDB has not been closed at this point, so report is
    // enough and no reopen is needed.
    if (gDB->transactionDepth() > 0)
        return report(QStringLiteral("The database is in use."));
    gDB->close();

    // From here on gDB is closed, so every failure before the swap returns through fail, which
    // reopens it.
    const QString original = unsoundness(dbPath);
    if (!original.isEmpty()) {
        // When the original is damaged, a sound leftover copy is kept and named in the message
        // rather than removed.
        if (QFileInfo::exists(copyPath) && unsoundness(copyPath).isEmpty())
            return fail(original +
                        QStringLiteral(" The compacted copy \"%1\" is a sound database and may be the only copy of "
                                       "your auctions; it was kept.")
                            .arg(copyPath));
        return fail(original);
    }
    // A copy left by an interrupted run: the original is sound, so the copy is not needed.
    note(CompactionTrouble::Kind::Error, copyPath);
    if (QFileInfo::exists(copyPath) && !QFile::remove(copyPath))
        return fail(QStringLiteral("The file \"%1\" could not be removed.").arg(copyPath));

    // The size before compaction, reported in sizes only on success.
    const qint64 before = QFileInfo(dbPath).size();
    // After compaction starts, a failure removes whatever copy was written before reopening the
    // original.
    auto discardCopy = [&](const QString &message) {
        QFile::remove(copyPath);
        return fail(message);
    };
    QString why;
    if (!Database::compact(dbPath, copyPath, &why))
        return discardCopy(why);
    // No copy is on disk, so there is nothing to remove; trouble says NoCopy.
    auto noCopy = [&] {
        note(CompactionTrouble::Kind::NoCopy, copyPath);
        return fail(QStringLiteral("The file \"%1\" was not written.").arg(copyPath));
    };
    if (!QFileInfo::exists(copyPath))
        return noCopy();
    const QString copy = unsoundness(copyPath);
    if (!copy.isEmpty())
        return discardCopy(copy);
    // The hook runs after the copy has passed its check; false from it is treated as a failed swap
    // and the copy is removed.
    if (beforeSwap && !beforeSwap())
        return discardCopy(QStringLiteral("The file \"%1\" could not replace \"%2\".").arg(copyPath, dbPath));
    // Checked again because the hook may have removed the copy.
    if (!QFileInfo::exists(copyPath))
        return noCopy();
    // One step: at every moment auction.mdb is either the original or the whole copy.
    bool replaced = false;
    // replaced tells whether the rename happened at all; durable false with replaced true means
    // the swap was made but not confirmed on the disk, which is reported only after the reopen.
    const bool durable = replaceFile(copyPath, dbPath, &why, &replaced);
    if (!replaced)
        return discardCopy(why);

    if (sizes) {
        sizes->before = before;
        sizes->after = QFileInfo(dbPath).size();
    }
    note(CompactionTrouble::Kind::AfterSwap, dbPath);
    QString reopenError;
    // The original is gone from here on, so errors use report: there is no older file to go back
    // to.
    if (!ReopenAuctionDatabase(&reopenError))
        return report(reopenError);
    if (!durable)
        return report(QStringLiteral("The database was compacted, but may not be on the disk yet. ") + why);
    // Success clears trouble to None with an empty path.
    note(CompactionTrouble::Kind::None, QString());
    return true;
}
