/*
 * Tests the folder and shortcut stores against the auction database opened in each test's init.
 * init seeds two users' folder trees and auctions. The seed includes a pair of folders whose
 * parents point at each other, an auction whose folder has no row and an auction that sits in the
 * other user's folder. Each test plants shortcut rows with addShortcutRow and calls one store
 * function for kAnn. It then reads the tables back with the helpers in the anonymous namespace,
 * checking the return value and that no other user's or target's rows changed. Failures are forced
 * with SQLite triggers that raise ABORT; after them the tables are expected unchanged and no
 * transaction left open.
 */
#include "TestProgramFolder.h"
#include "platform/Database.h"
#include "store/AuctionDatabase.h"
#include "store/Folders.h"
#include "store/Globals.h"
#include "store/Shortcuts.h"

#include <QtTest>

using shortcut_store::Target;
using Kind = shortcut_store::Target::Kind;

// Registered so Kind and QList<qint32> can serve as QTest data columns and pass through QFETCH.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(QList<qint32>)

namespace {
// User keys written into FLD_User, AUC_User and SHT_User. Every store call below acts for kAnn,
// and kBob's rows are there to show they are left alone.
constexpr qint32 kAnn = 1;
constexpr qint32 kBob = 2;

// Runs a query and collects the first column of each row as an int, in the order the SQL returns
// them. The column is looked up through fieldNames().first(), so callers need not name it twice.
QList<qint32> keys(const QString &sql, const QVariantList &params = {})
{
    QList<qint32> out;
    auto rs = gDB->openQuery(sql, params);
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        out << rs->value(rs->fieldNames().first()).toInt();
    return out;
}

QList<qint32> folderKeys()
{
    // Ordered by key so the result can be compared as a list with expected lists derived from it
    // by removeAll, which keep the same ascending order.
    return keys(QStringLiteral("SELECT FLD_Primary FROM Folders ORDER BY FLD_Primary"));
}

QList<qint32> auctionKeys()
{
    return keys(QStringLiteral("SELECT AUC_Primary FROM Auctions ORDER BY AUC_Primary"));
}

// One user's shortcut texts in SHT_Primary order. Tests use the texts as labels to tell which rows
// survived a store call.
QStringList shortcutTexts(qint32 user)
{
    QStringList out;
    auto rs = gDB->openQuery(QStringLiteral("SELECT SHT_Text FROM Shortcuts WHERE SHT_User = ? ORDER BY SHT_Primary"),
                             {user});
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        out << rs->value(QStringLiteral("SHT_Text")).toString();
    return out;
}

// Writes a shortcut row directly rather than through the store, so a test can plant rows the store
// would not write: neither target set, a dead key, or another user's row. A folder target fills
// SHT_Folder and an auction target fills SHT_Auction, with 0 in the other column.
void addShortcutRow(qint32 user, qint32 folder, qint32 auction, const QString &text)
{
    gDB->execute(QStringLiteral("INSERT INTO Shortcuts (SHT_User, SHT_Folder, SHT_Auction, SHT_Text) "
                                "VALUES (?, ?, ?, ?)"),
                 {user, folder, auction, text});
}
} // namespace

// Each slot runs between init and cleanup, so every case starts from the same seeded rows.
class TestFolderRecords : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;

