/*
 * Qt Test cases drive the sign-in dialog against a fresh store for every test. Each test adds
 * users through the fixture, reloads gUsers from gDB, builds the dialog, fills the combo and
 * password box by object name, and clicks buttons. It then checks the message boxes captured by a
 * MsgBoxRecorder, along with gCurrentUser and the dialog result. Flows that need a modal dialog
 * register a callback with whenModal before exec; the callback acts on the shown dialog and sets a
 * flag that the test checks afterwards. init and cleanup bracket every test, so users never carry
 * over between tests.
 */
#include "ModalDriver.h"
#include "MsgBoxRecorder.h"
#include "TestProgramFolder.h"
#include "UsersFixture.h"
#include "dialogs/frmAucNewUser.h"
#include "dialogs/frmSignin.h"
#include "store/Globals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace UsersFixture;

namespace {
// Looks the user list up by its object name, so renaming the widget in the dialog breaks every
// test that uses it.
QComboBox *names(QDialog &d)
{
    return d.findChild<QComboBox *>(QStringLiteral("cboUserName"));
}
// Takes a QWidget rather than a dialog type, so the same lookup serves both the sign-in dialog and
// the wizard.
QPushButton *button(QWidget *d, const char *name)
{
    return d->findChild<QPushButton *>(QLatin1String(name));
}

// Selects the user by exact, case-sensitive text, so "bob" and "Bob" are different entries. A name
// missing from the list gives -1 from findText, which leaves nothing chosen. The password is typed
// after the choice.
void choose(frmSignin &d, const QString &name, const QString &password)
{
    names(d)->setCurrentIndex(names(d)->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    d.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(password);
}
} // namespace

class TestSignin : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;

private slots:
    void init()
    {
        // Each test gets its own folder, and openStore must succeed before any user is added to
        // it.
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->openStore());
    }
    // Dropping the folder here means the next init starts from an empty store.
    void cleanup() { m_folder.reset(); }

    void listsNamesSortedWithNothingChosen()
    {
        addUser(QStringLiteral("bob"));
        addUser(QStringLiteral("Carl"));
        addUser(QStringLiteral("Ann"));
        // gUsers is reloaded after the inserts so that the dialog built next lists all three
        // users.
        gUsers->Init(*gDB);
        frmSignin d(nullptr);
        QComboBox *list = names(d);
        QCOMPARE(list->count(), 3);
        // The list is sorted without regard to case, giving Ann, bob, Carl. A case-sensitive sort
        // would put "Carl" before "bob".
        QCOMPARE(list->itemText(0), QStringLiteral("Ann"));
        QCOMPARE(list->itemText(1), QStringLiteral("bob"));
        QCOMPARE(list->itemText(2), QStringLiteral("Carl"));
        QVERIFY(!list->isEditable());
        // With index -1 both buttons stay disabled until a user is chosen, as the next checks
        // show.
        QCOMPARE(list->currentIndex(), -1);
        QVERIFY(!button(&d, "cmdOK")->isEnabled());
        QVERIFY(!button(&d, "cmdPasswordHint")->isEnabled());
        list->setCurrentIndex(1);
        QVERIFY(button(&d, "cmdOK")->isEnabled());
        QVERIFY(button(&d, "cmdPasswordHint")->isEnabled());
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->echoMode(), QLineEdit::Password);
    }

    void password_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("signsIn");

        // A name with an apostrophe still signs in. The comparison ignores case ("Secret" against
        // "sECRET"), while one extra letter fails. An empty stored string matches empty typing,
        // but a null QVariant never matches, not even empty typing.
        QTest::newRow("apostrophe in the name") << "O'Hara" << QVariant(QStringLiteral("pw")) << "pw" << true;
        QTest::newRow("letter case ignored") << "Ann" << QVariant(QStringLiteral("Secret")) << "sECRET" << true;
        QTest::newRow("wrong password") << "Ann" << QVariant(QStringLiteral("Secret")) << "secrets" << false;
        QTest::newRow("empty stored, empty typed")
            << QStringLiteral("Ann") << QVariant(QString(QStringLiteral(""))) << QStringLiteral("") << true;
        QTest::newRow("no stored value never matches") << "Ann" << QVariant() << "" << false;
    }
    void password()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(bool, signsIn);

        // Bob is signed in first so that the failing rows can prove a failed attempt leaves him as
        // the current user.
        const qint32 previous = addUser(QStringLiteral("Bob"), QStringLiteral("x"));
        const qint32 key = addUser(name, stored);
        gUsers->Init(*gDB);
        CurrentUser::instance().signIn(gUsers->GetUserByPrimary(previous));

        MsgBoxRecorder boxes;
        frmSignin d(nullptr);
        choose(d, name, typed);
        QTest::mouseClick(button(&d, "cmdOK"), Qt::LeftButton);

        if (signsIn) {
            QVERIFY(boxes.boxes.isEmpty());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QVERIFY(gCurrentUser);
            QCOMPARE(gCurrentUser->PrimaryKey, key);
        } else {
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes[0].prompt, QStringLiteral("Password incorrect for ") + name);
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("Invalid Password"));
            QCOMPARE(boxes.boxes[0].icon, MsgBox::Icon::Exclamation);
            QCOMPARE(d.result(), int(QDialog::Rejected));
            // After a failure the typed text stays in the box rather than being cleared.
            QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->text(), typed);
            QCOMPARE(gCurrentUser->PrimaryKey, previous);
        }
    }

    void hint_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("prompt");
        // The prompt text is compared exactly, including its wording when there is no hint.
        QTest::newRow("none") << ""
                              << "You do not have a Password Hint.";
        QTest::newRow("some") << "First cat's name"
                              << "You Password Hint: First cat's name";
    }
    void hint()
    {
        QFETCH(QString, hint);
        QFETCH(QString, prompt);
        addUser(QStringLiteral("Ann"), QStringLiteral("pw"), hint);
        gUsers->Init(*gDB);
        MsgBoxRecorder boxes;
        frmSignin d(nullptr);
        // The password is left empty because the hint button only needs a chosen user.
        choose(d, QStringLiteral("Ann"), QString());
        QTest::mouseClick(button(&d, "cmdPasswordHint"), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].prompt, prompt);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Password Hint"));
        QCOMPARE(boxes.boxes[0].icon, MsgBox::Icon::Information);
        // Asking for a hint signs no one in.
        QVERIFY(!gCurrentUser);
    }

    void cancelAfterFailedAttemptKeepsPreviousUser()
    {
        const qint32 bob = addUser(QStringLiteral("Bob"), QStringLiteral("b"));
        addUser(QStringLiteral("Ann"), QStringLiteral("a"));
        gUsers->Init(*gDB);
        CurrentUser::instance().signIn(gUsers->GetUserByPrimary(bob));
        MsgBoxRecorder boxes;
        frmSignin d(nullptr);
        bool acted = false;
        // The callback runs while d.exec() is modal: one wrong password, then Cancel. Exactly one
        // recorded box shows that OK raised the error without closing the dialog.
        whenModal<frmSignin>(
            [](frmSignin &sRef) {
                frmSignin *s = &sRef;
                choose(*s, QStringLiteral("Ann"), QStringLiteral("wrong"));
                QTest::mouseClick(button(s, "cmdOK"), Qt::LeftButton);
                QTest::mouseClick(button(s, "cmdCancel"), Qt::LeftButton);
            },
            &acted);
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QVERIFY(acted);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(gCurrentUser->PrimaryKey, bob);
    }

    // No user at all: the wizard comes first, and the sign-in closes by itself once the wizard
    // created a user and signed them in.
    void noUsersRunsTheWizard_data()
    {
        QTest::addColumn<bool>("finish");
        QTest::addColumn<bool>("signInNow");
        QTest::newRow("created and signed in") << true << true;
        QTest::newRow("created, not signed in") << true << false;
        QTest::newRow("wizard cancelled") << false << false;
    }
    void noUsersRunsTheWizard()
    {
        QFETCH(bool, finish);
        QFETCH(bool, signInNow);
        // The store from init has no users, and signOut also clears the current user, so the
        // wizard path is taken.
        CurrentUser::instance().signOut();
        MsgBoxRecorder boxes;
        frmSignin d(nullptr);
        bool wizardRan = false;
        // The wizard either escapes or fills four fields with "first" and clicks OK, with
        // chkSignIn following the row.
        whenModal<frmAucNewUser>(
            [finish, signInNow](frmAucNewUser &wRef) {
                frmAucNewUser *w = &wRef;
                if (!finish) {
                    QTest::keyClick(w, Qt::Key_Escape);
                    return;
                }
                for (const char *box : {"txtEbayUserName", "txtEbayUserPassword", "txtEmail", "txtZandroUser"})
                    w->findChild<QLineEdit *>(QLatin1String(box))->setText(QStringLiteral("first"));
                w->findChild<QCheckBox *>(QStringLiteral("chkSignIn"))->setChecked(signInNow);
                QTest::mouseClick(button(w, "cmdOK"), Qt::LeftButton);
            },
            &wizardRan);
        bool signinShown = false;
        // The sign-in list is expected only when nobody was signed in by the wizard; it is
        // rejected there after its contents are checked.
        if (!signInNow) {
            whenModal<frmSignin>(
                [finish](frmSignin &sRef) {
                    frmSignin *s = &sRef;
                    // A user made without signing in can be chosen; with none, nothing can be.
                    QCOMPARE(names(*s)->count(), finish ? 1 : 0);
                    QVERIFY(!button(s, "cmdOK")->isEnabled());
                    s->reject();
                },
                &signinShown);
        }
        const int result = d.exec();
        QVERIFY(wizardRan);
        QVERIFY(boxes.boxes.isEmpty());
        if (signInNow) {
            QCOMPARE(result, int(QDialog::Accepted));
            // When the wizard signs someone in, the sign-in dialog returns Accepted without
            // staying visible.
            QVERIFY(!d.isVisible());
            QVERIFY(gCurrentUser);
            // "first" here comes from the txtZandroUser field filled in the wizard.
            QCOMPARE(gCurrentUser->ZandroName, QStringLiteral("first"));
        } else {
            QVERIFY(signinShown);
            QCOMPARE(result, int(QDialog::Rejected));
            QVERIFY(!gCurrentUser);
        }
    }

    void databaseErrorIsShownAndSurvived()
    {
        addUser(QStringLiteral("Ann"), QStringLiteral("a"));
        gUsers->Init(*gDB);
        MsgBoxRecorder boxes;
        frmSignin d(nullptr);
        choose(d, QStringLiteral("Ann"), QStringLiteral("a"));
        // Renaming the table after the list has loaded makes the OK click's database access fail.
        gDB->execute(QStringLiteral("ALTER TABLE Users RENAME TO UsersGone"));
        QTest::mouseClick(button(&d, "cmdOK"), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Database Error"));
        QVERIFY(!gCurrentUser);
        QCOMPARE(d.result(), int(QDialog::Rejected));

        // Loading meets the same error: a message, an empty list, no wizard.
        boxes.boxes.clear();
        // A second dialog is built over the renamed table to check the loading path.
        frmSignin again(nullptr);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(names(again)->count(), 0);
    }
};

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestSignin)
#include "TestSignin.moc"
