/*
 * Exercises the auction_store record functions against a fresh database for every test row. init
 * creates a program folder, opens the auction database behind the global gDB and inserts five
 * auctions for two users; cleanup releases the folder. Each test takes its cases from a matching
 * _data function or seeds extra rows with the helpers below, calls one store function, checks the
 * return value, then reads the Auctions table back with plain SQL to see which rows and columns
 * changed. m_keys maps each seeded item number to the primary key its insert received, so data
 * rows can name auctions by item number. Failures are provoked with triggers that abort writes,
 * the unused key 9999, and rows changed or deleted underneath a call.
 */
#include "TestProgramFolder.h"
#include "platform/Database.h"
#include "store/AucColumns.h"
#include "store/AuctionDatabase.h"
#include "store/AuctionRecords.h"
#include "store/AuctionStatus.h"
#include "store/Globals.h"

#include <QtTest>

using auction_store::CheckFlags;
using auction_store::PageValues;
using auction_store::SnipeWrite;
using Flag = std::optional<bool>;

// QTest::addColumn and QFETCH accept only registered types, so the optional int, optional bool and
// SnipeWrite columns each need this declaration.
Q_DECLARE_METATYPE(std::optional<qint32>)
Q_DECLARE_METATYPE(Flag)
Q_DECLARE_METATYPE(SnipeWrite)

namespace {
// Inserts one auction and returns its key, read back as max(AUC_Primary), which is the new row's
// key only while keys rise with each insert. A null title makes the item number the title, but an
// empty title is stored as empty. Defaults are NotScheduled in folder 1.
qint32 addAuction(qint32 user, const QString &item, qint32 status = AuctionStatus::NotScheduled, qint32 folder = 1,
                  const QString &title = QString())
{
    gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_User, AUC_Folder, AUC_ItemNumber, AUC_Title, AUC_Status) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {user, folder, item, title.isNull() ? item : title, status});
    return static_cast<qint32>(gDB->openQuery(QStringLiteral("SELECT max(AUC_Primary) AS k FROM Auctions"))
                                   ->value(QStringLiteral("k"))
                                   .toInt());
}

// Returns the item numbers of the rows matching the condition, in key order so lists compare
// stably. where is pasted into the query text and params bind its ? marks; the default condition
// matches every row.
QStringList itemNumbers(const QString &where = QStringLiteral("1 = 1"), const QVariantList &params = {})
{
    QStringList out;
    auto rs = gDB->openQuery(
        QStringLiteral("SELECT AUC_ItemNumber FROM Auctions WHERE %1 ORDER BY AUC_Primary").arg(where), params);
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        out << rs->value(QStringLiteral("AUC_ItemNumber")).toString();
    return out;
}

// The columns of a row as "column=value", in the order asked.
QStringList columnsOf(qint32 key, const QStringList &columns)
{
    QStringList out;
    auto rs = gDB->openQuery(QStringLiteral("SELECT * FROM Auctions WHERE AUC_Primary = ?"), {key});
    // An unknown key yields an empty list; the pageWrites row for a missing auction compares
    // against exactly that.
    if (rs->eof())
        return out;
    for (const QString &column : columns)
        out << column + QLatin1Char('=') + rs->value(column).toString();
    return out;
}

// An item page as the engine passes it on: every value read, or only the title.
PageValues pageOf(bool sparse)
{
    PageValues p;
    p.title = QStringLiteral("Lot");
    // A sparse page keeps every field except the title default-constructed, which is how a page
    // that lacked those values reaches the store.
    if (sparse)
        return p;
    p.itemNumber = QStringLiteral("i1");
    p.currentBid = QStringLiteral("$12.50");
    p.minBid = QStringLiteral("$13.00");
    p.quantity = QStringLiteral("3");
    p.timeLeft = QStringLiteral("2 hours");
    // Pairs a column name with the text that should land in that column.
    p.columnTexts = {{QStringLiteral("AUC_CityLocation"), QStringLiteral("Springfield")},
                     {QStringLiteral("AUC_CountryRegion"), QStringLiteral("USA")},
                     {QStringLiteral("AUC_Seller"), QStringLiteral("seller1")},
                     {QStringLiteral("AUC_HighBidder"), QStringLiteral("bob")}};
    p.ended = QDateTime(QDate(2026, 12, 20), QTime(9, 0));
    p.endedZone = QStringLiteral("PST");
    p.numberOfBids = QStringLiteral("4");
    p.type = QStringLiteral("REG");
    return p;
}