private slots:
    void init()
    {
        // Created before OpenAuctionDatabase and reset in cleanup, so it spans exactly one test.
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(OpenAuctionDatabase());
        // Ann's tree: Open (1) > A (3) > A1 (4) > A1a (5), Open > B (6), Open > b (11), Closed (2),
        // and a damaged pair whose parents loop, L1 (9) and L2 (10). Bob's: Bob (7) > Bob sub (8).
        const struct
        {
            // A parent of 0 marks a top-level folder. L1 and L2 name each other as parent, so a
            // walk up from either never reaches 0.
            qint32 key, user, parent;
            const char *name;
        } folders[] = {{1, kAnn, 0, "Open Auctions"},
                       {2, kAnn, 0, "Closed Auctions"},
                       {3, kAnn, 1, "A"},
                       {4, kAnn, 3, "A1"},
                       {5, kAnn, 4, "A1a"},
                       {6, kAnn, 1, "B"},
                       {7, kBob, 0, "Bob"},
                       {8, kBob, 7, "Bob sub"},
                       {9, kAnn, 10, "L1"},
                       {10, kAnn, 9, "L2"},
                       {11, kAnn, 1, "b"}};
        // Inserted with explicit keys so the keys in the data tables below match the tree in the
        // comment.
        for (const auto &f : folders)
            gDB->execute(QStringLiteral("INSERT INTO Folders (FLD_Primary, FLD_User, FLD_Parent, FLD_Name) "
                                        "VALUES (?, ?, ?, ?)"),
                         {f.key, f.user, f.parent, QLatin1String(f.name)});
        // Ann's auctions 10 (in A), 11 (A1a), 12 (B), 13 (a folder that is gone), 14 (Bob's
        // folder); Bob's 20 (Bob).
        const struct
        {
            // Auction 13 names folder 99, which has no row, and auction 14 is Ann's but sits in
            // Bob's folder 7. These are the cases where the auction is hers but its folder does
            // not count.
            qint32 key, user, folder;
        } auctions[] = {{10, kAnn, 3}, {11, kAnn, 5}, {12, kAnn, 6}, {13, kAnn, 99}, {14, kAnn, 7}, {20, kBob, 7}};
        for (const auto &a : auctions)
            gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_Primary, AUC_User, AUC_Folder, AUC_ItemNumber) "
                                        "VALUES (?, ?, ?, ?)"),
                         {a.key, a.user, a.folder, QStringLiteral("x%1").arg(a.key)});
    }
    void cleanup() { m_folder.reset(); }

    // One rule for a shortcut that still points somewhere: the click asks it of one target,
    // the pruning of every row; neither sees past the user's own rows.
    void shortcutRule_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<qint32>("key");
        QTest::addColumn<bool>("exists");
        // The folder key that targetExists reports through its out parameter. For a folder target
        // it is the key itself, whether or not the folder counts. For an auction it is the
        // auction's AUC_Folder, and -1 (untouched) when the auction is not Ann's or is gone.
        QTest::addColumn<qint32>("folder");
        QTest::newRow("own folder") << Kind::Folder << 3 << true << 3;
        QTest::newRow("own top-level folder") << Kind::Folder << 1 << true << 1;
        QTest::newRow("another user's folder") << Kind::Folder << 7 << false << 7;
        QTest::newRow("a folder no longer there") << Kind::Folder << 42 << false << 42;
        // Auction 11 sits in A1a, so the reported folder is 5.
        QTest::newRow("own auction") << Kind::Auction << 11 << true << 5;
        QTest::newRow("another user's auction") << Kind::Auction << 20 << false << -1;
        // The auction is Ann's, so its folder key comes back, yet the target is expected not to
        // exist because that folder is missing (99) or Bob's (7).
        QTest::newRow("own auction in a folder that is gone") << Kind::Auction << 13 << false << 99;
        QTest::newRow("own auction in another user's folder") << Kind::Auction << 14 << false << 7;
        QTest::newRow("an auction no longer there") << Kind::Auction << 77 << false << -1;
    }
    void shortcutRule()
    {
        QFETCH(Kind, kind);
        QFETCH(qint32, key);
        QFETCH(bool, exists);
        QFETCH(qint32, folder);
        // Starts at -1 so rows expecting -1 prove targetExists did not write it.
        qint32 folderKey = -1;
        QCOMPARE(shortcut_store::targetExists(*gDB, kAnn, {kind, key}, &folderKey), exists);
        QCOMPARE(folderKey, folder);

        // A row with neither target set is expected to survive pruning. Bob's row points at dead
        // folder 42 but must survive because pruning covers only Ann's rows.
        addShortcutRow(kAnn, 0, 0, QStringLiteral("points at nothing"));
        // The case row points at the same target that targetExists just judged, so the click and
        // the pruning are held to one rule.
        addShortcutRow(kAnn, kind == Kind::Folder ? key : 0, kind == Kind::Auction ? key : 0, QStringLiteral("case"));
        addShortcutRow(kBob, 42, 0, QStringLiteral("Bob's dead one"));
        // Only the case row can die, so the expected count is 1 when the target does not exist and
        // 0 otherwise.
        QCOMPARE(shortcut_store::pruneShortcuts(*gDB, kAnn), exists ? 0 : 1);
        const QStringList kept = exists ? QStringList{QStringLiteral("points at nothing"), QStringLiteral("case")}
                                        : QStringList{QStringLiteral("points at nothing")};
        QCOMPARE(shortcutTexts(kAnn), kept);
        QCOMPARE(shortcutTexts(kBob), QStringList{QStringLiteral("Bob's dead one")});
    }

    // What the bar writes for a new shortcut, and what it takes away with a target: only the
    // user's own folder or auction has a text, and a removal touches no other target or user.
    void shortcutTextAndRemoval_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<qint32>("key");
        QTest::addColumn<QString>("text"); // null: the user has no such folder or auction
        QTest::newRow("own folder") << Kind::Folder << 3 << QStringLiteral("A");
        QTest::newRow("another user's folder") << Kind::Folder << 7 << QString();
        QTest::newRow("own auction") << Kind::Auction << 11 << QStringLiteral("Title of x11");
        // Auction 14 is Ann's, so it is expected to have its title as text even though
        // shortcutRule treats it as a target that does not exist.
        QTest::newRow("own auction in another user's folder") << Kind::Auction << 14 << QStringLiteral("Title of x14");
        QTest::newRow("another user's auction") << Kind::Auction << 20 << QString();
        QTest::newRow("an auction no longer there") << Kind::Auction << 77 << QString();
    }
    void shortcutTextAndRemoval()
    {
        QFETCH(Kind, kind);
        QFETCH(qint32, key);
        QFETCH(QString, text);
        // Gives each auction the title "Title of " plus its item number, for example "Title of
        // x11", which targetText is expected to return for an auction.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Title = 'Title of ' || AUC_ItemNumber"));
        // Seeded with text so a null expectation shows targetText cleared the out value on failure
        // rather than leaving it.
        QString got = QStringLiteral("left over");
        QCOMPARE(shortcut_store::targetText(*gDB, kAnn, {kind, key}, &got), !text.isNull());
        QCOMPARE(got, text);

        const qint32 folder = kind == Kind::Folder ? key : 0;
        const qint32 auction = kind == Kind::Auction ? key : 0;
        addShortcutRow(kAnn, folder, auction, QStringLiteral("first"));
        addShortcutRow(kAnn, 1, 0, QStringLiteral("Open"));
        // Swaps the columns: for folder 3 this row points at auction 3, and for auction 11 it
        // points at folder 11 ("b"). Removal must match the kind as well as the key.
        addShortcutRow(kAnn, auction, folder, QStringLiteral("the other kind, same key"));
        addShortcutRow(kAnn, folder, auction, QStringLiteral("second"));
        addShortcutRow(kBob, folder, auction, QStringLiteral("Bob's"));
        // Two of Ann's rows, first and second, match the target. So 2 is expected in every row,
        // even when the target does not exist or is not hers.
        QCOMPARE(shortcut_store::removeShortcut(*gDB, kAnn, {kind, key}), 2);
        QCOMPARE(shortcutTexts(kAnn),
                 (QStringList{QStringLiteral("Open"), QStringLiteral("the other kind, same key")}));
        QCOMPARE(shortcutTexts(kBob), QStringList{QStringLiteral("Bob's")});
    }

    void deleteFolderTree_data()
    {
        QTest::addColumn<qint32>("folder");
        QTest::addColumn<QString>("failingFolder"); // a folder whose row refuses to go
        QTest::addColumn<QList<qint32>>("folders");
        QTest::addColumn<QList<qint32>>("auctions");
        QTest::addColumn<QStringList>("shortcutsLeft");
        // The four shortcuts planted in deleteFolderTree, expected intact whenever nothing is
        // removed.
        const QStringList all{QStringLiteral("Open"), QStringLiteral("A1"), QStringLiteral("x11"), QStringLiteral("B")};
        // Deleting A (3) takes A1 (4) and A1a (5) with it, with their auctions 10 and 11 and the
        // shortcuts to A1 and x11. Open and B stay.
        QTest::newRow("a branch") << 3 << QString() << QList<qint32>{3, 4, 5} << QList<qint32>{10, 11}
                                  << QStringList{QStringLiteral("Open"), QStringLiteral("B")};
        QTest::newRow("a leaf") << 6 << QString() << QList<qint32>{6} << QList<qint32>{12}
                                << QStringList{QStringLiteral("Open"), QStringLiteral("A1"), QStringLiteral("x11")};
        // L1 and L2 name each other as parent. Deleting L1 is expected to return with both
        // removed, and no auctions, since none lie in them.
        QTest::newRow("parents that loop") << 9 << QString() << QList<qint32>{9, 10} << QList<qint32>{} << all;
        // Bob's folder 7 holds Ann's auction 14, but nothing is expected to go for Ann.
        QTest::newRow("another user's folder") << 7 << QString() << QList<qint32>{} << QList<qint32>{} << all;
        // The trigger refuses A1a, the deepest folder of the branch. The whole delete is expected
        // to be undone, so the lists stay as before.
        QTest::newRow("a write fails midway")
            << 3 << QStringLiteral("A1a") << QList<qint32>{} << QList<qint32>{} << all;
    }
    void deleteFolderTree()
    {
        QFETCH(qint32, folder);
        QFETCH(QString, failingFolder);
        QFETCH(QList<qint32>, folders);
        QFETCH(QList<qint32>, auctions);
        QFETCH(QStringList, shortcutsLeft);
        addShortcutRow(kAnn, 1, 0, QStringLiteral("Open"));
        addShortcutRow(kAnn, 4, 0, QStringLiteral("A1"));
        addShortcutRow(kAnn, 0, 11, QStringLiteral("x11"));
        addShortcutRow(kAnn, 6, 0, QStringLiteral("B"));
        // The trigger aborts deletion of the named folder's row, which the store is expected to
        // raise as DbError.
        if (!failingFolder.isEmpty())
            gDB->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Folders WHEN OLD.FLD_Name = '%1' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .arg(failingFolder));
        // The expected remainder is taken before the call: every present key minus those the row
        // expects gone.
        QList<qint32> foldersLeft = folderKeys();
        QList<qint32> auctionsLeft = auctionKeys();
        for (qint32 key : folders)
            foldersLeft.removeAll(key);
        for (qint32 key : auctions)
            auctionsLeft.removeAll(key);

        if (failingFolder.isEmpty()) {
            const folder_store::TreeDeletion gone = folder_store::deleteFolderTree(*gDB, kAnn, folder);
            QCOMPARE(gone.folders, folders);
            QCOMPARE(gone.auctions, auctions);
            QStringList numbers;
            for (qint32 key : auctions)
                numbers << QStringLiteral("x%1").arg(key);
            // For expected auctions {10, 11} this builds {"x10", "x11"}.
            QCOMPARE(gone.itemNumbers, numbers);
        } else {
            QVERIFY_THROWS_EXCEPTION(DbError, folder_store::deleteFolderTree(*gDB, kAnn, folder));
        }
        // Checked in both branches: success must have committed, and a throw must not leave a
        // transaction open.
        QCOMPARE(gDB->transactionDepth(), 0);
        QCOMPARE(folderKeys(), foldersLeft);
        QCOMPARE(auctionKeys(), auctionsLeft);
        QCOMPARE(shortcutTexts(kAnn), shortcutsLeft);
    }

    void folderRoot_data()
    {
        QTest::addColumn<qint32>("folder");
        QTest::addColumn<qint32>("root");
        // The walk from A1a goes 5 > 4 > 3 > 1 and stops at 1, whose parent is 0.
        QTest::newRow("deep in a branch") << 5 << 1;
        QTest::newRow("a top-level folder") << 2 << 2;
        // Another user's folder and a missing key both give -1.
        QTest::newRow("another user's folder") << 8 << -1;
        QTest::newRow("a folder no longer there") << 42 << -1;
        // From L1 the walk reaches L2 and then L1 again, and is expected to stop there and return
        // 9.
        QTest::newRow("parents that loop end the walk") << 9 << 9;
    }
    void folderRoot()
    {
        QFETCH(qint32, folder);
        QFETCH(qint32, root);
        QCOMPARE(folder_store::folderRoot(*gDB, kAnn, folder), root);
    }

    // Renaming and moving touch only the user's own folder.
    void folderWrites_data()
    {
        QTest::addColumn<qint32>("folder");
        QTest::addColumn<bool>("written");
        QTest::newRow("own folder") << 4 << true;
        QTest::newRow("another user's folder") << 8 << false;
        QTest::newRow("a folder no longer there") << 42 << false;
    }
    void folderWrites()
    {
        QFETCH(qint32, folder);
        QFETCH(bool, written);
        QCOMPARE(folder_store::renameFolder(*gDB, kAnn, folder, QStringLiteral("Renamed")), written);
        // Moves the folder under B (6), so the query below counts a row only when both the rename
        // and the move reached it.
        QCOMPARE(folder_store::moveFolder(*gDB, kAnn, folder, 6), written);
        auto rs = gDB->openQuery(QStringLiteral("SELECT count(*) AS n FROM Folders WHERE FLD_Name = 'Renamed' AND "
                                                "FLD_Parent = 6"));
        QCOMPARE(rs->value(QStringLiteral("n")).toInt(), written ? 1 : 0);
    }

    void childrenByNameThenKey()
    {
        QStringList names;
        for (const folder_store::Folder &f : folder_store::children(*gDB, kAnn, 1))
            names << f.name;
        // Names are compared without case, with ties broken by key, so B (6) comes before b (11).
        QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("b")}));
        const qint32 added = folder_store::addFolder(*gDB, kAnn, 1, QStringLiteral("a"));
        // With "a" added the expected order is A, a, B, b. A and a tie, and A's key 3 is expected
        // to sort before the new folder's key.
        QCOMPARE(folder_store::children(*gDB, kAnn, 1).at(1).key, added);
        // Folder 1 is Ann's, so Bob asking for its children gets none.
        QVERIFY(folder_store::children(*gDB, kBob, 1).isEmpty());
    }

    // The bar's rows are replaced whole or not at all, and read back in the bar's order.
    void shortcutsReplacedAndLoaded()
    {
        addShortcutRow(kAnn, 1, 0, QStringLiteral("Open"));
        addShortcutRow(kBob, 7, 0, QStringLiteral("Bob"));
        const QVector<shortcut_store::Shortcut> bar{{{Kind::Folder, 6}, QStringLiteral("old name of B")},
                                                    {{Kind::Auction, 11}, QStringLiteral("the x11 title")},
                                                    {{Kind::Folder, 42}, QStringLiteral("Gone")}};
        // Ann's earlier "Open" row is expected to be replaced, while Bob's row stays.
        shortcut_store::replaceShortcuts(*gDB, kAnn, bar);
        // Added after the replacement, a row with no target is expected to be left out of
        // loadShortcuts.
        addShortcutRow(kAnn, 0, 0, QStringLiteral("points at nothing"));
        QStringList texts;
        QList<Target> targets;
        for (const shortcut_store::Shortcut &s : shortcut_store::loadShortcuts(*gDB, kAnn)) {
            texts << s.text;
            targets << s.target;
        }
        // A folder shows its present name, one gone since the text it had.
        QCOMPARE(texts, (QStringList{QStringLiteral("B"), QStringLiteral("the x11 title"), QStringLiteral("Gone")}));
        QCOMPARE(targets, (QList<Target>{{Kind::Folder, 6}, {Kind::Auction, 11}, {Kind::Folder, 42}}));

        gDB->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Shortcuts WHEN NEW.SHT_Text = 'boom' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        const QStringList before = shortcutTexts(kAnn);
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 shortcut_store::replaceShortcuts(*gDB, kAnn,
                                                                  {{{Kind::Folder, 1}, QStringLiteral("Open")},
                                                                   {{Kind::Folder, 3}, QStringLiteral("boom")}}));
        // An unchanged list shows the failed call undid the whole replacement, old rows included.
        QCOMPARE(shortcutTexts(kAnn), before);
        QCOMPARE(shortcutTexts(kBob), QStringList{QStringLiteral("Bob")});
    }
};

// Builds a main that runs these slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFolderRecords)
#include "TestFolderRecords.moc"
