#include "LatencyLink.h"
#include "SnipeTestSupport.h"
#include "engine/ebayURLS.h"
#include "platform/Database.h"

#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest>

// Snipes whose moments meet on one pump, a site that refuses or stumbles at the moment, and a
// user who changes the schedule while the conversation runs, against the practice site on the
// real clock: every final post leaves at its moment with what the user saved.
class TestSnipeDeadlines : public SnipeTestBase
{
    Q_OBJECT

    qint32 schedule(const QString &item, qint64 secondsFromNow, int bidSecs, double maxBid = 20.0,
                    const std::vector<practice::Bid> &rivals = {})
    {
        return scheduleOnSite(*f, item, secondsFromNow, bidSecs, maxBid, rivals);
    }
    static QString field(const practice::RecordedRequest &r, const char *name)
    {
        return QUrlQuery(QString::fromUtf8(r.body)).queryItemValue(QLatin1String(name));
    }
    void save(qint32 key, double maxBid) { scheduleCommand(*f, key, false, maxBid); }

private slots:
    void init()
    {
        Clock::unfreeze();
        f = std::make_unique<EngineFixture>();
        QVERIFY(f->isValid());
        gSettings->ConnectXPriortoBid = 1;
    }
    void cleanup()
    {
        f.reset();
        Clock::unfreeze();
    }

    // Another snipe's preparatory bid, far from its own moment, is out and the site takes 8 s
    // over it: a snipe that ends sooner does not wait behind it. Its steps cut it short, and it
    // is made again after them.
    void anotherSnipesSlowPreparatoryBidHoldsNoNearerSnipe()
    {
        const QString nearItem = QStringLiteral("8101");
        const QString farItem = QStringLiteral("8102");
        f->site.setFault(siteCommand(QStringLiteral("MakeBid&item=")) + farItem, {practice::FaultKind::Delay, 8000, 1});
        const qint32 farKey = schedule(farItem, 50, 3);
        QVERIFY(f->runUntil([&] { return !posts(QStringLiteral("MakeBid"), farItem).isEmpty(); }, 8000));
        const qint32 nearKey = schedule(nearItem, 6, 2);
        QVERIFY(f->runUntil([&] { return f->site.now() > f->site.auction(nearItem)->end; }, 15000));
        const auto finals = posts(QStringLiteral("AcceptBid"), nearItem);
        QVERIFY2(finals.size() == 1, qPrintable(log(nearKey)));
        QVERIFY2(finals[0].arrivalMs < endMs(nearItem), qPrintable(log(nearKey)));
        QVERIFY(siteUserIsHighBidder(*f, nearItem));
        // The far snipe's preparatory bid was made again, and its own final post went too.
        QVERIFY(f->runUntil([&] { return conversationOver(*f, farKey); }, 50000));
        QVERIFY2(posts(QStringLiteral("MakeBid"), farItem).size() >= 2, qPrintable(log(farKey)));
        QVERIFY2(siteUserIsHighBidder(*f, farItem), qPrintable(log(farKey)));
    }

    // A seller's batch: five auctions end in the same second, each sniped a second before the
    // end, on a link of 250 ms each way. One request at a time cannot post all five at their
    // moments: the earlier ones go sooner, and every post reaches the site in time.
    void fiveSnipesEndingInOneSecondAllLand()
    {
        practice::LatencyLink link;
        QVERIFY(link.start(f->site.port(), 250));
        QFile urls(f->folder.file(QStringLiteral("eburl.zdx")));
        QVERIFY(urls.open(QIODevice::WriteOnly | QIODevice::Truncate));
        urls.write(f->site.urlFile().replace(f->site.baseUrl().toUtf8(), link.baseUrl().toUtf8()));
        urls.close();
        gURLs.reset();
        QList<qint32> keys;
        for (int i = 0; i < 5; ++i)
            keys << schedule(QStringLiteral("811%1").arg(i), 20, 1);
        QVERIFY(f->runUntil(
            [&] {
                for (qint32 key : keys)
                    if (!conversationOver(*f, key))
                        return false;
                return true;
            },
            30000));
        for (int i = 0; i < 5; ++i) {
            const QString item = QStringLiteral("811%1").arg(i);
            const auto finals = posts(QStringLiteral("AcceptBid"), item);
            QVERIFY2(finals.size() == 1, qPrintable(item + QStringLiteral(": ") + log(keys[i])));
            QVERIFY2(finals[0].arrivalMs < endMs(item), qPrintable(item + QStringLiteral(": ") + log(keys[i])));
            QVERIFY2(siteUserIsHighBidder(*f, item), qPrintable(item + QStringLiteral(": ") + log(keys[i])));
        }
    }

