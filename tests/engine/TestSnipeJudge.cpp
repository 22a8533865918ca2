// The one judge of a snipe's result, and of the site's answer to a final post: pure functions,
// their cases in tables. No database, no site.
#include "engine/DeferredWrites.h"
#include "engine/LiveSnipes.h"
#include "engine/SnipeJudge.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The expected messages are compared exactly, so their wording and spacing, including the double
// spaces between sentences, must match what the judge writes.
const QString kWon = QStringLiteral("Congratulations, you have Won this Auction.");
const QString kOutbid = QStringLiteral("You did not win this Auction.  You were outbid.");
const QString kUnknown = QStringLiteral("The high bidder at the end of this auction cannot be determined by Zandrift.  "
                                        "Please view the auction to determine the results of the auction.");
const QString kNoBid = QStringLiteral("Auction Closed - No Bid Scheduled.");
const QString kNotFinalized =
    QStringLiteral("This auction was scheduled but the bid was not finalized.  It is likely that Zandrift was not "
                   "running when bidding window was open or that your max bid was out-bid near the end of the "
                   "auction.");

// Takes both amounts as formatted text, so each row states exactly how the judge must print them,
// with a dollar sign and two decimals.
QString notPlaced(const char *price, const char *maxBid)
{
    return QStringLiteral("You did not win this Auction.  Your bid was not placed: the auction ended at %1, below "
                          "your maximum bid of %2.")
        .arg(QLatin1String(price), QLatin1String(maxBid));
}

// The practice site's answer pages, with the item's title where the site writes it (escaped).
QString answerPage(const QString &escapedTitle, const QString &said)
{
    // The item line carries the title escaped as the page writes it, apart from the bold answer,
    // so rows can put the site's phrases in the title and check that they are ignored.
    return QStringLiteral("<html>\n<head>\n<title>Bid result</title>\n</head>\n<body>\n<h2>Bid result</h2>\n"
                          "<p><font size=\"2\">Item #8101 - %1</font></p>\n<p><font size=\"3\"><b>%2</b></font></p>\n"
                          "</body>\n</html>\n")
        .arg(escapedTitle, said);
}

} // namespace

// Table-driven checks of snipe_judge::judge and readFinalAnswer, plus two checks of how LiveSnipes
// and DeferredWrites keep what the final posts carried.
class TestSnipeJudge : public QObject
{
    Q_OBJECT

private slots:
    void judge_data();
    void judge();
    void readFinalAnswer_data();
    void readFinalAnswer();
    void theHighestPostIsKept();
    void postedAmountsOutliveARestart();
};

