#include "SnipeTestSupport.h"
#include "platform/Database.h"

#include <QtTest>

// What the refresh after the end and the conversation's log make of a snipe's result against
// the site's own record: judged by what the final post carried, and never by what the seller
// wrote (the title, a bidder id).
class TestSnipeResult : public SnipeTestBase
{
    Q_OBJECT

    qint32 schedule(const QString &item, qint64 secondsFromNow, int bidSecs, double maxBid = 20.0,
                    const std::vector<practice::Bid> &rivals = {})
    {
        return scheduleOnSite(*f, item, secondsFromNow, bidSecs, maxBid, rivals);
    }

private slots:
    void init()
    {
        Clock::unfreeze(); // no synchronisation of an earlier test counts
        f = std::make_unique<EngineFixture>();
        QVERIFY(f->isValid());
        gSettings->ConnectXPriortoBid = 1;
    }
    void cleanup()
    {
        f.reset();
        Clock::unfreeze();
    }

    // The user raised the maximum after the final post left: the result is judged by what the
    // post carried, not by the row's maximum now.
    void theResultIsJudgedByThePostedAmount_data()
    {
        QTest::addColumn<bool>("taken"); // the site took the final post
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("said");
        QTest::newRow("placed at $20, outbid at $20.50")
            << true << 5 << QStringLiteral("You did not win this Auction.  You were outbid.");
        QTest::newRow("never placed, ended below $20")
            << false << 7 << QStringLiteral(", below your maximum bid of $20.00.");
    }
    void theResultIsJudgedByThePostedAmount()
    {
        QFETCH(bool, taken);
        QFETCH(int, after);
        QFETCH(QString, said);
        const QString item = QStringLiteral("8030");
        if (!taken)
            f->site.setFault(target(QStringLiteral("AcceptBid")), {practice::FaultKind::Garbage, 0, -1});
        const qint32 key = schedule(item, 9, 2, 20.0, {{QStringLiteral("rival"), 30.0, 1}});
        QVERIFY(f->runUntil([&] { return over(key); }, 20000));
        f->site.clearFaults();
        QVERIFY(!posts(QStringLiteral("AcceptBid"), item).isEmpty());
        QVERIFY2(posts(QStringLiteral("AcceptBid"), item).constFirst().body.contains("maxbid=20&"),
                 posts(QStringLiteral("AcceptBid"), item).constFirst().body.constData());
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_MaxBid = 40 WHERE AUC_Primary = ?"), {key});
        refreshAfterTheEnd(item);
        QCOMPARE(status(key), after);
        QVERIFY2(log(key).contains(said), qPrintable(log(key)));
        QVERIFY2(!log(key).contains(QStringLiteral("$40.00")), qPrintable(log(key)));
    }

    // The item's title holds the site's confirmation phrase; the site answers the final post with
    // "outbid": the log says outbid, never "Confirmed".
    void aTitleSaysNothingOfTheAnswer()
    {
        const QString item = QStringLiteral("8031");
        const QString title = QStringLiteral("Your bid is confirmed! You are the current high bidder & more");
        practice::Auction a = f->siteAuction(item, 9, 10.0);
        a.title = title;
        a.bids = {{QStringLiteral("rival"), 30.0, 1}};
        f->site.addAuction(a);
        const qint32 key = f->addAuctionRow(item, 2, EngineFixture::siteWall(a.end), 20.0, 1, 2);
        // The title as an import stores it.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Title = ? WHERE AUC_Primary = ?"), {title, key});
        f->engine->QueueDueSnipes();
        QVERIFY(f->runUntil([&] { return over(key); }, 20000));
        QCOMPARE(posts(QStringLiteral("AcceptBid"), item).size(), 1);
        QVERIFY(!weAreHighBidder(item));
        QVERIFY2(log(key).contains(QStringLiteral("You have been Outbid by another Bidder.")), qPrintable(log(key)));
        QVERIFY2(!log(key).contains(QStringLiteral("Confirmed.")), qPrintable(log(key)));
    }

    // A bidder id that holds the word "private" is a bidder like any other; only the site's own
    // marker of a private auction leaves the result to the user.
    void onlyTheSitesMarkerIsPrivate_data()
    {
        QTest::addColumn<QString>("rival");
        QTest::addColumn<double>("rivalMax");
        QTest::addColumn<bool>("privateAuction");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("said");
        const QString outbid = QStringLiteral("You did not win this Auction.  You were outbid.");
        QTest::newRow("privateer holds it") << "privateer" << 30.0 << false << 5 << outbid;
        QTest::newRow("private_joe holds it") << "private_joe" << 30.0 << false << 5 << outbid;
        QTest::newRow("won over privateer")
            << "privateer" << 15.0 << false << 4 << QStringLiteral("Congratulations, you have Won this Auction.");
        QTest::newRow("the site's private auction")
            << "rival" << 30.0 << true << 3
            << QStringLiteral("The high bidder at the end of this auction cannot be determined by Zandrift.");
    }
    void onlyTheSitesMarkerIsPrivate()
    {
        QFETCH(QString, rival);
        QFETCH(double, rivalMax);
        QFETCH(bool, privateAuction);
        QFETCH(int, after);
        QFETCH(QString, said);
        const QString item = QStringLiteral("8032");
        practice::Auction a = f->siteAuction(item, 9, 10.0);
        a.bids = {{rival, rivalMax, 1}};
        a.isPrivate = privateAuction;
        f->site.addAuction(a);
        const qint32 key = f->addAuctionRow(item, 2, EngineFixture::siteWall(a.end), 20.0, 1, 2);
        f->engine->QueueDueSnipes();
        QVERIFY(f->runUntil([&] { return over(key); }, 20000));
        refreshAfterTheEnd(item);
        QCOMPARE(status(key), after);
        QVERIFY2(log(key).contains(said), qPrintable(log(key)));
    }
};

QTEST_MAIN(TestSnipeResult)
#include "TestSnipeResult.moc"
