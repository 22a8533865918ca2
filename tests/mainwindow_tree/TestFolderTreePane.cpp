/*
 * Drives a FolderTreePane against a fixture database through its slots and popup-menu actions. The
 * tests check the tree outline, the rows in the Folders, Auctions and Shortcuts tables, the
 * request queue, and the message boxes raised. Each test adds folders and auctions to the fixture,
 * which init has reset, then calls load so the tree reflects those rows. Tests that need the
 * inline editor or hit-testing first show the pane and wait for it to be exposed. The fixture's
 * outline gives each item as level and name in tree order, so one comparison checks order and
 * depth together. MsgBoxRecorder records each box and supplies the answer, and QSignalSpy counts
 * the folderSelected and shortcutsPruned signals.
 */
#include "MsgBoxRecorder.h"
#include "TreeFixture.h"
#include "platform/Database.h"
#include "platform_gui/FolderTreeWidget.h"
#include "store/Globals.h"

#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

// The folder tree pane: how the tree loads and selects, the pop-up menu, new folders, renaming,
// deleting a folder with everything under it, and the drops of folders and auctions.
namespace {
// Wraps a Latin-1 literal as a QString; used for folder names, SQL text and expected messages
// alike.
QString s(const char *text)
{
    return QLatin1String(text);
}
} // namespace

// One fixture serves the whole run: it is built in initTestCase and reset before every test
// function and every data row.
class TestFolderTreePane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The fixture is built once, and init resets it before each test, so every data row starts
        // from the same folders and queue.
        m_fx = std::make_unique<TreeFixture>();
        // A failure in initTestCase stops QtTest from running any test function, so an unusable
        // fixture ends the run here.
        QVERIFY(m_fx->isValid());
    }
    void init() { m_fx->reset(); }
    // Destroys the fixture, and the pane it owns, after the last test has run.
    void cleanupTestCase() { m_fx.reset(); }

    void levelsAndOrder();
    void subfolderNamedOpenAuctions();
    void folderCycle();
    void folderMenu_data();
    void folderMenu();
    void newFolderIsFirstChildWithItsEditorOpen_data();
    void newFolderIsFirstChildWithItsEditorOpen();
    void editRequests_data();
    void editRequests();
    void endEdit_data();
    void endEdit();
    void deleteTwoLevels();
    void deleteAnsweredNo();
    void deleteFailingMidwayChangesNothing();
    void drops_data();
    void drops();
    void dropThroughTheHighlight();

private:
    // Finds the inline editor as a QLineEdit child of the tree widget; findChild gives nullptr
    // when there is none, so callers test for null before using it.
    QLineEdit *editor() const { return m_fx->pane->sftFolders()->findChild<QLineEdit *>(); }
    std::unique_ptr<TreeFixture> m_fx;
};

