// The dial-up procedures over our fake nmcli (tests/data/fake_nmcli), which keeps its
// connections in a state file and logs every call.
#include "MsgBoxRecorder.h"
#include "TestProgramFolder.h"
#include "engine/modComm.h"
#include "platform/DialUpComponent.h"
#include "platform/Recordset.h"
#include "store/AppSettings.h"
#include "store/BSN_Log.h"
#include "store/Globals.h"

#include "platform/Database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

namespace {
// name, uuid, type, active, user name
const char *kPhoneBook = "Home Modem\tu1\tgsm\t0\tstored\n"
                         "Office LAN\tu2\t802-3-ethernet\t1\t\n"
                         "DSL\tu3\tpppoe\t0\t\n"
                         "Phone\tu4\tbluetooth\t0\t\n";
} // namespace

// Tests modComm's dial-up functions against a fake nmcli placed first on PATH. The fake keeps its
// connections in a state file of tab-separated lines and logs each call on a line of its own. Each
// test gets a fresh program folder and store and starts from the four-entry kPhoneBook.
class TestModComm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void entryFoundOnlyByExactName_data();
    void entryFoundOnlyByExactName();
    void unresolvedEntryDialsNothing();
    void credentialsSetOnlyWhenNotEmpty_data();
    void credentialsSetOnlyWhenNotEmpty();
    void dialBringsConnectionUp();
    void userNameFailureStillDials();
    void alreadyConnectedIsToldThenDialled();
    void hangUpAllEndsEveryOpenConnection();
    void hangUpWithNothingOpenDoesNothing();
    void componentErrorsMapped_data();
    void componentErrorsMapped();
    void onlineTests_data();
    void onlineTests();
    void onlineTestNeverHangs();
    void withoutNmcliThereIsNothing();
    void connectMenuWhenConnected();

private:
    // setState and state write and read the fake's state file, calls reads its call log, and
    // logRows lists the Logs table as auction key, colon, message, in key order.
    void setState(const QByteArray &state);
    QByteArray state() const;
    QStringList calls() const;
    QStringList logRows() const;

    // The PATH from before the tests, restored in cleanup.
    QByteArray m_path;
    QString m_fakeDir;
    std::unique_ptr<TestProgramFolder> m_folder;
};

void TestModComm::initTestCase()
{
    // Saved once, so that each test can put the fake's folder in front of it and cleanup can
    // restore it.
    m_path = qgetenv("PATH");
    m_fakeDir = QStringLiteral(ZANDRIFT_TEST_DATA "/fake_nmcli");
}

void TestModComm::init()
{
    // A new folder and store for each test, so log rows and the fake's files never carry over.
    m_folder = std::make_unique<TestProgramFolder>();
    QVERIFY(m_folder->isValid());
    QVERIFY(m_folder->openStore());
    // Connection type 0 with no dial-up credentials is the starting point; tests that need other
    // settings set them.
    gSettings->ConnectionType = 0;
    gSettings->DialupUserName.clear();
    gSettings->DialupPassword.clear();
    // The fake's folder comes first on PATH, so its nmcli is found before any installed one; its
    // state file and call log live in the test folder.
    qputenv("PATH", m_fakeDir.toUtf8() + ':' + m_path);
    qputenv("FAKE_NMCLI_STATE", m_folder->file(QStringLiteral("nm-state")).toUtf8());
    qputenv("FAKE_NMCLI_LOG", m_folder->file(QStringLiteral("nm-calls")).toUtf8());
    // No simulated failure unless a test sets one.
    qunsetenv("FAKE_NMCLI_FAIL");
    setState(kPhoneBook);
}

void TestModComm::cleanup()
{
    // The slowdown and PATH are undone even after a failed test, and ReleaseGlobals runs before
    // the folder is removed.
    qunsetenv("FAKE_NMCLI_SLEEP");
    qputenv("PATH", m_path);
    ReleaseGlobals();
    m_folder.reset();
}

void TestModComm::setState(const QByteArray &s)
{
    QFile f(m_folder->file(QStringLiteral("nm-state")));
    // Truncate replaces the whole state, so each setState starts a new phone book.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(s);
}