// Each row gives the stored status, whether a final post left this run and with what maximum, the
// site's answer, the high-bidder flag, price, quantity and the row's maximum, then the status and
// message the judge must return.
void TestSnipeJudge::judge_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("postLeft");
    QTest::addColumn<double>("postedMax"); // 0: not known
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("me");
    QTest::addColumn<double>("price"); // below 0: not a number
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("rowMax");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // Fills the answer column where no site answer is given, and the message column where the
    // judge must add no text.
    const QString none;
    // clang-format off
    QTest::newRow("won") << 3 << true << 20.0 << none << "TRUE" << 15.0 << 1.0 << 20.0 << 4 << kWon;
    QTest::newRow("won, lower case") << 3 << false << 0.0 << none << "true" << 15.0 << 1.0 << 20.0 << 4 << kWon;
    QTest::newRow("won though the row said aborted") << 7 << false << 0.0 << none << "TRUE" << 15.0 << 1.0 << 20.0 << 4 << kWon;
    QTest::newRow("won though the row said outbid") << 5 << true << 20.0 << none << "TRUE" << 15.0 << 1.0 << 20.0 << 4 << kWon;
    QTest::newRow("won, the status write lost") << 2 << true << 20.0 << none << "TRUE" << 15.0 << 1.0 << 20.0 << 4 << kWon;
    // Stored 4 with the same facts as the rows above keeps status 4 but repeats no message. Stored
    // 3, 7, 5 or 2 moves to 4 with the won text.
    QTest::newRow("won already: said once") << 4 << true << 20.0 << none << "TRUE" << 15.0 << 1.0 << 20.0 << 4 << none;
    QTest::newRow("outbid") << 3 << true << 20.0 << none << "FALSE" << 20.5 << 1.0 << 20.0 << 5 << kOutbid;
    // The user raised the maximum after the post left: the post is judged, not the row.
    QTest::newRow("outbid on the posted amount, raised since") << 3 << true << 20.0 << none << "FALSE" << 20.5 << 1.0 << 40.0 << 5 << kOutbid;
    // A price of 20.0, equal to the posted 20.0, counts as outbid. The rows below with 15.0 under
    // it come out as not placed.
    QTest::newRow("outbid at exactly the posted amount") << 3 << true << 20.0 << none << "FALSE" << 20.0 << 1.0 << 20.0 << 5 << kOutbid;
    QTest::newRow("outbid, the status write lost") << 2 << true << 20.0 << none << "FALSE" << 25.0 << 1.0 << 20.0 << 5 << kOutbid;
    QTest::newRow("not placed") << 3 << true << 20.0 << none << "FALSE" << 15.0 << 1.0 << 20.0 << 7 << notPlaced("$15.00", "$20.00");
    // With price 15, posted 20 and the row's maximum raised to 40, the message quotes $20.00, the
    // amount that left.
    QTest::newRow("not placed names the posted amount") << 3 << true << 20.0 << none << "FALSE" << 15.0 << 1.0 << 40.0 << 7 << notPlaced("$15.00", "$20.00");
    // A site answer is appended as its own sentence, two spaces after the not-placed text.
    QTest::newRow("not placed, with the site's answer")
        << 3 << true << 20.0 << "a page titled \"Bidding problem\"" << "FALSE" << 15.0 << 1.0 << 20.0 << 7
        << notPlaced("$15.00", "$20.00") + QStringLiteral("  eBay's answer to the final bid was a page titled \"Bidding problem\".");
    // Kept by an earlier run that did not record the amount: the row's maximum stands in.
    QTest::newRow("posted amount not known") << 3 << true << 0.0 << none << "FALSE" << 20.5 << 1.0 << 40.0 << 7 << notPlaced("$20.50", "$40.00");
    QTest::newRow("no post this run, the row's maximum") << 3 << false << 0.0 << none << "FALSE" << 15.0 << 1.0 << 20.0 << 7 << notPlaced("$15.00", "$20.00");
    // With quantity 3, a price of 15 against 20 yields outbid, not not-placed, and a missing price
    // in the next row does the same.
    QTest::newRow("several items: the price says nothing") << 3 << true << 20.0 << none << "FALSE" << 15.0 << 3.0 << 20.0 << 5 << kOutbid;
    QTest::newRow("price not a number") << 3 << true << 20.0 << none << "FALSE" << -1.0 << 1.0 << 20.0 << 5 << kOutbid;
    QTest::newRow("cannot be determined") << 3 << true << 20.0 << none << "Unknown" << 15.0 << 1.0 << 20.0 << 3 << kUnknown;
    QTest::newRow("cannot be determined, no post this run") << 3 << false << 0.0 << none << "UNKNOWN" << 15.0 << 1.0 << 20.0 << 3 << kUnknown;
    QTest::newRow("cannot be determined, rescheduled after the post") << 2 << true << 20.0 << none << "Unknown" << 15.0 << 3.0 << 30.0 << 3 << kUnknown;
    QTest::newRow("cannot be determined, an earlier conversation aborted") << 7 << true << 37.0 << none << "Unknown" << 15.0 << 4.0 << 37.0 << 3 << kUnknown;
    // An empty high-bidder value after a post gives status 3 with no message.
    QTest::newRow("bid submitted, page says nothing") << 3 << true << 20.0 << none << "" << 15.0 << 1.0 << 20.0 << 3 << none;
    // Stored 1 gives 6 with the no-bid text, even when the flag says TRUE.
    QTest::newRow("no bid scheduled") << 1 << false << 0.0 << none << "FALSE" << 15.0 << 1.0 << 0.0 << 6 << kNoBid;
    QTest::newRow("no bid scheduled, user high bidder") << 1 << false << 0.0 << none << "TRUE" << 15.0 << 1.0 << 0.0 << 6 << kNoBid;
    QTest::newRow("scheduled but not finalized") << 2 << false << 0.0 << none << "FALSE" << 15.0 << 1.0 << 20.0 << 7 << kNotFinalized;
    // Stored 2 with Unknown and no post this run gives 7 with the not-finalized text, while stored
    // 2 with a post gives 3 with the Unknown text, so postLeft decides between them.
    QTest::newRow("scheduled, not finalized, unknown") << 2 << false << 0.0 << none << "Unknown" << 15.0 << 1.0 << 20.0 << 7 << kNotFinalized;
    // Stored 6, 7 or 5, with no post this run and no win, keeps its status and adds no message.
    QTest::newRow("closed stays closed") << 6 << false << 0.0 << none << "FALSE" << 15.0 << 1.0 << 0.0 << 6 << none;
    QTest::newRow("aborted, someone else high") << 7 << false << 0.0 << none << "FALSE" << 15.0 << 1.0 << 20.0 << 7 << none;
    QTest::newRow("outbid at the preparatory bid stays") << 5 << false << 0.0 << none << "FALSE" << 25.0 << 1.0 << 20.0 << 5 << none;
    // clang-format on
}

