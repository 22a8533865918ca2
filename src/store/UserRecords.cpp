/*
 * Reads and writes Users rows for sign-in, the profile wizard and user deletion. checkSignIn looks
 * up a name and compares passwords without regard to case. saveProfile edits or inserts a row
 * inside one transaction, adds the fixed folders for a new user, and commits only after the
 * optional writeSettings callback succeeds. deleteUserRows removes a user and every row tied to
 * that user in one transaction.
 */
#include "store/UserRecords.h"

#include "platform/Database.h"
#include "platform/Recordset.h"
#include "platform/Transaction.h"
#include "store/Folders.h"

namespace user_store {

QStringList userNames(Database &db)
{
    auto rs = db.openQuery(QStringLiteral("SELECT U_ZandroName FROM Users"));
    QStringList names;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        names << rs->value(QStringLiteral("U_ZandroName")).toString();
    return names;
}

SignInCheck checkSignIn(Database &db, const QString &name, const QString &password)
{
    auto rs =
        db.openQuery(QStringLiteral("SELECT U_Primary, U_ZandroPassword FROM Users WHERE U_ZandroName = ?"), {name});
    // No row for the name gives the default result, NoSuchUser with key 0.
    if (rs->recordCount() < 1)
        return {};
    rs->moveFirst();
    const QVariant stored = rs->value(QStringLiteral("U_ZandroPassword"));
    // Both sides are upper-cased, so "Secret" matches "SECRET"; a Null stored password is rejected
    // even for an empty entry.
    if (stored.isNull() || stored.toString().toUpper() != password.toUpper())
        return {SignInCheck::Result::WrongPassword, 0};
    return {SignInCheck::Result::Accepted, static_cast<qint32>(rs->value(QStringLiteral("U_Primary")).toLongLong())};
}

ProfileSave saveProfile(Database &db, qint32 editKey, const Profile &profile,
                        const std::function<bool()> &writeSettings)
{
    // Every early return below leaves t without a commit.
    Transaction t(db);
    auto users = db.openTable(QStringLiteral("Users"));
    if (editKey != 0) {
        users->setIndex(QStringLiteral("PrimaryKey"));
        // Positions the table on the edited row through the primary key index; a row that is gone
        // ends with UserMissing.
        if (!users->seek(QStringLiteral("="), editKey))
            return {ProfileSave::Result::UserMissing, 0};
    } else {
        // A new user is refused once kMaxUsers rows exist: with 6 rows the test 6 >= 6 stops it,
        // and with 5 it goes ahead.
        const qint64 count =
            db.openQuery(QStringLiteral("SELECT count(*) AS n FROM Users"))->value(QStringLiteral("n")).toLongLong();
        if (count >= kMaxUsers)
            return {ProfileSave::Result::TooManyUsers, 0};
    }
    // Clears the flag on every row first, so once this row is written at most this user logs on
    // automatically.
    if (profile.autoLogOn)
        db.execute(QStringLiteral("UPDATE Users SET U_AutoLogOn = 0 WHERE U_AutoLogOn <> 0"));

    if (editKey != 0)
        users->edit();
    else
        users->addNew();
    users->setValue(QStringLiteral("U_EbayName"), profile.siteName);
    users->setValue(QStringLiteral("U_EbayPassword"), profile.sitePassword);
    users->setValue(QStringLiteral("U_EbayEmail"), profile.email);
    users->setValue(QStringLiteral("U_ZandroName"), profile.name);
    users->setValue(QStringLiteral("U_ZandroPassword"), profile.password);
    users->setValue(QStringLiteral("U_ReminderQuestion"), profile.passwordHint);
    users->setValue(QStringLiteral("U_AutoLogOn"), profile.autoLogOn ? 1 : 0);
    users->setValue(QStringLiteral("U_AutoRefreshMins"), profile.autoRefreshMins);
    // A bid time of zero or less is stored as 0.
    users->setValue(QStringLiteral("U_BidSeconds"), profile.bidSeconds > 0 ? profile.bidSeconds : 0);
    users->update();

    // A new row's key comes from the insert just made, and its fixed folders need it.
    const qint32 key = editKey != 0 ? editKey : static_cast<qint32>(users->lastInsertedKey());
    if (editKey == 0)
        folder_store::addFixedFolders(db, key);
    // Runs inside the transaction after the row and folders are written; false returns without a
    // commit and with key 0.
    if (writeSettings && !writeSettings())
        return {ProfileSave::Result::SettingsNotWritten, 0};
    t.commit();
    return {ProfileSave::Result::Saved, key};
}

void deleteUserRows(Database &db, qint32 userKey)
{
    // A failure midway must not leave a user without folders.
    Transaction t(db);
    // All five deletes use the same user key and are committed together, so a throw partway
    // through commits none of them.
    db.execute(QStringLiteral("DELETE FROM Auctions WHERE AUC_User = ?"), {userKey});
    db.execute(QStringLiteral("DELETE FROM Folders WHERE FLD_User = ?"), {userKey});
    db.execute(QStringLiteral("DELETE FROM Shortcuts WHERE SHT_User = ?"), {userKey});
    db.execute(QStringLiteral("DELETE FROM Logs WHERE LOG_User = ?"), {userKey});
    db.execute(QStringLiteral("DELETE FROM Users WHERE U_Primary = ?"), {userKey});
    t.commit();
}

} // namespace user_store