// Pre-order, siblings by name without regard to case, each level one below its parent; only the
// top-level fixed folders are bold and coloured; names stay as typed.
void TestFolderTreePane::levelsAndOrder()
{
    m_fx->addSampleFolders();
    // The markup and ampersand in this name check that a folder name is shown as plain text, not
    // interpreted.
    m_fx->addFolder(s("<b>Bold</b> & co"), s("Gamma"));
    m_fx->load();
    QtFolderTree &t = m_fx->tree();
    // Depth-first: each folder comes directly after its parent and before the parent's next
    // sibling, e.g. Theta (3) sits between eta (2) and zeta (2).
    QCOMPARE(m_fx->outline(),
             QStringList({QStringLiteral("0:Closed Auctions"), QStringLiteral("1:Gamma"),
                          QStringLiteral("2:<b>Bold</b> & co"), QStringLiteral("0:Open Auctions"),
                          QStringLiteral("1:Alpha"), QStringLiteral("2:eta"), QStringLiteral("3:Theta"),
                          QStringLiteral("2:zeta"), QStringLiteral("1:beta")}));
    // Parent gives -1 for a top-level item, which must be level 0; every other item is exactly one
    // level below its parent.
    for (qint32 i = 0; i < t.itemCount(); ++i) {
        const qint32 parent = t.Parent(i);
        QCOMPARE(t.itemLevel(i), parent == -1 ? 0 : t.itemLevel(parent) + 1);
        // Fixed folders are recognised by key, not by name, so a subfolder that happened to share
        // a fixed name would not count.
        const bool fixed =
            t.itemKey(i) == m_fx->folder(s("Open Auctions")) || t.itemKey(i) == m_fx->folder(s("Closed Auctions"));
        QCOMPARE(t.itemBold(i), fixed);
        // An itemColor of -1 means no colour was set on the item.
        QCOMPARE(t.itemColor(i) != -1, fixed);
    }
    QCOMPARE(t.Parent(m_fx->item(s("Theta"))), m_fx->item(s("eta")));
    // descendantCount counts every level below the item: eta, Theta and zeta give 3 for Alpha.
    QCOMPARE(t.descendantCount(m_fx->item(s("Alpha"))), 3);
    // FolderRootOf climbs to the top-level ancestor; a top-level item is its own root, and -1 maps
    // to -1.
    QCOMPARE(m_fx->pane->FolderRootOf(m_fx->item(s("Theta"))), m_fx->item(s("Open Auctions")));
    QCOMPARE(m_fx->pane->FolderRootOf(m_fx->item(s("Open Auctions"))), m_fx->item(s("Open Auctions")));
    QCOMPARE(m_fx->pane->FolderRootOf(-1), -1);
    // The ancestor comes first: Theta lies under Alpha, but not the other way round.
    QVERIFY(m_fx->pane->IsFolderDescendant(m_fx->item(s("Alpha")), m_fx->item(s("Theta"))));
    QVERIFY(!m_fx->pane->IsFolderDescendant(m_fx->item(s("Theta")), m_fx->item(s("Alpha"))));

    // Sign-in selects the open folder, and the window is told its key.
    QCOMPARE(m_fx->pane->selectedFolderKey(), m_fx->folder(s("Open Auctions")));
    QCOMPARE(m_fx->pane->selectedFolderText(), s("Open Auctions"));
    // The spy is attached after load, so the selection made at sign-in is not counted.
    QSignalSpy selected(m_fx->pane.get(), &FolderTreePane::folderSelected);
    // Selecting by item index emits folderSelected exactly once, and it carries the folder key,
    // not the item index.
    m_fx->pane->SelectFolderInTree(m_fx->item(s("Theta")));
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected[0][0].toInt(), m_fx->folder(s("Theta")));
    // The root key follows the selection: Theta's top-level folder is Open Auctions.
    QCOMPARE(m_fx->pane->selectedFolderRootKey(), m_fx->folder(s("Open Auctions")));
}

// A subfolder with a fixed folder's name is an ordinary folder; sign-in still selects the
// top-level one, though the subfolder comes first in the tree.
void TestFolderTreePane::subfolderNamedOpenAuctions()
{
    // The fixed name is written with SQL after the folder exists, so the row carries it while
    // sitting under Closed Auctions.
    const qint32 impostor = m_fx->addFolder(s("impostor"), s("Closed Auctions"));
    gDB->execute(s("UPDATE Folders SET FLD_Name = 'Open Auctions' WHERE FLD_Primary = ?"), {impostor});
    m_fx->load();
    QtFolderTree &t = m_fx->tree();
    const qint32 item = t.findItemByKey(impostor);
    // Closed Auctions is item 0, and its only child, the impostor, is item 1, ahead of the real
    // Open Auctions.
    QCOMPARE(item, 1);
    QVERIFY(!t.itemBold(item));
    // Sign-in picks the top-level folder by key, not the first item in the tree with that name.
    QCOMPARE(m_fx->pane->selectedFolderKey(), m_fx->folder(s("Open Auctions")));
    // Because the impostor is an ordinary folder, renaming it is accepted.
    QVERIFY(m_fx->pane->RenameFolder(impostor, s("Renamed")));
}

