// Names planted where the program reads and writes: a FIFO (reading it waits for ever), a folder,
// or a dangling link (writing through it would make a file where the link points). Every path
// the program opens or creates meets each of them at once with a clear refusal, never a hang,
// and nothing is written through the link.
#include "Fifo.h"
#include "MsgBoxRecorder.h"
#include "TestProgramFolder.h"
#include "engine/BNParseScript.h"
#include "engine/DeferredWrites.h"
#include "engine/ebayURLS.h"
#include "mainwindow/BrowserPane.h"
#include "mainwindow/FavoritesPane.h"
#include "mainwindow/LogViewsPane.h"
#include "platform/Database.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform_gui/DesktopServices.h"
#include "store/BSN_User.h"
#include "store/CurrentUser.h"
#include "store/Globals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {
// The three kinds of thing put at a name in place of a regular file; each data row pairs one of
// them with one path.
enum class Planted
{
    Fifo,
    Folder,
    DanglingLink,
};

// One value for each place the program opens or creates a file; the test's switch on it picks the
// call that should meet the planted name.
enum class Use
{
    Database,
    Journal,
    Settings,
    SettingsLock,
    HeldWrites,
    InstanceLock,
    SiteUrls,
    ParseScript,
    LocalPage,
    Favorite,
    Export,
};

// The file type at path itself (a link is not followed), 0 when nothing is there.
mode_t typeAt(const QString &path)
{
    // Zero-filled so nothing is left unset when lstat fails, though the failure branch returns 0
    // without reading it.
    struct stat st = {};
    // Uses lstat, not stat, so a dangling link reports S_IFLNK instead of failing as a missing
    // file would.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}
} // namespace

// These declarations let QTest::addColumn and QFETCH carry the two enums in the data table.
Q_DECLARE_METATYPE(Planted)
Q_DECLARE_METATYPE(Use)

class TestPlantedNames : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;

