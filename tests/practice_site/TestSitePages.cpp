// The site renders its item pages exactly in the layout the shipped parse script reads.
#include "SitePages.h"

#include <QFile>
#include <QTimeZone>
#include <QtTest>

using namespace practice;

namespace {
// Builds a zoned time from the Los Angeles zone rule, so the December fixtures fall in standard
// time while the June one (the "PDT" row) falls in daylight time.
QDateTime pacific(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("America/Los_Angeles"));
}

// count bids, the last by winner, at a price of one increment over secondMax.
std::vector<Bid> ladder(int count, double secondMax, const QString &winner)
{
    // With count 7 and secondMax 12, the loop gives rivala 2, rivalb 4, rivala 6, rivalb 8, rivala
    // 10, rivalb 12, then the winner bids 512; a count of 1 or less skips the loop and leaves only
    // the winner's bid.
    std::vector<Bid> bids;
    for (int k = 0; k < count - 1; ++k)
        bids.push_back(
            Bid{k % 2 ? QStringLiteral("rivalb") : QStringLiteral("rivala"), secondMax * (k + 1) / (count - 1), 1});
    bids.push_back(Bid{winner, secondMax + 500, 1});
    return bids;
}
} // namespace

class TestSitePages : public QObject
{
    Q_OBJECT
private slots:
    void itemPageMatchesFixture_data();
    void itemPageMatchesFixture();
    void timeLeftAndMoney_data();
    void timeLeftAndMoney();
};

void TestSitePages::itemPageMatchesFixture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("secsBeforeEnd");
    QTest::addColumn<int>("highRating");

    // secsBeforeEnd is subtracted from the end to get the page's "now", so positive values render
    // a running auction (183000 s here is 2 days, 3 hours, 10 minutes left) and negative ones an
    // ended auction.
    QTest::newRow("running") << "item_active.html" << qint64(2 * 86400 + 3 * 3600 + 600) << 12;
    QTest::newRow("private") << "item_private.html" << qint64(5 * 3600 + 12 * 60 + 30) << 1;
    QTest::newRow("multiple-item") << "item_dutch.html" << qint64(86400 + 6 * 3600 + 60) << 1;
    QTest::newRow("ended, won") << "item_ended_won.html" << qint64(-3600) << 31;
    QTest::newRow("ended, lost, PDT") << "item_ended_lost.html" << qint64(-60) << 4;
}

