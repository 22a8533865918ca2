/*
 * Runs whole snipe conversations between the engine and the practice site on the real clock, then
 * checks two records: what the site saw (requests, arrival times, standings) and what the engine
 * wrote (the auction's log rows and its AUC_ columns). init gives each test function, and each
 * data row, a fresh EngineFixture. A test places auctions with schedule or scheduleEndingAt, which
 * also add the matching row and queue due snipes. It then spins the event loop with runUntil until
 * conversationOver holds. Faults set through site.setFault, keyed on a command's path, make the
 * site delay, drop, garble or leave the time out of chosen replies, which drives the retry, abort
 * and log paths.
 */
#include "SnipeTestSupport.h"
#include "engine/ebayURLS.h"
#include "platform/Database.h"
#include "platform/Transaction.h"
#include "platform/Values.h"
#include "store/BSN_Log.h"

#include <QtTest>

// Whole conversations against the practice site, on the real clock.
class TestSnipeSite : public QObject
{
    Q_OBJECT

    std::unique_ptr<EngineFixture> f;

    // A scheduled auction that ends secondsFromNow on the site, and its queued conversation.
    qint32 schedule(const QString &item, qint64 secondsFromNow, double maxBid, int bidSecs = 3,
                    const std::vector<practice::Bid> &competitors = {})
    {
        // The fixture auction is built here only to learn an end secondsFromNow ahead;
        // scheduleEndingAt builds and registers the real one, so both helpers take one path.
        return scheduleEndingAt(item, f->siteAuction(item, secondsFromNow, 10.0).end, maxBid, bidSecs, competitors);
    }
    // The order matters. The auction goes to the site first, then the row is added with the end
    // mapped to the program's clock by siteWall, and only then is QueueDueSnipes called, so the
    // engine finds a row that is already there. Passing one end to several calls gives auctions
    // that close together.
    qint32 scheduleEndingAt(const QString &item, const QDateTime &end, double maxBid, int bidSecs = 3,
                            const std::vector<practice::Bid> &competitors = {})
    {
        // The 10.0 start price is kept. The end and the competitors' bids are overwritten before
        // the site sees the auction.
        practice::Auction a = f->siteAuction(item, 0, 10.0);
        a.end = end;
        a.bids = competitors;
        f->site.addAuction(a);
        // The row takes status 2 and the end as the program's wall clock reads it, so the engine
        // and the site agree on the same instant.
        const qint32 key = f->addAuctionRow(item, 2, EngineFixture::siteWall(a.end), maxBid, 1, bidSecs);
        f->engine->QueueDueSnipes();
        return key;
    }
    bool conversationOver(qint32 key) { return ::conversationOver(*f, key); }
    // Matching is by substring: a request counts when the item number appears in its body or
    // query, and an empty item counts every request of that command. Item numbers in these tests
    // are chosen so that none contains another.
    int commands(const QString &command, const QString &item = QString()) const
    {
        int n = 0;
        for (const auto &r : f->site.requests())
            n += (r.command == command && (item.isEmpty() || r.body.contains(item.toUtf8()) || r.query.contains(item)))
                     ? 1
                     : 0;
        return n;
    }
    // Queues a refresh of the item and drains the queue. In winsAndLosesAgainstACompetitor this
    // refresh is what moves status 3 to the final won or lost status.
    void refreshAfterTheEnd(const QString &item)
    {
        f->engine->queue().Add(refreshItem(*f, item));
        QVERIFY(f->runUntilIdle());
    }

private slots:
    // A new fixture per run keeps site requests, rows and queue contents from carrying over
    // between tests or data rows.
    void init()
    {
        f = std::make_unique<EngineFixture>();
        QVERIFY(f->isValid());
        // Set before each test. waitStep in TestSnipeSteps shows that this setting decides how far
        // ahead a waiting snipe begins.
        gSettings->ConnectXPriortoBid = 1;
    }
    // Dropping the fixture ends its engine and site before the next init.
    void cleanup() { f.reset(); }