private slots:
    void init()
    {
        // Each data row gets a fresh folder, with the store opened and the globals set. Nothing
        // planted by one row is left for the next.
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->openStore());
        // Any path that would open an address on the desktop gets an opener that reports success
        // and does nothing.
        DesktopServices::setOpener([](const QUrl &) { return true; });
    }
    void cleanup()
    {
        // The globals are let go before their folder is destroyed, and the override is cleared
        // after it.
        ReleaseGlobals();
        m_folder.reset();
        ProgramFolder::setOverride(QString());
    }

    void eachPathRefusesEachPlantedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Use>("use");
        QTest::addColumn<Planted>("planted");
        const struct
        {
            const char *name;
            Use use;
        } paths[] = {
            {"auction.mdb", Use::Database},         {"auction.mdb-journal", Use::Journal},
            {"Zandrift 2.0.ini", Use::Settings},    {"Zandrift 2.0.ini.lock", Use::SettingsLock},
            {"auction-held.json", Use::HeldWrites}, {"zandrift.lock", Use::InstanceLock},
            {"eburl.zdx", Use::SiteUrls},           {"ebparse.zdx", Use::ParseScript},
            {"html/index.html", Use::LocalPage},    {"Favorites/Site.url", Use::Favorite},
            {"logs/ann_42.txt", Use::Export},
        };
        const struct
        {
            const char *tag;
            Planted planted;
        } kinds[] = {{"FIFO", Planted::Fifo}, {"folder", Planted::Folder}, {"dangling link", Planted::DanglingLink}};
        // There are 11 paths and 3 kinds, so the table has 33 rows, tagged for example
        // "auction.mdb is a FIFO".
        for (const auto &p : paths) {
            for (const auto &k : kinds)
                QTest::addRow("%s is a %s", p.name, k.tag) << QString::fromLatin1(p.name) << p.use << k.planted;
        }
    }
    void eachPathRefusesEachPlantedName()
    {
        QFETCH(QString, name);
        QFETCH(Use, use);
        QFETCH(Planted, planted);
        // `target` never exists. The dangling link points at it, and the final check proves no
        // write went through the link to create it.
        const QString path = m_folder->file(name);
        const QString target = m_folder->file(QStringLiteral("link target"));
        // Nested names such as html/index.html and Favorites/Site.url need their folder before
        // something can be planted there.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The store opened in init holds the database file, so it is released first. The file must
        // exist, which is why the remove is verified, not tried.
        if (use == Use::Database) {
            ReleaseGlobals();
            QVERIFY(QFile::remove(path));
        } else if (QFileInfo::exists(path)) {
            QVERIFY(QFile::remove(path));
        }
        // The FIFO lives until the end of the test, so it is still in place when the path under
        // test meets it.
        std::unique_ptr<Fifo> fifo;
        switch (planted) {
        case Planted::Fifo:
            fifo = std::make_unique<Fifo>(path);
            QVERIFY(fifo->isValid());
            break;
        case Planted::Folder:
            QVERIFY(QDir().mkdir(path));
            break;
        case Planted::DanglingLink:
            QVERIFY(QFile::link(target, path));
            break;
        }
        // The type recorded here is compared after the call. A path that replaced or removed the
        // planted name would change it.
        const mode_t type = typeAt(path);

        QElapsedTimer clock;
        clock.start();
        QString error;
        bool metSafely = true;
        switch (use) {
        case Use::Database:
        case Use::Journal: {
            const QString db = m_folder->databasePath();
            if (use == Use::Journal)
                ReleaseGlobals();
            metSafely = !Database::open(db, &error);
            break;
        }
        case Use::Settings:
        case Use::SettingsLock: {
            const QString ini = m_folder->file(QStringLiteral("Zandrift 2.0.ini"));
            SettingsStore store(ini);
            // A value is set so that sync has something to write.
            store.set(QStringLiteral("appsettings"), QStringLiteral("duser"), QStringLiteral("bea"));
            metSafely = !store.sync();
            error = store.refusal();
            // A planted lock name must not stop the save. The sync has to succeed and the value
            // has to read back from a new store.
            if (use == Use::SettingsLock) {
                // Its lock is not the store's: the file is written whole beside it.
                QVERIFY(!metSafely);
                metSafely = true;
                QCOMPARE(SettingsStore(ini).get(QStringLiteral("appsettings"), QStringLiteral("duser")),
                         QStringLiteral("bea"));
                // This stands in for the refusal text, so the shared check that the error is
                // non-empty still holds.
                error = QStringLiteral("not used");
            }
            break;
        }
        case Use::HeldWrites: {
            DeferredWrites writes;
            QMap<qint32, PostedBid> sent;
            // Loading from the planted name must fail. The second half then checks that saving to
            // it fails too.
            metSafely = !writes.loadHeld(path, sent, &error);
            // What a close keeps is not written there either.
            const QString seed = m_folder->file(QStringLiteral("seed.json"));
            QFile file(seed);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One held write for auction 7 is enough for held() to count 1 once the seed is
            // loaded.
            file.write(R"({"writes":[{"auction":7,"user":1,"message":"Final bid sent"}],"finalPostsSent":[7]})");
            file.close();
            DeferredWrites kept;
            QVERIFY(kept.loadHeld(seed, sent));
            QCOMPARE(kept.held(), 1);
            QVERIFY(!kept.saveHeld(path, sent));
            break;
        }
        case Use::InstanceLock: {
            SingleInstance lock(path);
            metSafely = !lock.acquire();
            error = lock.problem();
            // A failed acquire must leave the lock not held, as well as give its problem text.
            QVERIFY(!lock.held());
            break;
        }
        case Use::SiteUrls:
            metSafely = !ebayURLS().Load(path, &error);
            break;
        case Use::ParseScript:
            metSafely = !BNParseScript().ImportScript(path, &error);
            break;
        case Use::LocalPage:
            // With html/index.html planted, the local page must fall back to about:blank, not to
            // the planted name.
            metSafely = BrowserPane::localPage() == QUrl(QStringLiteral("about:blank"));
            error = QStringLiteral("a blank page");
            break;
        case Use::Favorite:
            // Reading the favourite must give no address at all.
            metSafely = FavoritesPane::ReadUrlFile(m_folder->file(QStringLiteral("Favorites/Site"))).isEmpty();
            error = QStringLiteral("no address");
            break;
        case Use::Export: {
            // Signing in user 1 as "ann" and adding item "42" for that user gives the same parts
            // as the planted name logs/ann_42.txt.
            CurrentUser::instance().signIn(std::make_shared<BSN_User>());
            gCurrentUser->PrimaryKey = 1;
            gCurrentUser->ZandroName = QStringLiteral("ann");
            auto rs = gDB->openTable(QStringLiteral("Auctions"));
            rs->addNew();
            rs->setValue(QStringLiteral("AUC_User"), 1);
            rs->setValue(QStringLiteral("AUC_ItemNumber"), QStringLiteral("42"));
            rs->update();
            LogViewsPane pane;
            pane.setSelectedAuction(static_cast<qint32>(rs->lastInsertedKey()), true);
            MsgBoxRecorder boxes;
            pane.mnuLogPopUpExport_Click();
            // The export finishes asynchronously. QTRY_VERIFY spins the event loop until
            // exporting() is false, and then exactly one message box must have been recorded.
            QTRY_VERIFY(!pane.exporting());
            QCOMPARE(boxes.boxes.size(), 1);
            error = boxes.boxes[0].prompt;
            metSafely = error.startsWith(QStringLiteral("Error exporting Auction Log."));
            break;
        }
        }
        // Every path must return in under half of Fifo::kReleaseAfterMs. A call that blocked on
        // the FIFO would fail here instead of passing late.
        QVERIFY2(clock.elapsed() < Fifo::kReleaseAfterMs / 2, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(metSafely);
        QVERIFY2(!error.isEmpty(), "the refusal says why");
        // The planted name must still be the same kind of thing: not replaced by a file and not
        // removed.
        QCOMPARE(typeAt(path), type);
        QVERIFY2(!QFileInfo::exists(target), "nothing is made through the link");
    }
};

// QTEST_MAIN builds the application object and runs each private slot, calling init and cleanup
// around each data row.
QTEST_MAIN(TestPlantedNames)
#include "TestPlantedNames.moc"