void TestSitePages::itemPageMatchesFixture()
{
    QFETCH(QString, file);
    QFETCH(qint64, secsBeforeEnd);
    QFETCH(int, highRating);

    // Start price and description are shared by every row; only the private and multiple-item
    // branches replace the description.
    Auction a;
    a.startPrice = 1.0;
    a.description = QStringLiteral("A fine piece in working order. Shipping at the buyer's cost.");
    // The file name picks the auction; the final else serves item_ended_lost.html, and comma
    // operators chain several assignments into one statement.
    if (file == QStringLiteral("item_active.html")) {
        a.item = QStringLiteral("3001000001"), a.title = QStringLiteral("Brass ship's clock, working"),
        a.end = pacific(2026, 12, 14, 18, 4, 37);
        a.seller = QStringLiteral("clockworks"), a.sellerRating = 42,
        a.bids = ladder(7, 12.0, QStringLiteral("tickfan"));
    } else if (file == QStringLiteral("item_private.html")) {
        a.item = QStringLiteral("3001000002"), a.title = QStringLiteral("Sealed letter collection, 1920s"),
        a.end = pacific(2026, 12, 16, 9, 30, 0);
        a.seller = QStringLiteral("papertrail"), a.sellerRating = 118,
        a.bids = ladder(3, 39.0, QStringLiteral("quietone")), a.isPrivate = true;
        a.location = QStringLiteral("Portland, Oregon"), a.country = QStringLiteral("USA/Portland");
        a.description = QStringLiteral("This is a private auction: bidders' identities are not shown.");
    } else if (file == QStringLiteral("item_dutch.html")) {
        a.item = QStringLiteral("3001000003"), a.title = QStringLiteral("Glass marbles, bag of 50 (10 bags)"),
        a.end = pacific(2026, 12, 17, 12, 0, 0);
        a.seller = QStringLiteral("marblemania"), a.sellerRating = 7,
        a.bids = ladder(4, 3.0, QStringLiteral("marbler")), a.quantity = 10;
        a.location = QStringLiteral("Hamilton, Ontario"), a.country = QStringLiteral("Canada");
        a.description =
            QStringLiteral("Multiple item auction: 10 bags offered, the lowest successful bid wins for every winner.");
    } else if (file == QStringLiteral("item_ended_won.html")) {
        a.item = QStringLiteral("3001000004"), a.title = QStringLiteral("Tin toy robot, boxed"),
        a.end = pacific(2026, 12, 8, 20, 15, 0);
        a.seller = QStringLiteral("robotroom"), a.sellerRating = 260,
        a.bids = ladder(18, 86.0, QStringLiteral("snipetester"));
        a.location = QStringLiteral("Austin, Texas"), a.country = QStringLiteral("USA/Austin");
    } else {
        a.item = QStringLiteral("3001000005"), a.title = QStringLiteral("Fountain pen, gold nib \u2013 14ct");
        a.end = pacific(2026, 6, 27, 7, 45, 10), a.seller = QStringLiteral("inkwell"), a.sellerRating = 55;
        a.bids = ladder(9, 54.0, QStringLiteral("penpal77")), a.location = QStringLiteral("Leeds"),
        a.country = QStringLiteral("United Kingdom");
    }

    QFile fixture(QStringLiteral(ZANDRIFT_TEST_DATA "/site/") + file);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray expected = fixture.readAll();
    // With "ended, won", the end is 20:15:00 Pacific and now becomes 21:15:00, one hour after it.
    const QDateTime now = a.end.addSecs(-secsBeforeEnd);
    // Standing comes from the same auction, so the high bidder and price on the page follow from
    // the ladder built above.
    const QByteArray page = SitePages::toWire(
        SitePages(QStringLiteral("http://127.0.0.1:8088")).item(a, SiteModel::standing(a), now, highRating));
    // Comparing line by line makes a mismatch report the first differing line, not two whole
    // pages; the size check then catches missing or extra lines beyond the shared ones.
    if (page != expected) {
        const QList<QByteArray> got = page.split('\n'), want = expected.split('\n');
        for (int i = 0; i < std::min(got.size(), want.size()); ++i)
            QCOMPARE(got.at(i), want.at(i));
        QCOMPARE(got.size(), want.size());
    }
}

void TestSitePages::timeLeftAndMoney_data()
{
    QTest::addColumn<qint64>("secs");
    QTest::addColumn<QString>("text");
    // Each row pins which two units show and when the singular is used; 86459 s shows days and
    // hours only, with the trailing "+".
    QTest::newRow("days") << qint64(86400 + 59) << "1 day, 0 hours +";
    QTest::newRow("hours") << qint64(3600 + 60) << "1 hour, 1 min";
    QTest::newRow("minutes") << qint64(125) << "2 mins, 5 secs";
    QTest::newRow("last second") << qint64(1) << "0 mins, 1 sec";
    // Zero seconds left already counts as ended, while one second still shows a countdown.
    QTest::newRow("at the end") << qint64(0) << "Auction has ended.";
}

void TestSitePages::timeLeftAndMoney()
{
    QFETCH(qint64, secs);
    QFETCH(QString, text);
    // Only the gap between the two times matters, so the real clock can be used as the base.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QCOMPARE(SitePages::timeLeft(now, now.addSecs(secs)), text);
    // Money groups thousands with commas and always prints two decimals, including a leading zero
    // below one dollar.
    QCOMPARE(SitePages::money(1234567.5), QStringLiteral("$1,234,567.50"));
    QCOMPARE(SitePages::money(0.05), QStringLiteral("$0.05"));
}

// Runs the tests with a core application only, since the pages are built without any window.
QTEST_GUILESS_MAIN(TestSitePages)
#include "TestSitePages.moc"
