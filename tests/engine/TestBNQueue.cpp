/*
 * Table-driven Qt Test cases check BNQueue one operation at a time. Each test builds labelled
 * items with the BNQItem factories and adds them to a QueueFixture in row order. It then calls one
 * queue method and maps what remains queued, and which bids were flagged cancelled, back to row
 * names. Names are found by pointer identity, since items carry no readable label of their own.
 * The fixture also holds an optional current item that is never queued, so that RemoveBid's
 * treatment of a bid in flight can be observed.
 */
#include "engine/BNQueue.h"
#include "store/BSN_User.h"

#include <QtTest>

// The queue's operations, one table each, over items built as the engine builds them. Each item
// carries a name the table uses to say which items are served, left or cancelled.
namespace {

// Pairs a shared item pointer with a label. nameOf matches on pointer equality, so two items with
// equal contents stay distinct.
struct Named
{
    QString name;
    QItemPtr item;
};
using Items = QList<Named>;

// A snipe of the auction with that key for that user (0: a bid without a user).
Named snipe(const QString &name, qint32 auctionKey, qint32 userKey, double maxBid)
{
    auto bid = std::make_shared<BNBidTalk>(QString());
    bid->PrimaryKey = auctionKey;
    // The item number is 3000 plus the key, so key 10 gives "3010". This never equals the short
    // item numbers used by the refresh and import rows, which keeps snipes out of item-number
    // matches.
    bid->ItemNumber = QString::number(3000 + auctionKey);
    // A user key of 0 leaves User unset, which the "bid without a user" row relies on.
    if (userKey != 0) {
        bid->User = std::make_shared<BSN_User>();
        bid->User->PrimaryKey = userKey;
    }
    bid->MaxBid = maxBid;
    // Quantity 1 is the value that untouched snipes show in the adjustBid rows, for example
    // "s2[6/1]".
    bid->Quantity = 1;
    return {name, BNQItem::snipe(bid)};
}

Named refresh(const QString &name, const QString &itemNumber, qint32 userKey = 1,
              qint32 priority = BNQItem::BackgroundPriority)
{
    return {name, BNQItem::refresh(itemNumber, userKey, 1, priority)};
}

Named import(const QString &name, const QString &itemNumber, qint32 userKey = 1)
{
    return {name, BNQItem::import(itemNumber, userKey, 1)};
}

Named timeSync(const QString &name)
{
    return {name, BNQItem::timeSync(false)};
}

// An item with a priority the queue does not know.
Named withPriority(Named named, qint32 priority)
{
    // The priority is set after the factory has built the item, replacing whatever the factory
    // chose.
    named.item->Priority = priority;
    return named;
}

BSN_User userWithKey(qint32 key)
{
    BSN_User u;
    u.PrimaryKey = key;
    return u;
}

// The queue with those items, and the names to read it back by.
struct QueueFixture
{
    // Items are added in list order, so order within a priority equals row order. current is only
    // recorded in all, so its name and cancellation can be read while it stays out of the queue.
    explicit QueueFixture(const Items &items, const Named &current = {})
    {
        for (const Named &n : items) {
            queue.Add(n.item);
            all << n;
        }
        if (current.item)
            all << current;
    }
    QString nameOf(const QItemPtr &item) const
    {
        for (const Named &n : all)
            if (n.item == item)
                return n.name;
        // "?" marks a queued item that the fixture did not create.
        return QStringLiteral("?");
    }
    QStringList left() const
    {
        QStringList out;
        for (const QItemPtr &i : queue.items())
            out << nameOf(i);
        return out;
    }
    QStringList cancelled() const
    {
        QStringList out;
        // Scans every item the fixture knows, including removed ones and the current one. Items
        // without a Bid are skipped, and only those whose Bid has CancelBid set count as
        // cancelled.
        for (const Named &n : all)
            if (n.item->Bid && n.item->Bid->CancelBid)
                out << n.name;
        return out;
    }

    BNQueue queue;
    Items all;
};

} // namespace

// These declarations let Named and Items serve as data columns read back with QFETCH.
Q_DECLARE_METATYPE(Named)
Q_DECLARE_METATYPE(Items)

class TestBNQueue : public QObject
{
    Q_OBJECT
private slots:
    void nextItem_data();
    void nextItem();
    void isRefreshing_data();
    void isRefreshing();
    void itemIsQueued_data();
    void itemIsQueued();
    void bidIsQueued_data();
    void bidIsQueued();
    void removeAllItemsExceptSnipes_data();
    void removeAllItemsExceptSnipes();
    void removeBid_data();
    void removeBid();
    void adjustBid_data();
    void adjustBid();
    void removeAuctionItem_data();
    void removeAuctionItem();
};

