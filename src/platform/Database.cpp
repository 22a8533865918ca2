/*
 * Wraps one SQLite connection opened through Qt's SQL module. attach checks the file, opens it in
 * read-write URI mode, proves that a write can be made and caches the schema. The cached column
 * kinds then drive how values are converted to and from storage. Each instance registers its
 * connection under a unique name, every query looks it up by that name, and disconnect removes it
 * again. Transactions nest through a depth counter: the outer level uses BEGIN IMMEDIATE and inner
 * levels use savepoints named after the depth. openTable and openQuery return Recordset objects,
 * and compact writes a vacuumed copy with owner-only access.
 */
#include "platform/Database.h"

#include "platform/FileModes.h"
#include "platform/NameFolding.h"
#include "platform/Recordset.h"
#include "platform/RegularFile.h"
#include "platform/Values.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Numbers connection names across the process, so two Database objects never share a registered
// connection, even while reopen holds an old and a new one at the same time.
QAtomicInt g_connectionCounter;

// Renders a value as an SQL literal for DDL, where parameters cannot be bound. Integers print as
// digits, doubles with 17 significant digits so they read back exactly, and booleans as 1 or 0.
// Anything else becomes a single-quoted string with inner quotes doubled, so it's becomes 'it''s'.
QString sqlLiteral(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: {
        QString s = v.toString();
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    }
}

} // namespace

Database::~Database()
{
    disconnect();
}

// The name is quoted only after it passes isIdentifier, so no quote can appear inside it; any
// other name throws DbError instead of being escaped.
QString Database::quoteIdentifier(const QString &name)
{
    if (!isIdentifier(name))
        throw DbError(QStringLiteral("Invalid name: %1").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

bool Database::isIdentifier(const QString &name)
{
    // An ASCII letter or underscore comes first, then letters, digits or underscores: "Bid_2"
    // passes, while "2Bid", "my table" and the empty string fail.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

std::unique_ptr<Database> Database::open(const QString &path, QString *error)
{
    // attach is what makes the object usable; when it fails, the half-made object is destroyed
    // here and error holds the reason.
    std::unique_ptr<Database> self(new Database);
    if (!self->attach(path, error))
        return nullptr;
    return self;
}

bool Database::attach(const QString &path, QString *error)
{
    // Stores the reason only when the caller gave an error slot, then returns false, so each early
    // exit below stays one line.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The database and its journal are written where they lie: nothing but a regular file
    // may stand at either (a FIFO would hold the open for ever, a link would be written through).
    QString planted;
    if (!writablePath(path, &planted) || !writablePath(path + QStringLiteral("-journal"), &planted))
        return fail(QStringLiteral("The database file \"%1\" cannot be written: %2").arg(path, planted));
    const QFileInfo fi(path);
    if (!fi.exists())
        return fail(QStringLiteral("The database file \"%1\" does not exist.").arg(path));
    if (!fi.isFile() || !fi.isReadable() || !fi.isWritable())
        return fail(QStringLiteral("The database file \"%1\" cannot be opened for reading and writing.").arg(path));

    // The absolute path is kept, so fileReplaced and later messages refer to this same file.
    m_path = fi.absoluteFilePath();
    m_connectionName = QStringLiteral("zandrift-db-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    {
        // The QSqlDatabase handle lives only inside this block, so no copy of it remains when
        // disconnect later removes the named connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        // mode=rw: never create a file in place of a missing one.
        QUrl url = QUrl::fromLocalFile(m_path);
        url.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        // URI mode is what makes the mode=rw query count. The busy timeout lets later statements
        // wait for another connection's lock instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kDefaultBusyTimeoutMs));
        if (!db.open())
            return fail(
                QStringLiteral("The database file \"%1\" cannot be opened: %2").arg(path, db.lastError().text()));
        if (!installNameFolding(db))
            return fail(QStringLiteral("The database file \"%1\" cannot be opened: the rule for program-user "
                                       "names cannot be added.")
                            .arg(path));
        QSqlQuery q(db);
        // Reading sqlite_master makes SQLite read the file, so a file that is not a database fails
        // here rather than on first use.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return fail(
                QStringLiteral("The file \"%1\" is not a Zandrift database: %2").arg(path, q.lastError().text()));
        q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // Prove now that the file can be written where it lies (the journal is made beside it):
        // one write, rolled back. A folder the program cannot write fails here, not mid-work.
        // Another connection in the middle of a write proves it as well; it is not waited for.
        const QString version =
            q.exec(QStringLiteral("PRAGMA user_version")) && q.next() ? q.value(0).toString() : QStringLiteral("0");
        // Ends the user_version read before this query object runs the next statement.
        q.finish();
        // With no wait, a lock held by another connection shows up at once as SQLITE_BUSY, which
        // is accepted below instead of stalling the open.
        q.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
        const bool written = q.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                             q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version.toLongLong()));
        // The error is captured before ROLLBACK and the timeout reset overwrite lastError.
        const QSqlError probe = q.lastError();
        q.exec(QStringLiteral("ROLLBACK"));
        // The default busy timeout is restored whether or not the probe succeeded.
        q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kDefaultBusyTimeoutMs));
        const bool busy = (probe.nativeErrorCode().toInt() & 0xff) == 5; // SQLITE_BUSY
        const QString why = probe.text();
        if (!written && !busy)
            return fail(QStringLiteral("The database file \"%1\" cannot be written: %2 (the file and its folder "
                                       "must both be writable).")
                            .arg(path, why));
    }
    // loadSchema reports problems as DbError, which becomes the same false-with-reason result as
    // every other check here.
    try {
        loadSchema();
    } catch (const DbError &e) {
        return fail(QStringLiteral("The file \"%1\" is not a Zandrift database: %2").arg(path, e.message()));
    }
    // The device and inode identify the file itself rather than its name, and fileReplaced
    // compares them later. If stat fails, they keep whatever they held.
    struct stat st = {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        m_device = static_cast<quint64>(st.st_dev);
        m_inode = static_cast<quint64>(st.st_ino);
    }
    return true;
}

