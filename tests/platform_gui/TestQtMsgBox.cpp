#include "platform/MsgBox.h"
#include "platform_gui/QtMsgBox.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QtTest>

using Answer = MsgBox::Answer;
using Buttons = MsgBox::Buttons;

Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Buttons)

namespace {

QMessageBox *boxTitled(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->windowTitle() == title)
            return box;
    }
    return nullptr;
}

} // namespace

// The real boxes behind MsgBox: what each way out of a waiting box answers, and a box that does
// not wait.
class TestQtMsgBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QtMsgBox::install(); }

    // Enter presses the named default, else the first button; Escape gives Cancel, else No,
    // else OK. A prompt from the site or a user is shown as it stands, never as rich text.
    void waitingBoxAnswers_data()
    {
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<int>("named"); // the default named, as an Answer; -1 for none
        QTest::addColumn<int>("key");
        QTest::addColumn<Answer>("answer");
        QTest::newRow("OK, Enter") << Buttons::Ok << -1 << int(Qt::Key_Return) << Answer::Ok;
        QTest::newRow("OK, Escape") << Buttons::Ok << -1 << int(Qt::Key_Escape) << Answer::Ok;
        QTest::newRow("OK/Cancel, Enter") << Buttons::OkCancel << -1 << int(Qt::Key_Return) << Answer::Ok;
        QTest::newRow("OK/Cancel, Escape") << Buttons::OkCancel << -1 << int(Qt::Key_Escape) << Answer::Cancel;
        QTest::newRow("OK/Cancel, Enter on a named Cancel")
            << Buttons::OkCancel << int(Answer::Cancel) << int(Qt::Key_Return) << Answer::Cancel;
        QTest::newRow("Yes/No, Enter") << Buttons::YesNo << -1 << int(Qt::Key_Return) << Answer::Yes;
        QTest::newRow("Yes/No, Escape") << Buttons::YesNo << -1 << int(Qt::Key_Escape) << Answer::No;
        QTest::newRow("Yes/No, Enter on a named No")
            << Buttons::YesNo << int(Answer::No) << int(Qt::Key_Return) << Answer::No;
        QTest::newRow("Yes/No/Cancel, Enter") << Buttons::YesNoCancel << -1 << int(Qt::Key_Return) << Answer::Yes;
        QTest::newRow("Yes/No/Cancel, Escape") << Buttons::YesNoCancel << -1 << int(Qt::Key_Escape) << Answer::Cancel;
    }
    void waitingBoxAnswers()
    {
        QFETCH(Buttons, buttons);
        QFETCH(int, named);
        QFETCH(int, key);
        QFETCH(Answer, answer);
        const QString prompt = QStringLiteral("<b>Item</b> & \"lamp\"?");
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        QTimer press;
        press.setInterval(10);
        connect(&press, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            press.stop();
            shown = box->text();
            format = box->textFormat();
            QTest::keyClick(box, Qt::Key(key));
        });
        press.start();
        const std::optional<Answer> defaultAnswer =
            named < 0 ? std::nullopt : std::optional<Answer>(static_cast<Answer>(named));
        QCOMPARE(MsgBox::show(prompt, QStringLiteral("A question"), MsgBox::Icon::Question, buttons, defaultAnswer),
                 answer);
        QCOMPARE(shown, prompt);
        QCOMPARE(format, Qt::PlainText);
    }

    // A box that does not wait comes back at once and stays up until closed. In front of a
    // modal dialog it is nobody's child, so the dialog's closing does not take it away.
    void boxThatDoesNotWait()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        MsgBox::notify(QStringLiteral("<i>Snipe</i> placed"), QStringLiteral("Over the window"),
                       MsgBox::Icon::Information);
        QPointer<QMessageBox> box = boxTitled(QStringLiteral("Over the window"));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->parentWidget(), &window);
        box->close();
        QTRY_VERIFY(!box); // deleted once closed

        auto *dialog = new QDialog(&window);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        MsgBox::notify(QStringLiteral("Placed"), QStringLiteral("Over a dialog"), MsgBox::Icon::Information);
        box = boxTitled(QStringLiteral("Over a dialog"));
        QVERIFY(box);
        QVERIFY(box->parentWidget() != dialog);
        delete dialog;
        QVERIFY(box);
        QVERIFY(box->isVisible());
        box->close();
        QTRY_VERIFY(!box);
    }
};

QTEST_MAIN(TestQtMsgBox)
#include "TestQtMsgBox.moc"