void TestBNQueue::nextItem_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<bool>("putFirstBack"); // the first item served is added again
    QTest::addColumn<QStringList>("served");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("empty queue serves nothing") << Items{} << false << QStringList{} << QStringList{};
    // The items are added in reverse priority order, yet they are served snipe, sync, import,
    // refresh.
    QTest::newRow("priorities: snipe, sync, import, refresh")
        << Items{refresh(QStringLiteral("refresh"), QStringLiteral("1")),
                 import(QStringLiteral("import"), QStringLiteral("2")), timeSync(QStringLiteral("sync")),
                 snipe(QStringLiteral("snipe"), 10, 1, 5)}
        << false
        << QStringList{QStringLiteral("snipe"), QStringLiteral("sync"), QStringLiteral("import"),
                       QStringLiteral("refresh")}
        << QStringList{};
    // Snipes d and e come first, then imports a and c. Refresh f at RequestPriority is served
    // before refresh b at the default BackgroundPriority, giving d, e, a, c, f, b.
    QTest::newRow("first in first out within a priority")
        << Items{import(QStringLiteral("a"), QStringLiteral("1")),
                 refresh(QStringLiteral("b"), QStringLiteral("2")),
                 import(QStringLiteral("c"), QStringLiteral("3")),
                 snipe(QStringLiteral("d"), 10, 1, 5),
                 snipe(QStringLiteral("e"), 11, 1, 5),
                 refresh(QStringLiteral("f"), QStringLiteral("4"), 1, BNQItem::RequestPriority)}
        << false << QStringList{QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("a"),
                                QStringLiteral("c"), QStringLiteral("f"), QStringLiteral("b")}
        << QStringList{};
    // Priorities one above SnipePriority and one below BackgroundPriority are outside the served
    // range. NextItem returns null once z is gone, leaving x and y queued in their original order.
    QTest::newRow("other priorities are never served")
        << Items{withPriority(import(QStringLiteral("x"), QStringLiteral("1")), BNQItem::SnipePriority + 1),
                 withPriority(import(QStringLiteral("y"), QStringLiteral("2")), BNQItem::BackgroundPriority - 1),
                 refresh(QStringLiteral("z"), QStringLiteral("3"))}
        << false << QStringList{QStringLiteral("z")} << QStringList{QStringLiteral("x"), QStringLiteral("y")};
    // s1 is served, added again, and then lands behind s2 but still ahead of the refresh, giving
    // s1, s2, s1, r.
    QTest::newRow("a snipe put back comes after the other snipe")
        << Items{snipe(QStringLiteral("s1"), 10, 1, 5), refresh(QStringLiteral("r"), QStringLiteral("9")),
                 snipe(QStringLiteral("s2"), 11, 1, 5)}
        << true << QStringList{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s1"), QStringLiteral("r")}
        << QStringList{};
}

void TestBNQueue::nextItem()
{
    QFETCH(Items, items);
    QFETCH(bool, putFirstBack);
    QueueFixture f(items);
    QStringList served;
    // With putFirstBack set, the first served item is re-added before the queue is drained.
    // Draining stops at the first null from NextItem.
    QItemPtr next = f.queue.NextItem();
    if (next && putFirstBack) {
        served << f.nameOf(next);
        f.queue.Add(next);
        next = f.queue.NextItem();
    }
    for (; next; next = f.queue.NextItem())
        served << f.nameOf(next);
    QTEST(served, "served");
    QFETCH(QStringList, left);
    QCOMPARE(f.left(), left);
    // Count must agree with the list returned by items().
    QCOMPARE(f.queue.Count(), left.size());
}

void TestBNQueue::isRefreshing_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<bool>("refreshing");
    QTest::newRow("empty") << Items{} << false;
    QTest::newRow("with a refresh") << Items{import(QStringLiteral("a"), QStringLiteral("1")),
                                             refresh(QStringLiteral("b"), QStringLiteral("2"))}
                                    << true;
    QTest::newRow("without one") << Items{import(QStringLiteral("a"), QStringLiteral("1")),
                                          timeSync(QStringLiteral("t")), snipe(QStringLiteral("s"), 10, 1, 5)}
                                 << false;
}

void TestBNQueue::isRefreshing()
{
    QFETCH(Items, items);
    QueueFixture f(items);
    QTEST(f.queue.IsRefreshing(), "refreshing");
}