// True when the path now names a different file, or no file at all: a file moved aside and
// replaced under the same name has a new inode. A closed or never-attached object reports false.
bool Database::fileReplaced() const
{
    if (m_connectionName.isEmpty() || !isOpen())
        return false;
    struct stat st = {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return true;
    return static_cast<quint64>(st.st_dev) != m_device || static_cast<quint64>(st.st_ino) != m_inode;
}

// noexcept because the destructor calls it. The handle is looked up without opening it and dropped
// before removeDatabase. The depth is zeroed because any open transaction ends with the
// connection.
void Database::disconnect() noexcept
{
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_transactionDepth = 0;
}

// Unlike disconnect, this refuses to drop an open transaction, so closing never silently rolls
// back a caller's pending writes.
void Database::close()
{
    if (m_transactionDepth > 0)
        throw DbError(QStringLiteral("The database cannot be closed inside a transaction."));
    disconnect();
}

bool Database::reopen(const QString &path, QString *error)
{
    if (m_transactionDepth > 0) {
        if (error)
            *error = QStringLiteral("The database cannot be reopened inside a transaction.");
        return false;
    }
    // The new connection must stand before the old one goes, so a failure changes nothing.
    Database fresh;
    if (!fresh.attach(path, error))
        return false;
    // The old connection goes only after fresh has attached. The swaps move the new connection and
    // schema in. fresh then receives the name that disconnect just cleared, so its destructor
    // finds nothing to remove.
    disconnect();
    std::swap(m_path, fresh.m_path);
    std::swap(m_connectionName, fresh.m_connectionName);
    std::swap(m_kinds, fresh.m_kinds);
    std::swap(m_tableColumns, fresh.m_tableColumns);
    std::swap(m_tableKeys, fresh.m_tableKeys);
    std::swap(m_device, fresh.m_device);
    std::swap(m_inode, fresh.m_inode);
    m_busyTimeoutMs = kDefaultBusyTimeoutMs; // the new connection starts with the default
    return true;
}

bool Database::isOpen() const
{
    return connection().isOpen();
}

// Every statement goes through here, so using the object after close or a failed attach throws
// DbError instead of running on a dead connection.
QSqlDatabase Database::liveConnection() const
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw DbError(QStringLiteral("The database \"%1\" is closed.").arg(m_path));
    return db;
}