// A damaged file: a folder that is its own parent at the top (key 0), and two folders that are
// each other's parent. Loading ends, and shows every reachable folder once.
void TestFolderTreePane::folderCycle()
{
    // addFolderRow takes name, parent key and folder key; Loop has key 0 and parent 0.
    m_fx->addFolderRow(s("Loop"), 0, 0);
    // A is created at the top first, because B needs A's key; the UPDATE then points A at B and
    // closes the loop.
    const qint32 a = m_fx->addFolderRow(s("A"), 0, 9001);
    m_fx->addFolderRow(s("B"), a, 9002);
    gDB->execute(s("UPDATE Folders SET FLD_Parent = 9002 WHERE FLD_Primary = 9001"));
    m_fx->addFolder(s("Alpha"), s("Open Auctions"));
    m_fx->load();
    // No fixed folder reaches Loop, A or B, so none of them appears; only Alpha shows, under Open
    // Auctions.
    QCOMPARE(m_fx->outline(), QStringList({QStringLiteral("0:Closed Auctions"), QStringLiteral("0:Open Auctions"),
                                           QStringLiteral("1:Alpha")}));
}

void TestFolderTreePane::folderMenu_data()
{
    // Each row names the folder clicked, whether mblnServingItem is set, and whether Delete Folder
    // should then be enabled.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("serving");
    QTest::addColumn<bool>("deleteEnabled");
    QTest::newRow("ordinary") << "Alpha" << false << true;
    QTest::newRow("open fixed") << "Open Auctions" << false << false;
    QTest::newRow("closed fixed") << "Closed Auctions" << false << false;
    // Even an ordinary folder cannot be deleted while mblnServingItem is set.
    QTest::newRow("while serving") << "Alpha" << true << false;
}

void TestFolderTreePane::folderMenu()
{
    QFETCH(QString, folder);
    QFETCH(bool, serving);
    QFETCH(bool, deleteEnabled);
    m_fx->addSampleFolders();
    m_fx->load();
    // Set after load and before the click, so the menu reads it when it is built.
    m_fx->engine->mblnServingItem = serving;
    // The item is selected before the right click, so the menu opens for the same item it acts on.
    m_fx->tree().selectItem(m_fx->item(folder));
    m_fx->pane->sftFolders_Click(m_fx->item(folder), Qt::RightButton);
    QMenu *menu = m_fx->pane->mnuFolderPop();
    QCOMPARE(menu->objectName(), s("mnuFolderPop"));
    // The actions are found by objectName, so renaming their text would not break these lookups.
    auto *newFolder = menu->findChild<QAction *>(s("mnuFolderPopNewFolder"));
    auto *deleteFolder = menu->findChild<QAction *>(s("mnuFolderPopDeleteFolder"));
    QVERIFY(newFolder && deleteFolder);
    QCOMPARE(newFolder->text(), s("New Folder"));
    QCOMPARE(deleteFolder->text(), s("Delete Folder"));
    // New Folder stays enabled in every row, for fixed folders and while serving too.
    QVERIFY(newFolder->isEnabled());
    QCOMPARE(deleteFolder->isEnabled(), deleteEnabled);
    // Hides the popup so that the next data row does not start with a menu still open.
    menu->hide();
}

// The new folder stands first among its siblings with its editor open; what the user types
// becomes its name.
void TestFolderTreePane::newFolderIsFirstChildWithItsEditorOpen_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("outline");
    // Stamps stays just after its parent, ahead of eta and zeta, even though it would sort after
    // them by name: the tree is not re-sorted after the rename.
    QTest::newRow("parent with children")
        << QStringLiteral("Alpha")
        << QStringList({QStringLiteral("0:Closed Auctions"), QStringLiteral("1:Gamma"),
                        QStringLiteral("0:Open Auctions"), QStringLiteral("1:Alpha"), QStringLiteral("2:Stamps"),
                        QStringLiteral("2:eta"), QStringLiteral("3:Theta"), QStringLiteral("2:zeta"),
                        QStringLiteral("1:beta")});
    // A leaf gets its first child, so Stamps appears as beta's only child.
    QTest::newRow("leaf") << QStringLiteral("beta")
                          << QStringList({QStringLiteral("0:Closed Auctions"), QStringLiteral("1:Gamma"),
                                          QStringLiteral("0:Open Auctions"), QStringLiteral("1:Alpha"),
                                          QStringLiteral("2:eta"), QStringLiteral("3:Theta"), QStringLiteral("2:zeta"),
                                          QStringLiteral("1:beta"), QStringLiteral("2:Stamps")});
    // Under a fixed folder, Stamps also stays ahead of Gamma, although G sorts before S.
    QTest::newRow("fixed folder") << QStringLiteral("Closed Auctions")
                                  << QStringList({QStringLiteral("0:Closed Auctions"), QStringLiteral("1:Stamps"),
                                                  QStringLiteral("1:Gamma"), QStringLiteral("0:Open Auctions"),
                                                  QStringLiteral("1:Alpha"), QStringLiteral("2:eta"),
                                                  QStringLiteral("3:Theta"), QStringLiteral("2:zeta"),
                                                  QStringLiteral("1:beta")});
}

