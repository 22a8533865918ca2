/*
 * Tests every way out of the close dialog: the three buttons, Escape, and the window's close box.
 * For each, it checks the answer the dialog reports and whether the "do not show" tick is saved
 * into `gSettings`. A store opened in a temporary program folder makes `gSettings` available for
 * the whole run.
 */
#include "TestProgramFolder.h"
#include "dialogs/IDialogs.h"
#include "dialogs/frmCloseZandrift.h"
#include "store/AppSettings.h"
#include "store/Globals.h"

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

// Registered so `CloseAnswer` can be a `QTest` data column and be fetched with `QFETCH`.
Q_DECLARE_METATYPE(CloseAnswer)

// The close question's answer as the window reads it: every way out of the dialog must say what
// it means.
class TestCloseDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;

private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->openStore());
    }
    void cleanupTestCase() { m_folder.reset(); }

    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("doNotAsk");
        QTest::addColumn<CloseAnswer>("result");
        QTest::newRow("Close") << "cmdClose" << false << CloseAnswer::Close;
        QTest::newRow("Do Not Close") << "cmdCancel" << false << CloseAnswer::DoNotClose;
        QTest::newRow("Send to the tray") << "Command1" << false << CloseAnswer::ToTray;
        QTest::newRow("Escape is Do Not Close") << "escape" << false << CloseAnswer::DoNotClose;
        QTest::newRow("the close box closes") << "closebox" << false << CloseAnswer::Close;
        QTest::newRow("Escape saves the ticked box") << "escape" << true << CloseAnswer::DoNotClose;
        QTest::newRow("Do Not Close saves the ticked box") << "cmdCancel" << true << CloseAnswer::DoNotClose;
    }
    void answers()
    {
        QFETCH(QString, how);
        QFETCH(bool, doNotAsk);
        QFETCH(CloseAnswer, result);
        // Reset for each row, because a row that ticks the box leaves the setting at 0 for the
        // next one.
        gSettings->ShowClosingWarning = 1;
        frmCloseZandrift d;
        d.show();
        // The window must be exposed so that the Escape key click reaches it.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.findChild<QCheckBox *>(QStringLiteral("chkDoNotShow"))->setChecked(doNotAsk);
        if (how == QLatin1String("escape"))
            QTest::keyClick(&d, Qt::Key_Escape);
        else if (how == QLatin1String("closebox"))
            d.close();
        else
            d.findChild<QPushButton *>(how)->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.answer(), result);
        // Whatever way the dialog was left, Escape and Do Not Close included, the setting becomes
        // 0 only when the box was ticked.
        QCOMPARE(int(gSettings->ShowClosingWarning), doNotAsk ? 0 : 1);
    }
};

QTEST_MAIN(TestCloseDialog)
#include "TestCloseDialog.moc"
