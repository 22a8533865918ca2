/*
 * Qt Test suite that drives the system settings dialog over a temporary program folder, with a
 * fake dial-up layer fed a phone-book state file. Each case starts from first-run settings: init
 * clears the settings section, rebuilds gSettings and rewrites the phone book, so cases share only
 * the database and folder created once in initTestCase. Cases fill controls by their object names,
 * call cmdOK_Click or press buttons, and check what reaches gSettings, the Application table and
 * the settings file. Message boxes are captured by MsgBoxRecorder, which answers them with a
 * preset Yes or No.
 */
#include "FakeNmcli.h"
#include "MsgBoxRecorder.h"
#include "TestProgramFolder.h"
#include "dialogs/frmAppSettings.h"
#include "platform/Database.h"
#include "platform/SettingsStore.h"
#include "store/AppSettings.h"
#include "store/Globals.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

// The system settings dialog over a throw-away program folder, with our fake nmcli
// (tests/data/fake_nmcli) standing in for the dial-up layer.
class TestAppSettingsDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    // Built from the folder's path in initTestCase and released before the folder in
    // cleanupTestCase.
    std::unique_ptr<FakeNmcli> m_nmcli;

    // Overwrites the phone-book state inside the program folder; the dialog's entry list follows
    // it, as the "without entries" rows show. A failed QVERIFY here only returns from this helper,
    // though the failure is still recorded for the running case.
    void setPhoneBook(const QByteArray &state)
    {
        QFile f(m_folder->file(QStringLiteral("nm-state")));
        // Truncate matters because a shorter state, such as the wired-only line, must fully
        // replace the three-profile one.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(state);
    }
    // Raw bytes of the settings file, or an empty array when the file is absent or unreadable, so
    // before/after comparisons work even before anything has been saved.
    QByteArray settingsFile() const
    {
        QFile f(m_folder->settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Collects every column value of the Application table's current row, in field order, so a
    // rejected form can be shown to have written nothing to the database.
    static QVariantList applicationRow()
    {
        QVariantList out;
        auto rs = gDB->openQuery(QStringLiteral("SELECT * FROM Application"));
        for (const QString &c : rs->fieldNames())
            out << rs->value(c);
        return out;
    }
    // Looks up a control by object name; qFatal stops the whole run on a renamed control instead
    // of crashing later on a null pointer.
    template <typename T> static T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    static void chooseType(frmAppSettings &d, int type)
    {
        // Builds names such as "optConnectionType2" and clicks the button, so the dialog reacts as
        // it would to a user's click, including enabling and disabling the connection fields.
        child<QRadioButton>(d, (QByteArray("optConnectionType") + QByteArray::number(type)).constData())->click();
    }
    // A form that passes every check: direct connection, 5 minutes, Eastern time.
    static void fillValid(frmAppSettings &d)
    {
        chooseType(d, 2);
        child<QLineEdit>(d, "txtConnectMins")->setText(QStringLiteral("5"));
        auto *zones = child<QComboBox>(d, "cboTime");
        // setCurrentIndex alone does not emit activated, so the signal is raised by hand to let
        // the dialog update its time offset as if the user had picked the zone.
        zones->setCurrentIndex(7);
        emit zones->activated(7);
        child<QCheckBox>(d, "chkPeriodicTimeSync")->setChecked(false);
        child<QCheckBox>(d, "chkAutoDeleteErrorLogs")->setChecked(true);
        child<QLineEdit>(d, "txtDeleteErrorLogDays")->setText(QStringLiteral("7"));
    }

private slots:
    // One program folder for the whole run (opening a database costs several synced writes);
    // each case starts from first-run settings and an empty settings section.
    void initTestCase()
    {
        // The folder and its store are created once; every later case relies on gDB and
        // SettingsStore being ready here.
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->isValid());
        QVERIFY(m_folder->openStore());
        // The fake is pointed at the same folder that setPhoneBook writes into.
        m_nmcli = std::make_unique<FakeNmcli>(m_folder->path());
    }

    void init()
    {
        // Removes the write-blocking trigger that failedSaveKeepsDialogAndSettings leaves behind,
        // so later cases can save again.
        gDB->execute(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        gDB->execute(QStringLiteral("UPDATE Application SET APP_SettingsUpdated = 0"));
        // Deleting the section and syncing before building a new AppSettings makes it load
        // first-run values, which the NotSetup check below confirms.
        SettingsStore::instance().deleteSection(QStringLiteral("appsettings"));
        QVERIFY(SettingsStore::instance().sync());
        gSettings = std::make_unique<AppSettings>(*gDB, SettingsStore::instance());
        QVERIFY(gSettings->NotSetup);
        // Three profiles, of which only the first two count as dial-up entries; the ethernet one
        // is never listed, as savedValuesReadBackFresh checks.
        setPhoneBook("Home ISP\tu-1\tppp\t0\t\nOffice: modem\tu-2\tgsm\t0\t\nWired\tu-3\tethernet\t1\t\n");
    }

    void cleanupTestCase()
    {
        // Released in reverse order of creation.
        m_nmcli.reset();
        m_folder.reset();
    }

    // Each row fills every control and gives the expected result of pressing OK: whether the
    // dialog is accepted and the start of the single message shown, if any.
    void validation_data()
    {
        QTest::addColumn<bool>("entries"); // the phone book lists dial-up entries
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("entry"); // selected phone-book entry, -1 none
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<int>("zone");
        QTest::addColumn<bool>("periodic");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<bool>("purge");
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("answerYes"); // to the minutes question
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message"); // first words of the one message, empty for none

        const QString proxy = QStringLiteral("You must enter the name of the proxy server.");
        const QString noEntry = QStringLiteral("You have chosen Dialup Connection, but have not selected an actual "
                                               "connection.  Please do so...");
        const QString noMins = QStringLiteral("You must tell Zandrift to connect X Mins");
        const QString noZone = QStringLiteral("Please select a time zone (Time Tab).");
        const QString badHours = QStringLiteral("Please enter a valid number of hours for time synchronization.");
        const QString maxHours = QStringLiteral("The maximum allowable number of hours");
        const QString minHours = QStringLiteral("The minimum time allowable between time synchronizations is 1 hour.");
        const QString badMins = QStringLiteral("Please enter a valid number of minutes");
        const QString minMins = QStringLiteral("The minimum time allowable for connecting prior to the end");
        const QString badDays = QStringLiteral("Please enter a valid number of days, from 0 to 999");
        const QString ask = QStringLiteral("If you are using a dialup connection");

        //                                   entries type entry proxy    mins zone per  hours purge days  yes  valid
        //                                   message
        QTest::newRow("proxy without a name") << true << 3 << -1 << ""
                                              << "5" << 7 << false << "" << false << "" << true << false << proxy;
        // The proxy name is only required for type 3; type 2 accepts it empty.
        QTest::newRow("direct ignores the proxy name") << true << 2 << -1 << ""
                                                       << "5" << 7 << false << "" << false << "" << true << true << "";
        QTest::newRow("dial-up without an entry") << true << 0 << -1 << ""
                                                  << "5" << 7 << false << "" << false << "" << true << false << noEntry;
        // With only the wired profile left, dial-up gets a different message than when entries
        // exist but none is chosen.
        QTest::newRow("dial-up on a machine without entries")
            << false << 0 << -1 << ""
            << "5" << 7 << false << "" << false << "" << true << false
            << "You have chosen Dialup Connection, but no dialup connection is set up";
        // Entry index 1 selects a real dial-up entry, so the first failure is the empty minutes
        // field.
        QTest::newRow("dial-up without minutes") << true << 0 << 1 << ""
                                                 << "" << 7 << false << "" << false << "" << true << false << noMins;
        QTest::newRow("dial-up complete") << true << 0 << 1 << ""
                                          << "5" << 7 << false << "" << false << "" << true << true << "";
        QTest::newRow("no time zone") << true << 2 << -1 << ""
                                      << "5" << -1 << false << "" << false << "" << true << false << noZone;
        QTest::newRow("hours not a number") << true << 2 << -1 << ""
                                            << "5" << 7 << true << "x" << false << "" << true << false << badHours;
        // 168 is the largest accepted number of hours and 169 the first rejected one; 0 fails the
        // one-hour minimum only when the box is ticked.
        QTest::newRow("168 hours") << true << 2 << -1 << ""
                                   << "5" << 7 << true << "168" << false << "" << true << true << "";
        QTest::newRow("169 hours") << true << 2 << -1 << ""
                                   << "5" << 7 << true << "169" << false << "" << true << false << maxHours;
        QTest::newRow("0 hours ticked") << true << 2 << -1 << ""
                                        << "5" << 7 << true << "0" << false << "" << true << false << minHours;
        // With periodic sync unticked the hours text is ignored, so "x" passes.
        QTest::newRow("hours unticked are not read") << true << 2 << -1 << ""
                                                     << "5" << 7 << false << "x" << false << "" << true << true << "";
        // A non-number or empty minutes field gives the same message for direct and proxy
        // connections.
        QTest::newRow("minutes not a number, direct")
            << true << 2 << -1 << ""
            << "x" << 7 << false << "" << false << "" << true << false << badMins;
        QTest::newRow("minutes empty, proxy") << true << 3 << -1 << "p"
                                              << "" << 7 << false << "" << false << "" << true << false << badMins;
        // Minutes below 1 are refused outright, so the Yes answer is never consulted and no
        // question is asked.
        QTest::newRow("0 minutes, though Yes would keep it")
            << true << 2 << -1 << ""
            << "0" << 7 << false << "" << false << "" << true << false << minMins;
        QTest::newRow("negative minutes, dial-up")
            << true << 0 << 1 << ""
            << "-5" << 7 << false << "" << false << "" << true << false << minMins;
        // Per these rows, 1, 2 and 11 minutes raise the keep-this-setting question while 3 and 10
        // pass without it; answering Yes keeps the value and the dialog is accepted.
        QTest::newRow("1 minute kept") << true << 2 << -1 << ""
                                       << "1" << 7 << false << "" << false << "" << true << true << ask;
        QTest::newRow("3 minutes") << true << 2 << -1 << ""
                                   << "3" << 7 << false << "" << false << "" << false << true << "";
        QTest::newRow("10 minutes") << true << 2 << -1 << ""
                                    << "10" << 7 << false << "" << false << "" << false << true << "";
        QTest::newRow("2 minutes kept") << true << 2 << -1 << ""
                                        << "2" << 7 << false << "" << false << "" << true << true << ask;
        // Answering No to the question sends the user back to edit, so the dialog is not accepted
        // and nothing is saved.
        QTest::newRow("11 minutes edited") << true << 2 << -1 << ""
                                           << "11" << 7 << false << "" << false << "" << false << false << ask;
        // Days must be a whole number from 0 to 999; "-1" and "1.5" are refused, while both 0 and
        // 999 are accepted.
        QTest::newRow("days not a number") << true << 2 << -1 << ""
                                           << "5" << 7 << false << "" << true << "x" << true << false << badDays;
        QTest::newRow("negative days") << true << 2 << -1 << ""
                                       << "5" << 7 << false << "" << true << "-1" << true << false << badDays;
        QTest::newRow("days with a fraction") << true << 2 << -1 << ""
                                              << "5" << 7 << false << "" << true << "1.5" << true << false << badDays;
        QTest::newRow("0 days") << true << 2 << -1 << ""
                                << "5" << 7 << false << "" << true << "0" << true << true << "";
        QTest::newRow("999 days") << true << 2 << -1 << ""
                                  << "5" << 7 << false << "" << true << "999" << true << true << "";
        // As with hours, the days text is ignored while the purge box is unticked.
        QTest::newRow("days unticked are not read") << true << 2 << -1 << ""
                                                    << "5" << 7 << false << "" << false << "x" << true << true << "";
        // Every field is wrong here, yet only the proxy message appears: the proxy check comes
        // before minutes, zone, hours and days, and checking stops at the first failure.
        QTest::newRow("first failure wins") << true << 3 << -1 << ""
                                            << "x" << -1 << true << "x" << true << "x" << true << false << proxy;
    }
    void validation()
    {
        QFETCH(bool, entries);
        QFETCH(int, type);
        QFETCH(int, entry);
        QFETCH(QString, proxy);
        QFETCH(QString, minutes);
        QFETCH(int, zone);
        QFETCH(bool, periodic);
        QFETCH(QString, hours);
        QFETCH(bool, purge);
        QFETCH(QString, days);
        QFETCH(bool, answerYes);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        // Rewritten before the dialog is constructed so its entry list sees only the wired
        // profile.
        if (!entries)
            setPhoneBook("Wired\tu-3\tethernet\t1\t\n");

        frmAppSettings d;
        chooseType(d, type);
        // Index -1 leaves no phone-book entry selected; the same holds for zone -1 on the
        // time-zone box.
        child<QComboBox>(d, "cboPhoneEntry")->setCurrentIndex(entry);
        child<QLineEdit>(d, "txtProxyServer")->setText(proxy);
        child<QLineEdit>(d, "txtConnectMins")->setText(minutes);
        child<QComboBox>(d, "cboTime")->setCurrentIndex(zone);
        child<QCheckBox>(d, "chkPeriodicTimeSync")->setChecked(periodic);
        child<QLineEdit>(d, "txtTimeSyncHours")->setText(hours);
        child<QCheckBox>(d, "chkAutoDeleteErrorLogs")->setChecked(purge);
        child<QLineEdit>(d, "txtDeleteErrorLogDays")->setText(days);

        // Snapshots are taken before OK so a rejected form can be shown to leave both the table
        // row and the settings file byte-for-byte unchanged.
        const QVariantList rowBefore = applicationRow();
        const QByteArray fileBefore = settingsFile();
        // Every box gets the same answer; it matters only for the minutes question.
        MsgBoxRecorder boxes(answerYes ? MsgBox::Answer::Yes : MsgBox::Answer::No);
        d.cmdOK_Click();

        QCOMPARE(d.result() == QDialog::Accepted, valid);
        QCOMPARE(boxes.boxes.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            const MsgBox::Request &r = boxes.boxes.first();
            QVERIFY2(r.prompt.startsWith(message), qPrintable(r.prompt));
            // The minutes question is the only Yes/No box and carries no icon; every other message
            // is an informational "Incomplete Information" box.
            if (message.startsWith(QLatin1String("If you are"))) {
                QCOMPARE(r.title, QStringLiteral("Verify Setting - Connect X Mins Before Bid Placement"));
                QCOMPARE(r.buttons, MsgBox::Buttons::YesNo);
                QCOMPARE(r.icon, MsgBox::Icon::None);
                QVERIFY(r.prompt.endsWith(QStringLiteral(
                    "\r\n\r\nIf you would like to keep this setting, click Yes, otherwise, Click No to edit.")));
            } else {
                QCOMPARE(r.title, QStringLiteral("Incomplete Information"));
                QCOMPARE(r.icon, MsgBox::Icon::Information);
            }
        }
        // A rejected form must leave first-run state intact in memory, the database and the file.
        if (!valid) {
            QCOMPARE(applicationRow(), rowBefore);
            QCOMPARE(settingsFile(), fileBefore);
            QVERIFY(gSettings->NotSetup);
        }
    }

    void timeZonesAndOffsets()
    {
        frmAppSettings d;
        auto *zones = child<QComboBox>(d, "cboTime");
        auto *offset = child<QLineEdit>(d, "txtTimeOffset");
        // 25 zones, from GMT -12 at index 0 to GMT +12 at index 24.
        QCOMPARE(zones->count(), 25);
        QCOMPARE(zones->itemText(0), QStringLiteral("(GMT -12:00) Eniwetok Kwajalein"));
        QCOMPARE(zones->itemText(4), QStringLiteral("(GMT -08:00) Pacific Time (US & Canada); Tijuana"));
        QCOMPARE(zones->itemText(12), QStringLiteral("(GMT) Greenwich Mean Time : Dublic, Edinburgh, Lisbon, London"));
        QCOMPARE(zones->itemText(24),
                 QStringLiteral("(GMT +12:00) Auckland, Wellington, Fiji, Kamchatka, Marshall Is."));
        // From GMT -12 to GMT +12 an hour a step; the site's clock is GMT -8.
        for (int i = 0; i < zones->count(); ++i) {
            zones->setCurrentIndex(i);
            emit zones->activated(i);
            // Offset is index minus 4: index 0 (GMT -12) gives -4 hours, index 7 (GMT -5) gives 3
            // and index 12 (GMT) gives 8, which matches the TimeOffset of 3 saved for Eastern time
            // in savedValuesReadBackFresh.
            QCOMPARE(offset->text(), QString::number(i - 4) + QStringLiteral(" hours"));
        }
    }

    void savedValuesReadBackFresh()
    {
        // Set before the dialog is built, so the entry box opens with this entry preselected.
        gSettings->PhoneBookEntry = QStringLiteral("Office: modem");
        frmAppSettings d;
        QCOMPARE(child<QComboBox>(d, "cboPhoneEntry")->count(), 2); // the wired profile is no phone-book entry
        QCOMPARE(child<QComboBox>(d, "cboPhoneEntry")->currentText(), QStringLiteral("Office: modem"));
        chooseType(d, 0);
        child<QLineEdit>(d, "txtConUserName")->setText(QStringLiteral("dialer"));
        child<QLineEdit>(d, "txtConUserPassword")->setText(QStringLiteral("s3cret"));
        child<QLineEdit>(d, "txtProxyServer")->setText(QStringLiteral("proxy.example"));
        child<QLineEdit>(d, "txtConnectMins")->setText(QStringLiteral("7"));
        child<QCheckBox>(d, "chkAutoConnect")->setChecked(false);
        child<QCheckBox>(d, "chkAutoTimeSync")->setChecked(true);
        child<QCheckBox>(d, "chkPeriodicTimeSync")->setChecked(true);
        child<QLineEdit>(d, "txtTimeSyncHours")->setText(QStringLiteral("12"));
        child<QCheckBox>(d, "chkDiscAfterSnipe")->setChecked(true);
        child<QCheckBox>(d, "chkShowClosingWarning")->setChecked(false);
        child<QCheckBox>(d, "chkAutoDeleteErrorLogs")->setChecked(true);
        child<QLineEdit>(d, "txtDeleteErrorLogDays")->setText(QStringLiteral("30"));
        auto *zones = child<QComboBox>(d, "cboTime");
        zones->setCurrentIndex(7);
        emit zones->activated(7);
        // No answer is preset because a valid form with 7 minutes raises no box.
        MsgBoxRecorder boxes;
        d.cmdOK_Click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(!gSettings->NotSetup);

        // A second store on the same file and a freshly built AppSettings read the values back
        // from disk and database, proving they were persisted and not only kept in gSettings.
        SettingsStore store(m_folder->settingsPath());
        const AppSettings s(*gDB, store);
        QVERIFY(!s.NotSetup);
        QCOMPARE(s.PhoneBookEntry, QStringLiteral("Office: modem"));
        QCOMPARE(s.ConnectionType, 0);
        QCOMPARE(s.ProxyServer, QStringLiteral("proxy.example"));
        // Checkboxes are stored as 0 or 1 in qint16 fields, while periodic sync stores the hour
        // count, 12 here, where 0 means unticked.
        QCOMPARE(s.AutoConnect, qint16(0));
        QCOMPARE(s.AutoTimeSync, qint16(1));
        QCOMPARE(s.ConnectXPriortoBid, qint16(7));
        QCOMPARE(s.TimeZone, QStringLiteral("(GMT -05:00) Eastern Time (US & Canada)"));
        QCOMPARE(s.TimeOffset, qint16(3));
        QCOMPARE(s.PeriodicTimeSync, qint16(12));
        QCOMPARE(s.DisconnectAfterSnipe, qint16(1));
        QCOMPARE(s.ShowClosingWarning, qint16(0));
        QVERIFY(s.AutoDeleteErrorLogs);
        QCOMPARE(s.DeleteErrorLogDays, qint16(30));
        QCOMPARE(s.DialupUserName, QStringLiteral("dialer"));
        QCOMPARE(s.DialupPassword, QStringLiteral("s3cret"));
    }

    void loadsWhatIsStored()
    {
        // Type 3 enables the proxy field and disables the entry box; stored hours of 0 leave
        // periodic sync unticked with an empty hours field.
        gSettings->ConnectionType = 3;
        gSettings->PeriodicTimeSync = 0;
        // "Eastern" matches no zone text, so no zone is selected and OK fails on the zone.
        gSettings->TimeZone = QStringLiteral("Eastern");        // none of the entries
        // "home isp" differs only in letter case from "Home ISP", yet no entry is selected, so the
        // match depends on case.
        gSettings->PhoneBookEntry = QStringLiteral("home isp"); // entries match in letter case only
        frmAppSettings d;
        QVERIFY(child<QRadioButton>(d, "optConnectionType3")->isChecked());
        QVERIFY(child<QLineEdit>(d, "txtProxyServer")->isEnabled());
        QVERIFY(!child<QComboBox>(d, "cboPhoneEntry")->isEnabled());
        QCOMPARE(child<QComboBox>(d, "cboPhoneEntry")->currentIndex(), -1);
        QVERIFY(!child<QCheckBox>(d, "chkPeriodicTimeSync")->isChecked());
        QVERIFY(child<QLineEdit>(d, "txtTimeSyncHours")->text().isEmpty());
        QCOMPARE(child<QComboBox>(d, "cboTime")->currentIndex(), -1);
        // Purge ticked with 7 days are the first-run values from init.
        QCOMPARE(child<QLineEdit>(d, "txtDeleteErrorLogDays")->text(), QStringLiteral("7"));
        QVERIFY(child<QCheckBox>(d, "chkAutoDeleteErrorLogs")->isChecked());
        // A proxy name is given so the missing time zone is the first failure reported.
        child<QLineEdit>(d, "txtProxyServer")->setText(QStringLiteral("p"));
        MsgBoxRecorder boxes;
        d.cmdOK_Click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().prompt, QStringLiteral("Please select a time zone (Time Tab)."));
    }

    // At first start, dial-up (0) is chosen when dial-up entries exist and direct (2) otherwise;
    // once settings have been saved the stored type wins, even if the entries have gone since.
    void connectionTypeChosenOnOpening_data()
    {
        QTest::addColumn<bool>("entries");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("checked");
        QTest::newRow("first start with dial-up entries") << true << false << 0 << 0;
        QTest::newRow("first start without dial-up entries") << false << false << 0 << 2;
        QTest::newRow("dial-up saved, entries gone since") << false << true << 0 << 0;
        QTest::newRow("proxy saved") << false << true << 3 << 3;
    }
    void connectionTypeChosenOnOpening()
    {
        QFETCH(bool, entries);
        QFETCH(bool, saved);
        QFETCH(int, stored);
        QFETCH(int, checked);
        if (!entries)
            setPhoneBook("Wired\tu-3\tethernet\t1\t\n");
        // NotSetup is set directly, so a stored type can be tested without a save.
        gSettings->NotSetup = !saved;
        gSettings->ConnectionType = stored;
        frmAppSettings d;
        // The button-group id equals the connection type number, and the entry box is enabled only
        // for dial-up.
        QCOMPARE(d.findChild<QButtonGroup *>(QStringLiteral("optConnectionType"))->checkedId(), checked);
        QCOMPARE(child<QComboBox>(d, "cboPhoneEntry")->isEnabled(), checked == 0);
    }

    void dialupPasswordIsMaskedWithStars()
    {
        frmAppSettings d;
        auto *box = child<QLineEdit>(d, "txtConUserPassword");
        box->setText(QStringLiteral("s3cret"));
        // Six characters show as six stars; input is limited to 50 characters.
        QCOMPARE(box->displayText(), QStringLiteral("******"));
        QCOMPARE(box->maxLength(), 50);
    }

    void connectionTypeEnablesItsFields()
    {
        frmAppSettings d;
        // Rows are types 0 to 3 and columns follow fields: minutes stay enabled for every type,
        // user name and password only for dial-up, and the proxy name only for type 3.
        const char *fields[] = {"cboPhoneEntry", "txtProxyServer", "txtConnectMins", "txtConUserName",
                                "txtConUserPassword"};
        const bool enabled[4][5] = {{true, false, true, true, true},
                                    {false, false, true, false, false},
                                    {false, false, true, false, false},
                                    {false, true, true, false, false}};
        // One dialog is reused, so each click must also disable the fields the previous type
        // enabled.
        for (int type = 0; type < 4; ++type) {
            chooseType(d, type);
            for (int f = 0; f < 5; ++f)
                QVERIFY2(child<QWidget>(d, fields[f])->isEnabled() == enabled[type][f],
                         qPrintable(QStringLiteral("type %1, %2").arg(type).arg(QLatin1String(fields[f]))));
        }
    }

    void tabButtons()
    {
        frmAppSettings d;
        auto *tabs = child<QTabWidget>(d, "SSTab1");
        auto *prev = child<QPushButton>(d, "cmdPrevious");
        auto *next = child<QPushButton>(d, "cmdNext");
        // Four pages, 0 to 3: Previous is disabled on the first page and Next on the last.
        QVERIFY(!prev->isEnabled() && next->isEnabled());
        next->click();
        next->click();
        QCOMPARE(tabs->currentIndex(), 2);
        QVERIFY(prev->isEnabled() && next->isEnabled());
        next->click();
        QCOMPARE(tabs->currentIndex(), 3);
        QVERIFY(prev->isEnabled() && !next->isEnabled());
        prev->click();
        QCOMPARE(tabs->currentIndex(), 2);
    }

    // Enter presses the button that has the focus, and "Finish" from anywhere else.
    void enterTakesTheFocusedButtonOrFinish_data()
    {
        // The Finish row saves from page 0; a focused text box on page 2 also saves; Next moves to
        // page 1 without saving; Cancel asks the exit question, which is answered No, leaving page
        // 0 open and unsaved.
        QTest::addColumn<int>("shown"); // the page open when Enter is pressed
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("questions");
        QTest::newRow("Finish") << 0 << "cmdOK" << true << 0 << 0;
        QTest::newRow("a text box") << 2 << "txtConnectMins" << true << 2 << 0;
        QTest::newRow("Next") << 0 << "cmdNext" << false << 1 << 0;
        QTest::newRow("Cancel") << 0 << "cmdCancel" << false << 0 << 1;
    }
    void enterTakesTheFocusedButtonOrFinish()
    {
        QFETCH(int, shown);
        QFETCH(QString, focus);
        QFETCH(bool, saved);
        QFETCH(int, page);
        QFETCH(int, questions);
        frmAppSettings d;
        d.show();
        // Focus and key presses only reach an active window.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        fillValid(d);
        child<QTabWidget>(d, "SSTab1")->setCurrentIndex(shown);
        auto *target = child<QWidget>(d, focus.toLatin1().constData());
        target->setFocus();
        // Focus changes are delivered through the event loop, so this waits for them instead of
        // checking once.
        QTRY_VERIFY(target->hasFocus());
        MsgBoxRecorder boxes(MsgBox::Answer::No);
        QTest::keyClick(target, Qt::Key_Return);
        // Closing after a save may also go through the event loop, hence the retrying comparison.
        QTRY_COMPARE(d.isVisible(), !saved);
        QCOMPARE(boxes.boxes.size(), questions);
        QCOMPARE(!gSettings->NotSetup, saved);
        if (!saved)
            QCOMPARE(child<QTabWidget>(d, "SSTab1")->currentIndex(), page);
    }

    void cancelAsksWithNoAsDefault()
    {
        frmAppSettings d;
        d.show();
        fillValid(d);
        // An edit that must survive declining the exit question.
        child<QLineEdit>(d, "txtProxyServer")->setText(QStringLiteral("edited"));
        const QByteArray fileBefore = settingsFile();
        MsgBoxRecorder boxes(MsgBox::Answer::No);
        child<QPushButton>(d, "cmdCancel")->click();
        QCOMPARE(boxes.boxes.size(), 1);
        const MsgBox::Request &r = boxes.boxes.first();
        QCOMPARE(r.prompt, QStringLiteral("Do you want to exit Without Saving Settings?"));
        QCOMPARE(r.title, QStringLiteral("Exit Without Saving Changes?"));
        QCOMPARE(r.buttons, MsgBox::Buttons::YesNo);
        QCOMPARE(r.icon, MsgBox::Icon::None);
        // No is the default answer, so accepting the box without choosing keeps the dialog open.
        QCOMPARE(r.defaultAnswer, std::optional<MsgBox::Answer>(MsgBox::Answer::No));
        QVERIFY(d.isVisible());
        QCOMPARE(child<QLineEdit>(d, "txtProxyServer")->text(), QStringLiteral("edited"));

        // The window's close box asks the same; Yes leaves without saving.
        boxes.answers << MsgBox::Answer::Yes;
        d.close();
        QCOMPARE(boxes.boxes.size(), 2);
        QVERIFY(!d.isVisible());
        // Leaving with Yes rejects the dialog; gSettings and the file keep their first-run state,
        // and the edited proxy name is dropped.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(gSettings->NotSetup);
        QVERIFY(gSettings->ProxyServer.isEmpty());
        QCOMPARE(settingsFile(), fileBefore);
    }

    void failedSaveKeepsDialogAndSettings()
    {
        // The trigger aborts every update of the Application table, so saving fails even though
        // the form is valid; init drops it again.
        gDB->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Application "
                                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        frmAppSettings d;
        d.show();
        fillValid(d);
        child<QLineEdit>(d, "txtProxyServer")->setText(QStringLiteral("edited"));
        const QByteArray fileBefore = settingsFile();
        MsgBoxRecorder boxes;
        d.cmdOK_Click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().prompt, QStringLiteral("Unable to save application settings."));
        QVERIFY(d.isVisible());
        // A failed save keeps the dialog open and not accepted, and leaves gSettings at first-run
        // values with none of the form's values copied in, while the settings file stays
        // unchanged.
        QVERIFY(d.result() != QDialog::Accepted);
        QVERIFY(gSettings->NotSetup);
        QVERIFY(gSettings->ProxyServer.isEmpty());
        QVERIFY(gSettings->TimeZone.isEmpty());
        QCOMPARE(settingsFile(), fileBefore);
    }
};

// Creates the application object that the widgets need, then runs each private slot as a test
// case; the .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAppSettingsDialog)
#include "TestAppSettingsDialog.moc"