void TestFolderTreePane::newFolderIsFirstChildWithItsEditorOpen()
{
    QFETCH(QString, parent);
    QFETCH(QStringList, outline);
    m_fx->addSampleFolders();
    m_fx->load();
    // The pane is shown and exposed because the inline editor must be visible for the test to type
    // into it.
    m_fx->pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fx->pane.get()));
    const qint32 parentItem = m_fx->item(parent);
    m_fx->tree().selectItem(parentItem);
    // The action is triggered through the popup menu, so it acts on the selected parent.
    m_fx->pane->mnuFolderPop()->findChild<QAction *>(s("mnuFolderPopNewFolder"))->trigger();

    // The new folder is the parent's first child, so it sits directly after the parent in tree
    // order.
    const qint32 item = parentItem + 1;
    QCOMPARE(m_fx->tree().cellText(item), s("New Folder"));
    QCOMPARE(m_fx->tree().Parent(item), parentItem);
    const qint32 key = m_fx->tree().itemKey(item);
    // The row is written at once with the default name, under the parent's key and for the
    // signed-in user, before anything is typed.
    QCOMPARE(m_fx->count(s("Folders WHERE FLD_Primary = ? AND FLD_Parent = ? AND FLD_User = ? AND "
                           "FLD_Name = 'New Folder'"),
                         {key, m_fx->folder(parent), m_fx->userKey}),
             1);
    QLineEdit *line = editor();
    QVERIFY(line && line->isVisible());
    line->setText(s("Stamps"));
    // Return ends the edit; QTRY_COMPARE keeps processing events until the rename reaches the
    // table or the timeout runs out.
    QTest::keyClick(line, Qt::Key_Return);
    QTRY_COMPARE(m_fx->count(s("Folders WHERE FLD_Primary = ? AND FLD_Name = 'Stamps'"), {key}), 1);
    QCOMPARE(m_fx->outline(), outline);
}

// F2 or a click on the selected item asks for an edit; the fixed folders refuse it.
void TestFolderTreePane::editRequests_data()
{
    QTest::addColumn<QString>("folder");
    // opens tells whether F2 on that folder should leave a visible inline editor.
    QTest::addColumn<bool>("opens");
    QTest::newRow("ordinary") << "Alpha" << true;
    QTest::newRow("open fixed") << "Open Auctions" << false;
    QTest::newRow("closed fixed") << "Closed Auctions" << false;
}

void TestFolderTreePane::editRequests()
{
    QFETCH(QString, folder);
    QFETCH(bool, opens);
    m_fx->addSampleFolders();
    m_fx->load();
    m_fx->pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fx->pane.get()));
    m_fx->tree().selectItem(m_fx->item(folder));
    // Focus is needed so the F2 key press reaches the tree widget.
    m_fx->pane->sftFolders()->setFocus();
    QTest::keyClick(m_fx->pane->sftFolders(), Qt::Key_F2);
    // editor() is checked for null first; with no QLineEdit child the request counts as refused.
    QCOMPARE(editor() != nullptr && editor()->isVisible(), opens);
}