QByteArray TestModComm::state() const
{
    QFile f(m_folder->file(QStringLiteral("nm-state")));
    // A missing or unreadable file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList TestModComm::calls() const
{
    QFile f(m_folder->file(QStringLiteral("nm-calls")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Blank lines are dropped, so an absent or empty log gives an empty list.
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList TestModComm::logRows() const
{
    QStringList out;
    auto rs = gDB->openQuery(QStringLiteral("SELECT LOG_Auction, LOG_Message FROM Logs ORDER BY LOG_Primary"));
    for (; !rs->eof(); rs->moveNext()) {
        out << QString::number(rs->value(QStringLiteral("LOG_Auction")).toInt()) + QStringLiteral(":") +
                   rs->value(QStringLiteral("LOG_Message")).toString();
    }
    return out;
}

void TestModComm::entryFoundOnlyByExactName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    // The index counts dial-up kinds only: the ethernet entry is skipped, so DSL is 1 and Phone 2.
    // Matching is exact, so a different case or a trailing blank gives -1.
    QTest::newRow("exact") << "Home Modem" << 0;
    QTest::newRow("other case") << "home modem" << -1;
    QTest::newRow("trailing blank") << "Home Modem " << -1;
    QTest::newRow("second dial-up kind") << "DSL" << 1;
    QTest::newRow("bluetooth") << "Phone" << 2;
    QTest::newRow("not a dial-up kind") << "Office LAN" << -1;
}

void TestModComm::entryFoundOnlyByExactName()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(int(FindPhoneBookEntry(name)), index);
}

void TestModComm::unresolvedEntryDialsNothing()
{
    MsgBoxRecorder boxes;
    // A name in the wrong case does not resolve: one exclamation box without a title, and nothing
    // is dialled or logged.
    DialConnection(QStringLiteral("home modem"), true);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].prompt, QStringLiteral("Unable to resolve Phonebook Entry, make sure you have the correct "
                                                   "dialup network connection chosen."));
    QCOMPARE(boxes.boxes[0].icon, MsgBox::Icon::Exclamation);
    QCOMPARE(boxes.boxes[0].title, QString());
    QVERIFY(calls().filter(QStringLiteral(" up ")).isEmpty());
    QVERIFY(logRows().isEmpty());
}

void TestModComm::credentialsSetOnlyWhenNotEmpty_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("neither") << ""
                             << "";
    QTest::newRow("user name only") << "bob"
                                    << "";
    // Characters with special meaning in forms and URLs check that the password reaches the fake
    // unchanged.
    QTest::newRow("password only") << ""
                                   << "p&ss= w%rd";
    // A blank and a "!", which no temporary file's name holds: the check below cannot match by chance.
    QTest::newRow("both") << "bob"
                          << "pw 9!";
}

void TestModComm::credentialsSetOnlyWhenNotEmpty()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    gSettings->DialupUserName = user;
    gSettings->DialupPassword = password;
    MsgBoxRecorder boxes;
    DialConnection(QStringLiteral("Home Modem"), false);
    QVERIFY(boxes.boxes.isEmpty());
    const QStringList c = calls();
    // The user name goes through a temporary modify, so it applies to this dial only. Without a
    // name there is no modify, and the entry keeps the user name already stored.
    QCOMPARE(c.filter(QStringLiteral("modify --temporary")).size(), user.isEmpty() ? 0 : 1); // not saved in the profile
    // The fake's Home Modem line must show it active (1) with the user name in force.
    QCOMPARE(state().contains("Home Modem\tu1\tgsm\t1\t" + (user.isEmpty() ? QStringLiteral("stored") : user).toUtf8() +
                              "\n"),
             true);
    // The fake logs a password it receives as a "secrets gsm.password:" line: exactly one when a
    // password is set, none otherwise.
    const QStringList secrets = c.filter(QRegularExpression(QStringLiteral("^secrets ")));
    QCOMPARE(secrets,
             password.isEmpty() ? QStringList() : QStringList{QStringLiteral("secrets gsm.password:") + password});
    // The password travels by a passwd-file argument; the loop checks that no such command line
    // holds the password text itself.
    QCOMPARE(c.filter(QStringLiteral("passwd-file")).size(), password.isEmpty() ? 0 : 1);
    for (const QString &line : c.filter(QStringLiteral("passwd-file"))) // never on a command line
        QVERIFY(!line.contains(password));
}

void TestModComm::dialBringsConnectionUp()
{
    // Of kPhoneBook's dial-up entries none is active at first; the active LAN does not count.
    QVERIFY(!IsOnlineForBid());
    DialConnection(QStringLiteral("DSL"), false);
    // A dial the user did not ask for passes --wait 0 and does not wait for the line.
    QVERIFY(calls().contains(QStringLiteral("--wait 0 connection up uuid u3")));
    QVERIFY(IsOnlineForBid());
    // DSL is up now: the second dial is told so first.
    MsgBoxRecorder boxes;
    DialConnection(QStringLiteral("Home Modem"), true); // the user asked: the dial waits for the line
    QVERIFY(calls().contains(QStringLiteral("--wait 60 connection up uuid u1")));
    // The one box is the notice that a connection is already up, since DSL is active.
    QCOMPARE(boxes.boxes.size(), 1);
}

