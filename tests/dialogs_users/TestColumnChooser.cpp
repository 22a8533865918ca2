/*
 * Drives the column chooser page with simulated clicks. It checks that the page's four tool
 * buttons enable according to which list and row is selected, and that add, delete, up and down
 * move captions between and within the shown and available lists. It also checks that a chosen
 * order survives saving a profile. Each test gets a fresh program folder and open store from init,
 * with nobody signed in, and cleanup drops the folder. The round-trip test reads the saved
 * positions back in three ways: straight from the settings store, through the signed-in user's
 * columns, and by reopening the page through the dialogs' column command.
 */
#include "DefaultColumns.h"
#include "ModalDriver.h"
#include "MsgBoxRecorder.h"
#include "TestProgramFolder.h"
#include "UsersFixture.h"
#include "dialogs/ColumnChooserPage.h"
#include "dialogs/Dialogs.h"
#include "dialogs/frmAucNewUser.h"
#include "store/BSN_Users.h"
#include "store/Globals.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace UsersFixture;

namespace {
// Looks a list widget up by object name; findChild returns null when no child matches, so a
// mistyped name fails at its first use.
QListWidget *list(QWidget *w, const char *name)
{
    return w->findChild<QListWidget *>(QLatin1String(name));
}
QToolButton *tool(QWidget *w, const char *name)
{
    return w->findChild<QToolButton *>(QLatin1String(name));
}

// "add delete up down", each 1 or 0.
QString buttonStates(QWidget *w)
{
    QString s;
    // The order matches the data table's states column, so "0110" means delete and up are enabled
    // while add and down are not.
    for (const char *name : {"cmdAddCol", "cmdDeleteCol", "cmdUp", "cmdDown"})
        s += tool(w, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

void clickRow(QListWidget *l, int row)
{
    // Scrolls first so the row's rectangle lies inside the viewport, where the click can actually
    // hit the item.
    l->scrollToItem(l->item(row));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
}

void doubleClickRow(QListWidget *l, int row)
{
    const QPoint at = l->visualItemRect(l->item(row)).center();
    // Sends a click before the double click, as a real double click does. Unlike clickRow it does
    // not scroll, so callers use only rows that are already visible.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
}
} // namespace

class TestColumnChooser : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;

private slots:
    // A new folder and store per test keeps users and settings from one data row out of the next.
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->openStore());
        CurrentUser::instance().signOut();
    }
    void cleanup() { m_folder.reset(); }

    void buttonsFollowTheSelection_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("states"); // add delete up down

        // The default view has nine columns, rows 0 to 8. Row 0 allows nothing. Row 1 can only
        // move down, because it may not pass row 0 or be deleted. Middle rows can be deleted and
        // moved both ways. Row 8 cannot move down.
        QTest::newRow("Auctions") << "sftView" << 0 << "0000";
        QTest::newRow("Item #, just below Auctions") << "sftView" << 1 << "0001";
        QTest::newRow("middle") << "sftView" << 4 << "0111";
        QTest::newRow("bottom") << "sftView" << 8 << "0110";
        // A selected available column can only be added.
        QTest::newRow("an available column") << "sftAvailable" << 3 << "1000";
    }
    void buttonsFollowTheSelection()
    {
        QFETCH(QString, listName);
        QFETCH(int, row);
        QFETCH(QString, states);
        ColumnChooserPage page;
        AucColumns defaults;
        defaults.RestoreDefaults();
        page.FillColumnLists(defaults);
        page.show();
        QCOMPARE(page.viewColumns(), kDefaultView);
        QCOMPARE(page.availableColumns(), kDefaultHidden);
        // Right after filling, nothing is selected and all four buttons are off.
        QCOMPARE(buttonStates(&page), QStringLiteral("0000"));
        // The helper takes a C string, so the fetched name is converted to Latin-1 for the lookup.
        clickRow(list(&page, listName.toLatin1().constData()), row);
        QCOMPARE(buttonStates(&page), states);
    }

    void movesBetweenAndWithinTheLists()
    {
        ColumnChooserPage page;
        AucColumns defaults;
        defaults.RestoreDefaults();
        page.FillColumnLists(defaults);
        page.show();
        QListWidget *view = list(&page, "sftView");
        QListWidget *available = list(&page, "sftAvailable");

        // Double-clicking "Item #" or "Auctions" removes nothing.
        doubleClickRow(view, 1);
        doubleClickRow(view, 0);
        QCOMPARE(page.viewColumns(), kDefaultView);

        // Removing the bottom entry selects the new bottom one.
        clickRow(view, 8);
        QTest::mouseClick(tool(&page, "cmdDeleteCol"), Qt::LeftButton);
        // Row 8 was the last of nine, so the view keeps the first eight defaults and the removed
        // caption goes to the end of the available list.
        QCOMPARE(page.viewColumns(), kDefaultView.mid(0, 8));
        QCOMPARE(page.availableColumns().last(), QStringLiteral("Time Left"));
        QCOMPARE(view->currentRow(), 7);
        QCOMPARE(available->currentRow(), kDefaultHidden.size()); // appended after the hidden ones

        // Adding from the middle selects the entry that moved into the gap.
        clickRow(available, 2);
        QTest::mouseClick(tool(&page, "cmdAddCol"), Qt::LeftButton);
        QCOMPARE(page.viewColumns().last(), QStringLiteral("Location"));
        QCOMPARE(view->currentRow(), 8);
        // Location was available row 2 and is appended as view row 8. Country/Region, formerly row
        // 3, moves up into row 2 and becomes current.
        QCOMPARE(available->currentItem()->text(), QStringLiteral("Country/Region"));

        // Up and down swap with the neighbour and keep the entry selected.
        clickRow(view, 3);
        QTest::mouseClick(tool(&page, "cmdUp"), Qt::LeftButton);
        QCOMPARE(page.viewColumns().mid(2, 2),
                 QStringList({QStringLiteral("# of Bids"), QStringLiteral("Current Bid")}));
        QCOMPARE(view->currentRow(), 2);
        QTest::mouseClick(tool(&page, "cmdDown"), Qt::LeftButton);
        // From row 2, two downs carry the same caption past Current Bid and Qty for Sale to row 4.
        QTest::mouseClick(tool(&page, "cmdDown"), Qt::LeftButton);
        QCOMPARE(
            page.viewColumns().mid(2, 3),
            QStringList({QStringLiteral("Current Bid"), QStringLiteral("Qty for Sale"), QStringLiteral("# of Bids")}));
        QCOMPARE(view->currentRow(), 4);

        // Adding the last available one (by double-click) empties the list and disables Add.
        while (available->count() > 0)
            doubleClickRow(available, 0);
        // Each double click adds whatever is at row 0. Once the list is empty, every one of the
        // kCount columns is in the view.
        QCOMPARE(page.viewColumns().size(), AucColumns::kCount);
        QVERIFY(!tool(&page, "cmdAddCol")->isEnabled());
    }

    // The chosen columns are stored for every caption, read back by the user list, and shown
    // again when the profile is edited.
    void roundTripThroughTheUserList()
    {
        // The test later requires that no message box appeared during the save.
        MsgBoxRecorder boxes;
        {
            // Scoped so the dialog is destroyed before the checks below read what it stored.
            frmAucNewUser w(nullptr);
            // Filling the four required fields is what lets OK be clicked.
            for (const char *name : {"txtEbayUserName", "txtEbayUserPassword", "txtEmail", "txtZandroUser"})
                w.findChild<QLineEdit *>(QLatin1String(name))->setText(QStringLiteral("Ann"));
            auto *page = w.findChild<ColumnChooserPage *>();
            QListWidget *view = list(page, "sftView");
            QListWidget *available = list(page, "sftAvailable");
            w.showPage(frmAucNewUser::ColumnsPage);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            clickRow(view, 7); // Time Ends
            QTest::mouseClick(tool(page, "cmdDeleteCol"), Qt::LeftButton);

            clickRow(available, page->availableColumns().indexOf(QStringLiteral("Comments")));
            QTest::mouseClick(tool(page, "cmdAddCol"), Qt::LeftButton);
            // Comments is appended below Time Left, and one Up puts it just above, giving the
            // order in expectedView.
            QTest::mouseClick(tool(page, "cmdUp"), Qt::LeftButton);
            QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
        }
        QVERIFY(boxes.boxes.isEmpty());
        const QStringList expectedView = {
            QStringLiteral("Auctions"),   QStringLiteral("Item #"),       QStringLiteral("Current Bid"),
            QStringLiteral("# of Bids"),  QStringLiteral("Qty for Sale"), QStringLiteral("My Max Bid"),
            QStringLiteral("My Bid Qty"), QStringLiteral("Comments"),     QStringLiteral("Time Left")};

        SettingsStore &store = SettingsStore::instance();
        AucColumns all;
        // Each caption's stored value is its index in expectedView, and "-1" for a caption that is
        // not shown. The caption is put on both sides of the comparison so that a failure names
        // it.
        for (int i = 0; i < AucColumns::kCount; ++i) {
            const QString caption = *all.column(i).caption;
            const QString stored = store.get(QStringLiteral("user Ann"), QStringLiteral("col") + caption);
            QCOMPARE(caption + u'=' + stored, caption + u'=' + QString::number(expectedView.indexOf(caption)));
        }

        QVERIFY(gCurrentUser);
        AucColumns loaded = gCurrentUser->Columns;
        // Called before reading ViewColumns, which must then match the saved order.
        loaded.CreateViewNonViewColumns();
        QCOMPARE(loaded.ViewColumns, expectedView);

        // The column command opens the same page of the profile, as an edit of this user.
        Dialogs dialogs;
        bool acted = false;
        // The callback runs on the profile dialog that the column command opens modally. It checks
        // edit mode, the third tab (index 2) and the order, then rejects so that the command
        // returns.
        whenModal<frmAucNewUser>(
            [&expectedView](frmAucNewUser &wRef) {
                frmAucNewUser *w = &wRef;
                QVERIFY(w->isEditing());
                QCOMPARE(w->findChild<QTabWidget *>(QStringLiteral("SSTab1"))->currentIndex(), 2);
                QCOMPARE(w->findChild<ColumnChooserPage *>()->viewColumns(), expectedView);
                w->reject();
            },
            &acted);
        dialogs.columnChooser(nullptr);
        QVERIFY(acted);
        // Rejecting the dialog leaves the current user's Editing flag cleared.
        QVERIFY(!gCurrentUser->Editing);
    }
};

QTEST_MAIN(TestColumnChooser)
#include "TestColumnChooser.moc"