// An empty name, or any name for a fixed folder, writes nothing and leaves the old text.
void TestFolderTreePane::endEdit_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("typed");
    // kept is the text the handler leaves behind, and the name the row must hold afterwards.
    QTest::addColumn<QString>("kept");
    QTest::newRow("renamed") << "Alpha"
                             << "Coins"
                             << "Coins";
    QTest::newRow("markup kept as typed") << "Alpha"
                                          << "<i>Coins</i>"
                                          << "<i>Coins</i>";
    QTest::newRow("emptied") << "Alpha"
                             << ""
                             << "Alpha";
    QTest::newRow("closed fixed") << "Closed Auctions"
                                  << "Mine"
                                  << "Closed Auctions";
    QTest::newRow("open fixed") << "Open Auctions"
                                << "Mine"
                                << "Open Auctions";
}

void TestFolderTreePane::endEdit()
{
    QFETCH(QString, folder);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    m_fx->addSampleFolders();
    m_fx->load();
    // sftFolders_EndEdit takes the text by reference and may put the old name back, so it works on
    // a copy.
    QString text = typed;
    m_fx->pane->sftFolders_EndEdit(m_fx->item(folder), text);
    QCOMPARE(text, kept);
    // Exactly one row must have this folder's key and the kept name, so a refused edit has written
    // nothing.
    QCOMPARE(m_fx->count(s("Folders WHERE FLD_Primary = ? AND FLD_Name = ?"), {m_fx->folder(folder), kept}), 1);
}