void TestModComm::userNameFailureStillDials()
{
    gSettings->DialupUserName = QStringLiteral("bob");
    // Makes the fake's modify call fail, so the user-name override cannot be applied.
    qputenv("FAKE_NMCLI_FAIL", "modify=4");
    MsgBoxRecorder boxes;
    DialConnection(QStringLiteral("Home Modem"), false);
    // The dial still goes ahead after the failed override, and the entry ends up active.
    QVERIFY(calls().contains(QStringLiteral("--wait 0 connection up uuid u1")));
    QVERIFY(state().contains("Home Modem\tu1\tgsm\t1\t"));
    QCOMPARE(logRows().size(), 1); // the failed override is reported, once
    QVERIFY(boxes.boxes.isEmpty());
}

void TestModComm::alreadyConnectedIsToldThenDialled()
{
    // DSL is active and Home Modem closed: the interactive dial first reports the open
    // connection's state, then dials.
    setState("DSL\tu3\tpppoe\t1\t\nHome Modem\tu1\tgsm\t0\t\n");
    MsgBoxRecorder boxes;
    DialConnection(QStringLiteral("Home Modem"), true);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].prompt, QStringLiteral("Already Connected, Connection State: activated"));
    QVERIFY(calls().contains(QStringLiteral("--wait 60 connection up uuid u1")));
}

void TestModComm::hangUpAllEndsEveryOpenConnection()
{
    // Three active connections, one of them ethernet.
    setState("Home Modem\tu1\tgsm\t1\t\nOffice LAN\tu2\t802-3-ethernet\t1\t\nDSL\tu3\tpppoe\t1\t\n");
    QVERIFY(IsOnline());
    HangUpAll();
    // Only the dial-up kinds are brought down, in the order of the state file.
    QCOMPARE(calls().filter(QStringLiteral("down")),
             (QStringList{QStringLiteral("connection down uuid u1"), QStringLiteral("connection down uuid u3")}));
    QVERIFY(!IsOnline());
    QVERIFY(state().contains("Office LAN\tu2\t802-3-ethernet\t1")); // not ours to hang up
}

void TestModComm::hangUpWithNothingOpenDoesNothing()
{
    MsgBoxRecorder boxes;
    qputenv("FAKE_NMCLI_FAIL", "down=5");
    // Nothing is open, so this call issues no down at all; the second call below has DSL open and
    // its down fails, yet there is no box or log row, and one down call in all.
    HangUpAll();
    setState("DSL\tu3\tpppoe\t1\t\n");
    HangUpAll(); // the failing hang-up is ignored too
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(logRows().isEmpty());
    QCOMPARE(calls().filter(QStringLiteral("down")).size(), 1);
}

void TestModComm::componentErrorsMapped_data()
{
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<QString>("row");
    // Each row gives the fake's up failure setting, the expected log text, and the number in the
    // box title. Only the last row's failure is shown in a box, titled with kObjectErrorBase plus
    // 2001.
    QTest::addColumn<int>("boxNumber"); // 0: no box
    QTest::newRow("activation failed: its own text") << QByteArray("up=4") << "Error: simulated up failure." << 0;
    QTest::newRow("timed out: its own text") << QByteArray("up=3") << "Error: simulated up failure." << 0;
    QTest::newRow("not supported (120)") << QByteArray("up=2") << "Error: simulated up failure." << 0;
    QTest::newRow("not running (1911)") << QByteArray("up=8") << "Ras is not Properly Configured on this machine" << 0;
    QTest::newRow("bad handle (6)") << QByteArray("up=5")
                                    << "Error: simulated up failure.: Often The Result Of An Invalid Connection Handle"
                                    << 0;
    QTest::newRow("anything else: logged and shown")
        << QByteArray("up=1") << "Error: simulated up failure." << DialUpComponent::kObjectErrorBase + 2001;
}

void TestModComm::componentErrorsMapped()
{
    QFETCH(QByteArray, fail);
    QFETCH(QString, row);
    QFETCH(int, boxNumber);
    qputenv("FAKE_NMCLI_FAIL", fail);
    // Errors are reported, never thrown at the caller; a box only when the user asked for the dial.
    for (const bool interactive : {true, false}) {
        // Logs are cleared for each pass, so each pass checks only its own row.
        gDB->execute(QStringLiteral("DELETE FROM Logs"));
        MsgBoxRecorder boxes;
        DialConnection(QStringLiteral("Home Modem"), interactive);
        // Every case logs exactly one general row, with auction key 0 and the mapped text.
        QCOMPARE(logRows(), QStringList{QStringLiteral("0:") + row});
        if (boxNumber == 0 || !interactive) {
            QVERIFY(boxes.boxes.isEmpty());
        } else {
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes[0].prompt, row);
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("Error: ") + QString::number(boxNumber));
            QCOMPARE(boxes.boxes[0].icon, MsgBox::Icon::Critical);
        }
    }
}

