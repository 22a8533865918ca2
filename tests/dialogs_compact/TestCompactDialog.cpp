/*
 * Drives the compaction dialog against one shared engine fixture, whose database is seeded once
 * with rows to keep and with the free room of many deleted log rows. Each case clicks a dialog
 * button, then checks the messages recorded, the file on disk and the open database handle. Most
 * cases record per-table row counts and a SHA-256 hash of the file before acting and compare them
 * afterwards. The dialog's beforeSwap hook lets a case refuse, delete or spoil the compacted copy
 * just before it would replace the original. Because every case works on the same file,
 * troubleAfterTheSwapIsNoRestore writes the saved bytes back and reopens the database for the
 * cases that follow.
 */
#include "EngineFixture.h"
#include "MsgBoxRecorder.h"
#include "dialogs/frmDBCompact.h"
#include "platform/Database.h"
#include "platform/Transaction.h"
#include "store/AppSettings.h"
#include "store/AuctionDatabase.h"
#include "store/BSN_Log.h"
#include "store/CompactAuctionDatabase.h"
#include "store/Globals.h"

#include <QCryptographicHash>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

// Compacting through the dialog: what the user is told, that every row survives, and that a
// failure or a busy engine leaves the original open and every global working.
class TestCompactDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<EngineFixture> f;

    // Counts the rows of each table named below, in a fixed order, so two results compare equal
    // only if none of those tables gained or lost a row across a compaction.
    static QList<qint64> rowCounts()
    {
        QList<qint64> out;
        for (const char *t : {"Users", "Auctions", "Folders", "Shortcuts", "Logs", "Application"}) {
            auto rs = gDB->openQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ") + QLatin1String(t));
            out << rs->value(QStringLiteral("n")).toLongLong();
        }
        return out;
    }
    // Hashes the whole file byte for byte, so an equal hash shows the database content is exactly
    // as before. An unreadable file yields an empty array.
    QByteArray databaseHash() const
    {
        QFile file(f->folder.databasePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    // The path where the dialog writes the compacted copy, inside the fixture's folder. Cases
    // check that it is gone after both success and failure.
    QString copyPath() const { return f->folder.file(QLatin1String(kCompactedFileName)); }
    // Every global still does its work on the database.
    void globalsWork()
    {
        QVERIFY(gDB->isOpen());
        // Writing a log row and reading it back through the fixture shows that the logger reaches
        // the database now open.
        BSN_Log().MarkAuction(0, f->userKey, QStringLiteral("after compaction"));
        QCOMPARE(f->generalLog().last(), QStringLiteral("after compaction"));
        // Settings must still save after the database file has been replaced.
        gSettings->ProxyServer = QStringLiteral("after");
        QVERIFY(gSettings->SaveSettings());
        // Re-initialising the user list from gDB and finding the fixture's user shows that the
        // Users table reads correctly after the swap.
        gUsers->Init(*gDB);
        QVERIFY(gUsers->GetUserByPrimary(f->userKey));
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<EngineFixture>();
        QVERIFY(f->isValid());
        // Rows to keep, and the room of many deleted ones to win back.
        Transaction rows(*gDB);
        // Forty auction rows to carry through compaction, with item numbers 770 up to 7739.
        for (int i = 0; i < 40; ++i)
            f->addAuctionRow(QStringLiteral("77%1").arg(i), 1);
        // 400 log rows of 200 characters each make the file large enough that deleting half of
        // them frees room worth reclaiming.
        for (int i = 0; i < 400; ++i)
            BSN_Log().MarkAuction(0, f->userKey, QString(200, QLatin1Char('x')));
        // Committing once keeps all 440 inserts in a single transaction.
        rows.commit();
        // Deleting the even-keyed log rows leaves free pages inside the file without shrinking it,
        // so the first compaction has something to win back.
        gDB->execute(QStringLiteral("DELETE FROM Logs WHERE LOG_Primary % 2 = 0"));
    }
    void cleanupTestCase() { f.reset(); }
    void init()
    {
        // Draining the queue and setting the connection flag again undo what
        // refusedWhileTheEngineIsBusy sets up, so each case starts with an idle engine.
        while (f->engine->queue().NextItem()) {
        }
        f->engine->queue().InetAvailable = true;
    }

    void compacts_data()
    {
        QTest::addColumn<bool>("leftover");
        QTest::newRow("plain") << false;
        // This row runs after the plain one has already compacted the file, which is why the size
        // check below allows the sizes to be equal.
        QTest::newRow("a copy left by an earlier run") << true;
    }
    void compacts()
    {
        QFETCH(bool, leftover);
        if (leftover) {
            // A stale file at the copy's path must neither stop the compaction nor become the
            // database; the checks below require success, equal row counts and the copy gone.
            QFile stale(copyPath());
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("half a database");
        }
        const QList<qint64> before = rowCounts();
        frmDBCompact d(nullptr, f->engine.get());
        d.show();
        MsgBoxRecorder boxes;
        // The click runs the whole compaction before returning, and MsgBoxRecorder records each
        // message that is raised.
        d.findChild<QPushButton *>(QStringLiteral("cmdCompact"))->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Operation Complete"));
        // Sizes carry comma separators between groups of three digits, so 1234567 bytes appear as
        // 1,234,567. Captures 1 and 3 are the two sizes; captures 2 and 4 are only the repeated
        // groups.
        const QRegularExpression told(QStringLiteral("^Zandrift successfully compacted the database.\r\n"
                                                     "File Size Before Compacting - (\\d{1,3}(,\\d{3})*) Bytes\r\n"
                                                     "File Size After Compacting - (\\d{1,3}(,\\d{3})*) Bytes$"));
        const auto m = told.match(boxes.boxes.first().prompt);
        QVERIFY2(m.hasMatch(), qPrintable(boxes.boxes.first().prompt));
        // Removing the commas turns "1,234,567" back into 1234567 for the comparison.
        const qint64 beforeBytes = m.captured(1).remove(QLatin1Char(',')).toLongLong();
        const qint64 afterBytes = m.captured(3).remove(QLatin1Char(',')).toLongLong();
        // The first run wins back the deleted rows' room; a second has none left to win.
        QVERIFY(leftover ? afterBytes <= beforeBytes : afterBytes < beforeBytes);
        // The reported size after compacting must equal the size of the file now at the database
        // path, which shows the compacted copy took the original's place.
        QCOMPARE(afterBytes, QFileInfo(f->folder.databasePath()).size());
        QVERIFY(!d.isVisible());
        QVERIFY(!QFileInfo::exists(copyPath()));
        QCOMPARE(rowCounts(), before);
        globalsWork();
    }

    void failureAtTheSwapKeepsTheOriginal()
    {
        const QList<qint64> before = rowCounts();
        const QByteArray original = databaseHash();
        frmDBCompact d(nullptr, f->engine.get());
        d.show();
        bool copyWritten = false;
        // Returning false makes the swap fail. Recording whether the copy exists at that moment
        // shows that the failure came after the copy was written.
        d.beforeSwap = [&] {
            copyWritten = QFileInfo::exists(copyPath());
            return false;
        };
        MsgBoxRecorder boxes;
        d.findChild<QPushButton *>(QStringLiteral("cmdCompact"))->click();
        QVERIFY(copyWritten);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Compact Operation Failure"));
        QCOMPARE(boxes.boxes.first().icon, MsgBox::Icon::Information);
        // The error's description, then the file the failing step worked on in brackets.
        QCOMPARE(boxes.boxes.first().prompt,
                 QStringLiteral("The compact database function failed, Error Returned Was: The file \"%1\" could not "
                                "replace \"%2\" (%1).  Zandrift will restore the database to it's original form.")
                     .arg(copyPath(), f->folder.databasePath()));
        // After a failed swap the file holds exactly the original bytes, and the copy has been
        // removed.
        QCOMPARE(databaseHash(), original);
        QVERIFY(!QFileInfo::exists(copyPath()));
        // Unlike a successful compaction, a failure at the swap leaves the dialog open.
        QVERIFY(d.isVisible());
        QCOMPARE(rowCounts(), before);
        globalsWork();
    }

    // No compacted copy to put in place: the original stays, and the reason is not known.
    void noCopyFailsForUnknownReasons()
    {
        const QList<qint64> before = rowCounts();
        const QByteArray original = databaseHash();
        frmDBCompact d(nullptr, f->engine.get());
        d.show();
        // The hook deletes the compacted copy and returns whether the delete worked, so the swap
        // step finds nothing to put in place.
        d.beforeSwap = [this] { return QFile::remove(copyPath()); };
        MsgBoxRecorder boxes;
        d.findChild<QPushButton *>(QStringLiteral("cmdCompact"))->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().prompt,
                 QStringLiteral("The compact database function failed for unknown reasons, Zandrift will restore the "
                                "database to it's original form."));
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Compact Operation Failure"));
        QCOMPARE(boxes.boxes.first().icon, MsgBox::Icon::Information);
        // Unlike a failed swap, this path closes the dialog.
        QVERIFY(!d.isVisible());
        QCOMPARE(databaseHash(), original);
        QCOMPARE(rowCounts(), before);
        globalsWork();
    }

    // Trouble after the compacted copy took the original's place is no failure of the
    // compaction: the sizes are told, then the trouble, and nothing claims a restore.
    void troubleAfterTheSwapIsNoRestore()
    {
        // The raw bytes are kept because this case lets a spoiled file replace the database, and
        // the later cases need the fixture's data back.
        QByteArray saved;
        {
            QFile db(f->folder.databasePath());
            QVERIFY(db.open(QIODevice::ReadOnly));
            saved = db.readAll();
        }
        frmDBCompact d(nullptr, f->engine.get());
        d.show();
        // The checked copy is spoiled on its way in, so the database cannot be opened again.
        d.beforeSwap = [this] {
            QFile copy(copyPath());
            // Truncating the copy and writing short non-database text leaves a file that cannot be
            // opened as a database. Returning true lets the swap itself go ahead.
            return copy.open(QIODevice::WriteOnly | QIODevice::Truncate) && copy.write("not a database") > 0;
        };
        MsgBoxRecorder boxes;
        d.findChild<QPushButton *>(QStringLiteral("cmdCompact"))->click();
        QStringList told;
        // The titles in order: the size report first, then the message about the trouble that
        // followed.
        for (const auto &box : boxes.boxes)
            told << box.title;
        QCOMPARE(told,
                 (QStringList{QStringLiteral("Operation Complete"), QStringLiteral("Compact Zandrift's Database")}));
        QVERIFY(boxes.boxes.first().prompt.startsWith(QStringLiteral("Zandrift successfully compacted the database.")));
        // The second message must not promise a restore, because the original has already been
        // replaced.
        QVERIFY(!boxes.boxes.last().prompt.contains(QStringLiteral("restore")));
        QVERIFY(!d.isVisible());

        // The fixture's database back for the tests that follow.
        {
            QFile db(f->folder.databasePath());
            QVERIFY(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The saved bytes go back over the spoiled file, and ReopenAuctionDatabase then gives
            // gDB a working handle again.
            QCOMPARE(db.write(saved), saved.size());
        }
        QVERIFY(ReopenAuctionDatabase());
        globalsWork();
    }

    void refusedWhileTheEngineIsBusy_data()
    {
        // Two busy states: an item waiting in the queue, or InetAvailable cleared, which the
        // second row's name calls a request in flight.
        QTest::addColumn<bool>("queued");
        QTest::newRow("a request queued") << true;
        QTest::newRow("a request in flight") << false;
    }
    void refusedWhileTheEngineIsBusy()
    {
        QFETCH(bool, queued);
        if (queued) {
            // Queues a refresh of item 770, one of the seeded auctions, for the fixture's user and
            // open folder.
            f->engine->queue().Add(BNQItem::refresh(QStringLiteral("770"), f->userKey, f->openFolder));
        } else {
            f->engine->queue().InetAvailable = false;
        }
        const QByteArray original = databaseHash();
        frmDBCompact d(nullptr, f->engine.get());
        d.show();
        MsgBoxRecorder boxes;
        d.findChild<QPushButton *>(QStringLiteral("cmdCompact"))->click();
        // A refusal raises exactly one message, keeps the dialog open, and leaves both the file
        // and the open handle as they were.
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Compact Zandrift's Database"));
        QVERIFY(d.isVisible());
        QCOMPARE(databaseHash(), original);
        QVERIFY(gDB->isOpen());
    }

    void cancelLeavesTheDatabase()
    {
        const QByteArray original = databaseHash();
        frmDBCompact d(nullptr, f->engine.get());
        d.show();
        MsgBoxRecorder boxes;
        d.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        // Cancel closes the dialog with no message and leaves the file byte for byte unchanged.
        QVERIFY(!d.isVisible());
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(databaseHash(), original);
        QVERIFY(gDB->isOpen());
    }
};

// Test slots run in declaration order, so each case sees the file as the earlier compactions left
// it.
QTEST_MAIN(TestCompactDialog)
#include "TestCompactDialog.moc"
