/*
 * Sets up two hundred auctions, both on the fixture's site and as database rows, and gives a
 * shuffled quarter of their item pages a fault. It then queues a refresh of every row and drives
 * the engine's snipe-timer slot on a fast timer until the engine is idle. Each row is then
 * compared with a snapshot taken before the refresh. Normal items must show the site's values.
 * Dropped and late items must be untouched and leave one connection-failure line in the general
 * log. Garbage items must be untouched and log only what could not be read. The general log's size
 * must equal exactly those lines.
 */
#include "EngineFixture.h"
#include "platform/Database.h"
#include "platform/InetTransfer.h"
#include "store/Globals.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

// A refresh of many auctions while the site misbehaves: some replies never come, some come too
// late, some are nonsense. The pump must come out of it idle with every row intact.
namespace {

// The fate given to one item's page request on the site; Normal sets no fault at all.
enum class Outcome
{
    Normal,
    Dropped,
    Late,
    Garbage
};

// The fifteen columns a snapshot holds, so comparing snapshots checks only these; AUC_Refreshed is
// left out and is checked on its own.
const QStringList kKeptColumns = {
    QStringLiteral("AUC_User"),         QStringLiteral("AUC_Folder"),     QStringLiteral("AUC_ItemNumber"),
    QStringLiteral("AUC_Title"),        QStringLiteral("AUC_CurrentBid"), QStringLiteral("AUC_MinBid"),
    QStringLiteral("AUC_Quantity"),     QStringLiteral("AUC_TimeLeft"),   QStringLiteral("AUC_Ended"),
    QStringLiteral("AUC_NumberOfBids"), QStringLiteral("AUC_Seller"),     QStringLiteral("AUC_HighBidder"),
    QStringLiteral("AUC_Status"),       QStringLiteral("AUC_MaxBid"),     QStringLiteral("AUC_Comments")};

// Reads the kept columns of the row whose primary key is key; an empty map means the row is gone,
// which the checks below treat as a failure.
QVariantMap snapshot(qint32 key)
{
    QVariantMap out;
    auto rs = gDB->openQuery(QStringLiteral("SELECT * FROM Auctions WHERE AUC_Primary = ?"), {key});
    if (rs->recordCount() == 0)
        return out;
    for (const QString &c : kKeptColumns)
        out.insert(c, rs->value(c));
    return out;
}

} // namespace

class TestReliability : public QObject
{
    Q_OBJECT
private slots:
    void refreshUnderFaults();
};

