/*
 * Tests the status bar pane, building a fresh pane in each test over a throwaway program folder
 * that init opens. The pane gets a callback that reports the queue count, which the tests drive
 * through m_queued. The tests check the status texts and their defaults, that markup in any label
 * shows as plain text, and that both clocks read the frozen program clock with the settings' time
 * offset. They also check which panels stay whole at each width, and the already-queued message
 * box. cleanup unfreezes the clock so a frozen time never carries into the next test.
 */
#include "MsgBoxRecorder.h"
#include "ShownToolTip.h"
#include "TestProgramFolder.h"
#include "mainwindow/StatusBarPane.h"
#include "platform/Clock.h"
#include "store/AppSettings.h"
#include "store/Globals.h"

#include <QLabel>
#include <QtTest>

class TestStatusBarPane : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    // Count the pane's queue callback returns; reset to 0 in init so each test starts from an
    // empty queue.
    int m_queued = 0;

private slots:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->openStore());
        m_queued = 0;
    }
    void cleanup()
    {
        Clock::unfreeze();
        m_folder.reset();
    }

    void setStatusText()
    {
        // The callback captures this and reads m_queued on each call, so the 4 set just after
        // construction still reaches the pane.
        StatusBarPane pane([this] { return m_queued; });
        m_queued = 4;
        QString action, step;
        // Empty strings come back filled in place with the defaults, and the third panel reads one
        // more than the callback's count: 4 gives "Items in Queue: 5".
        pane.SetStatusText(action, step);
        QCOMPARE(action, QStringLiteral("None"));
        QCOMPARE(step, QStringLiteral("Complete"));
        QCOMPARE(pane.statusPanel(1), QStringLiteral("None"));
        QCOMPARE(pane.statusPanel(2), QStringLiteral("Complete"));
        QCOMPARE(pane.statusPanel(3), QStringLiteral("Items in Queue: 5"));

        QString refresh = QStringLiteral("Refreshing Auction #7"), sending = QStringLiteral("Request Sent");
        pane.SetStatusText(refresh, sending);
        QCOMPARE(pane.statusPanel(1), refresh);
        QCOMPARE(pane.statusPanel(2), sending);

        pane.setStatusPanel(3, QStringLiteral("Items in Queue: 0"));
        QCOMPARE(pane.statusPanel(3), QStringLiteral("Items in Queue: 0"));
        // Only panels 1 to 3 exist: a write to panel 4 changes nothing and a read of it gives an
        // empty string.
        pane.setStatusPanel(4, QStringLiteral("nowhere"));
        QCOMPARE(pane.statusPanel(4), QString());
    }

    void panelsShowMarkupAsText()
    {
        StatusBarPane pane([] { return 0; });
        // Markup in a status text must show as the literal characters, so every one of the five
        // labels is checked for Qt::PlainText.
        const QString hostile = QStringLiteral("Adding Auction #<img src=x><b>1</b>");
        pane.setStatusPanel(1, hostile);
        pane.setStatusPanel(2, QStringLiteral("An Error Occurred - 500:<a href='x'>down</a>"));
        for (const char *name : {"stsMainPanel1", "stsMainPanel2", "stsMainPanel3", "lblLocalTime", "lblEbayTime"}) {
            auto *label = pane.findChild<QLabel *>(QLatin1String(name));
            QVERIFY2(label, name);
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QCOMPARE(pane.findChild<QLabel *>(QStringLiteral("stsMainPanel1"))->text(), hostile);
        // The tooltip that tells a cut panel's whole text shows it as text too.
        QCOMPARE(shownToolTip(pane.findChild<QLabel *>(QStringLiteral("stsMainPanel1"))->toolTip()), hostile);
        QCOMPARE(shownToolTip(pane.findChild<QLabel *>(QStringLiteral("stsMainPanel2"))->toolTip()),
                 QStringLiteral("An Error Occurred - 500:<a href='x'>down</a>"));
    }

    void clocksReadTheProgramClock_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("site");
        // The offset is the hours the site clock runs behind local: 12:00 PM less 3 gives 9:00 AM,
        // and -13 gives 1:00 AM on the next day.
        QTest::newRow("same clock") << 0 << "eBay: 3/14/2027 12:00:00 PM";
        QTest::newRow("three hours behind") << 3 << "eBay: 3/14/2027 9:00:00 AM";
        QTest::newRow("ahead across midnight") << -13 << "eBay: 3/15/2027 1:00:00 AM";
        // 12:00 PM less 12 hours lands exactly on midnight, where the site reading shows the date
        // with no time.
        QTest::newRow("behind to midnight") << 12 << "eBay: 3/14/2027";
    }
    void clocksReadTheProgramClock()
    {
        QFETCH(int, offset);
        QFETCH(QString, site);
        gSettings->TimeOffset = static_cast<qint16>(offset);
        // Far from the system's date, so a reading of the system clock would show.
        Clock::freeze(QDateTime(QDate(2027, 3, 14), QTime(12, 0, 0)));
        StatusBarPane pane([] { return 0; });
        // Before the first timer tick the labels show only their captions.
        QCOMPARE(pane.lblLocalTime()->text(), QStringLiteral("Local Time"));
        QCOMPARE(pane.lblEbayTime()->text(), QStringLiteral("Ebay Time"));
        pane.tmrDateTime_Timer();
        QCOMPARE(pane.lblLocalTime()->text(), QStringLiteral("Local: 3/14/2027 12:00:00 PM"));
        QCOMPARE(pane.lblEbayTime()->text(), site);
        // 1500 ms later the time is 12:00:01.5, which shows as 12:00:01 because the seconds are
        // cut, not rounded.
        Clock::advance(1500);
        pane.tmrDateTime_Timer();
        QCOMPARE(pane.lblLocalTime()->text(), QStringLiteral("Local: 3/14/2027 12:00:01 PM"));
    }

    // The clocks always read whole; when not every panel can, the current action (a snipe's
    // state) gets room first, then the queue, then the step. Widths are the status line's at
    // the window's first size on each screen.
    void panelsGiveRoomByPriority_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("whole");
        const QStringList preparing = {QStringLiteral("Preparing to Snipe Item# 3001000101"),
                                       QStringLiteral("Sending Request to Host..."),
                                       QStringLiteral("Items in Queue: 3")};
        const QStringList waiting = {QStringLiteral("Waiting for Exact Moment to Snipe..."),
                                     QStringLiteral("Waiting..."), QStringLiteral("Items in Queue: 1")};
        const QStringList idle = {QStringLiteral("None"), QStringLiteral("Complete"),
                                  QStringLiteral("Items in Queue: 1")};
        // whole lists the panel numbers expected to show in full: "13" keeps the action and the
        // queue whole and cuts the step, and "" cuts even the action.
        QTest::newRow("1024x768, preparing") << 604 << preparing << "1";
        QTest::newRow("1024x768, waiting") << 604 << waiting << "1";
        QTest::newRow("1024x768, idle") << 604 << idle << "123";
        QTest::newRow("1280x900, preparing") << 784 << preparing << "13";
        QTest::newRow("1280x900, waiting") << 784 << waiting << "123";
        QTest::newRow("wide, preparing") << 1400 << preparing << "123";
        QTest::newRow("narrower than the action") << 560 << preparing << "";
    }
    void panelsGiveRoomByPriority()
    {
        QFETCH(int, width);
        QFETCH(QStringList, texts);
        QFETCH(QString, whole);
        gSettings->TimeOffset = 8;
        Clock::freeze(QDateTime(QDate(2026, 12, 11), QTime(13, 10, 52)));
        StatusBarPane pane([] { return 0; });
        pane.tmrDateTime_Timer();
        for (int panel = 1; panel <= 3; ++panel)
            pane.setStatusPanel(panel, texts[panel - 1]);
        // The pane is sized to the test width and shown, and the test waits for exposure so the
        // label geometry is the laid-out one.
        pane.resize(width, pane.sizeHint().height());
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        for (QLabel *clock : {pane.lblLocalTime(), pane.lblEbayTime()})
            QVERIFY2(clock->width() >= clock->sizeHint().width(), qPrintable(clock->text()));
        // Right edge of the last visible panel, so each shown panel must start right of the one
        // before it and the last must end inside stsMain.
        int right = -1;
        for (int panel = 1; panel <= 3; ++panel) {
            const QString shown = pane.shownStatusPanel(panel);
            if (whole.contains(QString::number(panel)))
                QCOMPARE(shown, texts[panel - 1]);
            else
                QVERIFY2(shown != texts[panel - 1], qPrintable(shown));
            // Side by side inside the row, the tooltip telling all.
            auto *label = pane.findChild<QLabel *>(QStringLiteral("stsMainPanel%1").arg(panel));
            // The tooltip always holds the full text, even when the shown text is cut.
            QCOMPARE(label->toolTip(), texts[panel - 1]);
            if (label->isVisible()) {
                QVERIFY(label->x() > right);
                right = label->geometry().right();
            }
        }
        QVERIFY(right < pane.stsMain()->width());
    }

    void alreadyQueued()
    {
        MsgBoxRecorder boxes;
        // The item number is placed into the prompt after "Item #".
        StatusBarPane::ShowAlreadyQueued(QStringLiteral("110012345678"));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].prompt, QStringLiteral("Item #110012345678 is already in the Queue to be added."));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Item Already in Queue"));
        QCOMPARE(boxes.boxes[0].buttons, MsgBox::Buttons::Ok);
    }
};

QTEST_MAIN(TestStatusBarPane)
#include "TestStatusBarPane.moc"