void TestSnipeJudge::judge()
{
    QFETCH(int, stored);
    QFETCH(bool, postLeft);
    QFETCH(double, postedMax);
    QFETCH(QString, answer);
    QFETCH(QString, me);
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(double, rowMax);
    snipe_judge::Facts facts;
    facts.storedStatus = stored;
    facts.postLeft = postLeft;
    // The posted pair always carries quantity 1 here; rows vary only the separate quantity fact.
    facts.posted = {postedMax, 1};
    facts.answer = answer;
    facts.meHighBidder = me;
    // A negative price leaves facts.price at its default, which the price-not-a-number row relies
    // on.
    if (price >= 0)
        facts.price = price;
    facts.quantity = quantity;
    facts.rowMaxBid = rowMax;
    const snipe_judge::Verdict verdict = snipe_judge::judge(facts);
    QTEST(verdict.status, "status");
    QTEST(verdict.message, "message");
}

// The answer column holds the enum as an int, so QTest compares it without a declared metatype.
void TestSnipeJudge::readFinalAnswer_data()
{
    using A = snipe_judge::Answer;
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title"); // as the row holds it
    QTest::addColumn<int>("answer");

    const QString confirmed = QStringLiteral("Your bid is confirmed!");
    const QString high = QStringLiteral("You are the current high bidder. Your maximum bid: $20.00");
    const QString outbid = QStringLiteral("We're sorry, you have been outbid.");
    const QString minimum = QStringLiteral("Your bid of $20.00 is less than the minimum bid of $25.00.");
    const QString lamp = QStringLiteral("Brass lamp");
    // clang-format off
    QTest::newRow("confirmed") << answerPage(lamp, confirmed) << lamp << int(A::Confirmed);
    QTest::newRow("high bidder") << answerPage(lamp, high) << lamp << int(A::Confirmed);
    QTest::newRow("outbid") << answerPage(lamp, outbid) << lamp << int(A::Outbid);
    QTest::newRow("below the minimum") << answerPage(lamp, minimum) << lamp << int(A::Outbid);
    QTest::newRow("something else") << answerPage(lamp, QStringLiteral("Please sign in.")) << lamp << int(A::Unverified);
    // The seller's title holds the site's phrases: they say nothing.
    QTest::newRow("confirmation in the title, outbid") << answerPage(QStringLiteral("BID IS CONFIRMED! lamp"), outbid) << "BID IS CONFIRMED! lamp" << int(A::Outbid);
    QTest::newRow("high bidder in the title, outbid") << answerPage(QStringLiteral("lamp - you are the current high bidder"), outbid) << "lamp - you are the current high bidder" << int(A::Outbid);
    QTest::newRow("confirmation in the title, no answer") << answerPage(QStringLiteral("Bid is confirmed! lamp"), QStringLiteral("Please sign in.")) << "Bid is confirmed! lamp" << int(A::Unverified);
    QTest::newRow("outbid in the title, confirmed") << answerPage(QStringLiteral("You have been outbid? Not here"), confirmed) << "You have been outbid? Not here" << int(A::Confirmed);
    // The page's own title element is given the item title too, and the result still reads outbid,
    // so that copy is ignored as well.
    QTest::newRow("the title in the page's own title too")
        << answerPage(QStringLiteral("Bid is confirmed! lamp"), outbid).replace(QStringLiteral("<title>Bid result"), QStringLiteral("<title>Bid is confirmed! lamp")) << "Bid is confirmed! lamp" << int(A::Outbid);
    // The page escapes the title; the row holds it as a person reads it.
    QTest::newRow("escaped title") << answerPage(QStringLiteral("Tom &amp; Jerry &lt;bid is confirmed!&gt;"), outbid) << "Tom & Jerry <bid is confirmed!>" << int(A::Outbid);
    // The page's title has a character entity that the row's copy lacks, yet the phrase inside it
    // is still ignored.
    QTest::newRow("title with a control character") << answerPage(QStringLiteral("Bid is confirmed!&#1; lamp"), outbid) << "Bid is confirmed! lamp" << int(A::Outbid);
    // A title cut to the column's width: the rest of it on the page is the seller's as well.
    QTest::newRow("cut title") << answerPage(QStringLiteral("A").repeated(300) + QStringLiteral(" bid is confirmed!"), outbid) << QStringLiteral("A").repeated(255) << int(A::Outbid);
    // A title that is part of the site's phrase takes nothing of the phrase away.
    QTest::newRow("title inside the phrase") << answerPage(QStringLiteral("confirmed"), confirmed) << "confirmed" << int(A::Confirmed);
    QTest::newRow("title inside the outbid phrase") << answerPage(QStringLiteral("Outbid"), outbid) << "Outbid" << int(A::Outbid);
    // An empty stored title leaves the whole page to be read.
    QTest::newRow("title not known") << answerPage(lamp, confirmed) << "" << int(A::Confirmed);
    // clang-format on
}