void TestBNQueue::itemIsQueued_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<QString>("itemNumber");
    QTest::addColumn<bool>("queued");
    // The argument is trimmed, so " 123 " finds "123". "0123" does not, so the comparison is on
    // text, not number. The refresh queued for user 2 also counts, so the user is ignored.
    QTest::newRow("with blanks") << Items{import(QStringLiteral("a"), QStringLiteral("123"))} << QStringLiteral(" 123 ")
                                 << true;
    QTest::newRow("another user's refresh")
        << Items{refresh(QStringLiteral("a"), QStringLiteral("77"), 2)} << QStringLiteral("77") << true;
    QTest::newRow("compares text") << Items{import(QStringLiteral("a"), QStringLiteral("123"))}
                                   << QStringLiteral("0123") << false;
}

void TestBNQueue::itemIsQueued()
{
    QFETCH(Items, items);
    QFETCH(QString, itemNumber);
    QueueFixture f(items);
    QTEST(f.queue.ItemIsQueued(itemNumber), "queued");
}

void TestBNQueue::bidIsQueued_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<qint32>("auctionKey");
    QTest::addColumn<bool>("queued");
    QTest::newRow("any user") << Items{snipe(QStringLiteral("s"), 10, 2, 5)} << 10 << true;
    QTest::newRow("another auction") << Items{snipe(QStringLiteral("s"), 10, 2, 5)} << 11 << false;
    // A refresh's item number is no auction key.
    QTest::newRow("item numbers are not keys")
        << Items{refresh(QStringLiteral("r"), QStringLiteral("10"))} << 10 << false;
}

void TestBNQueue::bidIsQueued()
{
    QFETCH(Items, items);
    QFETCH(qint32, auctionKey);
    QueueFixture f(items);
    QTEST(f.queue.BidIsQueued(auctionKey), "queued");
}

void TestBNQueue::removeAllItemsExceptSnipes_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<QStringList>("left");
    // Snipes with a maximum of 0 go along with every non-snipe, and the surviving snipes keep
    // their order.
    QTest::newRow("keeps snipes with a maximum, in order") << Items{refresh(QStringLiteral("r"), QStringLiteral("1")),
                                                                    import(QStringLiteral("i"), QStringLiteral("2")),
                                                                    snipe(QStringLiteral("s1"), 10, 1, 5),
                                                                    snipe(QStringLiteral("zero"), 11, 1, 0),
                                                                    timeSync(QStringLiteral("t")),
                                                                    snipe(QStringLiteral("s2"), 12, 1, 7)}
                                                           << QStringList{QStringLiteral("s1"), QStringLiteral("s2")};
    QTest::newRow("nothing but snipes without a maximum")
        << Items{snipe(QStringLiteral("zero"), 11, 1, 0), import(QStringLiteral("i"), QStringLiteral("2"))}
        << QStringList{};
}

void TestBNQueue::removeAllItemsExceptSnipes()
{
    QFETCH(Items, items);
    QueueFixture f(items);
    f.queue.RemoveAllItemsExceptSnipes();
    QTEST(f.left(), "left");
    // Removal here never flags a bid as cancelled.
    QCOMPARE(f.cancelled(), QStringList{});
}

void TestBNQueue::removeBid_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<Named>("current"); // the item in flight, not queued
    QTest::addColumn<qint32>("auctionKey");
    QTest::addColumn<qint32>("userKey");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("cancelled"); // the current item's included

    // Only s1 goes, as the first bid on auction 10 for user 1. s3 also matches but stays, and only
    // the removed bid is flagged cancelled.
    QTest::newRow("the first match only")
        << Items{snipe(QStringLiteral("s1"), 10, 1, 5), snipe(QStringLiteral("s2"), 10, 2, 5),
                 snipe(QStringLiteral("s3"), 10, 1, 6)}
        << Named{} << 10 << 1 << true << QStringList{QStringLiteral("s2"), QStringLiteral("s3")}
        << QStringList{QStringLiteral("s1")};
    QTest::newRow("another user's bid") << Items{snipe(QStringLiteral("s2"), 10, 2, 5)} << Named{} << 10 << 1 << false
                                        << QStringList{QStringLiteral("s2")} << QStringList{};
    QTest::newRow("a bid without a user is left") << Items{snipe(QStringLiteral("s"), 10, 0, 5)} << Named{} << 10 << 1
                                                  << false << QStringList{QStringLiteral("s")} << QStringList{};
    // The bid in flight is cancelled when its auction key matches, even for another user.
    // "removed" reports only a removal from the queue, so it is false here.
    QTest::newRow("not queued, the bid in flight is still cancelled")
        << Items{} << snipe(QStringLiteral("c"), 10, 1, 5) << 10 << 1 << false << QStringList{}
        << QStringList{QStringLiteral("c")};
    QTest::newRow("the bid in flight of any user")
        << Items{refresh(QStringLiteral("r"), QStringLiteral("5"))} << snipe(QStringLiteral("c"), 10, 2, 5) << 10 << 1
        << false << QStringList{QStringLiteral("r")} << QStringList{QStringLiteral("c")};
    // The current snipe on auction 11 is neither cancelled nor affected, while the queued match on
    // auction 10 is removed and cancelled.
    QTest::newRow("a current item of another auction is kept")
        << Items{snipe(QStringLiteral("s1"), 10, 1, 5)} << snipe(QStringLiteral("c"), 11, 1, 5) << 10 << 1 << true
        << QStringList{} << QStringList{QStringLiteral("s1")};
    // A current refresh whose item number is "10" is not treated as auction 10.
    QTest::newRow("a current refresh is kept") << Items{} << refresh(QStringLiteral("c"), QStringLiteral("10")) << 10
                                               << 1 << false << QStringList{} << QStringList{};
}