QSqlDatabase Database::connection() const
{
    // The false argument looks up the registered connection without opening it; an empty or
    // removed name gives an invalid, closed handle.
    return QSqlDatabase::database(m_connectionName, false);
}

// Maps declared SQL types to column kinds by prefix, ignoring case. For example, "varchar(50)"
// gives Text, "INTEGER" on a key column gives Auto and on any other column gives Long, and "REAL"
// gives Unknown.
ColumnKind Database::kindFromDeclType(const QString &decl, bool isKey)
{
    const QString d = decl.toUpper();
    if (isKey && d.startsWith(QLatin1String("INTEGER")))
        return ColumnKind::Auto;
    if (d.startsWith(QLatin1String("SMALLINT")))
        return ColumnKind::Int;
    if (d.startsWith(QLatin1String("INT")) || d.startsWith(QLatin1String("LONG")))
        return ColumnKind::Long;
    if (d.startsWith(QLatin1String("DATETIME")))
        return ColumnKind::Date;
    if (d.startsWith(QLatin1String("CURRENCY")))
        return ColumnKind::Money;
    if (d.startsWith(QLatin1String("BOOLEAN")))
        return ColumnKind::YesNo;
    if (d.startsWith(QLatin1String("TEXT")) || d.startsWith(QLatin1String("VARCHAR")))
        return ColumnKind::Text;
    return ColumnKind::Unknown;
}

void Database::loadSchema()
{
    m_kinds.clear();
    m_tableColumns.clear();
    m_tableKeys.clear();
    QSqlDatabase db = liveConnection();
    QSqlQuery tables(db);
    if (!tables.exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")))
        throwError(tables.lastError());
    // The names are collected first, so the table query has finished before each table_info query
    // runs.
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    for (const QString &t : names) {
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(Database::quoteIdentifier(t))))
            throwError(info.lastError());
        QStringList cols;
        while (info.next()) {
            const QString col = info.value(1).toString();
            // Column 5 of table_info is the column's position in the primary key, and only 1
            // counts: in a composite key, only the first column is tested for Auto.
            const bool pk = info.value(5).toInt() == 1;
            const ColumnKind kind = kindFromDeclType(info.value(2).toString(), pk);
            cols << col;
            m_kinds.insert(col.toLower(), kind);
            // A table without an Auto column gets no entry, and keyColumn then returns a default
            // QString.
            if (kind == ColumnKind::Auto)
                m_tableKeys.insert(t.toLower(), col);
        }
        m_tableColumns.insert(t.toLower(), cols);
    }
}

bool Database::hasTable(const QString &table) const
{
    return m_tableColumns.contains(table.toLower());
}

