// The window layout in twips (15 to the pixel): splitters, the view window's tack, the shortcut
// bar's room, the resize handling, and the layout kept in the settings store.
#include "FakeBrowser.h"
#include "FakeDialogs.h"
#include "FakeTrayIcon.h"
#include "TestProgramFolder.h"
#include "engine/AuctionEngine.h"
#include "layout/IResizable.h"
#include "mainwindow/AddAuctionStrip.h"
#include "mainwindow/AuctionGridPane.h"
#include "mainwindow/FolderTreePane.h"
#include "mainwindow/ShortcutBarPane.h"
#include "mainwindow/StatusBarPane.h"
#include "mainwindow/WindowPlacement.h"
#include "mainwindow/frmAuction.h"
#include "platform/Database.h"
#include "platform/SettingsStore.h"
#include "platform_gui/ListBar.h"
#include "store/AppSettings.h"
#include "store/Globals.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Settings section under which every layout key in these tests is written and read back;
// aMinimisedCloseSavesNoLayout deletes the whole section so that any key found afterwards must
// have come from the close.
const QString kSection = QStringLiteral("appsettings");

// A control's geometry in twips as the window's layout reports it, compared field by field with
// exact ==, so QCOMPARE on two Rects passes only when all four values match.
struct Rect
{
    double left, top, width, height;
    bool operator==(const Rect &o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

// Looks the name up in the window's layout; a name the layout does not know gives -1 in all four
// fields, so a comparison against a real pane fails plainly.
Rect rectOf(frmAuction &w, const char *name)
{
    IResizable *c = w.layoutControl(QLatin1String(name));
    if (!c)
        return {-1, -1, -1, -1};
    return {c->left(), c->top(), c->width(), c->height()};
}

// Every pane that snapshot() records; comparing two snapshots shows whether an operation left all
// of them exactly where they were.
const char *const kPanes[] = {"lbarOutlook", "lblHeading", "fraNewAuction", "sftFolders",  "imgSplitterX",
                              "sftAuctions", "stsMain",    "imgSplitterY",  "tbrViewTack", "lblAuctionHeader",
                              "cboView",     "WB",         "sftAuctionLog", "fraFavorites"};

// Keyed by pane name with left, top, width and height in that order, so a failing QCOMPARE of two
// snapshots points at the pane that moved.
QMap<QString, QList<double>> snapshot(frmAuction &w)
{
    QMap<QString, QList<double>> all;
    for (const char *name : kPanes) {
        const Rect r = rectOf(w, name);
        all.insert(QLatin1String(name), {r.left, r.top, r.width, r.height});
    }
    return all;
}

// Each pair goes into the store as a string before a window starts, so start() loads that layout;
// storing strings is what lets a test plant values that are not numbers.
void setLayout(const QMap<QString, QString> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        SettingsStore::instance().set(kSection, it.key(), it.value());
}

// Reads back what SaveLayout wrote; the tests expect a key that was never written to read back
// empty.
QString stored(const char *key)
{
    return SettingsStore::instance().get(kSection, QLatin1String(key));
}

} // namespace

// Drives the main window's layout through splitter drags, the view tack, the shortcut bar,
// resizing, saving and restoring, and feeds table rows to the pure placement functions of
// WindowPlacement.
class TestWindowLayout : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    // Held by the fixture rather than by a local in start(), because the window is given the
    // dialogs by reference and must not outlive them.
    std::unique_ptr<FakeDialogs> m_dialogs;

    // A window started on the folder, the settings saved and nobody signed in.
    std::unique_ptr<frmAuction> start()
    {
        m_dialogs = std::make_unique<FakeDialogs>();
        auto w = std::make_unique<frmAuction>(*m_dialogs, new FakeBrowser);
        giveFakeTray(*w, false);
        // A failed load gives null, so each test's QVERIFY(w) stops the test there.
        if (!w->Form_Load(QString()))
            return nullptr;
        return w;
    }

