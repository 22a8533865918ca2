// Start-up order, the single running copy and the two-phase close, with the dialogs faked.
#include "FakeBrowser.h"
#include "FakeDialogs.h"
#include "Fifo.h"
#include "MsgBoxRecorder.h"
#include "TestProgramFolder.h"
#include "engine/AuctionEngine.h"
#include "mainwindow/frmAuction.h"
#include "platform/Database.h"
#include "platform/FileModes.h"
#include "platform/FormTimer.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "store/AppSettings.h"
#include "store/Globals.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QtTest>
#include <sys/stat.h>

// The declaration lets CloseAnswer values be carried in a test data column.
Q_DECLARE_METATYPE(CloseAnswer)

namespace {

// Messages come from rows with LOG_Auction 0, in LOG_Primary order. The store must be open, since
// it reads through gDB.
QStringList generalLog()
{
    QStringList rows;
    auto rs = gDB->openQuery(QStringLiteral("SELECT LOG_Message FROM Logs WHERE LOG_Auction = 0 ORDER BY LOG_Primary"));
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        rows << rs->value(QStringLiteral("LOG_Message")).toString();
    return rows;
}

// The SHA-256 of the whole file lets a test show the database is byte-for-byte unchanged by a
// start that must not touch it.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Prepares the folder's store as earlier runs would have left it, then lets go of it so that
// the window opens it itself.
struct Prepared
{
    // When true, prepare saves ConnectionType 2, AutoTimeSync 0 and the closing warning. When
    // false, the settings stay unsaved, which is the first-run case.
    bool settingsSaved = true;
    bool autoLogOnUser = false;
    bool plainUser = false;
    bool scheduledSnipe = false;
    qint16 closingWarning = 1;
};

// The store is opened, filled, and then released at the end, so the window's Form_Load opens it
// itself as a real start would.
void prepare(TestProgramFolder &folder, const Prepared &p)
{
    QVERIFY(folder.openStore());
    if (p.settingsSaved) {
        gSettings->ConnectionType = 2;
        gSettings->AutoTimeSync = 0;
        gSettings->ShowClosingWarning = p.closingWarning;
        QVERIFY(gSettings->SaveSettings());
    }
    if (p.autoLogOnUser || p.plainUser) {
        TestProgramFolder::addUserAnn(p.autoLogOnUser);
    }
    // Auction row for user 1, folder 1, item 12, with AUC_Status 2. This is what the tests using
    // scheduledSnipe expect the close to count as a snipe.
    if (p.scheduledSnipe)
        gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_User, AUC_Folder, AUC_ItemNumber, AUC_Status) "
                                    "VALUES (1, 1, '12', 2)"));
    ReleaseGlobals();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init() { gClosing = false; }
    void cleanup() { ReleaseGlobals(); }

    void firstRunOpensSettingsAndLeavesTimersOff()
    {
        TestProgramFolder folder;
        // Nothing is saved and no user exists: a first run.
        prepare(folder, {false, false, false, false, 1});
        FakeDialogs dialogs;
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(w.Form_Load(QString()));
        // The first run opens its dialogs in this order: splash, then system settings, then the
        // profile wizard.
        QCOMPARE(dialogs.calls, (QStringList{QStringLiteral("splash"), QStringLiteral("systemSettings"),
                                             QStringLiteral("profileWizard")}));
        QVERIFY(!w.engine().timersEnabled());
        QVERIFY(!w.dateTimeTimer().isRunning());
        // Exit stays disabled while System Settings stays enabled, so settings can still be
        // finished after an unsaved first run.
        QVERIFY(!w.menuItem(QStringLiteral("mnuFileExit"))->isEnabled());
        QVERIFY(w.menuItem(QStringLiteral("mnuToolsSystemSettings"))->isEnabled());
    }

    // Settings saved in the first-run dialog unlock the commands: Exit and the time
    // synchronisation no longer wait for another start.
    void firstRunSettingsSavedUnlockTheMenus()
    {
        TestProgramFolder folder;
        prepare(folder, {false, false, false, false, 1});
        FakeDialogs dialogs;
        // During the settings dialog, this saves what the dialog would save and clears NotSetup.
        // The start then continues as if the dialog had been accepted.
        dialogs.onOpen = [](const QString &name) {
            if (name == QLatin1String("systemSettings")) {
                gSettings->ConnectionType = 2;
                gSettings->AutoTimeSync = 0;
                QVERIFY(gSettings->SaveSettings());
                gSettings->NotSetup = false;
            }
        };
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(w.Form_Load(QString()));
        QCOMPARE(dialogs.calls, (QStringList{QStringLiteral("splash"), QStringLiteral("systemSettings"),
                                             QStringLiteral("profileWizard")}));
        QVERIFY(w.engine().timersEnabled());
        // Each name is passed as the failure message, so a failing row says which item stayed
        // disabled.
        for (const char *name : {"mnuFile", "mnuFileExit", "mnuToolsSyncTime", "mnuToolsUserAdd", "mnuActions"})
            QVERIFY2(w.menuItem(QLatin1String(name))->isEnabled(), name);
        QVERIFY(w.toolbarButton(QStringLiteral("time"))->isEnabled());
        QVERIFY(w.toolbarButton(QStringLiteral("news"))->isEnabled());
    }

    void noUserOpensWizardAndCancelSignsNobodyIn()
    {
        TestProgramFolder folder;
        // The defaults save the settings and add no user.
        prepare(folder, {});
        FakeDialogs dialogs;
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(w.Form_Load(QString()));
        QCOMPARE(dialogs.calls, (QStringList{QStringLiteral("splash"), QStringLiteral("profileWizard")}));
        QVERIFY(!gCurrentUser);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblHeading"))->text(),
                 QStringLiteral("Auctions - (No User Currently Signed In...)"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Zandrift 2.0"));
        QVERIFY(w.engine().timersEnabled());
        QVERIFY(w.dateTimeTimer().isRunning());
        QVERIFY(!w.terminateTimer().isRunning()); // interval 0: enabled, but never fires
    }

    void signInFollowsTheUsers_data()
    {
        QTest::addColumn<bool>("autoLogOn");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("signedIn");
        // With automatic log-on only the splash opens and ann is signed in. Without it the sign-in
        // dialog opens, and the faked dialog leaves nobody signed in.
        QTest::newRow("automatic log-on") << true << QStringList{QStringLiteral("splash")} << true;
        QTest::newRow("sign-in dialog") << false << QStringList{QStringLiteral("splash"), QStringLiteral("signIn")}
                                        << false;
    }
    void signInFollowsTheUsers()
    {
        QFETCH(bool, autoLogOn);
        QFETCH(QStringList, calls);
        QFETCH(bool, signedIn);
        TestProgramFolder folder;
        Prepared p;
        p.autoLogOnUser = autoLogOn;
        p.plainUser = !autoLogOn;
        prepare(folder, p);
        FakeDialogs dialogs;
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(w.Form_Load(QString()));
        QCOMPARE(dialogs.calls, calls);
        QCOMPARE(bool(gCurrentUser), signedIn);
        if (signedIn) {
            QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblHeading"))->text(), QStringLiteral("Auctions - ann"));
            QVERIFY(w.windowTitle().startsWith(QStringLiteral("Zandrift 2.0.")));
            // A signed-in start selects a folder, so its key is above zero.
            QVERIFY(w.selectedFolderKey() > 0);
        }
    }

    void secondCopyEndsWithoutTouchingTheDatabase()
    {
        TestProgramFolder folder;
        prepare(folder, {});
        const QByteArray before = fileHash(folder.databasePath());
        // A lock held here stands for a copy already running. Form_Load must then stop before
        // opening the store, which is why gDB stays null and the hash is unchanged.
        SingleInstance first(folder.file(QLatin1String(SingleInstance::kLockFileName)));
        QVERIFY(first.acquire());

        MsgBoxRecorder boxes;
        FakeDialogs dialogs;
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(!w.Form_Load(QString()));
        QVERIFY(w.isDuplicate());
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].prompt,
                 QStringLiteral("Zandrift is Already Executing(check your system tray)...unloading..."));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Zandrift Already Executing"));
        QVERIFY(dialogs.calls.isEmpty());
        QVERIFY(!gDB);
        QCOMPARE(fileHash(folder.databasePath()), before);
    }

    // A lock that cannot be taken (something other than a file at its name) is no proof that
    // no other copy runs: the start ends at once, says why, and opens nothing.
    void aLockThatCannotBeTakenStopsTheStart_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("FIFO") << "FIFO";
        QTest::newRow("folder") << "folder";
        QTest::newRow("dangling link") << "dangling link";
    }
    void aLockThatCannotBeTakenStopsTheStart()
    {
        QFETCH(QString, planted);
        TestProgramFolder folder;
        Prepared p;
        p.autoLogOnUser = true;
        prepare(folder, p);
        const QByteArray before = fileHash(folder.databasePath());
        // The lock's name is taken by a FIFO, a folder, or a dangling link to "elsewhere". None of
        // these can be taken as the lock.
        const QString lock = folder.file(QLatin1String(SingleInstance::kLockFileName));
        std::unique_ptr<Fifo> pipe;
        if (planted == QLatin1String("FIFO"))
            pipe = std::make_unique<Fifo>(lock);
        else if (planted == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(lock));
        else
            QVERIFY(QFile::link(folder.file(QStringLiteral("elsewhere")), lock));
        QElapsedTimer clock;
        clock.start();

        MsgBoxRecorder boxes;
        FakeDialogs dialogs;
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(!w.Form_Load(QString()));
        // The start must refuse at once, well inside the time a FIFO would keep it waiting.
        QVERIFY2(clock.elapsed() < Fifo::kReleaseAfterMs / 2, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY2(boxes.boxes[0].prompt.startsWith(QStringLiteral("Zandrift cannot make sure that no other copy of it "
                                                                 "is running, so it will not start.  ")),
                 qPrintable(boxes.boxes[0].prompt));
        // The message names the lock's path in native separators, so the user can find what blocks
        // it.
        QVERIFY2(boxes.boxes[0].prompt.contains(QDir::toNativeSeparators(lock)), qPrintable(boxes.boxes[0].prompt));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Zandrift Cannot Start"));
        QCOMPARE(boxes.boxes[0].icon, MsgBox::Icon::Critical);
        QVERIFY(dialogs.calls.isEmpty());
        QVERIFY(!gDB);
        QVERIFY(!gCurrentUser);
        QCOMPARE(fileHash(folder.databasePath()), before);
        // Nothing is created through the dangling link.
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("elsewhere"))));
    }

    void staleLockOfAKilledCopyDoesNotBlock()
    {
        TestProgramFolder folder;
        prepare(folder, {});
        // A lock written by a process that has ended since.
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForFinished());
        // If processId reports 0 once the process has finished, a fixed large id is used instead.
        const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
        QFile lock(folder.file(QLatin1String(SingleInstance::kLockFileName)));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The lock file gets three lines: the dead process's id, a name, and this host. It is left
        // as a copy killed mid-run would leave it.
        lock.write(QByteArray::number(deadPid) + "\nzandrift\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();

        FakeDialogs dialogs;
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(w.Form_Load(QString()));
        QVERIFY(!w.isDuplicate());
    }

    void refreshMarksOfAKilledRunAreCleared()
    {
        TestProgramFolder folder;
        Prepared p;
        p.autoLogOnUser = true;
        prepare(folder, p);
        // A run killed while these two waited for their refresh.
        QVERIFY(folder.openStore());
        for (const char *item : {"12", "13"})
            gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_User, AUC_Folder, AUC_ItemNumber, AUC_Status, "
                                        "AUC_Refreshed) VALUES (1, 1, ?, 1, 0)"),
                         {QLatin1String(item)});
        ReleaseGlobals();

        FakeDialogs dialogs;
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(w.Form_Load(QString()));
        // IS NOT 1 also counts rows where AUC_Refreshed is NULL. Zero therefore means every
        // auction is marked refreshed after the start.
        auto rs = gDB->openQuery(QStringLiteral("SELECT count(*) AS n FROM Auctions WHERE AUC_Refreshed IS NOT 1"));
        QCOMPARE(rs->value(QStringLiteral("n")).toInt(), 0);
    }

    void minimisedStart_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("minimised");
        // Only the exact switch /M, in either case, minimises. "/Mx" and "/X" do not.
        QTest::newRow("/M") << "/M" << true;
        QTest::newRow("/m") << "/m" << true;
        QTest::newRow("longer") << "/Mx" << false;
        QTest::newRow("other") << "/X" << false;
        QTest::newRow("none") << "" << false;
    }
    void minimisedStart()
    {
        QFETCH(QString, commandLine);
        QFETCH(bool, minimised);
        TestProgramFolder folder;
        prepare(folder, {});
        FakeDialogs dialogs;
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(w.Form_Load(commandLine));
        QCOMPARE(w.startedMinimised(), minimised);
        QCOMPARE(w.isMinimized(), minimised);
    }

    void closeWithScheduledSnipeAsksOnce_data()
    {
        QTest::addColumn<CloseAnswer>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("signedIn");
        // Close ends the program. Do-not-close leaves it running and signed in. ToTray keeps it
        // running but signs out and minimises.
        QTest::newRow("close") << CloseAnswer::Close << true << true;
        QTest::newRow("do not close") << CloseAnswer::DoNotClose << false << true;
        QTest::newRow("tray") << CloseAnswer::ToTray << false << false;
    }
    void closeWithScheduledSnipeAsksOnce()
    {
        QFETCH(CloseAnswer, answer);
        QFETCH(bool, closed);
        QFETCH(bool, signedIn);
        TestProgramFolder folder;
        Prepared p;
        p.autoLogOnUser = true;
        p.scheduledSnipe = true;
        prepare(folder, p);
        FakeDialogs dialogs;
        dialogs.onClose = [answer] { return answer; };
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(w.Form_Load(QString()));
        QVERIFY(gCurrentUser);
        w.close();
        if (closed) {
            QVERIFY(gClosing);
            QVERIFY(w.isVisible()); // phase 1 stops the work and keeps the window
            QVERIFY(!w.engine().timersEnabled());
            // The second phase has to finish the close within 3 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(w.isClosed(), 3000);
        } else {
            // A refused close gives no sign to wait for: it is looked at after a while.
            QTest::qWait(700);
            QVERIFY(!gClosing);
            QVERIFY(!w.isClosed());
            QVERIFY(w.engine().timersEnabled());
        }
        // However the user answers, the question is asked exactly once.
        QCOMPARE(dialogs.calls.count(QStringLiteral("closeConfirmation")), 1);
        QCOMPARE(bool(gCurrentUser), signedIn);
        if (answer == CloseAnswer::ToTray)
            QVERIFY(w.isMinimized());
    }

    // A database that cannot say whether snipes are scheduled may hold some: the user is asked.
    void closeWithAnUnreadableDatabaseAsks()
    {
        TestProgramFolder folder;
        Prepared p;
        p.autoLogOnUser = true;
        prepare(folder, p);
        FakeDialogs dialogs;
        dialogs.onClose = [] { return CloseAnswer::DoNotClose; };
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(w.Form_Load(QString()));
        // The store is closed after the start, so the close's check for scheduled snipes cannot
        // read the database.
        gDB->close();
        w.close();
        // A refused close gives no sign to wait for: it is looked at after a while.
        QTest::qWait(700);
        QCOMPARE(dialogs.calls.count(QStringLiteral("closeConfirmation")), 1);
        QVERIFY(!gClosing);
        QVERIFY(!w.isClosed());
    }

    // Files that hold passwords and that other accounts could read are made owner-only at the
    // start, and the general log says so once.
    void startTightensWhatOthersCouldRead_data()
    {
        QTest::addColumn<int>("databaseMode");
        QTest::addColumn<int>("settingsMode");
        QTest::addColumn<QString>("said");
        // Each row gives modes for database and settings. Every row must end at 0600, and the log
        // line names only the files that were loosened.
        QTest::newRow("both readable by all") << 0644 << 0644 << "auction.mdb and settings.ini, which hold passwords";
        QTest::newRow("database by the group") << 0640 << 0600 << "auction.mdb, which holds passwords";
        QTest::newRow("settings writable by all") << 0600 << 0666 << "settings.ini, which holds passwords";
        QTest::newRow("owner only") << 0600 << 0600 << "";
    }
    void startTightensWhatOthersCouldRead()
    {
        QFETCH(int, databaseMode);
        QFETCH(int, settingsMode);
        QFETCH(QString, said);
        TestProgramFolder folder;
        prepare(folder, {});
        QVERIFY(QFile::exists(folder.settingsPath()));
        // The modes are loosened before Form_Load, so any tightening seen afterwards was done by
        // the start.
        QCOMPARE(::chmod(QFile::encodeName(folder.databasePath()).constData(), databaseMode), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder.settingsPath()).constData(), settingsMode), 0);

        FakeDialogs dialogs;
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(w.Form_Load(QString()));
        QCOMPARE(file_modes::permissions(folder.databasePath()), 0600);
        QCOMPARE(file_modes::permissions(folder.settingsPath()), 0600);
        const QStringList rows = generalLog().filter(QStringLiteral("Other accounts on this computer could read"));
        // Files that were already owner-only produce no log line at all.
        if (said.isEmpty()) {
            QVERIFY2(rows.isEmpty(), qPrintable(rows.join(QLatin1Char('|'))));
        } else {
            QCOMPARE(rows.size(), 1);
            QVERIFY2(rows.first().contains(said), qPrintable(rows.first()));
        }
    }

    // A FIFO in place of a file the start opens: the start goes on at once instead of waiting
    // for a writer that never comes.
    void aFifoInPlaceOfAProgramFileIsNotWaitedOn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("settings file") << "settings.ini";
        QTest::newRow("start page") << "html/index.html";
    }
    void aFifoInPlaceOfAProgramFileIsNotWaitedOn()
    {
        QFETCH(QString, name);
        TestProgramFolder folder;
        Prepared p;
        p.autoLogOnUser = true;
        prepare(folder, p);
        // The regular file is removed so the FIFO can take its name. The clock starts before the
        // FIFO exists, so the whole start is timed.
        QFile::remove(folder.file(name));
        QElapsedTimer clock;
        clock.start();
        Fifo pipe(folder.file(name));
        QVERIFY(pipe.isValid());
        if (name == QLatin1String("settings.ini"))
            SettingsStore::redirect(folder.settingsPath());

        FakeDialogs dialogs;
        auto *browser = new FakeBrowser;
        frmAuction w(dialogs, browser);
        QVERIFY(w.Form_Load(QString()));
        QVERIFY2(clock.elapsed() < Fifo::kReleaseAfterMs / 2, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(gCurrentUser);
        if (name == QLatin1String("settings.ini")) {
            // The start goes on, but a save to the FIFO is refused, and the general log reports it
            // once.
            QVERIFY(!SettingsStore::instance().sync());
            QCOMPARE(generalLog().filter(QStringLiteral("is not a regular file")).size(), 1);
        }
        if (name == QLatin1String("html/index.html")) {
            // The news page cannot be reached: the start page is shown in its place, blank.
            QVERIFY(!browser->navigations.isEmpty());
            browser->failLoad(browser->navigations.last());
            QCOMPARE(browser->navigations.last(), QUrl(QStringLiteral("about:blank")));
        }
    }

    void sessionEndClosesWithoutAsking()
    {
        TestProgramFolder folder;
        Prepared p;
        p.autoLogOnUser = true;
        p.scheduledSnipe = true;
        prepare(folder, p);
        FakeDialogs dialogs;
        frmAuction w(dialogs, new FakeBrowser);
        QVERIFY(w.Form_Load(QString()));
        // A session end closes at once. No confirmation is asked, even with a scheduled snipe and
        // the closing warning switched on.
        w.closeForShutdown();
        QVERIFY(w.isClosed());
        QVERIFY(!dialogs.calls.contains(QStringLiteral("closeConfirmation")));
        QVERIFY(!w.engine().timersEnabled());
    }

    // A command whose dialog the session end ends does not wake the closed window's timers.
    void sessionEndDuringACommandsDialog_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Compact my Database") << "mnuActionsCompactDB"
                                             << "compactDatabase";
        QTest::newRow("Application Settings") << "mnuToolsSystemSettings"
                                              << "systemSettings";
    }
    void sessionEndDuringACommandsDialog()
    {
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        TestProgramFolder folder;
        Prepared p;
        p.autoLogOnUser = true;
        prepare(folder, p);
        FakeDialogs dialogs;
        auto *browser = new FakeBrowser;
        frmAuction w(dialogs, browser);
        // When the command's own dialog opens, the session end arrives while that dialog is still
        // open.
        dialogs.onOpen = [&w, dialog](const QString &name) {
            if (name == dialog)
                w.closeForShutdown();
        };
        QVERIFY(w.Form_Load(QString()));
        while (w.engine().queue().NextItem()) {
        } // the start's clock synchronisation
        // The start page's load is finished here.
        if (!browser->navigations.isEmpty())
            browser->finishLoad(browser->navigations.last()); // the start page
        w.ToggleToolBarsMenus();
        QVERIFY(w.menuItem(command)->isEnabled());
        w.menuItem(command)->trigger();
        // The dialog opens exactly once, and after it returns the window is closed with its timers
        // still off.
        QCOMPARE(dialogs.calls.count(dialog), 1);
        QVERIFY(w.isClosed());
        QVERIFY(!w.engine().timersEnabled());
    }
};

// QTEST_MAIN builds the application object and runs every private slot, with init and cleanup
// around each.
QTEST_MAIN(TestStartup)
#include "TestStartup.moc"