// Alpha > {eta > Theta, zeta}: every folder and auction under it goes, with every queued request
// of those auctions (snipes too, the one in flight cancelled), imports on their way into them,
// and the shortcuts to any of them. The rest stays, and Open Auctions becomes the selection.
void TestFolderTreePane::deleteTwoLevels()
{
    m_fx->addSampleFolders();
    // One auction in each of three folders of the doomed branch, and one in beta that must
    // survive.
    const qint32 inAlpha = m_fx->addAuction(s("Alpha"), s("1001"));
    const qint32 inEta = m_fx->addAuction(s("eta"), s("1002"));
    const qint32 inTheta = m_fx->addAuction(s("Theta"), s("1003"));
    const qint32 inBeta = m_fx->addAuction(s("beta"), s("2001"));
    // Another user's auction of the same item number, in a folder with a key of its own.
    gDB->execute(
        s("INSERT INTO Auctions (AUC_User, AUC_Folder, AUC_ItemNumber, AUC_Status) VALUES (?, 999, '1002', 1)"),
        {m_fx->otherUserKey});
    // addShortcut takes a folder key and an auction key, with 0 for the other; four of these six
    // point into Alpha's branch.
    m_fx->addShortcut(m_fx->folder(s("Alpha")), 0);
    m_fx->addShortcut(m_fx->folder(s("Theta")), 0);
    m_fx->addShortcut(0, inEta);
    m_fx->addShortcut(0, inTheta);
    m_fx->addShortcut(0, inBeta);
    m_fx->addShortcut(m_fx->folder(s("beta")), 0);

    // This snipe is taken off the queue and made the engine's mLastQueueItem; the delete must
    // still set its CancelBid.
    const QItemPtr inFlight = m_fx->queueSnipe(inAlpha);
    m_fx->queue().Take(inFlight);
    m_fx->engine->mLastQueueItem = inFlight;
    const QItemPtr snipeEta = m_fx->queueSnipe(inEta);
    // The refresh and import name Theta as their folder, so the delete must drop them although no
    // auction row exists for item 3001.
    m_fx->queueRefresh(s("1003"), s("Theta"));
    m_fx->queueImport(s("3001"), s("Theta"));
    // These three point outside the branch and must stay in the queue, in this order.
    const QItemPtr keptSnipe = m_fx->queueSnipe(inBeta);
    const QItemPtr keptImport = m_fx->queueImport(s("3002"), s("Open Auctions"));
    const QItemPtr keptRefresh = m_fx->queueRefresh(s("2001"), s("beta"));

    m_fx->load();
    m_fx->tree().selectItem(m_fx->item(s("Alpha")));
    // Both spies are attached after load and selection, so they count only what the delete emits.
    QSignalSpy selected(m_fx->pane.get(), &FolderTreePane::folderSelected);
    QSignalSpy pruned(m_fx->pane.get(), &FolderTreePane::shortcutsPruned);
    // Answers Yes to the confirmation box.
    MsgBoxRecorder boxes(MsgBox::Answer::Yes);
    m_fx->pane->mnuFolderPop()->findChild<QAction *>(s("mnuFolderPopDeleteFolder"))->trigger();

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].prompt, s("Deleting this Folder (Alpha) will also delete all subfolders and auctions "
                                      "under it.  Are you sure you want to Delete this folder?"));
    QCOMPARE(boxes.boxes[0].title, s("Delete Folder: Alpha?"));
    QCOMPARE(boxes.boxes[0].icon, MsgBox::Icon::Question);
    QCOMPARE(boxes.boxes[0].buttons, MsgBox::Buttons::YesNo);

    const qint32 u = m_fx->userKey;
    // The eight sample folders, less Alpha, eta, Theta and zeta.
    QCOMPARE(m_fx->count(s("Folders WHERE FLD_User = ?"), {u}), 4); // the fixed two, beta, Gamma
    // Of this user's four auctions, only the one in beta is left.
    QCOMPARE(m_fx->count(s("Auctions WHERE AUC_User = ?"), {u}), 1);
    QCOMPARE(m_fx->count(s("Auctions WHERE AUC_Primary = ?"), {inBeta}), 1);
    QCOMPARE(m_fx->count(s("Auctions WHERE AUC_User = ?"), {m_fx->otherUserKey}), 1);
    // Six shortcuts less the four into the branch: Alpha, Theta, and the auctions in eta and
    // Theta.
    QCOMPARE(m_fx->count(s("Shortcuts")), 2);
    QCOMPARE(m_fx->count(s("Shortcuts WHERE SHT_Auction = ? OR SHT_Folder = ?"), {inBeta, m_fx->folder(s("beta"))}), 2);
    // shortcutsPruned fires once for the whole delete, not once per shortcut removed.
    QCOMPARE(pruned.size(), 1);

    // Removing the branch's requests keeps the order of those that remain.
    QCOMPARE(m_fx->queue().items(), QList<QItemPtr>({keptSnipe, keptImport, keptRefresh}));
    QVERIFY(snipeEta->Bid->CancelBid);
    QVERIFY(inFlight->Bid->CancelBid);
    QVERIFY(!keptSnipe->Bid->CancelBid);

    QCOMPARE(m_fx->outline(), QStringList({QStringLiteral("0:Closed Auctions"), QStringLiteral("1:Gamma"),
                                           QStringLiteral("0:Open Auctions"), QStringLiteral("1:beta")}));
    // The selection moves to Open Auctions, and folderSelected reports it once.
    QCOMPARE(m_fx->pane->selectedFolderKey(), m_fx->folder(s("Open Auctions")));
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected[0][0].toInt(), m_fx->folder(s("Open Auctions")));
}

void TestFolderTreePane::deleteAnsweredNo()
{
    m_fx->addSampleFolders();
    const qint32 auction = m_fx->addAuction(s("eta"), s("1002"));
    m_fx->queueSnipe(auction);
    m_fx->load();
    MsgBoxRecorder boxes(MsgBox::Answer::No);
    // Calls DeleteFolder directly by item index, without going through the menu.
    m_fx->pane->DeleteFolder(m_fx->item(s("Alpha")));
    QCOMPARE(boxes.boxes.size(), 1);
    // All eight sample folders, the auction and its queued snipe are still there after the No.
    QCOMPARE(m_fx->count(s("Folders")), 8);
    QCOMPARE(m_fx->count(s("Auctions")), 1);
    QCOMPARE(m_fx->queue().Count(), 1);
    QCOMPARE(m_fx->outline().size(), 8);
}

