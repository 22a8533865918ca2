/*
 * Checks that a status change from DeferredWrites reaches an auction row only while the row still
 * matches the Expected state the change names. Each test gets its own program folder and store
 * from init. Rows are inserted directly, and a second SQLite connection holding a write lock
 * forces a change to be held instead of written. After flush, the tests compare the row's status
 * and the auction's log. Held changes are also written to a JSON file with saveHeld and read back
 * with loadHeld, standing for a restart.
 */
#include "TestProgramFolder.h"
#include "engine/DeferredWrites.h"
#include "platform/Database.h"
#include "store/AuctionStatus.h"
#include "store/Globals.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// A snipe's status change applies only to the row state it was made for, whether it is written
// at once or after the database refused it; otherwise the auction's log says it was dropped.
class TestDeferredWrites : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> folder;

    // Inserts a row for user 1 and folder 1 and returns its key, taken as the largest AUC_Primary,
    // so it relies on each new row getting the largest key so far.
    static qint32 addRow(int status, const QVariant &maxBid, const QVariant &quantity)
    {
        gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_User, AUC_Folder, AUC_ItemNumber, AUC_Status, "
                                    "AUC_MaxBid, AUC_BidQuantity) VALUES (1, 1, '100', ?, ?, ?)"),
                     {status, maxBid, quantity});
        return static_cast<qint32>(gDB->openQuery(QStringLiteral("SELECT max(AUC_Primary) AS k FROM Auctions"))
                                       ->value(QStringLiteral("k"))
                                       .toInt());
    }
    // Gives a null QVariant when no row has the key, so a deleted row never reads as a status.
    static QVariant column(qint32 key, const QString &name)
    {
        auto rs = gDB->openQuery(QStringLiteral("SELECT * FROM Auctions WHERE AUC_Primary = ?"), {key});
        return rs->recordCount() > 0 ? rs->value(name) : QVariant();
    }
    // Only messages for user 1, in the order they were written, so a note's place between "before"
    // and "after" can be compared.
    static QStringList auctionLog(qint32 key)
    {
        QStringList out;
        auto rs = gDB->openQuery(
            QStringLiteral("SELECT LOG_Message FROM Logs WHERE LOG_Auction = ? AND LOG_User = 1 ORDER BY LOG_Primary"),
            {key});
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out << rs->value(QStringLiteral("LOG_Message")).toString();
        return out;
    }

    // Another program's write lock on the database, for as long as the object lives.
    class WriteLock
    {
    public:
        // Opens the same database file through its own connection named "other". BEGIN IMMEDIATE
        // takes SQLite's write lock at once, so writes through gDB fail until the rollback. m_held
        // stays false when either the open or the BEGIN fails. Because the connection name is
        // fixed, only one lock should be alive at a time.
        WriteLock()
        {
            m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            m_db.setDatabaseName(gDB->path());
            m_held = m_db.open() && QSqlQuery(m_db).exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        ~WriteLock()
        {
            // The rollback releases the lock. m_db is then emptied before removeDatabase, since Qt
            // expects no QSqlDatabase still to refer to a connection it removes.
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        }
        // Copying is deleted because each copy's destructor would roll back and remove the shared
        // connection again.
        WriteLock(const WriteLock &) = delete;
        WriteLock &operator=(const WriteLock &) = delete;
        bool held() const { return m_held; }

    private:
        QSqlDatabase m_db;
        bool m_held = false;
    };

private slots:
    // A new folder and store for each test function, dropped in cleanup, so rows and held changes
    // never carry over from one test to the next.
    void init()
    {
        folder = std::make_unique<TestProgramFolder>();
        QVERIFY(folder->isValid());
        QVERIFY(folder->openStore());
        TestProgramFolder::addUserAnn();
    }
    void cleanup() { folder.reset(); }

    void aChangeAppliesOnlyToTheRowItWasMadeFor_data()
    {
        QTest::addColumn<int>("rowStatus");
        QTest::addColumn<QVariant>("rowMax");
        QTest::addColumn<QVariant>("rowQuantity");
        QTest::addColumn<int>("newStatus");
        QTest::addColumn<DeferredWrites::Expected>("expected");
        QTest::addColumn<bool>("applies");
        using S = AuctionStatus::Code;
        // Made for a snipe row whose status is Scheduled or BidSubmitted (2 or 3 in the rows
        // below), with maximum 20.0 and quantity 1; every other combination must refuse the
        // change.
        const DeferredWrites::Expected submitted = DeferredWrites::snipeRow({S::Scheduled, S::BidSubmitted}, 20.0, 1);
        // A cancel names only the status, so a row at status 1 accepts it whatever its maximum or
        // quantity.
        const DeferredWrites::Expected cancel{{"AUC_Status", {S::NotScheduled}}};
        QTest::newRow("scheduled as made for") << 2 << QVariant(20.0) << QVariant(1) << 3 << submitted << true;
        QTest::newRow("bid submitted already (a repeat)")
            << 3 << QVariant(20.0) << QVariant(1) << 3 << submitted << true;
        // A maximum of 20.01 against an expected 20.0 is enough to refuse the change.
        QTest::newRow("maximum a cent higher since") << 2 << QVariant(20.01) << QVariant(1) << 7 << submitted << false;
        QTest::newRow("won since") << 4 << QVariant(20.0) << QVariant(1) << 3 << submitted << false;
        QTest::newRow("unscheduled since") << 1 << QVariant(0.0) << QVariant(0) << 7 << submitted << false;
        QTest::newRow("maximum saved since") << 2 << QVariant(25.0) << QVariant(1) << 7 << submitted << false;
        QTest::newRow("quantity saved since") << 2 << QVariant(20.0) << QVariant(2) << 7 << submitted << false;
        QTest::newRow("a cancel on the row its unschedule left")
            << 1 << QVariant(0.0) << QVariant(0) << 1 << cancel << true;
        QTest::newRow("a cancel on an unscheduled row that kept its maximum")
            << 1 << QVariant(20.0) << QVariant() << 1 << cancel << true;
        QTest::newRow("a cancel after a new schedule") << 2 << QVariant(25.0) << QVariant(1) << 1 << cancel << false;
        QTest::newRow("a cancel after the same schedule again")
            << 2 << QVariant(20.0) << QVariant(1) << 1 << cancel << false;
        // An empty Expected places no condition, so the change lands even on a won row (status 4).
        QTest::newRow("nothing expected")
            << 4 << QVariant(20.0) << QVariant(1) << 3 << DeferredWrites::Expected() << true;
    }
    void aChangeAppliesOnlyToTheRowItWasMadeFor()
    {
        QFETCH(int, rowStatus);
        QFETCH(QVariant, rowMax);
        QFETCH(QVariant, rowQuantity);
        QFETCH(int, newStatus);
        QFETCH(DeferredWrites::Expected, expected);
        QFETCH(bool, applies);
        const QString heldNote = QStringLiteral("A held change to this auction was not applied: the auction changed "
                                                "since.");
        const QString atOnceNote = QStringLiteral("A change to this auction by its snipe was not applied: the auction "
                                                  "changed since.");
        // Each case runs twice: once written at once, once held behind the other connection's lock
        // and written by flush.
        for (const bool held : {false, true}) {
            // A fresh row and a fresh DeferredWrites on each pass, so the held pass does not see
            // the first pass's writes.
            const qint32 key = addRow(rowStatus, rowMax, rowQuantity);
            DeferredWrites records;
            records.log(key, 1, QStringLiteral("before"));
            {
                // The lock's scope ends before flush, so the held change and the "after" log row
                // can then be written.
                std::unique_ptr<WriteLock> lock;
                if (held) {
                    lock = std::make_unique<WriteLock>();
                    QVERIFY(lock->held());
                }
                // Under the lock the status change cannot be written, so heldFor(key) must report
                // it held; without the lock it was written or refused on the spot.
                records.updateAuction(key, {{"AUC_Status", newStatus}}, expected);
                records.log(key, 1, QStringLiteral("after"));
                QCOMPARE(records.heldFor(key), held);
            }
            QVERIFY(records.flush());
            // A refused change leaves the status the row was inserted with.
            QCOMPARE(column(key, QStringLiteral("AUC_Status")).toInt(), applies ? newStatus : rowStatus);
            // The note stands where the change would have been, between the rows around it.
            const QStringList wanted =
                applies ? QStringList{QStringLiteral("before"), QStringLiteral("after")}
                        : QStringList{QStringLiteral("before"), held ? heldNote : atOnceNote, QStringLiteral("after")};
            // The two notes differ in wording, so the log shows whether the refusal happened at
            // once or when a held change was flushed.
            QCOMPARE(auctionLog(key), wanted);
        }
    }

    // A row deleted meanwhile is left alone: no note, nothing written.
    void aDeletedRowIsLeftAlone()
    {
        // The row is gone before the change is made, so no Expected state can match it.
        const qint32 key = addRow(2, 20.0, 1);
        gDB->execute(QStringLiteral("DELETE FROM Auctions WHERE AUC_Primary = ?"), {key});
        DeferredWrites records;
        records.updateAuction(key, {{"AUC_Status", 7}}, DeferredWrites::snipeRow({2, 3}, 20.0, 1));
        // Nothing is kept for a later retry, and no note is logged for a row that no longer
        // exists.
        QCOMPARE(records.held(), 0);
        QVERIFY(auctionLog(key).isEmpty());
    }

    // Kept in a file over a restart, a change keeps the state it was made for; one kept by a run
    // that named none applies as it did then.
    void theFileKeepsWhatAChangeWasMadeFor_data()
    {
        // The file column's comment says an empty value means the file saveHeld writes; otherwise
        // the bytes are a file as an earlier run wrote it.
        QTest::addColumn<QByteArray>("file"); // empty: the one saveHeld writes
        QTest::addColumn<int>("rowStatus");   // what the row reads at the next start
        QTest::addColumn<int>("statusAfter");
        // A file with no Expected state for its write, where %1 is replaced by the row's key
        // before it is written.
        const QByteArray older = R"({"writes": [{"auction": %1, "user": 0, "at": "2026-12-12T10:00:00.000",
                                    "columns": {"AUC_Status": 3}}], "finalPostsSent": [%1]})";
        QTest::newRow("kept by this program, row as it was") << QByteArray() << 2 << 3;
        // Status 4 at the next start no longer matches the state the change was made for, so the
        // change is dropped and 4 stays.
        QTest::newRow("kept by this program, decided since") << QByteArray() << 4 << 4;
        // With no state named in the file, the write applies as it is and sets status 3.
        QTest::newRow("kept by a run that named no state") << older << 2 << 3;
    }
    void theFileKeepsWhatAChangeWasMadeFor()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, rowStatus);
        QFETCH(int, statusAfter);
        const qint32 key = addRow(2, 20.0, 1);
        const QString path = folder->file(QStringLiteral("auction-held.json"));
        // The real saveHeld path: the change is made under the lock so that it is held, then saved
        // with one posted bid for the key.
        if (file.isEmpty()) {
            DeferredWrites earlier;
            WriteLock lock;
            QVERIFY(lock.held());
            earlier.updateAuction(key, {{"AUC_Status", 3}}, DeferredWrites::snipeRow({2, 3}, 20.0, 1));
            QVERIFY(earlier.heldFor(key));
            QVERIFY(earlier.saveHeld(path, {{key, PostedBid{20.0, 1}}}));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.replace("%1", QByteArray::number(key)));
        }
        // Changes the row after the file is written, as if the auction changed between runs.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Status = ? WHERE AUC_Primary = ?"), {rowStatus, key});

        DeferredWrites next;
        QMap<qint32, PostedBid> sent;
        // loadHeld reads back the held writes and fills sent from the keys of the posted bids, in
        // both the saved file and the older one.
        QVERIFY(next.loadHeld(path, sent));
        QCOMPARE(sent.keys(), QList<qint32>{key});
        // flush compares each loaded write with the row it finds now, using the state kept in the
        // file.
        QVERIFY(next.flush());
        QCOMPARE(column(key, QStringLiteral("AUC_Status")).toInt(), statusAfter);
    }
};

QTEST_MAIN(TestDeferredWrites)
#include "TestDeferredWrites.moc"