    // Two $20 snipes run side by side, one against a rival at $15 and one against a rival at $30.
    // Both end with status 3 until a refresh after the close turns them into 4 (won) and 5 (lost).
    void winsAndLosesAgainstACompetitor()
    {
        // Rival at 15 under our maximum of 20, so the site should leave our user as high bidder on
        // 4001. On 4002 the rival's 30 beats us.
        const qint32 win = schedule(QStringLiteral("4001"), 8, 20.0, 3, {{QStringLiteral("rival"), 15.0, 1}});
        const qint32 lose = schedule(QStringLiteral("4002"), 9, 20.0, 3, {{QStringLiteral("rival"), 30.0, 1}});
        // 30 s covers ends 8 and 9 s ahead, with room for the conversations to finish.
        QVERIFY(f->runUntil([&] { return conversationOver(win) && conversationOver(lose); }, 30000));

        const QStringList winLog = f->auctionLog(win);
        QCOMPARE(winLog.first(), QStringLiteral("Initiating Snipe..."));
        QVERIFY(winLog.contains(QStringLiteral("System Clock Synchronized to eBay Clock for accurate sniping.")));
        QVERIFY(winLog.contains(QStringLiteral("Making Preparatory Bid of $20.00")));
        QVERIFY(winLog.contains(QStringLiteral(
            "Received Confirmation of Preparatory Bid from eBay.  Proceeding to the Finalization stage.")));
        QVERIFY(winLog.contains(
            QStringLiteral("Auction Closes in 3 Seconds: Finalizing bid of $20.00 for snipetester...")));
        QCOMPARE(winLog.last(), QStringLiteral("Bid placement of $20.00 for item #4001 Confirmed."));
        QCOMPARE(f->auctionLog(lose).last(), QStringLiteral("You have been Outbid by another Bidder."));
        // Both rows read 3 right after the conversation, won or lost alike: the outcome only
        // appears after the refresh below.
        for (qint32 key : {win, lose})
            QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 3);
        // One preparatory and one final post per snipe; the password went through intact.
        for (const QString &item : {QStringLiteral("4001"), QStringLiteral("4002")}) {
            // MakeBid is the preparatory post and AcceptBid the final one. Exactly one of each per
            // item shows that no resend happened.
            QCOMPARE(commands(QStringLiteral("MakeBid"), item), 1);
            QCOMPARE(commands(QStringLiteral("AcceptBid"), item), 1);
        }
        QCOMPARE(f->site.standing(QStringLiteral("4001"))->highBidder, QLatin1String(EngineFixture::kSiteUser));

        // The final post left in the last BidSeconds before the end. The clock, set from a page
        // of whole seconds, is right to within half a second: a post may be that much early.
        for (const auto &r : f->site.requests()) {
            if (r.command != QLatin1String("AcceptBid") || !r.body.contains("4001"))
                continue;
            // Worked bound with BidSeconds 3. If the end is T ms, the post must arrive in [T −
            // 3600, T): 3000 ms of window, plus 600 ms covering the half second of clock error
            // with a little slack.
            const qint64 end = f->site.auction(QStringLiteral("4001"))->end.toMSecsSinceEpoch();
            QVERIFY2(r.arrivalMs >= end - 3000 - 600, qPrintable(QString::number(end - r.arrivalMs)));
            QVERIFY2(r.arrivalMs < end, qPrintable(QString::number(end - r.arrivalMs)));
        }