// The folder rows go after the auction rows: a refusal there must leave the auctions too, and
// their queued requests.
void TestFolderTreePane::deleteFailingMidwayChangesNothing()
{
    m_fx->addSampleFolders();
    const qint32 auction = m_fx->addAuction(s("eta"), s("1002"));
    m_fx->queueSnipe(auction);
    m_fx->load();
    // A temporary trigger aborts the delete of Theta's row; eta's auction has already gone by then
    // within the same delete.
    gDB->execute(s("CREATE TEMP TRIGGER refuseTheta BEFORE DELETE ON Folders WHEN OLD.FLD_Name = 'Theta' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QSignalSpy pruned(m_fx->pane.get(), &FolderTreePane::shortcutsPruned);
    MsgBoxRecorder boxes(MsgBox::Answer::Yes);
    m_fx->pane->DeleteFolder(m_fx->item(s("Alpha")));
    // The trigger is dropped because the fixture's connection outlives this test, and a TEMP
    // trigger lasts as long as its connection.
    gDB->execute(s("DROP TRIGGER refuseTheta"));
    QCOMPARE(m_fx->count(s("Folders")), 8);
    QCOMPARE(m_fx->count(s("Auctions")), 1);
    QCOMPARE(m_fx->queue().Count(), 1);
    // The snipe is not cancelled either, so the queue is left untouched when the database refuses.
    QVERIFY(!m_fx->queue().items().first()->Bid->CancelBid);
    QCOMPARE(m_fx->outline().size(), 8);
    // No shortcutsPruned either, although the shortcut work may run before the refusal.
    QCOMPARE(pruned.size(), 0);
}

// Dropped by keys, as the tree's drop hands them on. "moved" names the folder the dragged
// folder or the auctions then lie in.
void TestFolderTreePane::drops_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("endsIn");

    // A null QString marks no message box expected; endsIn is the folder the dragged item should
    // end up in, and it is empty for the top level.
    const QString none;
    const QString ownSubfolder = s("Cannot Move Selected Folder");
    const QString wrongBranch = s("Auction Cannot be Moved to this Folder");
    QTest::newRow("folder up to the fixed folder") << "folder"
                                                   << "eta"
                                                   << "Open Auctions" << none << "Open Auctions";
    QTest::newRow("folder to a sibling") << "folder"
                                         << "zeta"
                                         << "beta" << none << "beta";
    // Moving eta across to Closed Auctions' Gamma is refused without any box; eta stays under
    // Alpha.
    QTest::newRow("folder across branches") << "folder"
                                            << "eta"
                                            << "Gamma" << none << "Alpha";
    QTest::newRow("folder onto itself") << "folder"
                                        << "eta"
                                        << "eta" << none << "Alpha";
    // Alpha onto its grandchild is refused with a box, and Alpha stays under Open Auctions.
    QTest::newRow("folder into its grandchild") << "folder"
                                                << "Alpha"
                                                << "Theta" << ownSubfolder << "Open Auctions";
    // A fixed folder does not move: it keeps parent key 0, shown here as an empty endsIn.
    QTest::newRow("fixed folder") << "folder"
                                  << "Closed Auctions"
                                  << "Gamma" << none << "";
    QTest::newRow("auctions within the branch") << "auctions"
                                                << "Alpha"
                                                << "beta" << none << "beta";
    // Auctions cannot cross between the open and closed branches; each way raises the same box.
    QTest::newRow("closed auctions to open") << "auctions"
                                             << "Gamma"
                                             << "Open Auctions" << wrongBranch << "Gamma";
    QTest::newRow("open auctions to closed") << "auctions"
                                             << "Alpha"
                                             << "Gamma" << wrongBranch << "Alpha";
}

void TestFolderTreePane::drops()
{
    QFETCH(QString, kind);
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(QString, message);
    QFETCH(QString, endsIn);
    m_fx->addSampleFolders();
    QList<qint32> auctions;
    // Three auctions are put in the dragged folder for every row, so folder moves carry them
    // along.
    for (const char *item : {"501", "502", "503"})
        auctions << m_fx->addAuction(dragged, QLatin1String(item));
    m_fx->load();
    const qint32 selectedBefore = m_fx->pane->selectedFolderKey();
    QSignalSpy selected(m_fx->pane.get(), &FolderTreePane::folderSelected);
    // No answer is given, since only Information boxes with an OK button are expected here.
    MsgBoxRecorder boxes;

    // Both drops work on keys: folder keys for a folder, and auction keys plus the target folder
    // key for auctions.
    const bool moved = kind == s("folder") ? m_fx->pane->DropFolderOn(m_fx->folder(dragged), m_fx->folder(target))
                                           : m_fx->pane->DropAuctionsOn(auctions, m_fx->folder(target));

    // A move is expected exactly when endsIn equals the target; for example, eta onto itself ends
    // in Alpha, not eta, so false.
    const bool expectMoved = endsIn == target;
    QCOMPARE(moved, expectMoved);
    QCOMPARE(boxes.boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(boxes.boxes[0].title, message);
        QCOMPARE(boxes.boxes[0].icon, MsgBox::Icon::Information);
        QCOMPARE(boxes.boxes[0].buttons, MsgBox::Buttons::Ok);
    }
    // An empty endsIn maps to parent key 0, the key a top-level folder carries.
    const qint32 endsInKey = endsIn.isEmpty() ? 0 : m_fx->folder(endsIn);
    if (kind == s("folder")) {
        QCOMPARE(m_fx->folderParent(dragged), endsInKey);
        // Moved: reloaded, the moved folder among its new siblings and selected.
        QCOMPARE(m_fx->tree().Parent(m_fx->item(dragged)), endsIn.isEmpty() ? -1 : m_fx->item(endsIn));
        // A refused drop leaves the selection made at sign-in.
        QCOMPARE(m_fx->pane->selectedFolderKey(), moved ? m_fx->folder(dragged) : selectedBefore);
    } else {
        // All three auctions must lie in the endsIn folder, whichever way the drop went.
        QCOMPARE(m_fx->count(s("Auctions WHERE AUC_Folder = ?"), {endsInKey}), 3);
    }
    QCOMPARE(selected.size(), moved ? 1 : 0);
}

// The tree's own drop: the highlighted item is the target, and the grid's auctions come by key.
void TestFolderTreePane::dropThroughTheHighlight()
{
    m_fx->addSampleFolders();
    const qint32 auction = m_fx->addAuction(s("Alpha"), s("601"));
    m_fx->load();
    m_fx->pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fx->pane.get()));
    FolderTreeWidget *w = m_fx->pane->sftFolders();
    // Top-level item 1 is Open Auctions, and its child 1 is beta (child 0 is Alpha); the point is
    // the centre of beta's row.
    const QPoint overBeta = w->visualItemRect(w->topLevelItem(1)->child(1)).center();
    QCOMPARE(m_fx->tree().itemAt(overBeta), m_fx->item(s("beta")));

    // The dragged auctions are handed over as keys before the drag starts, since the drop itself
    // carries only the source name and position.
    m_fx->pane->setDraggedAuctions({auction});
    // A drag from sftAuctions with state 0 highlights the item under the point.
    m_fx->pane->sftFolders_DragOver(s("sftAuctions"), overBeta, 0);
    QCOMPARE(m_fx->tree().dropHighlight(), m_fx->item(s("beta")));
    // A call with state 1 and no source clears the highlight.
    m_fx->pane->sftFolders_DragOver(QString(), QPoint(), 1);
    QCOMPARE(m_fx->tree().dropHighlight(), -1);
    m_fx->pane->sftFolders_DragOver(s("sftAuctions"), overBeta, 0);
    // The drop uses the highlighted item as its target and then clears the highlight.
    m_fx->pane->sftFolders_DragDrop(s("sftAuctions"), overBeta);
    QCOMPARE(m_fx->tree().dropHighlight(), -1);
    QCOMPARE(m_fx->count(s("Auctions WHERE AUC_Primary = ? AND AUC_Folder = ?"), {auction, m_fx->folder(s("beta"))}),
             1);
}

// QTEST_MAIN creates a QApplication, which the widget tests need.
QTEST_MAIN(TestFolderTreePane)
#include "TestFolderTreePane.moc"
