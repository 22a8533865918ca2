/*
 * Tests the Database wrapper, its recordsets and Transaction against a fresh database file for
 * every test. The tests cover opening, value conversion by column kind, table cursors with index
 * and seek, and query cursors that edit a named table. They also cover parameter binding, adding
 * columns, duplicate-key errors, nested transactions, reopening and compaction. init creates a
 * TestProgramFolder and opens its database, and cleanup closes the database before removing the
 * folder. Failures surface as DbError exceptions, and DbDuplicateKey is caught ahead of DbError to
 * tell duplicates apart.
 */
#include "TestProgramFolder.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "platform/Transaction.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

class TestDatabase : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    // Declared after m_folder, so it is destroyed first; cleanup resets both in that same order.
    std::unique_ptr<Database> m_db;

    // Inserts through a table cursor, setting only the item number and end, so every other column
    // takes its default; returns the new row's key.
    qint64 addAuction(const QString &item, const QVariant &ended)
    {
        auto rs = m_db->openTable(QStringLiteral("Auctions"));
        rs->addNew();
        rs->setValue(QStringLiteral("AUC_ItemNumber"), item);
        rs->setValue(QStringLiteral("AUC_Ended"), ended);
        rs->update();
        return rs->lastInsertedKey();
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->isValid());
        QString error;
        // On failure, open returns null and fills error, which QVERIFY2 then prints.
        m_db = Database::open(m_folder->databasePath(), &error);
        QVERIFY2(m_db, qPrintable(error));
    }
    void cleanup()
    {
        // The database is closed before the folder holding its file is removed.
        m_db.reset();
        m_folder.reset();
    }

    void openRefusesWhatIsNotADatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::newRow("missing") << QByteArray() << false;
        // Plain text written to a file that is then opened as a database.
        QTest::newRow("garbage") << QByteArray("this is not a database, just some text") << true;
    }
    void openRefusesWhatIsNotADatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        const QString path = m_folder->file(QStringLiteral("other.mdb"));
        if (create) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QString error;
        QVERIFY(!Database::open(path, &error));
        // The error message must name the path that failed.
        QVERIFY2(error.contains(path), qPrintable(error));
        QCOMPARE(QFile::exists(path), create); // nothing created in place of a missing file
        if (create) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content); // and nothing overwritten
        }
    }

    void valuesRoundTripByKind()
    {
        const QDateTime ended(QDate(2026, 12, 14), QTime(18, 4, 37));
        auto rs = m_db->openTable(QStringLiteral("Auctions"));
        rs->addNew();
        // Quotes and SQL text in the title must come back unchanged.
        rs->setValue(QStringLiteral("AUC_Title"), QStringLiteral("Ann's \"lamp\" ; DROP TABLE Auctions"));
        // Money text with a currency sign and a thousands separator must parse to 1234.56.
        rs->setValue(QStringLiteral("AUC_CurrentBid"), QStringLiteral("$1,234.56")); // text into money
        rs->setValue(QStringLiteral("AUC_MinBid"), 0.1 + 0.2);
        rs->setValue(QStringLiteral("AUC_MaxBid"), QStringLiteral("$12.50")); // never 1250 on a German desktop
        // Numeric text is accepted into an integer column.
        rs->setValue(QStringLiteral("AUC_Quantity"), QStringLiteral("3"));
        rs->setValue(QStringLiteral("AUC_Ended"), ended);
        rs->setValue(QStringLiteral("AUC_Alert"), true);
        // A null QVariant stores NULL, checked with isNull below.
        rs->setValue(QStringLiteral("AUC_Comments"), QVariant());
        rs->update();
        const qint64 key = rs->lastInsertedKey();
        QVERIFY(key > 0);

        auto q = m_db->openQuery(QStringLiteral("SELECT * FROM Auctions WHERE AUC_Primary = ?"), {key});
        QCOMPARE(q->recordCount(), 1);
        QCOMPARE(q->value(QStringLiteral("AUC_Title")).toString(),
                 QStringLiteral("Ann's \"lamp\" ; DROP TABLE Auctions"));
        QCOMPARE(q->value(QStringLiteral("AUC_CurrentBid")).toDouble(), 1234.56);
        QCOMPARE(q->value(QStringLiteral("AUC_MinBid")).toDouble(), 0.3);
        QCOMPARE(q->value(QStringLiteral("AUC_MaxBid")).toDouble(), 12.5);
        QCOMPARE(q->value(QStringLiteral("AUC_Quantity")).toLongLong(), 3);
        QCOMPARE(q->value(QStringLiteral("AUC_Ended")).toDateTime(), ended);
        QCOMPARE(q->value(QStringLiteral("AUC_Alert")).toBool(), true);
        QVERIFY(q->isNull(QStringLiteral("AUC_Comments")));
        QCOMPARE(q->value(QStringLiteral("AUC_Status")).toInt(), 1); // the column's default
    }

    void typeMismatchIsRefused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        // Each row must throw DbError from setValue itself, before update: unparsable text, a
        // value AUC_Status does not accept, the key column, or an unknown column.
        QTest::newRow("text into money") << "AUC_CurrentBid" << QVariant(QStringLiteral("twelve"));
        QTest::newRow("text into date") << "AUC_Ended" << QVariant(QStringLiteral("Dec-14-26 18:04:37 PST"));
        QTest::newRow("overflow of int") << "AUC_Status" << QVariant(40000);
        QTest::newRow("key column") << "AUC_Primary" << QVariant(5);
        QTest::newRow("no such column") << "AUC_Nothing" << QVariant(1);
    }
    void typeMismatchIsRefused()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        auto rs = m_db->openTable(QStringLiteral("Auctions"));
        rs->addNew();
        QVERIFY_THROWS_EXCEPTION(DbError, rs->setValue(column, value));
    }

    void seekOnPrimaryKeyAndEdit()
    {
        const qint64 a = addAuction(QStringLiteral("100"), QVariant());
        const qint64 b = addAuction(QStringLiteral("200"), QVariant());
        auto rs = m_db->openTable(QStringLiteral("Auctions"));
        // seek is used together with the PrimaryKey index set here, using "=" on the key.
        rs->setIndex(QStringLiteral("PrimaryKey"));
        QVERIFY(rs->seek(QStringLiteral("="), b));
        QVERIFY(!rs->noMatch());
        QCOMPARE(rs->value(QStringLiteral("AUC_ItemNumber")).toString(), QStringLiteral("200"));
        // edit, setValue and update on the sought row, after which the cursor shows the new value.
        rs->edit();
        rs->setValue(QStringLiteral("AUC_ItemNumber"), QStringLiteral("201"));
        rs->update();
        QCOMPARE(rs->value(QStringLiteral("AUC_ItemNumber")).toString(), QStringLiteral("201"));

        // A miss sets noMatch and leaves the cursor at eof, yet the next seek on a still succeeds.
        QVERIFY(!rs->seek(QStringLiteral("="), b + 100));
        QVERIFY(rs->noMatch());
        QVERIFY(rs->eof());
        QVERIFY(rs->seek(QStringLiteral("="), a));
        QCOMPARE(rs->value(QStringLiteral("AUC_ItemNumber")).toString(), QStringLiteral("100"));
    }

    void walkInClosingOrder()
    {
        const QDate d(2026, 12, 10);
        addAuction(QStringLiteral("late"), QDateTime(d.addDays(3), QTime(9, 0)));
        // early and middle are only two seconds apart across midnight, so the index must order by
        // date and time together.
        addAuction(QStringLiteral("early"), QDateTime(d, QTime(23, 59, 59)));
        addAuction(QStringLiteral("middle"), QDateTime(d.addDays(1), QTime(0, 0, 1)));
        auto rs = m_db->openTable(QStringLiteral("Auctions"));
        rs->setIndex(QStringLiteral("AUC_Ended"));
        QStringList order;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            order << rs->value(QStringLiteral("AUC_ItemNumber")).toString();
        QCOMPARE(order, QStringList({QStringLiteral("early"), QStringLiteral("middle"), QStringLiteral("late")}));
        // recordCount is 3 after the walk, with every row reached.
        QCOMPARE(rs->recordCount(), 3);
    }

    void cursorMovesAroundChanges()
    {
        // The end times run a minute apart in item order, so walking the AUC_Ended index visits
        // items 0 to 5 in turn.
        for (int i = 0; i < 6; ++i)
            addAuction(QString::number(i), QDateTime(QDate(2026, 12, 10), QTime(10, i)));
        auto rs = m_db->openTable(QStringLiteral("Auctions"));
        rs->setIndex(QStringLiteral("AUC_Ended"));
        // Deleting every other row while walking visits every row once.
        QStringList visited;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            const QString item = rs->value(QStringLiteral("AUC_ItemNumber")).toString();
            visited << item;
            if (item.toInt() % 2 == 0) {
                // After a delete the current row is gone, so value throws, and moveNext still
                // reaches the next row.
                rs->deleteCurrent();
                QVERIFY_THROWS_EXCEPTION(DbError, rs->value(QStringLiteral("AUC_ItemNumber")));
            }
        }
        QCOMPARE(visited, QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                       QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
        // Only the odd items 1, 3 and 5 remain.
        QCOMPARE(m_db->openQuery(QStringLiteral("SELECT * FROM Auctions"))->recordCount(), 3);

        // A row added ahead of the current one in the walk leaves the current row current.
        rs->moveFirst();
        // After the deletes the walk runs 1, 3, 5, so one step from the first row lands on 3.
        rs->moveNext();
        QCOMPARE(rs->value(QStringLiteral("AUC_ItemNumber")).toString(), QStringLiteral("3"));
        rs->addNew();
        rs->setValue(QStringLiteral("AUC_ItemNumber"), QStringLiteral("early"));
        // The new row ends earlier than every other, so it sorts ahead of the current row in the
        // index.
        rs->setValue(QStringLiteral("AUC_Ended"), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        rs->update();
        QCOMPARE(rs->value(QStringLiteral("AUC_ItemNumber")).toString(), QStringLiteral("3"));

        // An edit abandoned by a move writes nothing anywhere.
        rs->edit();
        rs->setValue(QStringLiteral("AUC_Title"), QStringLiteral("stray"));
        rs->moveNext();
        QVERIFY_THROWS_EXCEPTION(DbError, rs->update());
        QCOMPARE(m_db->openQuery(QStringLiteral("SELECT * FROM Auctions WHERE AUC_Title = 'stray'"))->recordCount(), 0);
    }

    void emptyTableCursor()
    {
        // Folders is empty in a fresh database.
        auto rs = m_db->openTable(QStringLiteral("Folders"));
        QCOMPARE(rs->recordCount(), 0);
        // moveFirst on an empty table leaves eof set; reading a value or starting an edit then
        // throws.
        rs->moveFirst();
        QVERIFY(rs->eof());
        QVERIFY_THROWS_EXCEPTION(DbError, rs->value(QStringLiteral("FLD_Name")));
        QVERIFY_THROWS_EXCEPTION(DbError, rs->edit());
    }

    void queryCursorEditsItsTable()
    {
        const qint64 key = addAuction(QStringLiteral("300"), QVariant());
        // The third argument names the table that edits go to; without it, as in readOnly below,
        // edit throws.
        auto rs = m_db->openQuery(QStringLiteral("SELECT * FROM Auctions WHERE AUC_ItemNumber = ?"),
                                  {QStringLiteral("300")}, QStringLiteral("Auctions"));
        QCOMPARE(rs->recordCount(), 1);
        rs->edit();
        rs->setValue(QStringLiteral("AUC_Comments"), QStringLiteral("it's fine"));
        rs->update();
        // The cursor shows the written value, and a second query confirms it is in the table.
        QCOMPARE(rs->value(QStringLiteral("AUC_Comments")).toString(), QStringLiteral("it's fine"));
        auto check = m_db->openQuery(QStringLiteral("SELECT AUC_Comments FROM Auctions WHERE AUC_Primary = ?"), {key});
        QCOMPARE(check->value(QStringLiteral("AUC_Comments")).toString(), QStringLiteral("it's fine"));

        auto readOnly = m_db->openQuery(QStringLiteral("SELECT * FROM Auctions"));
        QVERIFY_THROWS_EXCEPTION(DbError, readOnly->edit());
    }

    void executeBindsParameters()
    {
        addAuction(QStringLiteral("O'Brien"), QVariant());
        addAuction(QStringLiteral("other"), QVariant());
        // execute binds the value with its quote and returns the number of rows changed, here 1.
        QCOMPARE(
            m_db->execute(QStringLiteral("DELETE FROM Auctions WHERE AUC_ItemNumber = ?"), {QStringLiteral("O'Brien")}),
            1);
        auto rs = m_db->openQuery(QStringLiteral("SELECT * FROM Auctions"));
        QCOMPARE(rs->recordCount(), 1);
        // An unknown table makes execute throw.
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->execute(QStringLiteral("DELETE FROM NoSuchTable")));
    }

    void addColumnWithDefault()
    {
        addAuction(QStringLiteral("1"), QVariant());
        Database::NewColumn col;
        col.name = QStringLiteral("AUC_Extra");
        col.kind = ColumnKind::Text;
        col.allowZeroLength = false;
        col.defaultValue = QStringLiteral("x");
        // The existing row takes the default "x" when the column is added.
        m_db->addColumn(QStringLiteral("Auctions"), col);
        QVERIFY(m_db->hasColumn(QStringLiteral("Auctions"), QStringLiteral("AUC_Extra")));
        auto rs = m_db->openQuery(QStringLiteral("SELECT AUC_Extra FROM Auctions"));
        QCOMPARE(rs->value(QStringLiteral("AUC_Extra")).toString(), QStringLiteral("x"));
        // Zero length not allowed: an empty text is refused.
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->execute(QStringLiteral("UPDATE Auctions SET AUC_Extra = ''")));
        // Adding a column that already exists, adding to a missing table, or using an invalid
        // column name each throw.
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->addColumn(QStringLiteral("Auctions"), col));
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->addColumn(QStringLiteral("Nowhere"), col));
        col.name = QStringLiteral("bad name; --");
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->addColumn(QStringLiteral("Auctions"), col));
    }

    int count(const QString &table)
    {
        // The table name is pasted into the SQL text; it is only called here with fixed table
        // names.
        return m_db->openQuery(QStringLiteral("SELECT * FROM %1").arg(table))->recordCount();
    }
    // What another connection sees: only committed rows.
    int committedAuctions()
    {
        // A second connection to the same file; it shows only rows another connection has
        // committed.
        auto other = Database::open(m_db->path());
        return other->openQuery(QStringLiteral("SELECT * FROM Auctions"))->recordCount();
    }

    void failureMidwayLeavesNoRow()
    {
        addAuction(QStringLiteral("before"), QVariant());
        try {
            // tx is never committed: the exception leaves the try block, tx is destroyed, and both
            // the insert and the update are rolled back.
            Transaction tx(*m_db);
            addAuction(QStringLiteral("1"), QVariant());
            m_db->execute(QStringLiteral("UPDATE Auctions SET AUC_Title = ?"), {QStringLiteral("changed")});
            addAuction(QStringLiteral("2"), QStringLiteral("not a date")); // throws
            tx.commit();
            QFAIL("the bad date was stored");
        } catch (const DbError &) {
        }
        // Only the row added before the transaction remains.
        QCOMPARE(count(QStringLiteral("Auctions")), 1);
        QCOMPARE(
            m_db->openQuery(QStringLiteral("SELECT * FROM Auctions WHERE AUC_Title = ?"), {QStringLiteral("changed")})
                ->recordCount(),
            0);
        // Depth is back to 0, so the failed transaction left nothing open.
        QCOMPARE(m_db->transactionDepth(), 0);

        {
            Transaction tx(*m_db);
            addAuction(QStringLiteral("3"), QVariant());
            QCOMPARE(committedAuctions(), 1); // not visible before the commit
            tx.commit();
            // A Transaction can be committed only once.
            QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
        }
        QCOMPARE(committedAuctions(), 2);

        // With no transaction open, commit and rollback both throw.
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->commit());
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->rollback());
    }

    void nestedTransactionsAreSavepoints()
    {
        {
            Transaction outer(*m_db);
            addAuction(QStringLiteral("kept"), QVariant());
            {
                Transaction inner(*m_db);
                addAuction(QStringLiteral("undone"), QVariant());
            } // rolled back alone
            {
                Transaction inner(*m_db);
                addAuction(QStringLiteral("inner committed"), QVariant());
                inner.commit();
            }
            // Both inner transactions have ended, leaving only the outer one open.
            QCOMPARE(m_db->transactionDepth(), 1);
            QCOMPARE(committedAuctions(), 0); // an inner commit stores nothing yet
            outer.commit();
        }
        auto rs = m_db->openQuery(QStringLiteral("SELECT AUC_ItemNumber FROM Auctions ORDER BY AUC_Primary"));
        QStringList items;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            items << rs->value(QStringLiteral("AUC_ItemNumber")).toString();
        // Key order shows which rows survived: the undone row is gone and the committed inner row
        // stays.
        QCOMPARE(items, QStringList({QStringLiteral("kept"), QStringLiteral("inner committed")}));

        {
            Transaction outer(*m_db);
            // Two Transactions in one scope nest; neither is ever committed at the outer level.
            Transaction inner(*m_db);
            addAuction(QStringLiteral("lost"), QVariant());
            inner.commit();
        } // the outer rollback takes the inner commit with it
        QCOMPARE(count(QStringLiteral("Auctions")), 2);
        // Depth is 0 again after both are destroyed.
        QCOMPARE(m_db->transactionDepth(), 0);
    }

    void duplicateKeyIsItsOwnError_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("duplicate");
        // Duplicates by U_ZandroName are caught regardless of letter case, by repeating key 2, and
        // through both kinds of cursor; a missing name throws, but not as a duplicate.
        QTest::newRow("execute, same name") << "execute Ann" << true;
        QTest::newRow("execute, other letter case") << "execute ANN" << true;
        QTest::newRow("execute, same key") << "execute key" << true;
        QTest::newRow("table cursor add") << "add" << true;
        QTest::newRow("table cursor edit") << "edit" << true;
        QTest::newRow("query cursor edit") << "query edit" << true;
        QTest::newRow("missing name") << "execute null" << false;
    }
    void duplicateKeyIsItsOwnError()
    {
        QFETCH(QString, how);
        QFETCH(bool, duplicate);
        const QString insert = QStringLiteral("INSERT INTO Users (U_Primary, U_ZandroName) VALUES (?, ?)");
        m_db->execute(insert, {1, QStringLiteral("Ann")});
        m_db->execute(insert, {2, QStringLiteral("Bob")});
        // Each branch tries one way of breaking uniqueness in Users, which already holds keys 1
        // and 2 with names Ann and Bob.
        auto attempt = [&] {
            if (how == QLatin1String("execute Ann"))
                m_db->execute(insert, {3, QStringLiteral("Ann")});
            else if (how == QLatin1String("execute ANN"))
                m_db->execute(insert, {3, QStringLiteral("ANN")});
            else if (how == QLatin1String("execute key"))
                m_db->execute(insert, {2, QStringLiteral("Cid")});
            else if (how == QLatin1String("execute null"))
                m_db->execute(insert, {3, QVariant()});
            else if (how == QLatin1String("add")) {
                auto rs = m_db->openTable(QStringLiteral("Users"));
                rs->addNew();
                rs->setValue(QStringLiteral("U_ZandroName"), QStringLiteral("Bob"));
                rs->update();
            } else if (how == QLatin1String("edit")) {
                auto rs = m_db->openTable(QStringLiteral("Users"));
                rs->setIndex(QStringLiteral("PrimaryKey"));
                QVERIFY(rs->seek(QStringLiteral("="), 2));
                rs->edit();
                // Changes Bob's row to a lower-case form of Ann's name.
                rs->setValue(QStringLiteral("U_ZandroName"), QStringLiteral("ann"));
                rs->update();
            } else {
                auto rs = m_db->openQuery(QStringLiteral("SELECT * FROM Users WHERE U_Primary = ?"), {2},
                                          QStringLiteral("Users"));
                rs->edit();
                rs->setValue(QStringLiteral("U_ZandroName"), QStringLiteral("Ann"));
                rs->update();
            }
        };
        bool threwDuplicate = false;
        bool threw = false;
        // DbDuplicateKey is caught first, so threwDuplicate tells a duplicate apart from any other
        // DbError.
        try {
            attempt();
        } catch (const DbDuplicateKey &) {
            threwDuplicate = threw = true;
        } catch (const DbError &) {
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(threwDuplicate, duplicate);
        // Every attempt leaves the two seeded rows and nothing more.
        QCOMPARE(count(QStringLiteral("Users")), 2);
    }

    void reopenInPlace()
    {
        addAuction(QStringLiteral("1"), QVariant());
        const QString path = m_db->path();
        QString error;
        const QString missing = m_folder->file(QStringLiteral("missing.mdb"));
        // Reopening to a missing file fails, names that file in the error, and keeps the current
        // connection.
        QVERIFY(!m_db->reopen(missing, &error));
        QVERIFY2(error.contains(missing), qPrintable(error));
        QCOMPARE(count(QStringLiteral("Auctions")), 1); // a failed reopen changes nothing

        m_db->close();
        QVERIFY(!m_db->isOpen());
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->execute(QStringLiteral("DELETE FROM Auctions")));
        // Once closed, both execute and table cursors throw.
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->openTable(QStringLiteral("Auctions"))->recordCount());
        // The same Database object can be reopened on its old path after close.
        QVERIFY2(m_db->reopen(path, &error), qPrintable(error));
        QCOMPARE(count(QStringLiteral("Auctions")), 1);

        // tx stays open to the end of the test; while it is open, reopen fails and close throws.
        Transaction tx(*m_db);
        QVERIFY(!m_db->reopen(path, &error));
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->close());
    }

    void compactCopiesEveryRow()
    {
        for (int i = 0; i < 20; ++i)
            addAuction(QString::number(i), QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i));
        // Removes rows with even keys; the expected 10 holds when the twenty keys run
        // consecutively.
        m_db->execute(QStringLiteral("DELETE FROM Auctions WHERE AUC_Primary % 2 = 0"));
        const QString source = m_db->path();
        // The source connection is closed before compact reads the file.
        m_db.reset();
        const QString target = m_folder->file(QStringLiteral("auctionc.mdb"));
        QString error;
        QVERIFY2(Database::compact(source, target, &error), qPrintable(error));
        QVERIFY(!Database::compact(source, target, &error)); // never over an existing file
        auto db = Database::open(target, &error);
        QVERIFY(db);
        // integrityCheck must report ok on the compacted copy, which must hold every remaining
        // row.
        QCOMPARE(db->integrityCheck(), QStringLiteral("ok"));
        QCOMPARE(db->openQuery(QStringLiteral("SELECT * FROM Auctions"))->recordCount(), 10);
    }
};

// QTEST_GUILESS_MAIN uses a QCoreApplication; these tests need no widgets.
QTEST_GUILESS_MAIN(TestDatabase)
#include "TestDatabase.moc"