void TestReliability::refreshUnderFaults()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    // With a 700 ms request timeout, the 1200 ms delay given to Late items runs past it, so late
    // items are expected to fail the same way as dropped ones.
    f.engine->Inet1().setRequestTimeoutMs(700);
    constexpr int kCount = 200;

    // 10% dropped, 10% late, 5% garbage, spread at random over the items (a fixed seed).
    QList<Outcome> outcomes;
    outcomes.fill(Outcome::Normal, kCount);
    // Before the shuffle, indexes 0–19 are dropped, 20–39 late, 40–49 garbage and the other 150
    // normal: 50 faults out of 200.
    std::fill_n(outcomes.begin(), 20, Outcome::Dropped);
    std::fill_n(outcomes.begin() + 20, 20, Outcome::Late);
    std::fill_n(outcomes.begin() + 40, 10, Outcome::Garbage);
    // A fixed seed keeps the shuffle, and so which items fail, the same on every run.
    QRandomGenerator rng(20261210);
    std::shuffle(outcomes.begin(), outcomes.end(), rng);

    const QDateTime sentinelEnd(QDate(2030, 1, 1), QTime(12, 0));
    QStringList items;
    QList<qint32> keys;
    QList<QVariantMap> before;
    for (int i = 0; i < kCount; ++i) {
        // One item number per index, so i ties items, keys, before and outcomes together.
        const QString item = QString::number(3004000000LL + i);
        items << item;
        // Each site auction ends a minute later than the one before and carries a current bid of
        // 5.0 + i; item 3, for example, ends 3780 s out at 8.0, which the Normal check expects.
        f.site.addAuction(f.siteAuction(item, 3600 + 60 * i, 5.0 + i));
        // The row's end time is the sentinel plus i seconds, so a refreshed row's AUC_Ended
        // differs from its snapshot while a failed one keeps it.
        const qint32 key = f.addAuctionRow(item, 1, sentinelEnd.addSecs(i));
        // Fills every row with values the site never sends, so any write by a failed refresh shows
        // up against the snapshot; the comment 'mine' must survive even a good refresh.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_CurrentBid = 0.01, AUC_MinBid = 0.02, AUC_Seller = "
                                    "'before', AUC_TimeLeft = 'before', AUC_NumberOfBids = 99, AUC_HighBidder = "
                                    "'before', AUC_Comments = 'mine' WHERE AUC_Primary = ?"),
                     {key});
        keys << key;
        before << snapshot(key);
        // The page path the engine requests for this item; faults on the site are keyed by it.
        const QString target =
            QLatin1String(practice::PracticeSite::kDllPath) + QStringLiteral("?ViewItem&item=") + item;
        switch (outcomes[i]) {
        case Outcome::Dropped:
            f.site.setFault(target, practice::Fault{practice::FaultKind::Drop, 0, -1});
            break;
        case Outcome::Late:
            f.site.setFault(target, practice::Fault{practice::FaultKind::Delay, 1200, -1});
            break;
        case Outcome::Garbage:
            f.site.setFault(target, practice::Fault{practice::FaultKind::Garbage, 0, -1});
            break;
        case Outcome::Normal:
            break;
        }
    }

    // One refresh per row, so the queue must hold exactly kCount before the pump starts.
    f.engine->RefreshAllAuctions();
    QCOMPARE(f.engine->queue().Count(), kCount);
    // The real pump, on a faster tick than the window's so that the test stays short.
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, f.engine.get(), &AuctionEngine::tmrBidSnipe_Timer);
    tick.start();
    // All four conditions are needed, because the last item can still be in flight after the queue
    // empties; the wait gives up after 90 seconds.
    QVERIFY(f.runUntil(
        [&] {
            return f.engine->queue().Count() == 0 && f.engine->queue().InetAvailable &&
                   !f.engine->Inet1().StillExecuting() && !f.engine->mblnServingItem;
        },
        90000));
    tick.stop();

    const QStringList general = f.generalLog();
    int failures = 0;
    int unreadable = 0;
    auto rows = gDB->openQuery(QStringLiteral("SELECT count(*) AS n FROM Auctions"));
    // Faults must neither lose nor duplicate rows.
    QCOMPARE(rows->value(QStringLiteral("n")).toInt(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const QString &item = items[i];
        const QVariantMap now = snapshot(keys[i]);
        QVERIFY2(!now.isEmpty(), qPrintable(item));
        QCOMPARE(now.value(QStringLiteral("AUC_ItemNumber")).toString(), item);
        QCOMPARE(now.value(QStringLiteral("AUC_User")).toInt(), f.userKey);
        QCOMPARE(now.value(QStringLiteral("AUC_Folder")).toInt(), f.openFolder);
        QCOMPARE(now.value(QStringLiteral("AUC_Comments")).toString(), QStringLiteral("mine"));
        const QString failed = QStringLiteral("Unable to connect, aborting processing of Item: #") + item;
        const QStringList own = f.auctionLog(keys[i]);
        switch (outcomes[i]) {
        case Outcome::Normal:
            QCOMPARE(f.column(keys[i], QStringLiteral("AUC_Refreshed")).toInt(), 1);
            QCOMPARE(now.value(QStringLiteral("AUC_CurrentBid")).toDouble(), 5.0 + i);
            QCOMPARE(now.value(QStringLiteral("AUC_Seller")).toString(), QStringLiteral("seller1"));
            QVERIFY(now.value(QStringLiteral("AUC_TimeLeft")).toString() != QLatin1String("before"));
            QVERIFY(now.value(QStringLiteral("AUC_Ended")) != before[i].value(QStringLiteral("AUC_Ended")));
            QVERIFY2(own.isEmpty(), qPrintable(own.join(QLatin1Char('|'))));
            QVERIFY(!general.contains(failed));
            break;
        case Outcome::Dropped:
        case Outcome::Late:
            // A dropped or late item logs the failure exactly once, keeps its snapshot and writes
            // nothing to its own log.
            QCOMPARE(general.count(failed), 1);
            ++failures;
            QCOMPARE(now, before[i]);
            QVERIFY(own.isEmpty());
            break;
        case Outcome::Garbage: {
            QCOMPARE(now, before[i]);
            QVERIFY(!general.contains(failed));
            // Only what could not be read is logged, to the general log or the auction's.
            const QString noTitle =
                QStringLiteral("Invalid Item Number: ") + item + QStringLiteral(".  Unable to import this auction.");
            // Counted so that the final size check can allow for these lines.
            unreadable += int(general.count(noTitle));
            for (const QString &m : own)
                QVERIFY2(m.startsWith(QLatin1String("Unable to refresh ")), qPrintable(m));
            // Every garbage item leaves at least one trace, in the general log or in its own.
            QVERIFY(general.contains(noTitle) || !own.isEmpty());
            break;
        }
        }
    }
    // 20 dropped plus 20 late.
    QCOMPARE(failures, 40);
    // The general log holds nothing beyond connection failures and the unreadable-item lines.
    QCOMPARE(int(general.size()), failures + unreadable);
}

QTEST_MAIN(TestReliability)
#include "TestReliability.moc"
