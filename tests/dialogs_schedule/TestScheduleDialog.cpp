/*
 * Exercises the schedule dialog on its own and through the engine's schedule path, over one shared
 * engine fixture where init gives each case a fresh auction row. Direct cases build frmSchedule on
 * the row, fill its three boxes, click a button, and compare the recorded messages, the dialog's
 * result and answer, and a snapshot of the row before and after. scheduleThroughEngine instead
 * arms whenModal so that the real dialog is driven when Dialogs::scheduleSnipe opens it. It then
 * passes the answer to the engine's ScheduleSnipe, whose effects are read from the queue and the
 * auction log. Several cases change the row behind an open dialog: a deleted row, a status written
 * as the engine would, or an update the database refuses.
 */
#include "EngineFixture.h"
#include "ModalDriver.h"
#include "MsgBoxRecorder.h"
#include "dialogs/Dialogs.h"
#include "dialogs/frmSchedule.h"
#include "platform/Database.h"
#include "platform/Values.h"
#include "store/AuctionDatabase.h"
#include "store/Globals.h"

#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The schedule dialog over the engine's fixture (fake window, signed-in user Ann): its checks,
// what it writes, and what ScheduleSnipe makes of it in the queue and the auction log.
class TestScheduleDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<EngineFixture> f;
    // Key of the auction that init creates for the current case.
    qint32 m_key = 0;

    // Finds a control by object name and stops the run with qFatal if it is missing.
    template <typename T> static T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    // Takes raw text for each box, so bad input reaches the dialog's own parsing.
    static void fill(QWidget &d, const QString &maxBid, const QString &quantity, const QString &seconds)
    {
        child<QLineEdit>(d, "txtMaxBid")->setText(maxBid);
        child<QLineEdit>(d, "txtQuantity")->setText(quantity);
        child<QLineEdit>(d, "txtBidSecs")->setText(seconds);
    }
    // Every column of the case's auction, in the query's column order, or an empty list if the row
    // is gone. Comparing two snapshots shows whether any column changed.
    QVariantList row() const
    {
        QVariantList out;
        auto rs = gDB->openQuery(QStringLiteral("SELECT * FROM Auctions WHERE AUC_Primary = ?"), {m_key});
        if (rs->recordCount() == 0)
            return out;
        for (const QString &c : rs->fieldNames())
            out << rs->value(c);
        return out;
    }
    // Raw bytes of the settings file, or an empty array if it cannot be read, so a refused save
    // can be shown to leave the file alone.
    QByteArray settingsFile() const
    {
        QFile file(f->folder.settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Only snipe items, since other kinds of item may be in the queue.
    QList<QItemPtr> snipesQueued() const
    {
        QList<QItemPtr> out;
        for (const QItemPtr &i : f->engine->queue().items())
            if (i->Action == BNQItem::Snipe)
                out << i;
        return out;
    }
    // The schedule command on the auction, with the real dialog driven by act; how it was left.
    ScheduleAnswer scheduleThroughEngine(const std::function<void(frmSchedule &)> &act)
    {
        f->window->BuildAuctionGrid(f->openFolder);
        bool acted = false;
        // Arms act to run on the frmSchedule once it is shown modally, and to set acted, so the
        // blocking call to scheduleSnipe below is driven from inside.
        whenModal<frmSchedule>(act, &acted);
        Dialogs dialogs;
        const ScheduleAnswer answer = dialogs.scheduleSnipe(nullptr, m_key);
        f->engine->ScheduleSnipe(m_key, answer);
        // QVERIFY returns from its enclosing function, which cannot compile in a function that
        // returns ScheduleAnswer. The lambda lets it record the failure, and the answer is still
        // returned.
        [&] { QVERIFY(acted); }();
        return answer;
    }

private slots:
    // One fixture for the run; each case gets a fresh auction (minimum $10.00, 3 offered).
    void initTestCase()
    {
        f = std::make_unique<EngineFixture>();
        QVERIFY(f->isValid());
    }
    void cleanupTestCase() { f.reset(); }

    void init()
    {
        // Removing all auctions and draining the queue keeps cases independent even though the
        // fixture is shared.
        gDB->execute(QStringLiteral("DELETE FROM Auctions"));
        while (f->engine->queue().NextItem()) {
        }
        // Ends within the connect lead, so a saved snipe is queued at once.
        const QDateTime ends = EngineFixture::siteWall(QDateTime::currentDateTime().addSecs(90));
        // The 7 passed here is what the seconds box shows when the dialog opens, as loadsTheRow
        // and boxesSelectTheirTextOnEntry expect.
        m_key = f->addAuctionRow(QStringLiteral("4105"), 1, ends, 0, 0, 7);
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_MinBid = 10, AUC_Quantity = 3 WHERE AUC_Primary = ?"),
                     {m_key});
    }

    void validation_data()
    {
        QTest::addColumn<double>("minBid");
        QTest::addColumn<QString>("maxBid");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("title"); // of the one message, empty for none
        QTest::addColumn<QString>("prompt");

        const QString lowBid = QStringLiteral("Your maximum bid is lower than the selected auction's minimum bid.  "
                                              "Please choose a higher Maximum Bid.");
        const QString tooMany = QStringLiteral("The quantity that you have selected exceeds the available quantity "
                                               "for this item.  Please adjust the quantity.");
        const QString close4 = QStringLiteral("You are cutting it very close with (4 seconds) to the end of the "
                                              "auction.  Its is recomended that you give Zandrift atleast 5 seconds "
                                              "to submit a bid so that the auction server has enough time to accept "
                                              "and log your bid.  If you are confident that the bid will be "
                                              "accepted, click YES. Otherwise click NO to edit this bid.");

        // With all three boxes unreadable, only the seconds error is shown, so the seconds box is
        // the one reported.
        QTest::newRow("three bad boxes report the seconds") << 10.0 << "x"
                                                            << "y"
                                                            << "abc" << true << false << "Invalid Number of Seconds"
                                                            << "abc is not a valid number of seconds.";
        QTest::newRow("maximum not a number") << 10.0 << "ten"
                                              << "1"
                                              << "10" << true << false << "Invalid Bid Amount"
                                              << "Maxbid: ten is not a valid number.";
        QTest::newRow("quantity not a number") << 10.0 << "12"
                                               << "two"
                                               << "10" << true << false << "Invalid Quantity"
                                               << "Quantity: two is not a valid number.";
        QTest::newRow("0 seconds") << 10.0 << "12"
                                   << "1"
                                   << "0" << true << false << "Invalid Number of Seconds."
                                   << "Seconds must be a positive number.";
        // 0.5 rounds to 0 and gets the same message as 0, not the message for an unreadable
        // number.
        QTest::newRow("half a second rounds to 0") << 10.0 << "12"
                                                   << "1"
                                                   << "0.5" << true << false << "Invalid Number of Seconds."
                                                   << "Seconds must be a positive number.";
        // 3000000000 exceeds the 32-bit signed limit of 2147483647 and is reported as unreadable,
        // not as non-positive.
        QTest::newRow("seconds beyond 32 bits") << 10.0 << "12"
                                                << "1"
                                                << "3000000000" << true << false << "Invalid Number of Seconds"
                                                << "3000000000 is not a valid number of seconds.";
        // A maximum equal to the minimum is enough to save.
        QTest::newRow("maximum equal to the minimum") << 10.0 << "10"
                                                      << "1"
                                                      << "10" << true << true << ""
                                                      << "";
        QTest::newRow("a cent below the minimum") << 10.0 << "9.99"
                                                  << "1"
                                                  << "10" << true << false << "Invalid Maximum Bid" << lowBid;
        // 9.996 is below 10 whether it is taken as typed or with the fraction of a cent dropped
        // (9.99), so it is refused.
        QTest::newRow("a fraction of a cent below the minimum")
            << 10.0 << "9.996"
            << "1"
            << "10" << true << false << "Invalid Maximum Bid" << lowBid;
        // At 131072 (2^17), neighbouring 32-bit floats are 1/64, about 0.016, apart, so .01 and
        // .02 may not both be held exactly. The one-cent gap must still be caught.
        QTest::newRow("a cent below a large minimum") << 131072.02 << "131072.01"
                                                      << "1"
                                                      << "10" << true << false << "Invalid Maximum Bid" << lowBid;
        // The large minimum typed with "$" and grouping saves, and is checked below against
        // 131072.02.
        QTest::newRow("equal to a large minimum") << 131072.02 << "$131,072.02"
                                                  << "1"
                                                  << "10" << true << true << ""
                                                  << "";
        QTest::newRow("quantity 0") << 10.0 << "12"
                                    << "0"
                                    << "10" << true << false << "Invalid Quantity Amount"
                                    << "Quantity must be a positive number.";
        QTest::newRow("negative quantity") << 10.0 << "12"
                                           << "-2"
                                           << "10" << true << false << "Invalid Quantity Amount"
                                           << "Quantity must be a positive number.";
        QTest::newRow("all that is offered") << 10.0 << "12"
                                             << "3"
                                             << "10" << true << true << ""
                                             << "";
        // Four is one more than the 3 that init offers.
        QTest::newRow("one more than offered") << 10.0 << "12"
                                               << "4"
                                               << "10" << true << false << "Invalid Quantity Amount" << tooMany;
        // 40000 exceeds 32767, the limit of the qint16 that the queued bid's Quantity holds, and
        // is refused as unreadable.
        QTest::newRow("quantity beyond 16 bits") << 10.0 << "12"
                                                 << "40000"
                                                 << "10" << true << false << "Invalid Quantity"
                                                 << "Quantity: 40000 is not a valid number.";
        // Four seconds is under the five the warning asks for. Answering No keeps the dialog open
        // for editing and saves nothing; Yes saves.
        QTest::newRow("4 seconds, answered No") << 10.0 << "12"
                                                << "1"
                                                << "4" << false << false << "Confirm this Bid?" << close4;
        QTest::newRow("4 seconds, answered Yes") << 10.0 << "12"
                                                 << "1"
                                                 << "4" << true << true << "Confirm this Bid?" << close4;
        // At five seconds no question is asked, so the No answer is never used.
        QTest::newRow("5 seconds") << 10.0 << "12"
                                   << "1"
                                   << "5" << false << true << ""
                                   << "";
    }
    void validation()
    {
        QFETCH(double, minBid);
        QFETCH(QString, maxBid);
        QFETCH(QString, quantity);
        QFETCH(QString, seconds);
        QFETCH(bool, answerYes);
        QFETCH(bool, saved);
        QFETCH(QString, title);
        QFETCH(QString, prompt);
        // Sets this row's minimum before the dialog reads the auction.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_MinBid = ? WHERE AUC_Primary = ?"), {minBid, m_key});

        frmSchedule d(m_key);
        QVERIFY(d.isLoaded());
        fill(d, maxBid, quantity, seconds);
        const QVariantList before = row();
        const QByteArray settingsBefore = settingsFile();
        // The recorder answers the Yes/No question the way the row specifies; rows without that
        // question never use the answer.
        MsgBoxRecorder boxes(answerYes ? MsgBox::Answer::Yes : MsgBox::Answer::No);
        child<QPushButton>(d, "cmdOK")->click();

        QCOMPARE(boxes.boxes.size(), title.isEmpty() ? 0 : 1);
        if (!title.isEmpty()) {
            QCOMPARE(boxes.boxes.first().title, title);
            QCOMPARE(boxes.boxes.first().prompt, prompt);
            QCOMPARE(boxes.boxes.first().icon, MsgBox::Icon::Exclamation);
        }
        // A save accepts the dialog with answer Scheduled. A refusal, or answering No, leaves it
        // unaccepted with answer Cancelled.
        QCOMPARE(d.result() == QDialog::Accepted, saved);
        QCOMPARE(d.answer(), saved ? ScheduleAnswer::Scheduled : ScheduleAnswer::Cancelled);
        if (!saved) {
            // A refusal writes nothing: the row and the settings file are exactly as before.
            QCOMPARE(row(), before);
            QCOMPARE(settingsFile(), settingsBefore);
            QCOMPARE(child<QLineEdit>(d, "txtMaxBid")->text(), maxBid); // kept for correcting
            return;
        }
        // 2 is the status a save writes; unscheduling writes 1 back, as
        // updateAndUnscheduleThroughTheEngine shows.
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_Status")).toInt(), 2);
        // What the saved rows' boxes hold, as amounts.
        static const QHash<QString, double> stored{
            {QStringLiteral("10"), 10.0}, {QStringLiteral("12"), 12.0}, {QStringLiteral("$131,072.02"), 131072.02}};
        // Guards against a saving row whose text has no expected amount in the table.
        QVERIFY(stored.contains(maxBid));
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_MaxBid")).toDouble(), stored.value(maxBid));
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_BidQuantity")).toInt(), quantity.toInt());
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_BidSecs")).toInt(), seconds.toInt());
    }

    void maximumIsOneAmountInWholeCents_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("posted"); // also what the box shows when the dialog opens again
        QTest::newRow("whole cents") << "12.34" << 12.34 << "$12.34"
                                     << "12.34";
        // 10.004 loses its fraction of a cent and becomes exactly the $10.00 minimum, so it saves.
        QTest::newRow("a fraction above the minimum is the minimum") << "10.004" << 10.0 << "$10.00"
                                                                     << "10";
        // The fraction is truncated, not rounded: 25.559 becomes 25.55, not 25.56.
        QTest::newRow("a fraction of a cent is dropped") << "25.559" << 25.55 << "$25.55"
                                                         << "25.55";
        QTest::newRow("millions") << "$1,234,567.89" << 1234567.89 << "$1,234,567.89"
                                  << "1234567.89";
    }
    void maximumIsOneAmountInWholeCents()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        // Going through the engine lets the same amount be checked in the row, in its money
        // format, in the queued bid and in the text that is posted.
        scheduleThroughEngine([typed](frmSchedule &d) {
            fill(d, typed, QStringLiteral("1"), QStringLiteral("10"));
            child<QPushButton>(d, "cmdOK")->click();
        });
        const double kept = f->column(m_key, QStringLiteral("AUC_MaxBid")).toDouble();
        QCOMPARE(kept, stored);
        QTEST(Values::formatMoney(kept), "shown");
        QCOMPARE(snipesQueued().size(), 1);
        QCOMPARE(snipesQueued().first()->Bid->MaxBid, stored);
        // The posted text drops trailing zeros: 10.00 posts as "10", while 12.34 stays "12.34".
        QTEST(BNBidTalk::amountText(snipesQueued().first()->Bid->MaxBid), "posted");

        // Opened again, the box holds what is bid, as it is posted.
        frmSchedule again(m_key);
        QTEST(child<QLineEdit>(again, "txtMaxBid")->text(), "posted");
    }

    void loadsTheRow()
    {
        // The title carries markup and quotes that must be shown literally. The end time is fixed
        // so that its formatted text can be predicted.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Title = ?, AUC_MinBid = 1234.5, AUC_Ended = ? "
                                    "WHERE AUC_Primary = ?"),
                     {QStringLiteral("<b>Brass</b> & \"lamp\""), QDateTime(QDate(2031, 3, 5), QTime(17, 4, 9)), m_key});
        frmSchedule d(m_key);
        QCOMPARE(child<QLabel>(d, "lblAuction")->text(), QStringLiteral("<b>Brass</b> & \"lamp\""));
        // PlainText is what stops the label from rendering the <b> tag as bold.
        QCOMPARE(child<QLabel>(d, "lblAuction")->textFormat(), Qt::PlainText);
        // 1234.5 is shown as money with grouping and two decimals: $1,234.50.
        QCOMPARE(child<QLabel>(d, "lblMinBid")->text(), QStringLiteral("Minimum Bid: $1,234.50"));
        QCOMPARE(child<QLabel>(d, "lblQuantityAvailable")->text(), QStringLiteral("Quantity Available: 3"));
        // 17:04:09 is shown as 5:04:09 PM, with month and day not padded.
        QCOMPARE(child<QLabel>(d, "lblAuctionEnds")->text(),
                 QStringLiteral("Auction Ends: 3/5/2031 5:04:09 PM (eBay Time)"));
        // An unscheduled row opens with a maximum of 0, a quantity of 1 and Unschedule disabled.
        QCOMPARE(child<QLineEdit>(d, "txtMaxBid")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLineEdit>(d, "txtQuantity")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLineEdit>(d, "txtBidSecs")->text(), QStringLiteral("7"));
        QVERIFY(!child<QPushButton>(d, "cmdUnschedule")->isEnabled());
        QVERIFY(child<QPushButton>(d, "cmdOK")->isDefault());

        // Once the row has status 2, the boxes show its stored bid and quantity, and Unschedule is
        // enabled.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Status = 2, AUC_MaxBid = 25.5, AUC_BidQuantity = 2 "
                                    "WHERE AUC_Primary = ?"),
                     {m_key});
        frmSchedule scheduled(m_key);
        QCOMPARE(child<QLineEdit>(scheduled, "txtMaxBid")->text(), QStringLiteral("25.5"));
        QCOMPARE(child<QLineEdit>(scheduled, "txtQuantity")->text(), QStringLiteral("2"));
        QVERIFY(child<QPushButton>(scheduled, "cmdUnschedule")->isEnabled());
    }

    // The site may offer more than a 16-bit count: shown as offered, and a few of them bought.
    void largeQuantityAvailable_data()
    {
        QTest::addColumn<qint64>("available");
        QTest::newRow("just beyond 16 bits") << qint64(32768);
        QTest::newRow("40,000") << qint64(40000);
        // 5000000000 does not fit in 32 bits, so it is carried as qint64 from the data column
        // through to the label.
        QTest::newRow("beyond 32 bits") << qint64(5000000000);
    }
    void largeQuantityAvailable()
    {
        QFETCH(qint64, available);
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Quantity = ? WHERE AUC_Primary = ?"), {available, m_key});
        frmSchedule d(m_key);
        // arg prints the qint64 without grouping, for example "40000", not "40,000".
        QCOMPARE(child<QLabel>(d, "lblQuantityAvailable")->text(),
                 QStringLiteral("Quantity Available: %1").arg(available));
        fill(d, QStringLiteral("12"), QStringLiteral("5"), QStringLiteral("10"));
        MsgBoxRecorder boxes;
        child<QPushButton>(d, "cmdOK")->click();
        // Buying five fits in 16 bits even from a larger offer, so no message appears and the
        // dialog accepts.
        QCOMPARE(boxes.boxes.size(), 0);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_BidQuantity")).toInt(), 5);
    }

    void boxesSelectTheirTextOnEntry()
    {
        frmSchedule d(m_key);
        d.show();
        QApplication::setActiveWindow(&d);
        // Waits for activation, because the focus and selection that follow a click need an active
        // window. QTRY_COMPARE then polls, since the selection may arrive only after the event
        // loop runs.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto *box = child<QLineEdit>(d, "txtBidSecs");
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_COMPARE(box->selectedText(), QStringLiteral("7"));
    }

    void updateAndUnscheduleThroughTheEngine()
    {
        // Saved: the row is scheduled, the log says so with the version, and the snipe is queued.
        QCOMPARE(scheduleThroughEngine([](frmSchedule &d) {
                     fill(d, QStringLiteral("25.50"), QStringLiteral("2"), QStringLiteral("10"));
                     child<QPushButton>(d, "cmdOK")->click();
                 }),
                 ScheduleAnswer::Scheduled);
        // The line each save logs; the second save adds it again, as the three-entry list below
        // shows.
        const QString scheduled =
            QStringLiteral("(Zandrift Name: Ann, eBay Name: snipetester) Scheduled Snipe (V2.0.13).");
        QCOMPARE(f->auctionLog(m_key), QStringList{scheduled});
        QCOMPARE(snipesQueued().size(), 1);
        // The pointer is kept so later steps can check that this same queued item is updated in
        // place and then cancelled.
        const QItemPtr queued = snipesQueued().first();
        // The queued MaxBid is a float, hence the 25.5f literal.
        QCOMPARE(queued->Bid->MaxBid, 25.5f);
        QCOMPARE(queued->Bid->Quantity, qint16(2));
        QCOMPARE(queued->Bid->BidSeconds, 10);

        // Changed: the queued conversation follows.
        scheduleThroughEngine([](frmSchedule &d) {
            fill(d, QStringLiteral("31.25"), QStringLiteral("1"), QStringLiteral("10"));
            child<QPushButton>(d, "cmdOK")->click();
        });
        // Still one snipe: the second save changes the queued item instead of adding another.
        QCOMPARE(snipesQueued().size(), 1);
        QCOMPARE(queued->Bid->MaxBid, 31.25f);
        QCOMPARE(queued->Bid->Quantity, qint16(1));

        // Unscheduled: out of the queue, cancelled, logged; the seconds stay.
        QCOMPARE(scheduleThroughEngine([](frmSchedule &d) { child<QPushButton>(d, "cmdUnschedule")->click(); }),
                 ScheduleAnswer::Unscheduled);
        QCOMPARE(snipesQueued().size(), 0);
        // The item taken out of the queue stays alive through the kept pointer and is marked
        // CancelBid.
        QVERIFY(queued->Bid->CancelBid);
        QCOMPARE(f->auctionLog(m_key),
                 (QStringList{scheduled, scheduled, QStringLiteral("User (Ann) Cancelled Snipe.")}));
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_Status")).toInt(), 1);
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_MaxBid")).toDouble(), 0.0);
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_BidQuantity")).toInt(), 0);
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_BidSecs")).toInt(), 10);

        // Closed by the frame right after an unschedule: a cancel, not a save.
        MsgBoxRecorder boxes(MsgBox::Answer::Yes);
        // close() asks the same exit question as Cancel. Answered Yes, the dialog closes with
        // Cancelled, and nothing new is logged or queued.
        QCOMPARE(scheduleThroughEngine([](frmSchedule &d) { d.close(); }), ScheduleAnswer::Cancelled);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Exit Without Saving?"));
        QCOMPARE(f->auctionLog(m_key).size(), 3);
        QCOMPARE(snipesQueued().size(), 0);
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_Status")).toInt(), 1);
    }

    void cancelAsks_data()
    {
        QTest::addColumn<int>("how"); // 0 the Cancel button, 1 Escape, 2 the close box
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void cancelAsks()
    {
        QFETCH(int, how);
        frmSchedule d(m_key);
        d.show();
        fill(d, QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("10"));
        // One lambda, so the No round and the Yes round leave the dialog the same way.
        const auto leave = [&] {
            if (how == 0)
                child<QPushButton>(d, "cmdCancel")->click();
            else if (how == 1)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
        };
        const QVariantList before = row();
        // The first round answers No: the dialog must stay open with its text.
        MsgBoxRecorder boxes(MsgBox::Answer::No);
        leave();
        QCOMPARE(boxes.boxes.size(), 1);
        const MsgBox::Request &r = boxes.boxes.first();
        QCOMPARE(r.prompt, QStringLiteral("Are you sure you want to Exit the Scheduler Without Saving changes?"));
        QCOMPARE(r.title, QStringLiteral("Exit Without Saving?"));
        QCOMPARE(r.icon, MsgBox::Icon::Question);
        QCOMPARE(r.buttons, MsgBox::Buttons::YesNo);
        QVERIFY(d.isVisible());
        QCOMPARE(child<QLineEdit>(d, "txtMaxBid")->text(), QStringLiteral("12"));

        // Queues a Yes for the next question, so the second leave closes the dialog.
        boxes.answers << MsgBox::Answer::Yes;
        leave();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.answer(), ScheduleAnswer::Cancelled);
        QCOMPARE(row(), before);
    }

    // The buttons as worded, without letters; Enter presses "Update Schedule".
    void buttonCaptions()
    {
        // A scheduled row, so OK reads "Update Schedule" and Unschedule is shown for its caption.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Status = 2, AUC_MaxBid = 12 WHERE AUC_Primary = ?"),
                     {m_key});
        frmSchedule d(m_key);
        QCOMPARE(child<QPushButton>(d, "cmdOK")->text(), QStringLiteral("Update Schedule"));
        QCOMPARE(child<QPushButton>(d, "cmdUnschedule")->text(), QStringLiteral("Unschedule this Auction"));
        QCOMPARE(child<QPushButton>(d, "cmdCancel")->text(), QStringLiteral("Cancel"));
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        child<QLineEdit>(d, "txtBidSecs")->setFocus();
        // Return is pressed in a line edit, not on a button, so the save can come only from OK
        // being the default button.
        QTest::keyClick(child<QLineEdit>(d, "txtBidSecs"), Qt::Key_Return);
        QTRY_VERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_Status")).toInt(), 2);
    }

    void rowDeletedMeanwhile_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Update Schedule") << "cmdOK";
        QTest::newRow("Unschedule") << "cmdUnschedule";
    }
    void rowDeletedMeanwhile()
    {
        QFETCH(QString, button);
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Status = 2 WHERE AUC_Primary = ?"), {m_key});
        frmSchedule d(m_key);
        d.show();
        fill(d, QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("10"));
        // The row is deleted after the dialog has loaded it, so the clicked button must find it
        // gone when it acts.
        gDB->execute(QStringLiteral("DELETE FROM Auctions WHERE AUC_Primary = ?"), {m_key});
        MsgBoxRecorder boxes;
        child<QPushButton>(d, button.toLatin1().constData())->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Auction Not Found"));
        QVERIFY(!d.isVisible());
        QCOMPARE(d.answer(), ScheduleAnswer::Cancelled);
        // Neither button puts anything in the queue for the missing row.
        QCOMPARE(f->engine->queue().Count(), 0);

        // Gone before the dialog opens: it says so and does not open.
        boxes.boxes.clear();
        // Built on a missing key, the dialog shows its message at once; isLoaded is false and exec
        // returns Rejected.
        frmSchedule gone(m_key);
        QVERIFY(!gone.isLoaded());
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(gone.exec(), int(QDialog::Rejected));
        QCOMPARE(gone.answer(), ScheduleAnswer::Cancelled);
    }

    void engineStatusIsKept_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("engineStatus");
        // Statuses other than the 2 a save writes, set only after the dialog has opened.
        QTest::newRow("bid submitted, Update") << "cmdOK" << 3;
        QTest::newRow("outbid, Unschedule") << "cmdUnschedule" << 5;
        QTest::newRow("error, Update") << "cmdOK" << 7;
    }
    void engineStatusIsKept()
    {
        QFETCH(QString, button);
        QFETCH(int, engineStatus);
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Status = 2, AUC_MaxBid = 20, AUC_BidQuantity = 1 "
                                    "WHERE AUC_Primary = ?"),
                     {m_key});
        frmSchedule d(m_key);
        d.show();
        fill(d, QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("10"));
        // The status changes behind the open dialog, the way the engine would write it.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Status = ? WHERE AUC_Primary = ?"), {engineStatus, m_key});
        const QVariantList before = row();
        MsgBoxRecorder boxes;
        child<QPushButton>(d, button.toLatin1().constData())->click();
        // The dialog notices the changed status, shows "Auction Changed", writes nothing, and
        // closes with Cancelled.
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Auction Changed"));
        QCOMPARE(row(), before);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.answer(), ScheduleAnswer::Cancelled);

        // A status the engine had written before the dialog opened is the user's to change.
        frmSchedule again(m_key);
        fill(again, QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("10"));
        child<QPushButton>(again, "cmdOK")->click();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QCOMPARE(f->column(m_key, QStringLiteral("AUC_Status")).toInt(), 2);
    }

    void databaseErrorIsReported()
    {
        frmSchedule d(m_key);
        d.show();
        fill(d, QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("10"));
        // A trigger that aborts every update on Auctions with the text "disk full" makes the save
        // fail in the database. It is dropped right after the click so the later cases can write
        // again.
        gDB->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Auctions "
                                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        const QVariantList before = row();
        MsgBoxRecorder boxes;
        child<QPushButton>(d, "cmdOK")->click();
        gDB->execute(QStringLiteral("DROP TRIGGER refuse"));
        // The database's error text reaches the message, and the dialog stays open with the row
        // unchanged.
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Database Error"));
        QVERIFY(boxes.boxes.first().prompt.contains(QStringLiteral("disk full")));
        QVERIFY(d.isVisible());
        QCOMPARE(row(), before);
    }
};

// Test slots run in declaration order, each preceded by init, which gives the case a fresh auction
// row.
QTEST_MAIN(TestScheduleDialog)
#include "TestScheduleDialog.moc"