// Compares case-insensitively against the cached list, so the answer reflects the schema as of the
// last loadSchema.
bool Database::hasColumn(const QString &table, const QString &column) const
{
    const QStringList cols = m_tableColumns.value(table.toLower());
    for (const QString &c : cols) {
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList Database::columns(const QString &table) const
{
    return m_tableColumns.value(table.toLower());
}

ColumnKind Database::kindOf(const QString &column) const
{
    return m_kinds.value(column.toLower(), ColumnKind::Unknown);
}

QString Database::keyColumn(const QString &table) const
{
    return m_tableKeys.value(table.toLower());
}

// Fixed-width text sorts in date order, so SQL comparisons work on the stored strings;
// milliseconds are dropped.
QString Database::dateText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Converts a caller's value into what the column stores and throws DbError on a mismatch; null or
// invalid input stays null.
QVariant Database::toStorage(const QVariant &value, ColumnKind kind)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    const int type = value.typeId();
    const bool isText = type == QMetaType::QString;
    // Text goes through Values::toNumber and other types through QVariant; NaN and infinities are
    // refused.
    auto number = [&]() -> double {
        if (isText) {
            bool ok = false;
            const double d = Values::toNumber(value.toString(), &ok);
            if (!ok)
                throw DbError(QStringLiteral("Type mismatch: \"%1\" is not a number.").arg(value.toString()));
            return d;
        }
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw DbError(QStringLiteral("Type mismatch: not a number."));
        return d;
    };
    switch (kind) {
    case ColumnKind::Auto:
    case ColumnKind::Long:
    case ColumnKind::Int: {
        // A true boolean stored in an integer column becomes -1, unlike the 1 that YesNo columns
        // use.
        if (type == QMetaType::Bool)
            return value.toBool() ? -1 : 0;
        const double d = number();
        // nearbyint rounds in the current rounding mode, by default to even, so 2.5 becomes 2 and
        // 3.5 becomes 4. Int accepts -32768 to 32767, and Long and Auto accept -2147483648 to
        // 2147483647. Storing 40000 in an Int column throws Overflow.
        const double r = std::nearbyint(d);
        const double limit = kind == ColumnKind::Int ? 32767.0 : 2147483647.0;
        if (r > limit || r < -limit - 1)
            throw DbError(QStringLiteral("Overflow: %1 does not fit the column.").arg(d));
        return static_cast<qlonglong>(r);
    }
    case ColumnKind::Money:
        // Rounded to four decimal places: 1.23456 becomes 12345.6, rounds to 12346 and is stored
        // as 1.2346.
        return std::round(number() * 10000.0) / 10000.0;
    case ColumnKind::YesNo:
        // "true" and "false" in any case are read as words. Any other text must be a number, with
        // nonzero meaning yes, so "-1" gives 1 and "abc" throws.
        if (isText) {
            const QString s = value.toString().trimmed();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return 1;
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return 0;
            return number() != 0 ? 1 : 0;
        }
        return value.toBool() ? 1 : 0;
    case ColumnKind::Date: {
        // Only QDateTime, QDate and text are accepted, and any other type leaves dt invalid and
        // throws. A date alone is stored at midnight.
        QDateTime dt;
        if (type == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (type == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (isText)
            dt = Values::toDate(value.toString());
        if (!dt.isValid())
            throw DbError(QStringLiteral("Type mismatch: \"%1\" is not a date.").arg(value.toString()));
        return dateText(dt);
    }
    case ColumnKind::Text:
        return value.toString();
    case ColumnKind::Unknown:
        break;
    }
    // For columns of unknown kind, which include every bound parameter, dates still become text
    // and booleans become 1 or 0; everything else passes unchanged.
    if (type == QMetaType::QDateTime)
        return dateText(value.toDateTime());
    if (type == QMetaType::QDate)
        return dateText(QDateTime(value.toDate(), QTime(0, 0)));
    if (type == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    return value;
}

// Reverses toStorage by kind. YesNo reads any nonzero integer as true, so both -1 and 1 give true.
// Date text that does not parse comes back null instead of throwing.
QVariant Database::fromStorage(const QVariant &value, ColumnKind kind)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (kind) {
    case ColumnKind::Auto:
    case ColumnKind::Long:
        return value.toLongLong();
    case ColumnKind::Int:
        return value.toInt();
    case ColumnKind::Money:
        return value.toDouble();
    case ColumnKind::YesNo:
        return value.toLongLong() != 0;
    case ColumnKind::Date: {
        const QString s = value.toString();
        QDateTime dt = Values::toDate(s);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case ColumnKind::Text:
        return value.toString();
    case ColumnKind::Unknown:
        break;
    }
    return value;
}

namespace {
// Parameters bind by position and without a column kind, so only the Unknown conversions of
// toStorage apply to them.
void bindAll(QSqlQuery &q, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, Database::toStorage(params[i], ColumnKind::Unknown));
}
} // namespace

void Database::setBusyTimeout(int ms)
{
    if (ms == m_busyTimeoutMs || !isOpen())
        return;
    QSqlQuery q(connection());
    if (q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(qMax(0, ms))))
        m_busyTimeoutMs = ms;
}

// Returns the affected row count as the driver reports it. Errors go through throwError, so a
// primary-key or unique clash arrives as DbDuplicateKey.
int Database::execute(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(liveConnection());
    if (!q.prepare(sql))
        Database::throwError(q.lastError());
    bindAll(q, params);
    if (!q.exec())
        Database::throwError(q.lastError());
    return q.numRowsAffected();
}

// No rows are read here: the recordset gets only the table name, key column and column list, and
// unlike openQuery, m_loaded is not set.
std::unique_ptr<Recordset> Database::openTable(const QString &table)
{
    if (!hasTable(table))
        throw DbError(QStringLiteral("The table \"%1\" does not exist.").arg(table));
    std::unique_ptr<Recordset> rs(new Recordset(this));
    rs->m_isTable = true;
    rs->m_table = table;
    rs->m_keyColumn = keyColumn(table);
    rs->m_columns = columns(table);
    return rs;
}

// Runs the query forward-only and copies every row into the recordset at once, so the QSqlQuery
// can go when this returns. Columns are indexed by lower-cased field name, and an updatableTable
// also sets the table and its key column.
std::unique_ptr<Recordset> Database::openQuery(const QString &sql, const QVariantList &params,
                                               const QString &updatableTable)
{
    QSqlQuery q(liveConnection());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        Database::throwError(q.lastError());
    bindAll(q, params);
    if (!q.exec())
        Database::throwError(q.lastError());
    std::unique_ptr<Recordset> rs(new Recordset(this));
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        rs->m_columns << rec.fieldName(i);
        rs->m_columnIndex.insert(rec.fieldName(i).toLower(), i);
    }
    while (q.next()) {
        QVector<QVariant> row(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row[i] = q.value(i);
        rs->m_rows.push_back(std::move(row));
    }
    if (!updatableTable.isEmpty()) {
        rs->m_table = updatableTable;
        rs->m_keyColumn = keyColumn(updatableTable);
    }
    rs->m_loaded = true;
    return rs;
}

// Builds ALTER TABLE from the column kind and refuses Auto and Unknown. A Text column of size 50
// becomes VARCHAR(50); size 0 or less gives TEXT.
void Database::addColumn(const QString &table, const NewColumn &column)
{
    if (!hasTable(table))
        throw DbError(QStringLiteral("The table \"%1\" does not exist.").arg(table));
    if (hasColumn(table, column.name))
        throw DbError(QStringLiteral("The column \"%1\" already exists in \"%2\".").arg(column.name, table));
    QString type;
    switch (column.kind) {
    case ColumnKind::Text:
        type = column.size > 0 ? QStringLiteral("VARCHAR(%1)").arg(column.size) : QStringLiteral("TEXT");
        break;
    case ColumnKind::Long:
        type = QStringLiteral("INTEGER");
        break;
    case ColumnKind::Int:
        type = QStringLiteral("SMALLINT");
        break;
    case ColumnKind::Date:
        type = QStringLiteral("DATETIME");
        break;
    case ColumnKind::Money:
        type = QStringLiteral("CURRENCY");
        break;
    case ColumnKind::YesNo:
        type = QStringLiteral("BOOLEAN");
        break;
    default:
        throw DbError(QStringLiteral("Unsupported column type for \"%1\".").arg(column.name));
    }
    QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                      .arg(Database::quoteIdentifier(table), Database::quoteIdentifier(column.name), type);
    // DDL takes no bound parameters, so the default is written in as a literal.
    if (!column.defaultValue.isNull())
        sql += QStringLiteral(" DEFAULT ") + sqlLiteral(column.defaultValue);
    // Without allowZeroLength, a CHECK constraint refuses the empty string. NULL still passes,
    // because a CHECK whose result is NULL does not fail.
    if (column.kind == ColumnKind::Text && !column.allowZeroLength)
        sql += QStringLiteral(" CHECK (%1 <> '')").arg(Database::quoteIdentifier(column.name));
    QSqlQuery q(liveConnection());
    if (!q.exec(sql))
        Database::throwError(q.lastError());
    // The cached schema is rebuilt, so hasColumn, columns and kindOf see the new column at once.
    loadSchema();
}

QString Database::integrityCheck()
{
    QSqlQuery q(liveConnection());
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
        return q.lastError().text();
    return q.value(0).toString();
}

// Writes a vacuumed copy of source to destination, which must not exist yet. The source is opened
// as a separate Database, which closes when db goes out of scope.
bool Database::compact(const QString &source, const QString &destination, QString *error)
{
    if (QFileInfo::exists(destination)) {
        if (error)
            *error = QStringLiteral("The file \"%1\" already exists.").arg(destination);
        return false;
    }
    auto db = open(source, error);
    if (!db)
        return false;
    // Made before SQLite writes into it (it takes an empty file), so the rows are never in a
    // file that others can read.
    if (!file_modes::createOwnerOnly(destination, error))
        return false;
    QSqlQuery q(db->connection());
    if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    q.bindValue(0, destination);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // The copy will be renamed over the database: it must be on the disk first.
    QFile copy(destination);
    // The copy is reopened only to get a descriptor for fsync. What SQLite wrote is flushed before
    // the copy is given the source's owner access.
    if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0) {
        if (error)
            *error = QStringLiteral("The file \"%1\" could not be written to the disk.").arg(destination);
        return false;
    }
    return file_modes::copyOwnerAccess(source, destination, error);
}

void Database::throwError(const QSqlError &error)
{
    // SQLite's extended result codes: SQLITE_CONSTRAINT_PRIMARYKEY and SQLITE_CONSTRAINT_UNIQUE.
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("1555") || code == QLatin1String("2067"))
        throw DbDuplicateKey(error.text());
    // Every other error, including any other constraint failure, becomes a plain DbError.
    throw DbError(error.text());
}