void TestSnipeJudge::readFinalAnswer()
{
    QFETCH(QString, page);
    QFETCH(QString, title);
    QTEST(int(snipe_judge::readFinalAnswer(page, title)), "answer");
}

// Several final posts left (a repeat, a new schedule): the highest maximum is what the site may
// hold.
void TestSnipeJudge::theHighestPostIsKept()
{
    // The constructor's predicate returns false for every item; these checks use only the
    // posted-bid bookkeeping.
    LiveSnipes live([](const QItemPtr &) { return false; });
    QVERIFY(!live.finalPostHasLeft(1));
    // Three posts for auction 1 carry 20, 50 and 25. The kept pair is 50 with quantity 2, so the
    // quantity travels with the highest maximum, not with the latest post.
    live.finalPostLeft(1, 20.0, 1);
    live.finalPostLeft(1, 50.0, 2);
    live.finalPostLeft(1, 25.0, 1);
    QVERIFY(live.finalPostHasLeft(1));
    QCOMPARE(live.posted(1).maxBid, 50.0);
    QCOMPARE(live.posted(1).quantity, qint16(2));
    // A zero maximum still marks the post as left; only its amount reads 0.
    live.finalPostLeft(2, 0, 0); // kept by an earlier run without the amount
    QVERIFY(live.finalPostHasLeft(2));
    QCOMPARE(live.posted(2).maxBid, 0.0);
    QCOMPARE(live.sentAuctions().keys(), (QList<qint32>{1, 2}));
}

// What the final posts carried is kept with the held writes for the next start; a file of an
// older run, which kept only the auctions, still loads.
void TestSnipeJudge::postedAmountsOutliveARestart()
{
    // The temporary directory and the file in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("auction-held.json"));
    DeferredWrites writes;
    // Logging with no database holds the write, so held() exceeds zero and saveHeld stores it
    // alongside the posted amounts.
    writes.log(7, 1, QStringLiteral("Snipe Aborted.")); // no database: held
    QVERIFY(writes.held() > 0);
    // Auction 7 posted 20.0 for one item; auction 9 posted 35.5 for two.
    QVERIFY(writes.saveHeld(path, {{7, {20.0, 1}}, {9, {35.5, 2}}}));

    DeferredWrites next;
    QMap<qint32, PostedBid> sent;
    // A fresh instance reads both the held writes and the posted amounts back from the file.
    QVERIFY(next.loadHeld(path, sent));
    QCOMPARE(sent.keys(), (QList<qint32>{7, 9}));
    QCOMPARE(sent.value(7).maxBid, 20.0);
    QCOMPARE(sent.value(9).maxBid, 35.5);
    QCOMPARE(sent.value(9).quantity, qint16(2));
    QVERIFY(next.held() >= 1);

    // Overwrites the file with JSON whose finalPostsSent lists auction numbers only, with no
    // amounts.
    QFile older(path);
    QVERIFY(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
    older.write(R"({"writes":[{"auction":7,"user":1,"at":"2026-12-12T10:00:00.000","message":"x"}],)"
                R"("finalPostsSent":[7]})");
    older.close();
    DeferredWrites again;
    QMap<qint32, PostedBid> keptBefore;
    // Such a file still loads, and auction 7 comes back with maxBid 0.0, the value the
    // posted-amount-not-known judge row shows being replaced by the row's maximum.
    QVERIFY(again.loadHeld(path, keptBefore));
    QCOMPARE(keptBefore.keys(), QList<qint32>{7});
    QCOMPARE(keptBefore.value(7).maxBid, 0.0);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSnipeJudge)
#include "TestSnipeJudge.moc"
