#include "TestProgramFolder.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "store/AucColumns.h"
#include "store/AuctionDatabase.h"
#include "store/Globals.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <algorithm>
#include <iterator>
#include <unistd.h>

namespace {
// Column name -> (declared type, default) of a table, straight from SQLite.
QMap<QString, QPair<QString, QString>> layout(Database &db, const QString &table)
{
    // Keyed by column name, so two layouts compare equal whatever order the columns were declared
    // or appended in.
    QMap<QString, QPair<QString, QString>> cols;
    QSqlQuery q(db.connection());
    // table_info gives one row per column as cid, name, type, notnull, dflt_value, pk, so indexes
    // 1, 2 and 4 are name, declared type and default. The result of exec is not checked, and a
    // table SQLite does not know yields no rows, so the map comes back empty.
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (q.next())
        cols.insert(q.value(1).toString(), {q.value(2).toString(), q.value(4).toString()});
    return cols;
}
} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void oldLayoutGainsTheLaterColumns()
    {
        TestProgramFolder folder;
        // The older schema script replaces the delivered file, so the upgrade has columns to add.
        QVERIFY(folder.buildDatabase(QStringLiteral(ZANDRIFT_TEST_DATA "/old-layout.sql")));
        QVERIFY(OpenAuctionDatabase());
        // An auction stored before the upgrade.
        gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_ItemNumber, AUC_Title) VALUES ('1', 'old')"));
        // Taken after the open but before the upgrade, so the differences below count only what
        // UpgradeDatabase adds.
        const auto auctionsBefore = layout(*gDB, QStringLiteral("Auctions"));
        const auto appBefore = layout(*gDB, QStringLiteral("Application"));

        UpgradeDatabase();

        const auto auctions = layout(*gDB, QStringLiteral("Auctions"));
        const auto app = layout(*gDB, QStringLiteral("Application"));
        // Every grid column an older layout lacks, and the end's zone word.
        const auto gridAdded = std::count_if(std::begin(kGridColumns), std::end(kGridColumns),
                                             [](const GridColumn &c) { return c.upgradeType != 0; });
        // One new column per kGridColumns entry with a non-zero upgradeType, plus AUC_EndedZone.
        // For example, if eight entries are flagged, Auctions must grow by exactly nine columns.
        QCOMPARE(auctions.size(), auctionsBefore.size() + gridAdded + 1);
        // Application gains exactly one column, APP_SnipesTemp, which is checked further down.
        QCOMPARE(app.size(), appBefore.size() + 1);
        // Each text column must be of kind Text and carry an empty-string default, so rows stored
        // before the upgrade read as empty text.
        for (const char *c : {"AUC_CityLocation", "AUC_CountryRegion", "AUC_Seller", "AUC_HighBidder", "AUC_Comments",
                              "AUC_EndedZone"}) {
            QVERIFY2(auctions.contains(QLatin1String(c)), c);
            // kindOf is given only a column name, so it is asked with the full prefixed name.
            QCOMPARE(gDB->kindOf(QLatin1String(c)), ColumnKind::Text);
            QCOMPARE(auctions.value(QLatin1String(c)).second, QStringLiteral("''"));
        }
        // The flag columns must be of kind Long with a default of 0.
        for (const char *c : {"AUC_Paid", "AUC_Received", "AUC_LeftFeedback"}) {
            QVERIFY2(auctions.contains(QLatin1String(c)), c);
            QCOMPARE(gDB->kindOf(QLatin1String(c)), ColumnKind::Long);
            QCOMPARE(auctions.value(QLatin1String(c)).second, QStringLiteral("0"));
        }
        QCOMPARE(gDB->kindOf(QStringLiteral("APP_SnipesTemp")), ColumnKind::Long);
        QCOMPARE(app.value(QStringLiteral("APP_SnipesTemp")).second, QStringLiteral("0"));

        // Zero length allowed: an empty comment is accepted; the old row reads the defaults.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Comments = ''"));
        // value() is read straight after openQuery, which gives the single row inserted before the
        // upgrade.
        auto rs = gDB->openQuery(QStringLiteral("SELECT * FROM Auctions"));
        QCOMPARE(rs->value(QStringLiteral("AUC_Title")).toString(), QStringLiteral("old"));
        // AUC_Seller was never set for this row, so it can only hold the column default that was
        // added by the upgrade.
        QCOMPARE(rs->value(QStringLiteral("AUC_Seller")).toString(), QString());
        QCOMPARE(rs->value(QStringLiteral("AUC_Paid")).toLongLong(), 0);
        auto appRow = gDB->openQuery(QStringLiteral("SELECT APP_SnipesTemp FROM Application"));
        QCOMPARE(appRow->value(QStringLiteral("APP_SnipesTemp")).toLongLong(), 0);
    }

    // The delivered file is already at the newest layout. Two upgrades in a row must change
    // neither table layout and must keep stored values.
    void upToDateFilePassesUnchanged()
    {
        TestProgramFolder folder;
        QVERIFY(OpenAuctionDatabase());
        // A value of 5 is used because a reset to the default 0 would then show up in the check at
        // the end.
        gDB->execute(QStringLiteral("UPDATE Application SET APP_SnipesTemp = 5"));
        const auto before = layout(*gDB, QStringLiteral("Auctions"));
        const auto appBefore = layout(*gDB, QStringLiteral("Application"));
        UpgradeDatabase();
        // A second run checks that the upgrade can be repeated without adding columns again.
        UpgradeDatabase();
        QCOMPARE(layout(*gDB, QStringLiteral("Auctions")), before);
        QCOMPARE(layout(*gDB, QStringLiteral("Application")), appBefore);
        auto app = gDB->openQuery(QStringLiteral("SELECT APP_SnipesTemp FROM Application"));
        QCOMPARE(app->value(QStringLiteral("APP_SnipesTemp")).toLongLong(), 5); // a value is kept
    }

    // A null APP_SnipesTemp is expected to be replaced with 0 by the upgrade, not left null.
    void snipesTempWithoutValueBecomesZero()
    {
        TestProgramFolder folder;
        QVERIFY(OpenAuctionDatabase());
        gDB->execute(QStringLiteral("UPDATE Application SET APP_SnipesTemp = NULL"));
        UpgradeDatabase();
        auto app = gDB->openQuery(QStringLiteral("SELECT APP_SnipesTemp FROM Application"));
        QVERIFY(!app->isNull(QStringLiteral("APP_SnipesTemp")));
        QCOMPARE(app->value(QStringLiteral("APP_SnipesTemp")).toLongLong(), 0);
    }

    // FieldAppend returns true only when it added the column. It returns false for a column that
    // already exists, for a table that does not exist, and when 99 is passed as the type argument.
    void fieldAppendReportsWhatItDid()
    {
        TestProgramFolder folder;
        QVERIFY(OpenAuctionDatabase());
        BNTableAdd adder;
        // The adder keeps a raw pointer taken from gDB, so gDB must stay open for as long as the
        // adder is used.
        adder.Databse = gDB.get();
        QVERIFY(
            adder.FieldAppend(QStringLiteral("Folders"), QStringLiteral("FLD_Note"), 10, QStringLiteral("50"), true));
        QVERIFY(
            !adder.FieldAppend(QStringLiteral("Folders"), QStringLiteral("FLD_Note"), 10, QStringLiteral("50"), true));
        QVERIFY(!adder.FieldAppend(QStringLiteral("NoTable"), QStringLiteral("X"), 4, QStringLiteral("0"), true));
        QVERIFY(!adder.FieldAppend(QStringLiteral("Folders"), QStringLiteral("Y"), 99, QStringLiteral("0"), true));
    }

    void missingOrBrokenDatabaseStopsWithThePath()
    {
        TestProgramFolder folder;
        // With the file removed, the open must fail, name the path and leave no new file behind in
        // its place.
        QFile::remove(folder.databasePath());
        QString error;
        QVERIFY(!OpenAuctionDatabase(&error));
        QVERIFY2(error.contains(folder.databasePath()), qPrintable(error));
        QVERIFY(!QFile::exists(folder.databasePath()));
        QVERIFY(!gDB);

        QFile f(folder.databasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are not a database SQLite can read, so this open also fails, and its
        // error must name the path.
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY(!OpenAuctionDatabase(&error));
        QVERIFY2(error.contains(folder.databasePath()), qPrintable(error));
    }

    // What the program cannot use is refused at the open, naming the file and the cause, and
    // left as it was; nothing fails later in the middle of work.
    void openRefusesWhatItCannotUse_data()
    {
        // Each row names a way of damaging the file and a piece of text the error message must
        // contain.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("cause");
        QTest::newRow("empty file") << "empty"
                                    << "no table \"Users\"";
        QTest::newRow("another program's database") << "foreign"
                                                    << "no table \"Users\"";
        QTest::newRow("a table missing") << "no shortcuts"
                                         << "no table \"Shortcuts\"";
        QTest::newRow("journal cannot be made") << "journal"
                                                << "cannot be written";
        QTest::newRow("folder cannot be written") << "folder"
                                                  << "cannot be written";
    }
    void openRefusesWhatItCannotUse()
    {
        QFETCH(QString, damage);
        QFETCH(QString, cause);
        TestProgramFolder folder;
        const QString path = folder.databasePath();
        if (damage == QLatin1String("empty")) {
            QFile f(path);
            // Truncating leaves a zero-byte file. SQLite treats that as an empty database, so the
            // open fails on the missing Users table rather than on the file format.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        } else if (damage == QLatin1String("foreign") || damage == QLatin1String("no shortcuts")) {
            if (damage == QLatin1String("foreign"))
                QVERIFY(QFile::remove(path));
            // A separately named connection ("raw") edits the file without touching the connection
            // that OpenAuctionDatabase will use.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(path);
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            // The "foreign" case builds a new database holding only an unrelated table. The "no
            // shortcuts" case drops one table from the delivered file.
            QVERIFY(q.exec(damage == QLatin1String("foreign") ? QStringLiteral("CREATE TABLE Notes (x TEXT)")
                                                              : QStringLiteral("DROP TABLE Shortcuts")));
            // The query is finished and the connection closed, and both objects leave scope before
            // removeDatabase further down runs.
            q.finish();
            raw.close();
        } else if (damage == QLatin1String("journal")) {
            // A symbolic link sits at the path SQLite uses for the rollback journal and points
            // into a subfolder the test never creates, so the journal cannot be made there.
            QVERIFY(QFile::link(folder.file(QStringLiteral("nowhere/journal")), path + QStringLiteral("-journal")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        // The bytes are kept so the test can prove at the end that the refused open left the file
        // exactly as it was.
        const QByteArray content = before.readAll();
        before.close();

        // A folder not even root can write to: made immutable when running as root.
        bool locked = false;
        const auto lockFolder = [&](bool lock) {
            // For a user other than root, removing the owner's write permission is enough to lock
            // the folder; unlocking restores read, write and execute. Root ignores those bits, so
            // as root the immutable flag is set and cleared with chattr instead, and success means
            // chattr exited with 0.
            if (::geteuid() != 0)
                return QFile::setPermissions(folder.path(),
                                             lock ? QFile::ReadOwner | QFile::ExeOwner
                                                  : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return QProcess::execute(QStringLiteral("chattr"),
                                     {lock ? QStringLiteral("+i") : QStringLiteral("-i"), folder.path()}) == 0;
        };
        // The guard clears the lock on every way out of the test, including a failed check or a
        // skip. It is declared after folder, so it runs before the folder is destroyed and the
        // folder can then be removed.
        auto unlock = qScopeGuard([&] {
            if (locked)
                lockFolder(false);
        });
        if (damage == QLatin1String("folder")) {
            locked = lockFolder(true);
            if (!locked)
                QSKIP("This file system cannot make a folder that root cannot write to.");
        }

        QString error;
        // Every damage case must end the same way: no open connection, the path and the cause in
        // the message, and the file bytes unchanged.
        QVERIFY(!OpenAuctionDatabase(&error));
        QVERIFY(!gDB);
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY2(error.contains(cause), qPrintable(error));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), content);
    }

    void noUsersExist()
    {
        TestProgramFolder folder;
        QVERIFY(OpenAuctionDatabase());
        // The delivered file is expected to hold no users until one is inserted.
        QVERIFY(NoUsersExist());
        gDB->execute(QStringLiteral("INSERT INTO Users (U_ZandroName) VALUES (?)"), {QStringLiteral("Ann")});
        QVERIFY(!NoUsersExist());
    }

    void versionText()
    {
        // The version must be exactly three dot-separated decimal numbers with no leading zeros
        // except a lone 0. For example, "2.0.7" passes and "2.0.07" fails.
        const QStringList parts = GetAppVersion().split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 3);
        for (const QString &p : parts) {
            bool ok = false;
            p.toInt(&ok);
            QVERIFY(ok);
            QVERIFY(p == QLatin1String("0") || !p.startsWith(QLatin1Char('0')));
        }
        QVERIFY(GetAppVersion().startsWith(QStringLiteral("2.0.")));
    }

    void deliveredDatabaseHasOneApplicationRow()
    {
        TestProgramFolder folder;
        QVERIFY(OpenAuctionDatabase());
        // The delivered file is expected to hold exactly one Application row.
        QCOMPARE(gDB->openQuery(QStringLiteral("SELECT * FROM Application"))->recordCount(), 1);
    }

    // The same rule in the delivered file and in an upgraded older one.
    void namesAreUniqueInAnyLetterCase_data()
    {
        QTest::addColumn<bool>("older");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("refused");
        // Every case runs twice, once on the delivered file and once on an upgraded older file.
        for (const bool older : {false, true}) {
            const char *file = older ? "upgraded" : "delivered";
            // The helper prefixes the row name with the kind of file and fills the first column,
            // then returns the row so the remaining columns can be chained onto it.
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", file, name) << older;
            };
            // Names count as the same after case folding and Unicode composition. The sharp s
            // folds to "ss", and "Zoe" followed by a combining diaeresis equals "Zoë", but a
            // different accent keeps two names apart.
            row("same name") << "Ann"
                             << "Ann" << true;
            row("ASCII case") << "Ann"
                              << "aNN" << true;
            row("accented") << "Zoë"
                            << "ZOË" << true;
            row("ligature letter") << "Ærin"
                                   << "ærin" << true;
            row("sharp s") << "Straße"
                           << "STRASSE" << true;
            row("composed or not") << "Zoë"
                                   << "Zoe\u0308" << true;
            row("accent differs") << "Zoe"
                                  << "Zoë" << false;
            row("other name") << "Ann"
                              << "Bob" << false;
        }
    }
    void namesAreUniqueInAnyLetterCase()
    {
        QFETCH(bool, older);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, refused);
        TestProgramFolder folder;
        if (older)
            QVERIFY(folder.buildDatabase(QStringLiteral(ZANDRIFT_TEST_DATA "/old-layout.sql")));
        QVERIFY(OpenAuctionDatabase());
        // The upgrade also runs on the delivered file, so both kinds of file reach the rule the
        // same way.
        UpgradeDatabase();
        const QString insert = QStringLiteral("INSERT INTO Users (U_ZandroName) VALUES (?)");
        gDB->execute(insert, {first});
        if (refused)
            QVERIFY_THROWS_EXCEPTION(DbDuplicateKey, gDB->execute(insert, {second}));
        else
            gDB->execute(insert, {second});
        // The rule holds after the file is opened again, as at the next start.
        gDB.reset();
        // Reopening and upgrading again checks that the rule is stored in the file and not only
        // held by the connection that set it up.
        QVERIFY(OpenAuctionDatabase());
        UpgradeDatabase();
        QCOMPARE(gDB->openQuery(QStringLiteral("SELECT * FROM Users"))->recordCount(), refused ? 1 : 2);
        // The upper-case form of the first name must be refused in every case.
        QVERIFY_THROWS_EXCEPTION(DbDuplicateKey, gDB->execute(insert, {first.toUpper()}));
    }

    // An older file may already hold two names that only the new rule calls the same: both
    // users stay, and the file still opens and upgrades.
    void upgradeKeepsUsersTheNewRuleWouldMerge()
    {
        TestProgramFolder folder;
        QVERIFY(folder.buildDatabase(QStringLiteral(ZANDRIFT_TEST_DATA "/old-layout.sql")));
        // The older file is opened without an upgrade, so both spellings of the name go in before
        // the new rule exists.
        QVERIFY(OpenAuctionDatabase());
        const QString insert = QStringLiteral("INSERT INTO Users (U_ZandroName) VALUES (?)");
        gDB->execute(insert, {QStringLiteral("Zoë")});
        gDB->execute(insert, {QStringLiteral("ZOË")});
        UpgradeDatabase();
        // Running the upgrade twice must neither drop one of the two users nor fail.
        UpgradeDatabase();
        QCOMPARE(gDB->openQuery(QStringLiteral("SELECT * FROM Users"))->recordCount(), 2);
        // A third spelling is still refused after the upgrade, even though two matching rows
        // already exist.
        QVERIFY_THROWS_EXCEPTION(DbDuplicateKey, gDB->execute(insert, {QStringLiteral("zoË")}));
        QVERIFY(gDB->hasColumn(QStringLiteral("Auctions"), QStringLiteral("AUC_Comments")));
    }
};

// Builds main on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestUpgrade)
#include "TestUpgrade.moc"