void TestBNQueue::removeBid()
{
    QFETCH(Items, items);
    QFETCH(Named, current);
    QFETCH(qint32, auctionKey);
    QFETCH(qint32, userKey);
    QueueFixture f(items, current);
    // current.item is null in the rows without a bid in flight.
    QTEST(f.queue.RemoveBid(auctionKey, userWithKey(userKey), current.item), "removed");
    QTEST(f.left(), "left");
    QTEST(f.cancelled(), "cancelled");
}

void TestBNQueue::adjustBid_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<qint32>("userKey");
    QTest::addColumn<bool>("adjusted");
    QTest::addColumn<QStringList>("bids"); // name[maximum/quantity] of each queued snipe
    // AdjustBid sets auction 10 to maximum 9.5 and quantity 3 for the first match only: s1 becomes
    // 9.5/3 and s2 keeps 6/1. A bid of another user is left as it was.
    QTest::newRow("the first match") << Items{snipe(QStringLiteral("s1"), 10, 1, 5),
                                              snipe(QStringLiteral("s2"), 10, 1, 6)}
                                     << 1 << true
                                     << QStringList{QStringLiteral("s1[9.5/3]"), QStringLiteral("s2[6/1]")};
    QTest::newRow("another user's bid") << Items{snipe(QStringLiteral("s1"), 10, 2, 5)} << 1 << false
                                        << QStringList{QStringLiteral("s1[5/1]")};
}

void TestBNQueue::adjustBid()
{
    QFETCH(Items, items);
    QFETCH(qint32, userKey);
    QueueFixture f(items);
    QTEST(f.queue.AdjustBid(10, userWithKey(userKey), 9.5, 3), "adjusted");
    QStringList bids;
    for (const QItemPtr &i : f.queue.items())
        bids << QStringLiteral("%1[%2/%3]").arg(f.nameOf(i)).arg(i->Bid->MaxBid).arg(i->Bid->Quantity);
    QTEST(bids, "bids");
    QCOMPARE(f.cancelled(), QStringList{});
}

void TestBNQueue::removeAuctionItem_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<QString>("itemNumber");
    QTest::addColumn<QStringList>("left");
    // Removes user 1's imports and refreshes whose trimmed number is "55": "55" and " 55 " go. The
    // refresh for "56", user 2's refresh for "55", and the snipe on auction 55 (item number
    // "3055") all stay.
    QTest::newRow("the user's imports and refreshes")
        << Items{import(QStringLiteral("i"), QStringLiteral("55")), refresh(QStringLiteral("x"), QStringLiteral("56")),
                 import(QStringLiteral("typed"), QStringLiteral(" 55 ")),
                 refresh(QStringLiteral("other user"), QStringLiteral("55"), 2), snipe(QStringLiteral("s"), 55, 1, 5)}
        << QStringLiteral(" 55") << QStringList{QStringLiteral("x"), QStringLiteral("other user"), QStringLiteral("s")};
}

void TestBNQueue::removeAuctionItem()
{
    QFETCH(Items, items);
    QFETCH(QString, itemNumber);
    QueueFixture f(items);
    f.queue.RemoveAuctionItem(itemNumber, userWithKey(1));
    QTEST(f.left(), "left");
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestBNQueue)
#include "TestBNQueue.moc"