void TestModComm::onlineTests_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("dialUp"); // the dial-up connection: 0 closed, 1 up, 2 still activating
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("onlineForBid");
    QTest::addColumn<bool>("asks");
    // Type 0 counts only an open dial-up line; type 1 is online whatever the line's state but bids
    // only over an open one; types 2 and 3 are online without asking nmcli at all.
    QTest::newRow("dial-up, closed") << 0 << QByteArray("0") << false << false << true;
    QTest::newRow("dial-up, open") << 0 << QByteArray("1") << true << true << true;
    QTest::newRow("dial-up, still activating") << 0 << QByteArray("2") << false << false << true;
    QTest::newRow("AOL, closed") << 1 << QByteArray("0") << true << false << true;
    QTest::newRow("AOL, still activating") << 1 << QByteArray("2") << true << false << true;
    QTest::newRow("direct") << 2 << QByteArray("0") << true << true << false;
    QTest::newRow("proxy") << 3 << QByteArray("0") << true << true << false;
}

void TestModComm::onlineTests()
{
    QFETCH(int, type);
    QFETCH(QByteArray, dialUp);
    QFETCH(bool, online);
    QFETCH(bool, onlineForBid);
    QFETCH(bool, asks);
    gSettings->ConnectionType = type;
    // The LAN is always active, so in the dial-up cases the dial-up line's column alone decides
    // the result.
    setState("DSL\tu3\tpppoe\t" + dialUp + "\t\nOffice LAN\tu2\t802-3-ethernet\t1\t\n");
    QCOMPARE(IsOnline(), online);
    QCOMPARE(IsOnlineForBid(), onlineForBid);
    // asks is whether the two checks called nmcli at all.
    QCOMPARE(!calls().isEmpty(), asks);
}

void TestModComm::onlineTestNeverHangs()
{
    // An nmcli that does not answer holds the window for at most a second.
    setState("DSL\tu3\tpppoe\t1\t\n");
    // The fake now sleeps five seconds before answering.
    qputenv("FAKE_NMCLI_SLEEP", "5");
    QElapsedTimer clock;
    clock.start();
    // Past the limit the check throws DialUpError instead of waiting for the answer.
    QVERIFY_THROWS_EXCEPTION(DialUpError, IsOnlineForBid());
    // One second, and room for a busy machine; the nmcli above would take five.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    qunsetenv("FAKE_NMCLI_SLEEP");
    // Once the fake answers again, the same check passes with DSL up.
    QVERIFY(IsOnlineForBid());
}

void TestModComm::withoutNmcliThereIsNothing()
{
    // With no nmcli on PATH there is an empty phone book, no open connection and no online state.
    // Dialling explains the missing tool in one box, and hanging up logs nothing.
    qputenv("PATH", "/nonexistent");
    DialUpComponent component;
    QCOMPARE(component.PhoneBookCount(), 0);
    QCOMPARE(component.OpenConnectionCount(), 0);
    QVERIFY(!IsOnline());
    MsgBoxRecorder boxes;
    DialConnection(QStringLiteral("Home Modem"), true);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].prompt,
             QStringLiteral("Unable to dial: NetworkManager's nmcli was not found on this computer.  Install "
                            "NetworkManager, or choose another connection type in the system settings."));
    QCOMPARE(boxes.boxes[0].icon, MsgBox::Icon::Exclamation);
    HangUpAll();
    QVERIFY(logRows().isEmpty());
}

void TestModComm::connectMenuWhenConnected()
{
    setState("DSL\tu3\tpppoe\t1\t\n");
    MsgBoxRecorder boxes;
    // With a line already up, Connect only shows an information box and dials nothing.
    ActionsConnect();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].prompt, QStringLiteral("You are already connected to the internet"));
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Alerady Connected"));
    QCOMPARE(boxes.boxes[0].icon, MsgBox::Icon::Information);
    QVERIFY(calls().filter(QStringLiteral(" up ")).isEmpty());

    // After disconnecting, Home Modem is added and made the chosen entry; Connect then dials it
    // with --wait 60 and shows no new box.
    ActionsDisconnect();
    setState(state() + "Home Modem\tu1\tgsm\t0\t\n");
    gSettings->PhoneBookEntry = QStringLiteral("Home Modem");
    ActionsConnect();
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY(calls().contains(QStringLiteral("--wait 60 connection up uuid u1")));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestModComm)
#include "TestModComm.moc"