    // One user signed in automatically at start, three auctions in Open Auctions.
    void addUserWithAuctions()
    {
        // init released the globals after saving, so the store is opened again before rows are
        // added to it.
        QVERIFY(m_folder->openStore());
        TestProgramFolder::addUserAnn();
        // Three rows for user 1 in folder 1 with status 1, item numbers 3001000100 to 3001000102
        // and titles Lot 0 to Lot 2; auctionSplitIsKeptAndRestored expects exactly these three
        // rows in the grid.
        for (int n = 0; n < 3; ++n)
            gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_User, AUC_Folder, AUC_ItemNumber, AUC_Title, "
                                        "AUC_Status) VALUES (1, 1, ?, ?, 1)"),
                         {QString::number(3001000100 + n), QStringLiteral("Lot %1").arg(n)});
        // Released again, as before every start(), so the window sets them up from what was
        // written to the store.
        ReleaseGlobals();
    }

private slots:
    // Fixes 15 twips per pixel for the whole run; every pixel-to-twip sum below relies on it, e.g.
    // widening by 40 pixels is expected as 600 twips.
    void initTestCase() { frmAuction::setLayoutTwipsPerPixel(15); }

    void init()
    {
        // Reset because aMinimisedCloseSavesNoLayout sets it to true before closing, and the flag
        // would otherwise carry into the next test.
        gClosing = false;
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->openStore());
        // Written through SaveSettings and then released, so these values reach each window
        // through the store and not through live globals.
        gSettings->ConnectionType = 2;
        gSettings->AutoTimeSync = 0;
        QVERIFY(gSettings->SaveSettings());
        // The screen values set after this come to 600 by 550 pixels (9000/15 and 8250/15), placed
        // at the screen's top-left corner.
        ReleaseGlobals();
        // A window that fits the offscreen screen as it is, unless a test says otherwise.
        setLayout({{QStringLiteral("ScreenWidth"), QStringLiteral("9000")},
                   {QStringLiteral("ScreenHeight"), QStringLiteral("8250")},
                   {QStringLiteral("ScreenLeft"), QStringLiteral("0")},
                   {QStringLiteral("ScreenTop"), QStringLiteral("0")}});
    }

    // The globals are released before the program folder is reset, the reverse of the order in
    // which init set them up.
    void cleanup()
    {
        ReleaseGlobals();
        m_folder.reset();
    }

    // Walks the panes edge to edge: left to right across the folder tree, the vertical splitter
    // and the grid, then top to bottom from the grid through the status bar, the horizontal
    // splitter and the header to the view window, with no gap or overlap at any joint.
    void panesFitTogether()
    {
        auto w = start();
        QVERIFY(w);
        const Rect folders = rectOf(*w, "sftFolders");
        const Rect split = rectOf(*w, "imgSplitterX");
        const Rect grid = rectOf(*w, "sftAuctions");
        const Rect status = rectOf(*w, "stsMain");
        const Rect splitY = rectOf(*w, "imgSplitterY");
        const Rect header = rectOf(*w, "lblAuctionHeader");
        const Rect browser = rectOf(*w, "WB");
        QCOMPARE(folders.left + folders.width, split.left);
        QCOMPARE(split.left + split.width, grid.left);
        QCOMPARE(grid.top + grid.height, status.top);
        QCOMPARE(status.top + status.height, splitY.top);
        QCOMPARE(splitY.top + splitY.height, header.top);
        QCOMPARE(header.top + header.height, browser.top);
        // The log and the view window share one rectangle.
        QCOMPARE(rectOf(*w, "sftAuctionLog"), browser);
        // Start-up moved the splitter 500 twips below its designed place, the grid growing.
        QVERIFY(grid.height > 1000);
        // The "frmAuction" entry is the window itself in twips, so the view window must reach its
        // right edge exactly.
        QCOMPARE(browser.left + browser.width, w->layoutControl(QStringLiteral("frmAuction"))->width());
    }

    // Opened in the window, the add strip shows its box and buttons whole, on the heading line
    // above the folder tree and the grid.
    void addStripOpensWholeAtItsPlace()
    {
        // Shown and exposed first, so the strip's child widgets have real sizes and positions for
        // the checks below.
        auto w = start();
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        AddAuctionStrip &strip = w->addStrip();
        // Opening the strip and then typing into its box shows that the box is there and takes
        // input.
        strip.cmdAuctionAdd_Click();
        QTest::keyClicks(strip.txtItemNumber(), QStringLiteral("3001000001"));
        QCOMPARE(strip.txtItemNumber()->text(), QStringLiteral("3001000001"));
        // Maps a child's origin into the window, giving its rectangle in the window's own pixel
        // coordinates.
        const auto inWindow = [&](const QWidget *c) { return QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size()); };
        // The higher of the grid's and the folder tree's tops; each strip control must end above
        // this line.
        const int upperTop = qMin(inWindow(&w->gridPane()).top(), inWindow(&w->folderPane()).top());
        const QList<QWidget *> controls = {strip.txtItemNumber(), strip.cmdAuctionAddOK(), strip.cmdAuctionAddCancel()};
        for (QWidget *c : controls) {
            QVERIFY2(c->isVisible(), qPrintable(c->objectName()));
            // At least its minimum size hint, so neither the text nor the button is cut off.
            QVERIFY2(c->height() >= c->minimumSizeHint().height(),
                     qPrintable(QStringLiteral("%1 is %2 high").arg(c->objectName()).arg(c->height())));
            QVERIFY2(c->width() >= c->minimumSizeHint().width(), qPrintable(c->objectName()));
            QVERIFY2(w->rect().contains(inWindow(c)), qPrintable(c->objectName()));
            QVERIFY2(inWindow(c).bottom() < upperTop, qPrintable(c->objectName()));
        }
    }

    // Four rows: each of the two splitters is dragged toward each of its two ends.
    void splittersStopAtTheirLimits_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("towardsStart");
        QTest::newRow("horizontal bar up") << false << true;
        QTest::newRow("horizontal bar down") << false << false;
        QTest::newRow("vertical bar left") << true << true;
        QTest::newRow("vertical bar right") << true << false;
    }
    void splittersStopAtTheirLimits()
    {
        QFETCH(bool, vertical);
        QFETCH(bool, towardsStart);
        auto w = start();
        QVERIFY(w);
        IResizable *window = w->layoutControl(QStringLiteral("frmAuction"));
        // The window's extent in twips along the axis the splitter moves on: the width for the
        // vertical bar, the height for the horizontal one.
        const double extent = vertical ? window->width() : window->height();
        const char *img = vertical ? "imgSplitterX" : "imgSplitterY";
        // Reads a control's position along that same axis.
        const auto at = [&](const char *name) { return vertical ? rectOf(*w, name).left : rectOf(*w, name).top; };
        const Rect browserBefore = rectOf(*w, "WB");
        const Rect gridBefore = rectOf(*w, "sftAuctions");

        // Dragged 20,000 twips past either edge: the bar stops 2200 twips from it.
        const float pointer = float(towardsStart ? -20000 : 20000);
        if (vertical) {
            w->imgSplitterX_MouseDown();
            w->imgSplitterX_MouseMove(true, pointer);
            w->imgSplitterX_MouseUp();
        } else {
            w->imgSplitterY_MouseDown();
            w->imgSplitterY_MouseMove(true, pointer);
            w->imgSplitterY_MouseUp();
        }
        // For example, with the window 8250 twips high, the horizontal bar dragged down stops at
        // 8250 - 2200 = 6050.
        const double dragLimit = towardsStart ? 2200 : extent - 2200;
        QCOMPARE(at(img), dragLimit);

        // Set directly, it may come to 1500 twips from the edge, and the clamped value is returned.
        float position = towardsStart ? 100 : float(extent + 1000);
        if (vertical)
            w->SplitX(position);
        else
            w->SplitY(position);
        const double setLimit = towardsStart ? 1500 : extent - 1500;
        QCOMPARE(double(position), setLimit);
        // The refused left-hand case ends here, because no pane geometry changed and there is
        // nothing further to check.
        if (vertical && towardsStart) {
            // 1500 lies left of the folder tree's own left edge (the shortcut bar is beside it):
            // the tree would need a negative width, so the resizer refuses and nothing moves.
            QCOMPARE(at(img), dragLimit);
            return;
        }
        QCOMPARE(at(img), setLimit);

        // The panes follow the bar; the far edges stay.
        const Rect grid = rectOf(*w, "sftAuctions");
        const Rect browser = rectOf(*w, "WB");
        if (vertical) {
            // The folder tree's right edge meets the bar at its new place, while the grid's right
            // edge does not move.
            QCOMPARE(rectOf(*w, "sftFolders").left + rectOf(*w, "sftFolders").width, setLimit);
            QCOMPARE(grid.left + grid.width, gridBefore.left + gridBefore.width);
        } else {
            // The status bar's bottom meets the bar at its new place, while the view window's
            // bottom does not move.
            QCOMPARE(rectOf(*w, "stsMain").top + rectOf(*w, "stsMain").height, setLimit);
            QCOMPARE(browser.top + browser.height, browserBefore.top + browserBefore.height);
        }
    }

    // Mouse-down shows the picSplitterY drag bar; a move reported with no button held hides it
    // again.
    void hoverWithoutAButtonHidesTheDragBar()
    {
        auto w = start();
        QVERIFY(w);
        w->show();
        auto *bar = w->findChild<QWidget *>(QStringLiteral("picSplitterY"));
        w->imgSplitterY_MouseDown();
        QVERIFY(bar->isVisible());
        // false is the button state and 0 the pointer position; the position plays no part once no
        // button is held.
        w->imgSplitterY_MouseMove(false, 0);
        QVERIFY(!bar->isVisible());
    }

    // The first click sets the tack to "down": the view window grows upward to just below the
    // heading line, with its bottom fixed, and the heading label, status bar, grid and folder tree
    // are hidden while the add strip stays. The second click sets "up" and puts every pane back.
    void tackExpandsAndShrinksTheViewWindow()
    {
        auto w = start();
        QVERIFY(w);
        const auto before = snapshot(*w);
        const Rect browser = rectOf(*w, "WB");

        w->tbrViewTack_ButtonClick();
        QCOMPARE(w->tbrViewTackButton()->data().toString(), QStringLiteral("down"));
        QCOMPARE(w->tbrViewTackButton()->toolTip(), QStringLiteral("Click to Shrink View Window"));
        // Just below the heading line, whose add strip stays in reach.
        QCOMPARE(rectOf(*w, "lblAuctionHeader").top, rectOf(*w, "lblHeading").top + rectOf(*w, "lblHeading").height);
        // The bottom edge is unchanged, so all of the height gained comes from the top moving up.
        QCOMPARE(rectOf(*w, "WB").top + rectOf(*w, "WB").height, browser.top + browser.height);
        QVERIFY(rectOf(*w, "WB").height > browser.height);
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("lblHeading"))->isHidden());
        QVERIFY(w->statusPane().isHidden());
        QVERIFY(w->gridPane().isHidden());
        QVERIFY(w->folderPane().isHidden());
        QVERIFY(!w->addStrip().isHidden());

        w->tbrViewTack_ButtonClick();
        QCOMPARE(w->tbrViewTackButton()->data().toString(), QStringLiteral("up"));
        QCOMPARE(w->tbrViewTackButton()->toolTip(), QStringLiteral("Click to Expand View Window"));
        QVERIFY(!w->gridPane().isHidden());
        // After the tack goes back up, every pane in kPanes is exactly where it was before the
        // first click.
        QCOMPARE(snapshot(*w), before);
    }

    // Growing by 40 by 20 pixels is 600 by 300 twips: the grid widens by 600, the add strip moves
    // right by 600 with the right edge, the view window grows 300 taller, and the folder tree
    // stays unchanged.
    void resizeStretchesThePanesAndARefusalRollsBack()
    {
        auto w = start();
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const Rect grid = rectOf(*w, "sftAuctions");
        const Rect strip = rectOf(*w, "fraNewAuction");
        const Rect browser = rectOf(*w, "WB");
        const Rect folders = rectOf(*w, "sftFolders");
        w->resize(w->width() + 40, w->height() + 20);
        // QTRY because the new size reaches the layout through the resize event, after resize()
        // returns.
        QTRY_COMPARE(rectOf(*w, "sftAuctions").width, grid.width + 600);
        QCOMPARE(rectOf(*w, "fraNewAuction").left, strip.left + 600);
        QCOMPARE(rectOf(*w, "WB").height, browser.height + 300);
        QCOMPARE(rectOf(*w, "sftFolders"), folders);

        // So narrow that the grid would need a negative width: everything goes back.
        const auto good = snapshot(*w);
        const QSize goodSize = w->size();
        // At 60 pixels the grid would need a negative width, so the layout refuses the size: the
        // window goes back to its last good size and every pane back to the snapshot.
        w->resize(60, w->height());
        QTRY_COMPARE(w->size(), goodSize);
        QCOMPARE(snapshot(*w), good);
    }

    // Turning the shortcut bar off frees its 1680 twips: the folder tree and the grid move left by
    // that much, the grid widening with its right edge fixed, and the add strip does not move.
    // ShortcutsVisible is saved as 0, so the next window starts with the bar hidden, its button
    // showing "plus" and the heading at 0.
    void shortcutBarGivesItsRoomAndIsRememberedClosed()
    {
        {
            auto w = start();
            QVERIFY(w);
            w->show();
            const Rect grid = rectOf(*w, "sftAuctions");
            const Rect folders = rectOf(*w, "sftFolders");
            const Rect strip = rectOf(*w, "fraNewAuction");
            w->shortcutPane().OutlookOff();
            QVERIFY(w->shortcutPane().lbarOutlook().isHidden());
            QCOMPARE(rectOf(*w, "sftFolders").left, folders.left - 1680);
            QCOMPARE(rectOf(*w, "sftAuctions").left, grid.left - 1680);
            QCOMPARE(rectOf(*w, "sftAuctions").width, grid.width + 1680); // its right edge stays
            QCOMPARE(rectOf(*w, "fraNewAuction"), strip);
            w->SaveLayout();
            QCOMPARE(stored("ShortcutsVisible"), QStringLiteral("0"));
        }
        // The first window is destroyed when its block ends, before the globals are released and
        // the second window starts.
        ReleaseGlobals();
        auto w = start();
        QVERIFY(w);
        QVERIFY(w->shortcutPane().lbarOutlook().isHidden());
        QCOMPARE(w->shortcutPane().tbrOutlookButton()->data().toString(), QStringLiteral("plus"));
        QCOMPARE(rectOf(*w, "lblHeading").left, 0.0);
        w->shortcutPane().OutlookOn();
        QCOMPARE(rectOf(*w, "lblHeading").left, 1680.0);
    }

    // 9750 by 7500 twips at 300,150 are 650 by 500 pixels at 20,10, with 15 twips to the pixel.
    void savedLayoutIsRestored()
    {
        setLayout({{QStringLiteral("BrowserSplit"), QStringLiteral("1800")},
                   {QStringLiteral("FolderSplit"), QStringLiteral("4200")},
                   {QStringLiteral("ScreenWidth"), QStringLiteral("9750")},
                   {QStringLiteral("ScreenHeight"), QStringLiteral("7500")},
                   {QStringLiteral("ScreenLeft"), QStringLiteral("300")},
                   {QStringLiteral("ScreenTop"), QStringLiteral("150")}});
        {
            auto w = start();
            QVERIFY(w);
            QCOMPARE(rectOf(*w, "imgSplitterY").top, 1800.0);
            QCOMPARE(rectOf(*w, "imgSplitterX").left, 4200.0);
            QCOMPARE(w->size(), QSize(650, 500));
            QCOMPARE(w->geometry().topLeft(), QPoint(20, 10));
            // The stored layout comes back as it went in.
            w->SaveLayout();
            QCOMPARE(stored("BrowserSplit"), QStringLiteral("1800"));
            QCOMPARE(stored("FolderSplit"), QStringLiteral("4200"));
            QCOMPARE(stored("ScreenWidth"), QStringLiteral("9750"));
            QCOMPARE(stored("ScreenTop"), QStringLiteral("150"));
            // BrowserBig and ScreenMaximized are written as 0 although the test never set them.
            QCOMPARE(stored("BrowserBig"), QStringLiteral("0"));
            QCOMPARE(stored("ScreenMaximized"), QStringLiteral("0"));

            // An enlarged view window is saved as such ...
            w->tbrViewTack_ButtonClick();
            w->SaveLayout();
            QCOMPARE(stored("BrowserBig"), QStringLiteral("1"));
        }
        ReleaseGlobals();
        // ... and comes back enlarged, the splitter left where start-up put it.
        setLayout({{QStringLiteral("BrowserSplit"), QStringLiteral("3000")}});
        auto w = start();
        QVERIFY(w);
        QCOMPARE(w->tbrViewTackButton()->data().toString(), QStringLiteral("down"));
        QVERIFY(w->gridPane().isHidden());
        QVERIFY(rectOf(*w, "imgSplitterY").top != 3000.0);
        w->SaveLayout();
        QCOMPARE(stored("BrowserBig"), QStringLiteral("1"));
    }

    // The grid's split (its first column's width) as the user dragged it holds through the
    // grid's rebuilds and comes back in a new window.
    void auctionSplitIsKeptAndRestored()
    {
        // The user and the auctions go in before the window starts, so the grid is filled when the
        // window loads.
        addUserWithAuctions();
        float dragged = 0;
        {
            auto w = start();
            QVERIFY(w);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            TreeGrid &grid = w->gridPane().auctionGrid();
            QCOMPARE(grid.rowCount(), 3);
            const float fitted = grid.columnWidth(0);
            QHeaderView *header = w->gridPane().sftAuctions()->header();
            // The last pixel of column 0's header section is where the resize grip sits; pressing
            // there and dragging 80 pixels to the right widens the column.
            const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
            const int y = header->height() / 2;
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
            QTest::mouseMove(header->viewport(), QPoint(edge + 80, y));
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 80, y));
            dragged = grid.columnWidth(0);
            // 80 pixels at 15 twips each is 1200, so columnWidth is measured in twips.
            QCOMPARE(dragged, fitted + 80 * 15);

            // Rebuilding the grid for the selected folder must keep the width the user dragged,
            // rather than fitting the column again.
            w->BuildAuctionGrid(w->selectedFolderKey());
            QCOMPARE(grid.columnWidth(0), dragged);
            w->SaveLayout();
            // Saved as the QString::number text of the twip width, the same text it is compared
            // against here.
            QCOMPARE(stored("AuctionSplit"), QString::number(dragged));
        }
        ReleaseGlobals();
        auto w = start();
        QVERIFY(w);
        QCOMPARE(w->gridPane().auctionGrid().rowCount(), 3);
        QCOMPARE(w->gridPane().auctionGrid().columnWidth(0), dragged);
    }

    void aLayoutThatIsNotANumberFallsBackToTheDefault()
    {
        // Neither stored value parses as a number; the window must still open with the splitter no
        // closer than the 1500-twip limit and the window wider than 100 pixels.
        setLayout({{QStringLiteral("BrowserSplit"), QStringLiteral("wide")},
                   {QStringLiteral("ScreenWidth"), QStringLiteral("nan")}});
        auto w = start();
        QVERIFY(w);
        QVERIFY(rectOf(*w, "imgSplitterY").top >= 1500);
        QVERIFY(w->width() > 100);
    }

    // While maximised, SaveLayout writes ScreenMaximized as 1 but leaves the size and place from
    // init in the store (9000 and 0). The next window opens maximised, and once restored it is
    // 9000 / 15 = 600 pixels wide.
    void maximisedIsSavedWithoutTheSizeAndRestored()
    {
        {
            auto w = start();
            QVERIFY(w);
            w->showMaximized();
            QTRY_VERIFY(w->isMaximized());
            w->SaveLayout();
            QCOMPARE(stored("ScreenMaximized"), QStringLiteral("1"));
            QCOMPARE(stored("ScreenWidth"), QStringLiteral("9000")); // left as it was
            QCOMPARE(stored("ScreenLeft"), QStringLiteral("0"));
        }
        ReleaseGlobals();
        auto w = start();
        QVERIFY(w);
        QVERIFY(w->windowState() & Qt::WindowMaximized);
        // Restored by the user, it takes the size it had before it was maximised.
        w->showNormal();
        QTRY_VERIFY(!w->isMaximized());
        QCOMPARE(w->width(), 9000 / 15);
    }

    // The section is deleted after start(), so nothing stored before the close can hide a write;
    // closing for shutdown while minimised must leave BrowserSplit and ScreenWidth unwritten.
    void aMinimisedCloseSavesNoLayout()
    {
        auto w = start();
        QVERIFY(w);
        SettingsStore::instance().deleteSection(kSection);
        w->show();
        w->showMinimized();
        QTRY_VERIFY(w->isMinimized());
        gClosing = true;
        w->closeForShutdown();
        QVERIFY(w->isClosed());
        QVERIFY(stored("BrowserSplit").isEmpty());
        QVERIFY(stored("ScreenWidth").isEmpty());
    }

    // Expected first sizes for a window designed at 900 by 650 on screens of several sizes; the
    // 1600 by 1200 screen keeps the designed size.
    void firstSizeFollowsTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("expected");
        const QSize designed(900, 650);
        QTest::newRow("640 wide") << QSize(640, 480) << QSize(608, 456);
        QTest::newRow("800 wide") << QSize(800, 600) << QSize(640, 540);
        QTest::newRow("1024 x 768") << QSize(1024, 768) << QSize(1024, 691);
        QTest::newRow("1280 wide") << QSize(1280, 1024) << QSize(1280, 819);
        QTest::newRow("1600 wide keeps the designed size") << QSize(1600, 1200) << designed;
    }
    void firstSizeFollowsTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, expected);
        QCOMPARE(WindowPlacement::sizeForScreen(screen, QSize(900, 650)), expected);
    }

    // A window saved on a monitor that is gone is pushed back until its right and bottom edges
    // meet the screen's: 1024 - 900 = 124 and 768 - 700 = 68. A window larger than the screen
    // takes the whole screen, one saved above the screen comes down to top 0, and one partly off
    // the right edge stays where it was.
    void aSavedPlaceLandsOnAScreenThatExists_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        const QList<QRect> one{QRect(0, 0, 1024, 768)};
        const QList<QRect> two{QRect(0, 0, 1024, 768), QRect(1024, 0, 1920, 1080)};
        QTest::newRow("on the screen") << QRect(100, 50, 800, 600) << one << QRect(100, 50, 800, 600);
        QTest::newRow("title partly off the right edge stays")
            << QRect(900, 50, 800, 600) << one << QRect(900, 50, 800, 600);
        QTest::newRow("on a second monitor that is gone")
            << QRect(1500, 100, 900, 700) << one << QRect(124, 68, 900, 700);
        QTest::newRow("saved on a larger monitor") << QRect(200, 100, 1800, 1000) << one << QRect(0, 0, 1024, 768);
        QTest::newRow("above the screen") << QRect(100, -2000, 800, 600) << one << QRect(100, 0, 800, 600);
        QTest::newRow("on the second monitor that is there")
            << QRect(1500, 100, 900, 700) << two << QRect(1500, 100, 900, 700);
    }
    void aSavedPlaceLandsOnAScreenThatExists()
    {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::onScreens(saved, screens), expected);
    }

    // A desktop's frame around the client: the frame, title bar included, lands on the screen.
    void aFramedClientLandsWithItsFrameOnTheScreen_data()
    {
        // The frame margins around the client: for openbox, 1 left, 20 top for the title bar, 1
        // right and 5 bottom.
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        const QList<QRect> one{QRect(0, 0, 1280, 900)};
        const QMargins openbox(1, 20, 1, 5);
        // A client asked for at 0,0 moves to 1,20, so its frame starts at the screen's corner.
        QTest::newRow("client asked for at the corner")
            << QRect(0, 0, 896, 720) << openbox << one << QRect(1, 20, 896, 720);
        QTest::newRow("frame on the screen stays")
            << QRect(1, 20, 896, 720) << openbox << one << QRect(1, 20, 896, 720);
        QTest::newRow("saved with the title above the screen")
            << QRect(-1, -20, 896, 720) << openbox << one << QRect(1, 20, 896, 720);
        // A client as large as the screen shrinks so that client and frame fit together: 1280 - 2
        // = 1278 wide and 900 - 25 = 875 high.
        QTest::newRow("as large as the screen without its frame")
            << QRect(0, 0, 1280, 900) << openbox << one << QRect(1, 20, 1278, 875);
        QTest::newRow("no frame") << QRect(0, 0, 896, 720) << QMargins() << one << QRect(0, 0, 896, 720);
        // The left screen runs from -1024 to 0, so x = -1000 already lies on a screen and stays;
        // only y moves down to 20 to make room for the title bar.
        QTest::newRow("second screen to the left")
            << QRect(-1000, 0, 800, 600) << openbox << QList<QRect>{QRect(0, 0, 1280, 900), QRect(-1024, 0, 1024, 768)}
            << QRect(-1000, 20, 800, 600);
    }
    void aFramedClientLandsWithItsFrameOnTheScreen()
    {
        QFETCH(QRect, client);
        QFETCH(QMargins, frame);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::clientOnScreens(client, frame, screens), expected);
    }

    // The desktop frames the window where its client was asked to be, the title bar above the
    // screen: once framed, the window moves down, and that place is what is saved.
    void aFrameAboveTheScreenIsMovedOntoItAndNeverSaved()
    {
        // The client is asked for at the screen's corner, which puts the title bar above the
        // screen.
        setLayout(
            {{QStringLiteral("ScreenLeft"), QStringLiteral("0")}, {QStringLiteral("ScreenTop"), QStringLiteral("0")}});
        auto w = start();
        QVERIFY(w);
        w->setGeometry(QRect(QPoint(0, 0), w->size()));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QRect screen = w->screen()->availableGeometry();
        // QTRY waits until the window has been moved so that the frame's top-left corner lies on
        // the available screen.
        QTRY_VERIFY2(screen.contains(w->frameGeometry().topLeft()),
                     qPrintable(QStringLiteral("%1,%2").arg(w->frameGeometry().x()).arg(w->frameGeometry().y())));

        // Put there again after the start, it is not saved so: the client's place is saved
        // as it lies with the frame on the screen.
        w->setGeometry(QRect(QPoint(0, 0), w->size()));
        // The offset from the frame's corner to the client's; with a 20-pixel title bar, frame.y()
        // is 20.
        const QPoint frame = w->geometry().topLeft() - w->frameGeometry().topLeft();
        QVERIFY(frame.y() > 0);
        w->SaveLayout();
        // What gets saved is the screen's corner plus the frame offset, in twips; for a screen at
        // 0,0 and an offset of 1,20 that is 15 and 300.
        QCOMPARE(stored("ScreenLeft"), QString::number((screen.left() + frame.x()) * 15));
        QCOMPARE(stored("ScreenTop"), QString::number((screen.top() + frame.y()) * 15));
    }

    // The desktop hangs the frame around the client where the client was asked to be, the
    // title bar above the screen: the window is moved down once, until its frame is on it.
    void aFrameHungAboveTheScreenIsMovedOntoIt()
    {
        // A plain window with no layout code, which shows that FrameOnScreen alone moves the
        // window down.
        QWidget window;
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QMargins frame(window.geometry().left() - window.frameGeometry().left(),
                             window.geometry().top() - window.frameGeometry().top(), 0, 0);
        // The check needs a desktop that draws a frame; without one the test stops with this
        // message.
        QVERIFY2(frame.top() > 0, "the platform draws no frame");
        new WindowPlacement::FrameOnScreen(&window);
        window.setGeometry(QRect(QPoint(0, 0), window.size()));
        // The frame lands on the available area's top-left corner, and the client sits at the
        // frame offset from it.
        QTRY_COMPARE(window.frameGeometry().topLeft(), window.screen()->availableGeometry().topLeft());
        QCOMPARE(window.geometry().topLeft(), QPoint(frame.left(), frame.top()));
    }

    void aLayoutSavedOffScreenOpensOnTheScreen()
    {
        // 90000 by 60000 twips is 6000 by 4000 pixels, beyond the offscreen screen, and the window
        // must still open with its position on the screen.
        setLayout({{QStringLiteral("ScreenLeft"), QStringLiteral("90000")},
                   {QStringLiteral("ScreenTop"), QStringLiteral("60000")}});
        auto w = start();
        QVERIFY(w);
        const QRect screen = w->screen()->availableGeometry();
        QVERIFY2(screen.contains(w->pos()), qPrintable(QStringLiteral("%1,%2").arg(w->x()).arg(w->y())));
    }
};

// QTEST_MAIN supplies main, which runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWindowLayout)
#include "TestWindowLayout.moc"