    // One snipe's final post meets a 503 and waits out its retry's pause; another's moment comes
    // meanwhile and its post goes then, not after the first one's retry.
    void aSnipeInItsRetryPauseLetsAnothersPostGo()
    {
        const QString first = QStringLiteral("8103");
        const QString second = QStringLiteral("8104");
        f->site.setFault(siteCommand(QStringLiteral("AcceptBid&item=")) + first,
                         {practice::FaultKind::ServerError, 0, 1, 0, 64 * 1024, 503});
        const qint32 firstKey = schedule(first, 12, 5);
        const qint32 secondKey = schedule(second, 9, 1);
        QVERIFY(f->runUntil([&] { return conversationOver(*f, firstKey) && conversationOver(*f, secondKey); }, 25000));
        const auto firstPosts = posts(QStringLiteral("AcceptBid"), first);
        const auto secondPosts = posts(QStringLiteral("AcceptBid"), second);
        QVERIFY2(firstPosts.size() == 2, qPrintable(log(firstKey)));
        QVERIFY2(secondPosts.size() == 1, qPrintable(log(secondKey)));
        QVERIFY2(secondPosts[0].arrivalMs < firstPosts[1].arrivalMs, qPrintable(log(secondKey)));
        QVERIFY2(secondPosts[0].arrivalMs < endMs(second), qPrintable(log(secondKey)));
        QVERIFY(siteUserIsHighBidder(*f, first));
        QVERIFY(siteUserIsHighBidder(*f, second));
    }