// A write to the auction with this item number fails as a locked or full file would, midway
// through an operation.
void failWritesOf(const QString &item)
{
    // Adds a BEFORE UPDATE and a BEFORE DELETE trigger that abort any statement touching this
    // item's row, so a multi-row operation fails partway and its rollback can be observed. The
    // item number is pasted into the SQL between quotes, so it must not contain a quote itself.
    for (const char *event : {"UPDATE", "DELETE"})
        gDB->execute(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON Auctions WHEN OLD.AUC_ItemNumber = '%2' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(QLatin1String(event), item));
}
} // namespace

// QtTest calls init before and cleanup after every data row of every test, so each row starts from
// the same five seeded auctions.
class TestAuctionRecords : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    // Maps item number to primary key for the auctions init seeds; cleared and refilled in every
    // init.
    QHash<QString, qint32> m_keys;

    // Turns item numbers into keys; a name init did not seed, such as "gone", becomes 9999, a key
    // no row has.
    QList<qint32> keysOf(const QStringList &items) const
    {
        QList<qint32> keys;
        for (const QString &item : items)
            keys << m_keys.value(item, 9999);
        return keys;
    }

private slots:
    void init()
    {
        // A new folder per row, created before the database is opened, so no rows carry over from
        // earlier tests.
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(OpenAuctionDatabase());
        // Ann (1) has three auctions, Bob (2) two; "a1" and "a2" are scheduled, as is "b1".
        m_keys.clear();
        // With these inserts, user 1 has two Scheduled auctions and user 2 has one Scheduled and
        // one Won, which gives the counts 2, 1 and 3 checked by countScheduledSnipes.
        m_keys[QStringLiteral("a1")] = addAuction(1, QStringLiteral("a1"), AuctionStatus::Scheduled);
        m_keys[QStringLiteral("a2")] = addAuction(1, QStringLiteral("a2"), AuctionStatus::Scheduled);
        m_keys[QStringLiteral("a3")] = addAuction(1, QStringLiteral("a3"));
        // Bob's auctions go into folder 3 and Ann's stay in folder 1; pageWrites relies on b1
        // keeping folder 3.
        m_keys[QStringLiteral("b1")] = addAuction(2, QStringLiteral("b1"), AuctionStatus::Scheduled, 3);
        m_keys[QStringLiteral("b2")] = addAuction(2, QStringLiteral("b2"), AuctionStatus::Won, 3);
    }
    void cleanup() { m_folder.reset(); }

    void countScheduledSnipes_data()
    {
        QTest::addColumn<std::optional<qint32>>("user");
        QTest::addColumn<qint64>("count");
        QTest::newRow("one user's") << std::optional<qint32>(1) << qint64(2);
        QTest::newRow("another user's") << std::optional<qint32>(2) << qint64(1);
        QTest::newRow("a user without auctions") << std::optional<qint32>(7) << qint64(0);
        // An empty optional applies no user filter: 2 + 1 = 3 Scheduled rows, with b2 left out
        // because it is Won. User 7 owns nothing and counts 0.
        QTest::newRow("every user's") << std::optional<qint32>() << qint64(3);
    }
    void countScheduledSnipes()
    {
        QFETCH(std::optional<qint32>, user);
        QFETCH(qint64, count);
        QCOMPARE(auction_store::countScheduledSnipes(*gDB, user), count);
    }

    // Deleting and moving take the user's own auctions only, all of them or, when one write
    // fails, none.
    void deleteAndMove_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QStringList>("affected"); // gone, or in folder 5
        const QStringList none;
        for (bool move : {false, true}) {
            const char *op = move ? "move" : "delete";
            // Every case runs twice, once for deleteAuctions and once for moveAuctions to folder
            // 5, always as user 1.
            QTest::addRow("%s: own auctions", op)
                << move << QStringList{QStringLiteral("a1"), QStringLiteral("a3")} << QString() << 2
                << QStringList{QStringLiteral("a1"), QStringLiteral("a3")};
            // b1 belongs to user 2, so only a2 counts toward the result and b1 is left in place.
            QTest::addRow("%s: another user's stays", op)
                << move << QStringList{QStringLiteral("a2"), QStringLiteral("b1")} << QString() << 1
                << QStringList{QStringLiteral("a2")};
            // "gone" becomes key 9999; the missing key is skipped rather than raising an error, so
            // the result counts only a2.
            QTest::addRow("%s: a key no longer there", op)
                << move << QStringList{QStringLiteral("gone"), QStringLiteral("a2")} << QString() << 1
                << QStringList{QStringLiteral("a2")};
            QTest::addRow("%s: nothing", op) << move << none << QString() << 0 << none;
            // The trigger refuses a3 after a1 and a2 were already handled. changed -1 means
            // DbError is expected, and affected is empty because the earlier writes must be rolled
            // back with it.
            QTest::addRow("%s: the last write fails", op)
                << move << QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")}
                << QStringLiteral("a3") << -1 << none;
        }
    }
    void deleteAndMove()
    {
        QFETCH(bool, move);
        QFETCH(QStringList, items);
        QFETCH(QString, failing);
        QFETCH(int, changed);
        QFETCH(QStringList, affected);
        if (!failing.isEmpty())
            failWritesOf(failing);
        // Snapshot of every item number before the call, used to check that a move keeps every row
        // and a delete removes only the affected ones.
        const QStringList before = itemNumbers();
        const auto run = [&] {
            return move ? auction_store::moveAuctions(*gDB, 1, keysOf(items), 5)
                        : auction_store::deleteAuctions(*gDB, 1, keysOf(items));
        };
        if (changed < 0) {
            QVERIFY_THROWS_EXCEPTION(DbError, run());
        } else {
            QCOMPARE(run(), changed);
        }
        // A depth of zero shows the store closed its transaction both after returning and after
        // throwing.
        QCOMPARE(gDB->transactionDepth(), 0);
        if (move) {
            // After a move, folder 5 must hold exactly the affected items, and the full list must
            // match the snapshot because no row was removed.
            QCOMPARE(itemNumbers(QStringLiteral("AUC_Folder = 5")), affected);
            QCOMPARE(itemNumbers(), before);
        } else {
            // After a delete, the expected list is the snapshot minus the affected items, in their
            // original order.
            QStringList left = before;
            for (const QString &item : affected)
                left.removeAll(item);
            QCOMPARE(itemNumbers(), left);
        }
    }

    void checkFlags_data()
    {
        QTest::addColumn<Flag>("paid");
        QTest::addColumn<Flag>("received");
        QTest::addColumn<Flag>("leftFeedback");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("stored"); // paid, received, left feedback, from 1, 1, 0
        // An empty Flag stands for a column that is not shown, and its stored value stays. Here
        // only paid is given, so the starting 1 1 0 becomes 0 1 0.
        QTest::newRow("one shown column") << Flag(false) << Flag() << Flag() << true << "0 1 0";
        QTest::newRow("every column") << Flag(false) << Flag(false) << Flag(true) << true << "0 0 1";
        // Writing values equal to the stored ones still counts as written and returns true.
        QTest::newRow("unchanged values") << Flag(true) << Flag(true) << Flag(false) << true << "1 1 0";
        // With all three flags empty nothing is written and the call returns false.
        QTest::newRow("no column shown") << Flag() << Flag() << Flag() << false << "1 1 0";
    }
    void checkFlags()
    {
        QFETCH(Flag, paid);
        QFETCH(Flag, received);
        QFETCH(Flag, leftFeedback);
        QFETCH(bool, written);
        QFETCH(QString, stored);
        const qint32 key = m_keys.value(QStringLiteral("a1"));
        // Sets all rows, not just a1, to 1 1 0, so the later count can show that only a1 changed.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Paid = 1, AUC_Received = 1, AUC_LeftFeedback = 0"));
        QCOMPARE(auction_store::saveCheckFlags(*gDB, key, {paid, received, leftFeedback}), written);
        // SQLite's || joins the three columns into one space-separated string so they can be
        // compared in one step.
        auto rs = gDB->openQuery(QStringLiteral("SELECT AUC_Paid || ' ' || AUC_Received || ' ' || AUC_LeftFeedback AS "
                                                "f FROM Auctions WHERE AUC_Primary = ?"),
                                 {key});
        QCOMPARE(rs->value(QStringLiteral("f")).toString(), stored);
        // The other rows keep theirs.
        QCOMPARE(gDB->openQuery(QStringLiteral("SELECT count(*) AS n FROM Auctions WHERE AUC_Paid = 1 AND "
                                               "AUC_Received = 1 AND AUC_LeftFeedback = 0 AND AUC_Primary <> ?"),
                                {key})
                     ->value(QStringLiteral("n"))
                     .toInt(),
                 4);
        // An unknown key writes nothing and returns false, even when a flag is given.
        QVERIFY(!auction_store::saveCheckFlags(*gDB, 9999, {Flag(true), Flag(), Flag()}));
    }

    void comment_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("storedNull");
        QTest::newRow("text") << QStringLiteral("ask for shipping") << false;
        // A null QString is stored as empty text, not SQL NULL, so storedNull is false in every
        // row and comment() reads it back as "".
        QTest::newRow("null text is stored as empty text") << QString() << false;
        QTest::newRow("empty text") << QStringLiteral("") << false;
    }
    void comment()
    {
        QFETCH(QString, comment);
        QFETCH(bool, storedNull);
        const qint32 key = m_keys.value(QStringLiteral("a2"));
        QVERIFY(auction_store::saveComment(*gDB, key, comment));
        auto rs = gDB->openQuery(QStringLiteral("SELECT AUC_Comments FROM Auctions WHERE AUC_Primary = ?"), {key});
        QCOMPARE(rs->value(QStringLiteral("AUC_Comments")).isNull(), storedNull);
        // Reading through the store must return what was saved, with null turned into empty text.
        QCOMPARE(auction_store::comment(*gDB, key), comment.isNull() ? QStringLiteral("") : comment);
        // For key 9999 the save returns false and the read returns empty text.
        QVERIFY(!auction_store::saveComment(*gDB, 9999, comment));
        QVERIFY(auction_store::comment(*gDB, 9999).isEmpty());
    }

    void folderRows_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("titles");
        // Titles compare without regard to case, giving apple, Banana, cherry; both captions
        // naming Auctions come out in that title order.
        QTest::newRow("title") << QStringLiteral("Auctions (3 Items)") << false
                               << QStringList{QStringLiteral("apple"), QStringLiteral("Banana"),
                                              QStringLiteral("cherry")};
        QTest::newRow("title, descending")
            << QStringLiteral("Auctions") << true
            << QStringList{QStringLiteral("cherry"), QStringLiteral("Banana"), QStringLiteral("apple")};
        // Sellers are ann, Bob and Zed, which sort case-insensitively as ann < Bob < Zed, so the
        // titles come back as Banana, cherry, apple.
        QTest::newRow("seller without regard to case")
            << QStringLiteral("Seller") << false
            << QStringList{QStringLiteral("Banana"), QStringLiteral("cherry"), QStringLiteral("apple")};
        // Bids 1.25, 3 and 20.5 sort as numbers, giving cherry, apple, Banana; a text sort would
        // have put "20.5" before "3".
        QTest::newRow("a number column") << QStringLiteral("Current Bid") << false
                                         << QStringList{QStringLiteral("cherry"), QStringLiteral("apple"),
                                                        QStringLiteral("Banana")};
        // The caption is not run as SQL: rows come back in descending title order, and the test
        // later checks that the Auctions table still exists.
        QTest::newRow("an unknown caption sorts by title")
            << QStringLiteral("Whatever; DROP TABLE Auctions") << true
            << QStringList{QStringLiteral("cherry"), QStringLiteral("Banana"), QStringLiteral("apple")};
        QTest::newRow("no caption sorts by title")
            << QString() << false
            << QStringList{QStringLiteral("apple"), QStringLiteral("Banana"), QStringLiteral("cherry")};
    }
    void folderRows()
    {
        QFETCH(QString, caption);
        QFETCH(bool, descending);
        QFETCH(QStringList, titles);
        // Three rows for user 1 in folder 7, where no seeded auction lives, so folderRows returns
        // only these.
        const struct
        {
            const char *title, *seller;
            double bid;
        } rows[] = {{"Banana", "ann", 20.5}, {"apple", "Zed", 3}, {"cherry", "Bob", 1.25}};
        for (const auto &r : rows) {
            const qint32 key =
                addAuction(1, QStringLiteral("f"), AuctionStatus::NotScheduled, 7, QLatin1String(r.title));
            gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Seller = ?, AUC_CurrentBid = ? WHERE AUC_Primary = ?"),
                         {QLatin1String(r.seller), r.bid, key});
        }
        QStringList got;
        for (const AuctionRow &row : auction_store::folderRows(*gDB, 7, caption, descending))
            got << row.title;
        QCOMPARE(got, titles);
        QVERIFY(gDB->hasTable(QStringLiteral("Auctions")));
    }

    // Every column of the grid's table sorts by its own field, text without regard to case, in
    // either direction; a column the sort does not know would sort by title instead.
    void everyColumnSortsByItsField_data()
    {
        QTest::addColumn<int>("column");
        // One row per grid column, named by its caption and carrying its index.
        for (int i = 0; i < AucColumns::kCount; ++i)
            QTest::newRow(kGridColumns[i].caption) << i;
    }
    void everyColumnSortsByItsField()
    {
        QFETCH(int, column);
        const GridColumn &c = kGridColumns[column];
        // The titles' own order is the fallback's; the field's values order the rows otherwise,
        // and a text sort that heeded case would put "B" and "C" before "a".
        const QVariantList values = c.sortsAsText
                                        ? QVariantList{QStringLiteral("C"), QStringLiteral("a"), QStringLiteral("B")}
                                        : QVariantList{3, 1, 2};
        QList<qint32> keys;
        for (int i = 0; i < 3; ++i) {
            keys << addAuction(1, QStringLiteral("s%1").arg(i), AuctionStatus::NotScheduled, 7,
                               QStringLiteral("t%1").arg(i));
            // sortField is the column's database field from the grid table, pasted into the UPDATE
            // so each row gets its value in that field.
            gDB->execute(
                QStringLiteral("UPDATE Auctions SET %1 = ? WHERE AUC_Primary = ?").arg(QLatin1String(c.sortField)),
                {values[i], keys.last()});
        }
        const auto order = [&](bool descending) {
            QList<qint32> got;
            // Looks the caption up through AucColumns, so the caption-to-field mapping is tested
            // and not just the field itself.
            for (const AuctionRow &row : auction_store::folderRows(*gDB, 7, AucColumns::caption(column), descending))
                got << row.primary;
            return got;
        };
        // Ascending: "a" < "B" < "C" without regard to case, and likewise 1 < 2 < 3, both giving
        // keys[1], keys[2], keys[0]. The descending order must be the exact reverse.
        QCOMPARE(order(false), (QList<qint32>{keys[1], keys[2], keys[0]}));
        QCOMPARE(order(true), (QList<qint32>{keys[0], keys[2], keys[1]}));
    }

    // The scheduler writes unless the row went or a bid or the end was recorded meanwhile.
    void snipeWrites_data()
    {
        QTest::addColumn<bool>("unschedule");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<SnipeWrite>("result");
        for (bool unschedule : {false, true}) {
            const char *op = unschedule ? "unschedule" : "schedule";
            // stored is the status written to the row before the call, and loaded is the status
            // the caller saw earlier; equal values mean nothing happened meanwhile.
            QTest::addRow("%s: as loaded", op) << unschedule << int(AuctionStatus::NotScheduled)
                                               << int(AuctionStatus::NotScheduled) << false << SnipeWrite::Written;
            // A change only to Scheduled does not stop the write.
            QTest::addRow("%s: scheduled meanwhile", op)
                << unschedule << int(AuctionStatus::Scheduled) << int(AuctionStatus::NotScheduled) << false
                << SnipeWrite::Written;
            // A change to BidSubmitted or Closed returns StatusChanged and leaves the row as it
            // was.
            QTest::addRow("%s: bid placed meanwhile", op)
                << unschedule << int(AuctionStatus::BidSubmitted) << int(AuctionStatus::Scheduled) << false
                << SnipeWrite::StatusChanged;
            QTest::addRow("%s: ended meanwhile", op)
                << unschedule << int(AuctionStatus::Closed) << int(AuctionStatus::NotScheduled) << false
                << SnipeWrite::StatusChanged;
            // A row loaded and still stored as Error is written, because its status did not
            // change.
            QTest::addRow("%s: opened on an ended one", op)
                << unschedule << int(AuctionStatus::Error) << int(AuctionStatus::Error) << false << SnipeWrite::Written;
            // The row is deleted before the call, so the expected result is Missing and no terms
            // are read afterwards.
            QTest::addRow("%s: deleted meanwhile", op)
                << unschedule << int(AuctionStatus::NotScheduled) << int(AuctionStatus::NotScheduled) << true
                << SnipeWrite::Missing;
        }
    }
    void snipeWrites()
    {
        QFETCH(bool, unschedule);
        QFETCH(int, stored);
        QFETCH(int, loaded);
        QFETCH(bool, missing);
        QFETCH(SnipeWrite, result);
        const qint32 key = m_keys.value(QStringLiteral("a3"));
        // Gives the row known terms (7.5, 8, 2), so a write that was skipped, cleared or
        // overwritten can each be told apart.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Status = ?, AUC_MaxBid = 7.5, AUC_BidSecs = 8, "
                                    "AUC_BidQuantity = 2 WHERE AUC_Primary = ?"),
                     {stored, key});
        if (missing)
            gDB->execute(QStringLiteral("DELETE FROM Auctions WHERE AUC_Primary = ?"), {key});
        const SnipeWrite got = unschedule ? auction_store::unscheduleSnipe(*gDB, key, loaded)
                                          : auction_store::scheduleSnipe(*gDB, key, loaded, 12.34, 6, 1);
        QCOMPARE(got, result);
        // Every outcome, Missing and StatusChanged included, must leave no transaction open.
        QCOMPARE(gDB->transactionDepth(), 0);
        if (missing)
            return;
        const auto terms = auction_store::loadSnipeTerms(*gDB, key);
        QVERIFY(terms);
        // A skipped write leaves both the stored status and the max bid of 7.5 unchanged.
        if (result != SnipeWrite::Written) {
            QCOMPARE(terms->status, stored);
            QCOMPARE(terms->maxBid, 7.5);
        } else if (unschedule) {
            QCOMPARE(terms->status, int(AuctionStatus::NotScheduled));
            QCOMPARE(terms->maxBid, 0.0);
            QCOMPARE(terms->bidQuantity, qint64(0));
            QCOMPARE(terms->bidSeconds, qint64(8)); // the seconds stay for the next snipe
        } else {
            QCOMPARE(terms->status, int(AuctionStatus::Scheduled));
            QCOMPARE(terms->maxBid, 12.34);
            QCOMPARE(terms->bidSeconds, qint64(6));
            QCOMPARE(terms->bidQuantity, qint64(1));
        }
        // loadSnipeTerms returns an empty result for a key no row has.
        QVERIFY(!auction_store::loadSnipeTerms(*gDB, 9999));
    }

    // The row a refresh writes: the signed-in user's, by the item number without its blanks.
    void findRefreshRow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<qint32>("user");
        QTest::addColumn<QString>("found"); // empty: none
        QTest::newRow("own auction") << QStringLiteral("a3") << 1 << QStringLiteral("a3");
        // The item number is trimmed before the lookup, so " a3 " finds a3.
        QTest::newRow("blanks around the number") << QStringLiteral(" a3 ") << 1 << QStringLiteral("a3");
        // The user must match as well as the number: b1 is not returned to user 1, nor a3 to user
        // 2.
        QTest::newRow("another user's") << QStringLiteral("b1") << 1 << QString();
        QTest::newRow("own number, another user") << QStringLiteral("a3") << 2 << QString();
        QTest::newRow("gone") << QStringLiteral("gone") << 1 << QString();
    }
    void findRefreshRow()
    {
        QFETCH(QString, item);
        QFETCH(qint32, user);
        QFETCH(QString, found);
        // Gives a3 a status, refreshed mark and max bid different from the seeded ones, so each
        // field of the returned row is checked against a known value.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Status = ?, AUC_Refreshed = 0, AUC_MaxBid = 7.5 "
                                    "WHERE AUC_ItemNumber = 'a3'"),
                     {AuctionStatus::BidSubmitted});
        const auto row = auction_store::findRefreshRow(*gDB, user, item);
        QCOMPARE(bool(row), !found.isEmpty());
        if (!row)
            return;
        QCOMPARE(row->key, m_keys.value(found));
        // Folder 1 is addAuction's default, where init placed a3.
        QCOMPARE(row->folder, 1);
        QCOMPARE(row->status, int(AuctionStatus::BidSubmitted));
        QCOMPARE(row->refreshed, qint16(0));
        QCOMPARE(row->maxBid, 7.5);
    }

    // What a page writes. The user's marks, the comment and the snipe's terms are the user's: an
    // import leaves them at the table's defaults, a refresh as they are; a value the page lacked
    // keeps what the row had.
    void pageWrites_data()
    {
        QTest::addColumn<bool>("import");
        QTest::addColumn<bool>("sparse");
        QTest::addColumn<QString>("target"); // a refresh's row
        QTest::addColumn<std::optional<qint32>>("status");
        QTest::addColumn<std::optional<qint32>>("folder");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QStringList>("row"); // the row written, or the target left alone
        const std::optional<qint32> none;
        // The columns a full page writes, as the database reads them back: the bid texts come back
        // as 12.5 and 13, and AUC_Refreshed is set to 1.
        const QStringList page{
            QStringLiteral("AUC_User=1"),
            QStringLiteral("AUC_Title=Lot"),
            QStringLiteral("AUC_ItemNumber=i1"),
            QStringLiteral("AUC_CurrentBid=12.5"),
            QStringLiteral("AUC_MinBid=13"),
            QStringLiteral("AUC_Quantity=3"),
            QStringLiteral("AUC_TimeLeft=2 hours"),
            QStringLiteral("AUC_CityLocation=Springfield"),
            QStringLiteral("AUC_CountryRegion=USA"),
            QStringLiteral("AUC_Seller=seller1"),
            QStringLiteral("AUC_HighBidder=bob"),
            QStringLiteral("AUC_Ended=2026-12-20T09:00:00.000"),
            QStringLiteral("AUC_EndedZone=PST"),
            QStringLiteral("AUC_NumberOfBids=4"),
            QStringLiteral("AUC_Type=REG"),
            QStringLiteral("AUC_Refreshed=1"),
        };
        // The page-derived values pageWrites seeds into every row before the call; a refresh of a
        // sparse page must keep them.
        const QStringList stored{
            QStringLiteral("AUC_ItemNumber=a3"),     QStringLiteral("AUC_CurrentBid=5"),
            QStringLiteral("AUC_MinBid=6"),          QStringLiteral("AUC_Quantity=1"),
            QStringLiteral("AUC_TimeLeft=1 day"),    QStringLiteral("AUC_CityLocation=old"),
            QStringLiteral("AUC_CountryRegion=old"), QStringLiteral("AUC_Seller=old"),
            QStringLiteral("AUC_HighBidder=old"),    QStringLiteral("AUC_Ended=2026-01-02T03:04:05.000"),
            QStringLiteral("AUC_EndedZone=PDT"),     QStringLiteral("AUC_NumberOfBids=2"),
            QStringLiteral("AUC_Type=DUTCH"),
        };
        // The user's own columns as seeded; a refresh keeps them whatever the page held.
        const QStringList usersOwn{
            QStringLiteral("AUC_Paid=1"),        QStringLiteral("AUC_Received=1"), QStringLiteral("AUC_LeftFeedback=1"),
            QStringLiteral("AUC_Comments=keep"), QStringLiteral("AUC_MaxBid=20"),  QStringLiteral("AUC_BidQuantity=2"),
            QStringLiteral("AUC_BidSecs=9"),
        };
        // a3's status and folder as init left them, kept when the refresh is passed no status or
        // folder.
        const QStringList open{QStringLiteral("AUC_Status=1"), QStringLiteral("AUC_Folder=1")};
        // importAuction's arguments 1, 4 and 7 land in AUC_User, AUC_Folder and AUC_BidSecs. Paid,
        // MaxBid and Comments read 0, 0 and empty because the row is inserted after the seeding
        // update and so gets the table's defaults.
        QTest::newRow("import") << true << false << QString() << none << none << true
                                << page + QStringList{QStringLiteral("AUC_Status=1"),  QStringLiteral("AUC_Folder=4"),
                                                      QStringLiteral("AUC_BidSecs=7"), QStringLiteral("AUC_Paid=0"),
                                                      QStringLiteral("AUC_MaxBid=0"),  QStringLiteral("AUC_Comments=")};
        // Fields the sparse page lacked are not listed, except TimeLeft, which an import stores as
        // empty text.
        QTest::newRow("import of a page lacking values")
            << true << true << QString() << none << none << true
            << QStringList{QStringLiteral("AUC_User=1"), QStringLiteral("AUC_Title=Lot"),
                           QStringLiteral("AUC_TimeLeft="), QStringLiteral("AUC_Status=1"),
                           QStringLiteral("AUC_Folder=4")};
        QTest::newRow("refresh") << false << false << QStringLiteral("a3") << none << none << true
                                 << page + usersOwn + open;
        // From a sparse page a refresh changes only the title and the refreshed mark; everything
        // else stays as seeded.
        QTest::newRow("refresh of a page lacking values")
            << false << true << QStringLiteral("a3") << none << none << true
            << QStringList{QStringLiteral("AUC_Title=Lot"), QStringLiteral("AUC_Refreshed=1")} + stored + usersOwn +
                   open;
        // A status and folder passed to the refresh replace the row's: 6 and 2.
        QTest::newRow("refresh at the close")
            << false << false << QStringLiteral("a3") << std::optional<qint32>(6) << std::optional<qint32>(2) << true
            << page + usersOwn + QStringList{QStringLiteral("AUC_Status=6"), QStringLiteral("AUC_Folder=2")};
        // b1 belongs to user 2, so user 1's refresh returns false and b1 keeps its own title,
        // seeded bid, refreshed 0, status and folder 3.
        QTest::newRow("another user's row")
            << false << false << QStringLiteral("b1") << std::optional<qint32>(6) << std::optional<qint32>(2) << false
            << QStringList{QStringLiteral("AUC_Title=b1"), QStringLiteral("AUC_CurrentBid=5"),
                           QStringLiteral("AUC_Refreshed=0"), QStringLiteral("AUC_Status=2"),
                           QStringLiteral("AUC_Folder=3")};
        // "gone" becomes 9999, the refresh returns false, and columnsOf finds no row, giving an
        // empty list.
        QTest::newRow("a row gone") << false << false << QStringLiteral("gone") << none << none << false
                                    << QStringList();
    }
    void pageWrites()
    {
        QFETCH(bool, import);
        QFETCH(bool, sparse);
        QFETCH(QString, target);
        QFETCH(std::optional<qint32>, status);
        QFETCH(std::optional<qint32>, folder);
        QFETCH(bool, written);
        QFETCH(QStringList, row);
        // Seeds every row, having no WHERE clause, with the old page values and the user's marks
        // that the expected lists name.
        gDB->execute(QStringLiteral(
            "UPDATE Auctions SET AUC_CurrentBid = 5, AUC_MinBid = 6, AUC_Quantity = 1, AUC_TimeLeft = '1 day', "
            "AUC_CityLocation = 'old', AUC_CountryRegion = 'old', AUC_Seller = 'old', AUC_HighBidder = 'old', "
            "AUC_Ended = '2026-01-02 03:04:05', AUC_EndedZone = 'PDT', "
            "AUC_NumberOfBids = 2, "
            "AUC_Type = 'DUTCH', AUC_Refreshed = 0, AUC_Paid = 1, AUC_Received = 1, AUC_LeftFeedback = 1, "
            "AUC_Comments = 'keep', AUC_MaxBid = 20, AUC_BidQuantity = 2, AUC_BidSecs = 9"));
        qint32 key = 0;
        if (import) {
            // An import returns the new row's key, which columnsOf then reads back.
            key = auction_store::importAuction(*gDB, 1, 4, 7, pageOf(sparse));
        } else {
            // An unknown target becomes 9999, the key no row has.
            key = m_keys.value(target, 9999);
            QCOMPARE(auction_store::refreshAuction(*gDB, 1, key, pageOf(sparse), status, folder), written);
        }
        QStringList columns;
        // The column names come from the expected list itself, so only those columns are read, in
        // that order.
        for (const QString &c : row)
            columns << c.section(QLatin1Char('='), 0, 0);
        QCOMPARE(columnsOf(key, columns), row);
        // auctionExists reports false for a key no row has.
        QCOMPARE(auction_store::auctionExists(*gDB, 9999), false);
    }
};

// Builds main around a QCoreApplication with no GUI; the .moc include supplies the meta-object
// code that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestAuctionRecords)
#include "TestAuctionRecords.moc"