        // After the close a refresh reads the outcome.
        QVERIFY(f->runUntil([&] { return f->site.now() > f->site.auction(QStringLiteral("4002"))->end; }, 15000));
        // By now both lots are closed, because 4002 ends a second after 4001 and the wait above
        // runs past it. Each refresh therefore reads a final outcome.
        refreshAfterTheEnd(QStringLiteral("4001"));
        refreshAfterTheEnd(QStringLiteral("4002"));
        // 4 on the won row and 5 on the lost one, each with its matching last log row.
        QCOMPARE(f->column(win, QStringLiteral("AUC_Status")).toInt(), 4);
        QCOMPARE(f->auctionLog(win).last(), QStringLiteral("Congratulations, you have Won this Auction."));
        QCOMPARE(f->column(lose, QStringLiteral("AUC_Status")).toInt(), 5);
        QCOMPARE(f->auctionLog(lose).last(), QStringLiteral("You did not win this Auction.  You were outbid."));
    }

    // Ten thousand extra open rows make the refresh of all heavy. Even so, a due final post must
    // still reach the site before the end, and the user must hold the lot.
    void refreshOfAllDoesNotHoldADueSnipe()
    {
        // A program folder of many months: ten thousand open auctions of the user, elsewhere.
        {
            // One transaction around the 10,000 inserts commits them together. The rows sit in
            // folder openFolder+1000 with items 7000000 to 7009999, clear of 4020.
            Transaction rows(*gDB);
            for (int i = 0; i < 10000; ++i)
                gDB->execute(QStringLiteral("INSERT INTO Auctions (AUC_User, AUC_Folder, AUC_ItemNumber, AUC_Status) "
                                            "VALUES (?, ?, ?, 1)"),
                             {f->userKey, f->openFolder + 1000, QString::number(7000000 + i)});
            rows.commit();
        }
        const qint32 key = schedule(QStringLiteral("4020"), 10, 20.0, 3, {{QStringLiteral("rival"), 15.0, 1}});
        const QDateTime end = f->site.auction(QStringLiteral("4020"))->end;
        // The refresh of all starts a second before the final post falls due.
        bool refreshed = false;
        // A 5 ms poll of the program's site clock. With BidSeconds 3, firing at 4 seconds or fewer
        // left puts the refresh one second before the final post's window.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (Values::secondsCrossed(AuctionEngine::siteNow(), EngineFixture::siteWall(end)) <= 4) {
                // Stopping the timer first makes sure the refresh of all is issued exactly once.
                watch.stop();
                f->engine->RefreshAllAuctions();
                refreshed = true;
            }
        });
        watch.start();
        // 40 s covers the 10 s end plus the long refresh.
        QVERIFY(f->runUntil([&] { return refreshed && conversationOver(key); }, 40000));

        // By the site's record: the final post came before the end, and the user holds the lot.
        QCOMPARE(commands(QStringLiteral("AcceptBid"), QStringLiteral("4020")), 1);
        // Every AcceptBid is held to the 4020 end. Only that snipe exists, so this is the one
        // final post counted above.
        for (const auto &r : f->site.requests())
            if (r.command == QLatin1String("AcceptBid"))
                QVERIFY2(r.arrivalMs < end.toMSecsSinceEpoch(),
                         qPrintable(QString::number(r.arrivalMs - end.toMSecsSinceEpoch())));
        QCOMPARE(f->site.standing(QStringLiteral("4020"))->highBidder, QLatin1String(EngineFixture::kSiteUser));
    }

    // Amounts whose cents a single-precision float would lose. At 131072 (2^17) a float steps by
    // 1/64, so .01 would not survive. The posted field must be exact, and the log must use
    // thousands separators.
    void amountsReachTheSiteToTheCent_data()
    {
        QTest::addColumn<double>("maxBid");
        QTest::addColumn<QString>("posted");
        QTest::addColumn<QString>("logged");
        QTest::newRow("beyond single precision") << 131072.01 << "131072.01"
                                                 << "$131,072.01";
        QTest::newRow("millions and cents") << 1234567.89 << "1234567.89"
                                            << "$1,234,567.89";
    }
    // Stops once the preparatory reply has filled FinalFormData. It then checks that the same
    // maxbid pair is in the posted MakeBid body and in the final form built from it.
    void amountsReachTheSiteToTheCent()
    {
        QFETCH(double, maxBid);
        QFETCH(QString, posted);
        QFETCH(QString, logged);
        // 40 s ahead puts the preparatory bid well before any final post, so the stop condition is
        // met first.
        const qint32 key = schedule(QStringLiteral("4007"), 40, maxBid);
        // Up to the key of the preparatory bid: the final post is built from the same amount.
        QVERIFY(f->runUntil([&] {
            // mLastQueueItem is the item the engine served last, which here is this snipe's
            // conversation.
            const QItemPtr i = f->engine->mLastQueueItem;
            return i && i->Bid && i->Bid->PrimaryKey == key && !i->Bid->FinalFormData.isEmpty();
        }));
        // Compared as one whole "&"-separated pair, so a longer amount such as maxbid=131072.015
        // would not pass as maxbid=131072.01.
        const QByteArray field = "maxbid=" + posted.toLatin1();
        QCOMPARE(commands(QStringLiteral("MakeBid"), QStringLiteral("4007")), 1);
        for (const auto &r : f->site.requests())
            if (r.command == QLatin1String("MakeBid"))
                QVERIFY2(r.body.split('&').contains(field), r.body.constData());
        QVERIFY(f->engine->mLastQueueItem->Bid->FinalFormData.split(QLatin1Char('&')).contains(QLatin1String(field)));
        QVERIFY(f->auctionLog(key).contains(QStringLiteral("Making Preparatory Bid of ") + logged));
    }

    // Every request is slowed by 300 ms. Two final posts due together must both still land before
    // the end, and a third snipe's preparatory bid, queued at that very moment, must reach the
    // site after both of them.
    void dueFinalPostsLandFirstUnderLatency()
    {
        // Every request takes 300 ms longer than it would.
        f->site.setFault(QLatin1String(practice::PracticeSite::kDllPath), {practice::FaultKind::Delay, 300, -1});
        // The empty item only borrows an end 10 s ahead, so 4010 and 4011 close at the same
        // instant.
        const QDateTime end = f->siteAuction(QString(), 10).end;
        // BidSeconds 2 for both, so the watch below fires when both final posts are due.
        const qint32 a = scheduleEndingAt(QStringLiteral("4010"), end, 20.0, 2);
        const qint32 b = scheduleEndingAt(QStringLiteral("4011"), end, 20.0, 2);
        // A third snipe's preparatory bid is queued just as the two final posts come due.
        f->site.addAuction(f->siteAuction(QStringLiteral("4012"), 120));
        // The row has no end of its own. The queued item from snipeItem carries the 4012 end, 120
        // s out, and starts at PrepareBid.
        const qint32 c = f->addAuctionRow(QStringLiteral("4012"), 2, QDateTime(), 20.0, 1, 2);
        const QItemPtr third = snipeItem(*f, c, EngineFixture::siteWall(f->site.auction(QStringLiteral("4012"))->end),
                                         2, 20.0, 1, BNBidTalk::PrepareBid);
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // By the program's clock: the moment of the two final posts has come.
            if (Values::secondsCrossed(AuctionEngine::siteNow(), EngineFixture::siteWall(end)) <= 2) {
                // The queue gets the third item only when both final posts are due, so it competes
                // with them for the next send.
                f->engine->queue().Add(third);
                watch.stop();
            }
        });
        watch.start();

        QVERIFY(f->runUntil(
            [&] {
                return conversationOver(a) && conversationOver(b) &&
                       commands(QStringLiteral("MakeBid"), QStringLiteral("4012")) > 0;
            },
            20000));
        qint64 lastFinal = 0;
        for (const auto &r : f->site.requests()) {
            if (r.command != QLatin1String("AcceptBid"))
                continue;
            // Each final post, with the 300 ms delay added, must still come before the end. For
            // example, an arrival at end − 500 passes and one at end − 200 fails.
            QVERIFY2(r.arrivalMs + 300 < end.toMSecsSinceEpoch(),
                     qPrintable(QString::number(end.toMSecsSinceEpoch() - r.arrivalMs)));
            // lastFinal is the latest AcceptBid arrival; every 4012 MakeBid must come after it.
            lastFinal = std::max(lastFinal, r.arrivalMs);
        }
        for (const auto &r : f->site.requests())
            if (r.command == QLatin1String("MakeBid") && r.body.contains("4012"))
                QVERIFY(r.arrivalMs > lastFinal);
        QCOMPARE(f->auctionLog(a).last(), QStringLiteral("Bid placement of $20.00 for item #4010 Confirmed."));
        QCOMPARE(f->auctionLog(b).last(), QStringLiteral("Bid placement of $20.00 for item #4011 Confirmed."));
    }

    // The snipe is unscheduled while its preparatory post is still waiting for its reply. That
    // reply is still handled, the cancel takes effect at the next step, no final post is sent, and
    // the row is left at status 1 with maximum 0.
    void unscheduledWhileItsPreparatoryBidIsOut()
    {
        // A 500 ms delay on MakeBid only, to hold the preparatory post open. The fault key is the
        // command URL with the base URL cut off.
        f->site.setFault(f->site.commandUrl(QStringLiteral("MakeBid")).mid(f->site.baseUrl().size()),
                         {practice::FaultKind::Delay, 500, -1});
        const qint32 key = schedule(QStringLiteral("4008"), 40, 20.0);
        // Waits until Inet1 has a request outstanding while the last served snipe is at action 3,
        // the preparatory bid step.
        QVERIFY(f->runUntil([&] {
            const QItemPtr i = f->engine->mLastQueueItem;
            return f->engine->Inet1().StillExecuting() && i && i->Bid && i->Bid->GetNextAction() == 3;
        }));
        // The row goes back to status 1 before ScheduleSnipe hears Unscheduled. This is the same
        // order as the user's unschedule: write the row, then cancel.
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Status = 1 WHERE AUC_Primary = ?"), {key});
        f->engine->ScheduleSnipe(key, ScheduleAnswer::Unscheduled);
        QVERIFY(f->runUntil([&] { return conversationOver(key); }));
        // The reply that was out is still read; the conversation ends at its next step.
        const QStringList log = f->auctionLog(key);
        // The last four rows, in order: the cancel, the confirmation of the reply already out,
        // then the abort at the next step.
        QCOMPARE(log.mid(log.size() - 4),
                 QStringList(
                     {QStringLiteral("User (Ann) Cancelled Snipe."),
                      QStringLiteral(
                          "Received Confirmation of Preparatory Bid from eBay.  Proceeding to the Finalization stage."),
                      QStringLiteral("Bid Canceled..."), QStringLiteral("Snipe Aborted: User Canceled Bid.")}));
        // No final post from any item, and the maximum in the row is zeroed.
        QCOMPARE(commands(QStringLiteral("AcceptBid")), 0);
        QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 1);
        QCOMPARE(f->column(key, QStringLiteral("AUC_MaxBid")).toDouble(), 0.0);
    }

    // The time page answers without a time. The clock offset must stay as it was, the log must say
    // synchronisation failed, and the bid must still be confirmed.
    void timePageWithoutTheTime()
    {
        f->site.setFault(f->site.commandUrl(QStringLiteral("TimeShow")).mid(f->site.baseUrl().size()),
                         {practice::FaultKind::NoTime, 0, -1});
        // Offset read before the snipe, so the check below can show the failed page changed
        // nothing.
        const qint64 offsetBefore = Clock::offsetMs();
        // Long enough before the moment for the page to be tried again.
        const qint32 key = schedule(QStringLiteral("4003"), 12, 20.0);
        QVERIFY(f->runUntil([&] { return conversationOver(key); }, 20000));
        QVERIFY(std::abs(Clock::offsetMs() - offsetBefore) <= 2); // a millisecond ticking between readings
        const QStringList log = f->auctionLog(key);
        QVERIFY(log.contains(
            QStringLiteral("Unable to Synchronize System Clock to eBay time... continuing with bidding process...")));
        QCOMPARE(log.last(), QStringLiteral("Bid placement of $20.00 for item #4003 Confirmed."));
    }

    // Two refusals of the preparatory bid. A maximum of 5 is below the 10.0 start price, and the
    // site answers it as outbid (status 5). A reply with no key in it ends with status 7.
    void preparatoryBidRefused_data()
    {
        QTest::addColumn<double>("maxBid");
        QTest::addColumn<bool>("garbage");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("ending");
        QTest::newRow("below the minimum") << 5.0 << false << 5
                                           << QStringList({QStringLiteral("You have been Outbid..."),
                                                           QStringLiteral("Snipe Aborted: You have been Outbid.")});
        QTest::newRow("a page without the key")
            << 20.0 << true << 7
            << QStringList({QStringLiteral("Error extracting key information while Preparing "
                                           "Finalization of the Bid- the probable cause is that "
                                           "your maxbid has been outbid."),
                            QStringLiteral("Snipe Aborted.")});
    }
    void preparatoryBidRefused()
    {
        QFETCH(double, maxBid);
        QFETCH(bool, garbage);
        QFETCH(int, status);
        QFETCH(QStringList, ending);
        // Only the second data row garbles MakeBid. The first reaches a well-formed site that
        // refuses the amount.
        if (garbage)
            f->site.setFault(f->site.commandUrl(QStringLiteral("MakeBid")).mid(f->site.baseUrl().size()),
                             {practice::FaultKind::Garbage, 0, -1});
        const qint32 key = schedule(QStringLiteral("4004"), 30, maxBid);
        QVERIFY(f->runUntil([&] { return conversationOver(key); }, 20000));
        const QStringList log = f->auctionLog(key);
        QCOMPARE(log.mid(log.size() - 2), ending);
        QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), status);
        // In both cases the row moves to closedFolder and no final post leaves.
        QCOMPARE(f->column(key, QStringLiteral("AUC_Folder")).toInt(), f->closedFolder);
        QCOMPARE(commands(QStringLiteral("AcceptBid")), 0);
    }

    // Final replies the engine cannot read. After one bad reply it posts again and the second
    // reply confirms. After two it stops at two posts with the unverified message. Status stays 3
    // either way, because the post went out.
    void finalReplyUnverified_data()
    {
        QTest::addColumn<int>("garbageReplies");
        QTest::addColumn<int>("posts");
        QTest::addColumn<QString>("last");
        QTest::newRow("once") << 1 << 2 << "Bid placement of $20.00 for item #4005 Confirmed.";
        // Log rows keep their first 255 characters.
        QTest::newRow("twice")
            << 2 << 2
            << QStringLiteral("Still Unable to Verify Bid Confirmation.  Zandrift cannot determine whether or not "
                              "eBay accepted your bid, please check the auction to verify.  It is also possible "
                              "that your password is incorrect, please test your password by clicking 'Sign Me "
                              "into eBay' from the 'Actions' menu.")
                   .left(255)
                   .trimmed();
    }
    // Both rows log the retry message exactly once, so the second bad reply gives the still-unable
    // message rather than another retry.
    void finalReplyUnverified()
    {
        QFETCH(int, garbageReplies);
        QFETCH(int, posts);
        QFETCH(QString, last);
        // The count field limits garbling to the first garbageReplies replies; later replies are
        // normal.
        f->site.setFault(f->site.commandUrl(QStringLiteral("AcceptBid")).mid(f->site.baseUrl().size()),
                         {practice::FaultKind::Garbage, 0, garbageReplies});
        // 6 s ahead with BidSeconds 3 brings the final stage quickly, and the resend regex expects
        // 0 to 5 seconds left.
        const qint32 key = schedule(QStringLiteral("4005"), 6, 20.0);
        QVERIFY(f->runUntil([&] { return conversationOver(key); }, 20000));
        QCOMPARE(commands(QStringLiteral("AcceptBid")), posts);
        const QStringList log = f->auctionLog(key);
        QCOMPARE(
            log.count(
                QStringLiteral(
                    "Unable to Verify Bid Confirmation.  This may be the result in a change the eBay confirmation "
                    "response page, or eBay may be returning a miscellaneous error.  It is also possible that there "
                    "was a communication error.  Zandrift will retry this bid for added redundancy.")
                    .left(255)
                    .trimmed()),
            1);
        // Each send says how long was left when it went.
        QVERIFY2(
            !log.filter(QRegularExpression(QStringLiteral(
                            "^Reattempting to Finalize bid of \\$20\\.00 for snipetester\\.\\.\\. Auction Closes in "
                            "[0-5] Seconds\\.$")))
                 .isEmpty(),
            qPrintable(log.join(QStringLiteral(" | "))));
        QCOMPARE(log.last(), last);
        QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 3);
    }

    // One data row per post kind. sendRow is a substring of the log row, since log.filter matches
    // by containment.
    void droppedPostLeavesOncePerSend_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sendRow"); // the log row each send of that post writes
        QTest::newRow("preparatory bid") << "MakeBid"
                                         << "Making Preparatory Bid of $20.00";
        QTest::newRow("final bid") << "AcceptBid"
                                   << "Finalizing bid of $20.00";
    }
    // The fault drops only the first post. The site's count must equal the engine's two send rows,
    // so no resend that goes unlogged, and none that is logged but never sent, can pass.
    void droppedPostLeavesOncePerSend()
    {
        // The site reads the post, then drops the connection without an answer, once: the engine
        // sends again, and the site sees exactly as many posts as the engine sent.
        QFETCH(QString, command);
        QFETCH(QString, sendRow);
        f->site.setFault(f->site.commandUrl(command).mid(f->site.baseUrl().size()), {practice::FaultKind::Drop, 0, 1});
        // 8 s ahead with BidSeconds 5 leaves room for a dropped final post to be sent again inside
        // the window.
        const qint32 key = schedule(QStringLiteral("4007"), 8, 20.0, 5);
        QVERIFY(f->runUntil([&] { return conversationOver(key); }, 30000));
        const QStringList log = f->auctionLog(key);
        const int sends = log.filter(sendRow).size();
        QCOMPARE(sends, 2);
        QCOMPARE(commands(command, QStringLiteral("4007")), sends);
        QCOMPARE(log.last(), QStringLiteral("Bid placement of $20.00 for item #4007 Confirmed."));
    }

    // A 300 ms request timeout against a 1500 ms MakeBid delay makes every preparatory post time
    // out. Two timeouts log a reattempt, and the third aborts with status 7.
    void sendFailuresAreRetriedTwice()
    {
        // Timeout set on Inet1 directly, before the snipe is scheduled, so every send uses it.
        f->engine->Inet1().setRequestTimeoutMs(300);
        f->site.setFault(f->site.commandUrl(QStringLiteral("MakeBid")).mid(f->site.baseUrl().size()),
                         {practice::FaultKind::Delay, 1500, -1});
        const qint32 key = schedule(QStringLiteral("4006"), 60, 20.0);
        QVERIFY(f->runUntil([&] { return conversationOver(key); }, 20000));
        const QStringList log = f->auctionLog(key);
        QCOMPARE(log.count(QStringLiteral(
                     "eBay server request timed out.  Zandrift will reattempt to Make Preparatory Bid.")),
                 2);
        QCOMPARE(
            log.mid(log.size() - 3),
            QStringList(
                {QStringLiteral("eBay server request timed out."),
                 QStringLiteral("eBay has not responded to the last 3 requests.  Most likely, this problem was due to "
                                "eBay's server being down or a ISP problem.  Zandrift must abort this snipe."),
                 QStringLiteral("Snipe Aborted.")}));
        QCOMPARE(f->column(key, QStringLiteral("AUC_Status")).toInt(), 7);
        // The snipe's own log tells its retries; the general log has no row about an item without a number.
        QVERIFY(f->generalLog().filter(QStringLiteral("aborting processing of Item")).isEmpty());
    }
};

// QTEST_MAIN provides main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestSnipeSite)
#include "TestSnipeSite.moc"