    // The bid host refuses the connection at the moment: nothing reached the site, so each try
    // is a first post, tried while one can land, and none is called a repeat.
    void aRefusedFinalPostIsNoRepeat()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        QVERIFY(f->setUrlFile("EbayBiddingURL",
                              QStringLiteral("http://127.0.0.1:%1/aw-cgi/eBayISAPI.dll").arg(port).toUtf8()));
        const QString item = QStringLiteral("8105");
        const qint32 key = schedule(item, 8, 2);
        QVERIFY(f->runUntil([&] { return conversationOver(*f, key); }, 15000));
        QVERIFY2(!logHas(key, QStringLiteral("not sent again")), qPrintable(log(key)));
        QVERIFY2(!logHas(key, QStringLiteral("may have received it")), qPrintable(log(key)));
        QCOMPARE(f->auctionLog(key).filter(QStringLiteral("Zandrift will reattempt to Confirm this Bid.")).size(), 2);
        QVERIFY2(logHas(key, QStringLiteral("eBay has not responded to the last 3 requests.")), qPrintable(log(key)));
        QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 7);
    }

    // A final post answered with a server error every time: the conversation sends it three
    // times, no more (the count of sends is a rule of the conversation).
    void aFailingFinalPostIsSentThreeTimes()
    {
        const QString item = QStringLiteral("8106");
        f->site.setFault(siteCommand(QStringLiteral("AcceptBid")), {practice::FaultKind::ServerError, 0, -1});
        const qint32 key = schedule(item, 12, 6);
        QVERIFY(f->runUntil([&] { return conversationOver(*f, key); }, 20000));
        QVERIFY2(posts(QStringLiteral("AcceptBid"), item).size() == 3, qPrintable(log(key)));
    }

    // While the preparatory bid of $20 is out the user saves $25, and once its key is in, $20
    // again: the final post carries $20 with the $20 key, as the user left it.
    void aScheduleChangedAndChangedBackPostsWhatWasSaved()
    {
        const QString item = QStringLiteral("8107");
        f->site.setFault(siteCommand(QStringLiteral("MakeBid")), {practice::FaultKind::Delay, 1500, 1});
        const qint32 key = schedule(item, 10, 3);
        QVERIFY(f->runUntil([&] { return logHas(key, QStringLiteral("Making Preparatory Bid of $20.00")); }, 8000));
        save(key, 25.0);
        QVERIFY(
            f->runUntil([&] { return logHas(key, QStringLiteral("Received Confirmation of Preparatory Bid")); }, 8000));
        save(key, 20.0);
        QVERIFY(f->runUntil([&] { return conversationOver(*f, key); }, 15000));
        const auto finals = posts(QStringLiteral("AcceptBid"), item);
        QVERIFY2(!finals.isEmpty(), qPrintable(log(key)));
        for (const auto &post : finals)
            QCOMPARE(field(post, "maxbid"), QStringLiteral("20"));
        QVERIFY2(siteUserIsHighBidder(*f, item), qPrintable(log(key)));
    }

    // The $20 final post is outbid; with seconds left the user saves $50: a new conversation
    // bids it, and wins over the rival's $30.
    void aRaiseAfterTheFinalPostBidsAgain()
    {
        const QString item = QStringLiteral("8108");
        const qint32 key = schedule(item, 20, 10, 20.0, {{QStringLiteral("rival"), 30.0, 1}});
        QVERIFY(
            f->runUntil([&] { return logHas(key, QStringLiteral("You have been Outbid by another Bidder.")); }, 20000));
        save(key, 50.0);
        QVERIFY(f->runUntil([&] { return posts(QStringLiteral("AcceptBid"), item).size() == 2; }, 10000));
        QVERIFY(f->runUntil([&] { return conversationOver(*f, key); }, 10000));
        const auto finals = posts(QStringLiteral("AcceptBid"), item);
        QCOMPARE(field(finals[1], "maxbid"), QStringLiteral("50"));
        QVERIFY2(finals[1].arrivalMs < endMs(item), qPrintable(log(key)));
        QVERIFY2(siteUserIsHighBidder(*f, item), qPrintable(log(key)));
    }

    // TimeOffset changed and the time page cannot be read: the site's clock is asked again less
    // and less often, and the failure is written once.
    void anUnreadableTimePageIsAskedLessOften()
    {
        f->site.setFault(siteCommand(QStringLiteral("TimeShow")), {practice::FaultKind::NoTime, 0, -1});
        f->engine->tmrBidSnipe_Timer(); // the offset the program started with
        gSettings->TimeOffset = static_cast<qint16>(gSettings->TimeOffset + 1);
        const auto timePages = [&] {
            int n = 0;
            for (const auto &r : f->site.requests())
                n += r.command == QLatin1String("TimeShow") ? 1 : 0;
            return n;
        };
        QVERIFY(f->runUntil([&] { return timePages() >= 3; }, 15000));
        // 2 s, then 4 s, then 8 s apart: within 12 s of the first, no more than three.
        const qint64 firstAt = f->site.requests().front().arrivalMs;
        QTest::qWait(static_cast<int>(std::max<qint64>(0, firstAt + 12000 - QDateTime::currentMSecsSinceEpoch())));
        QVERIFY2(timePages() <= 3, qPrintable(QString::number(timePages())));
        QCOMPARE(f->generalLog().filter(QStringLiteral("unable to Synchronize your clock")).size(), 1);
    }
};

QTEST_MAIN(TestSnipeDeadlines)
#include "TestSnipeDeadlines.moc"