void Database::run(const QString &sql)
{
    QSqlQuery q(liveConnection());
    if (!q.exec(sql))
        throwError(q.lastError());
}

// Depth 0 opens the real transaction and takes the write lock at once. Deeper levels are
// savepoints named after the depth before the increment, so the second level is zd1 and the third
// zd2.
void Database::beginTransaction()
{
    run(m_transactionDepth == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                                : QStringLiteral("SAVEPOINT zd%1").arg(m_transactionDepth));
    ++m_transactionDepth;
}

void Database::commit()
{
    if (m_transactionDepth == 0)
        throw DbError(QStringLiteral("Commit without a transaction."));
    // A failed commit leaves the depth as it was, so the caller's rollback still ends it.
    run(m_transactionDepth == 1 ? QStringLiteral("COMMIT")
                                : QStringLiteral("RELEASE zd%1").arg(m_transactionDepth - 1));
    --m_transactionDepth;
}

void Database::rollback()
{
    if (m_transactionDepth == 0)
        throw DbError(QStringLiteral("Rollback without a transaction."));
    // The depth drops before any statement runs, so even a failing rollback leaves the counter at
    // the enclosing level.
    const int level = --m_transactionDepth;
    if (level == 0) {
        QSqlQuery q(liveConnection());
        // SQLite may have rolled the whole transaction back itself after an I/O or full-disk error.
        if (!q.exec(QStringLiteral("ROLLBACK")) &&
            !q.lastError().text().contains(QLatin1String("no transaction is active")))
            throwError(q.lastError());
        return;
    }
    // ROLLBACK TO undoes the savepoint's work but leaves the savepoint open, so RELEASE removes
    // it. At depth 2, for example, this runs ROLLBACK TO zd1 and then RELEASE zd1, leaving depth
    // 1.
    run(QStringLiteral("ROLLBACK TO zd%1").arg(level));
    run(QStringLiteral("RELEASE zd%1").arg(level));
}
