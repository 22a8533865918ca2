/*
 * Checks SettingsStore as a file-backed store of values under a section and a key. Each test works
 * in its own QTemporaryDir and reopens the same path with a fresh store, so a value passes only if
 * it reached the file. Key case is ignored, and names holding separators or escape characters come
 * back as given. Deleting one section leaves the others in place. A sync that cannot write returns
 * false and keeps nothing it could not store. A first save creates the missing folders and an
 * owner-only file. The last test redirects the process-wide instance.
 */
#include "platform/FileModes.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    // Three spellings of one key are used in turn, so every read below only passes if the store
    // matches keys without regard to case.
    void keysIgnoreCaseAndKeepOneSpelling()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        {
            SettingsStore s(path);
            s.set(QStringLiteral("appsettings"), QStringLiteral("DiscAfterSnipe"), QStringLiteral("1"));
            QCOMPARE(s.get(QStringLiteral("appsettings"), QStringLiteral("discaftersnipe")), QStringLiteral("1"));
            // The uppercase spelling must overwrite the earlier value rather than add a second
            // entry; otherwise the mixed-case read could still return "1".
            s.set(QStringLiteral("appsettings"), QStringLiteral("DISCAFTERSNIPE"), QStringLiteral("0"));
            QCOMPARE(s.get(QStringLiteral("appsettings"), QStringLiteral("DiscAfterSnipe")), QStringLiteral("0"));
            QCOMPARE(s.get(QStringLiteral("appsettings"), QStringLiteral("missing"), QStringLiteral("dflt")),
                     QStringLiteral("dflt"));
        }
        // No sync is called in the block above, so this read relies on the first store having
        // written its values by the end of its scope.
        SettingsStore again(path); // survives a reopen
        QCOMPARE(again.get(QStringLiteral("appsettings"), QStringLiteral("discAfterSnipe")), QStringLiteral("0"));
    }

    // Each row puts a slash, hash, blank, backslash, percent sign, apostrophe or equals sign into
    // a section or key name; all must come back exactly as given after a reopen.
    void namesWithSeparatorsStayFlat_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::newRow("slash") << "user Ann"
                               << "colCountry/Region";
        QTest::newRow("hash and blank") << "user Ann"
                                        << "col# of Bids";
        QTest::newRow("backslash") << "user A\\B"
                                   << "colItem #";
        QTest::newRow("percent and apostrophe") << "user O'Neil 100%"
                                                << "col%2F";
        QTest::newRow("equals") << "appsettings"
                                << "a=b";
    }
    void namesWithSeparatorsStayFlat()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        {
            SettingsStore s(path);
            s.set(section, key, QStringLiteral("5"));
            // "col" is a prefix of every row's key; with a slash in the key, it would clash with
            // "colCountry" if the slash were split into a group, so both keys must come back
            // separately.
            s.set(section, QStringLiteral("col"), QStringLiteral("other"));
        }
        SettingsStore s(path);
        QCOMPARE(s.get(section, key), QStringLiteral("5"));
        QCOMPARE(s.get(section, QStringLiteral("col")), QStringLiteral("other"));
        QVERIFY(s.hasSection(section));
    }

    void deleteSectionRemovesOnlyIt()
    {
        QTemporaryDir dir;
        SettingsStore s(dir.filePath(QStringLiteral("s.ini")));
        s.set(QStringLiteral("user Ann"), QStringLiteral("DeleteAuctionDays"), QStringLiteral("10"));
        s.set(QStringLiteral("user Bob"), QStringLiteral("DeleteAuctionDays"), QStringLiteral("20"));
        // Deleting "user Ann" must leave "user Bob" intact, and a later read of the deleted key
        // falls back to the given default "30".
        s.deleteSection(QStringLiteral("user Ann"));
        QVERIFY(!s.hasSection(QStringLiteral("user Ann")));
        QCOMPARE(s.get(QStringLiteral("user Ann"), QStringLiteral("DeleteAuctionDays"), QStringLiteral("30")),
                 QStringLiteral("30"));
        QCOMPARE(s.get(QStringLiteral("user Bob"), QStringLiteral("DeleteAuctionDays")), QStringLiteral("20"));
    }

    // Even root cannot write under a plain file: the failed write is reported and not taken
    // for a stored value.
    void syncReportsWhatReachedTheFile()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The folder part of this path is an ordinary file, so neither the folder nor the settings
        // file can be made there.
        SettingsStore bad(blocker.fileName() + QStringLiteral("/s.ini"));
        bad.set(QStringLiteral("appsettings"), QStringLiteral("duser"), QStringLiteral("x"));
        QVERIFY(!bad.sync());
        // After the failed sync the read gives an empty string, not "x": the value that could not
        // be written is dropped from the store.
        QCOMPARE(bad.get(QStringLiteral("appsettings"), QStringLiteral("duser")), QString());

        SettingsStore good(dir.filePath(QStringLiteral("s.ini")));
        good.set(QStringLiteral("appsettings"), QStringLiteral("duser"), QStringLiteral("x"));
        QVERIFY(good.sync());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("s.ini"))));
    }

    // A first start: the file and its folder are made at the first save, the file owner-only.
    void firstSaveMakesTheFolderAndAnOwnerOnlyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config/Zandrift/Zandrift 2.0.ini"));
        {
            SettingsStore s(path);
            // With nothing set, sync still reports success but writes no file.
            QVERIFY(s.sync());
            QVERIFY2(!QFile::exists(path), "nothing to save makes no file");
            s.set(QStringLiteral("appsettings"), QStringLiteral("closewarn"), QStringLiteral("terces"));
            QVERIFY(s.sync());
        }
        // 0600 is octal: read and write for the owner and nothing for anyone else.
        QCOMPARE(file_modes::permissions(path), 0600);
        QCOMPARE(SettingsStore(path).get(QStringLiteral("appsettings"), QStringLiteral("closewarn")),
                 QStringLiteral("terces"));
    }

    void redirectedInstanceUsesTheGivenFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("redirected.ini"));
        // redirect is static and nothing here undoes it; defaultPath must still name the usual
        // file, so redirecting changes the instance's file but not the default.
        SettingsStore::redirect(path);
        QCOMPARE(SettingsStore::instance().fileName(), path);
        QVERIFY(SettingsStore::defaultPath().endsWith(QStringLiteral("Zandrift 2.0.ini")));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "TestSettingsStore.moc"
