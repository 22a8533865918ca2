// The practice site's own rules: proxy bidding, the end of an auction, its clock, its faults.
#include "LatencyLink.h"
#include "PracticeSite.h"

#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimeZone>
#include <QUrl>
#include <QtTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using namespace practice;

namespace {
// Every request in these tests goes to this one path, with the command after '?'. Fault keys are
// built as this path, '?', and as much of the query as should match.
const char *kDll = "/aw-cgi/eBayISAPI.dll";

// Percent-encodes the UTF-8 bytes of a form value. A blank becomes %20, and '+', '&', '=' and '%'
// become their escapes, so the site must decode each one to get the password back.
std::string enc(const QString &s)
{
    return QUrl::toPercentEncoding(s).toStdString();
}

// A connection to the port is refused (nothing listens there).
bool connectRefused(quint16 port)
{
    // Opens a fresh TCP socket to loopback on the port. The result is true only when connect fails
    // with ECONNREFUSED; a connect that succeeds or fails for any other reason gives false.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // errno is read before close, since close may set errno itself.
    const bool refused =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof(to)) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}
} // namespace

// Each test gets a new site and client from init, which cleanup tears down. Users, faults, clock
// offsets and request logs therefore never carry from one test to the next.
class TestPracticeSite : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void proxyBiddingBetweenTwoBidders_data();
    void proxyBiddingBetweenTwoBidders();
    void lowerBidsNeverLowerThePrice();
    void belowMinimumGetsNoKey();
    void lateBidRefused();
    void keyBelongsToItsAmountAndQuantity_data();
    void keyBelongsToItsAmountAndQuantity();
    void credentialsDecodedAndChecked_data();
    void credentialsDecodedAndChecked();
    void timePageZoneWord_data();
    void timePageZoneWord();
    void unknownItem();
    void faults_data();
    void faults();
    void faultTargetsAndCount();
    void requestLog();
    void requestLogLimit();
    void answersWithoutNagleDelay();
    void latencyLinkHoldsBothWays();
    void latencyLinkFailsBeforeTheSite_data();
    void latencyLinkFailsBeforeTheSite();
    void helpNamesTheDemoAccount();

private:
    // Posts a form body to the DLL path with the command as the query; no reply gives an empty
    // string.
    std::string post(const std::string &command, const std::string &body);
    // GETs the DLL path with the query; when status is given, it receives the HTTP status, or -1
    // when no reply came.
    QString get(const std::string &query, int *status = nullptr);
    // make-bid then accept-bid as the given account; the reply of the accept post.
    QString bid(const QString &item, double maxBid, const QString &user, const QString &pass);

    // Destroyed after the client in cleanup, so the client never outlives the server it talks to.
    std::unique_ptr<PracticeSite> m_site;
    std::unique_ptr<httplib::Client> m_client;
};

// Whoever points a program folder of their own at the site needs its account: the site's
// --help and the README's first snipe both give it.
void TestPracticeSite::helpNamesTheDemoAccount()
{
    // The account is wrapped in double quotes, so the help text must show each value quoted, not
    // merely contain the word.
    const QString user = QLatin1Char('"') + QLatin1String(PracticeSite::kDemoUser) + QLatin1Char('"');
    const QString password = QLatin1Char('"') + QLatin1String(PracticeSite::kDemoPassword) + QLatin1Char('"');
    QProcess site;
    // Runs the built site program with --help and allows it ten seconds to exit normally with code
    // 0.
    site.start(QStringLiteral(ZANDRIFT_PRACTICE_SITE), {QStringLiteral("--help")});
    QVERIFY(site.waitForFinished(10000));
    QCOMPARE(site.exitStatus(), QProcess::NormalExit);
    QCOMPARE(site.exitCode(), 0);
    const QString help = QString::fromUtf8(site.readAllStandardOutput());
    QVERIFY2(help.contains(user) && help.contains(password), qPrintable(help));

    QFile readme(QStringLiteral(ZANDRIFT_SOURCE_DATA "/../README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    // Keeps the text after the "## Your first snipe" heading up to the next "\n## " heading. A
    // missing heading leaves it empty, which the check below rejects.
    const QString firstSnipe = QString::fromUtf8(readme.readAll())
                                   .section(QStringLiteral("## Your first snipe"), 1)
                                   .section(QStringLiteral("\n## "), 0, 0);
    QVERIFY(!firstSnipe.isEmpty());
    // Each value must appear in backticks, as code in the README.
    for (const char *word : {PracticeSite::kDemoUser, PracticeSite::kDemoPassword})
        QVERIFY2(firstSnipe.contains(QLatin1Char('`') + QLatin1String(word) + QLatin1Char('`')), word);
}

void TestPracticeSite::init()
{
    // The site starts first because the client needs its port. Item 100 ends 600 s after the
    // site's own clock, not the wall clock, so moving the site's clock offset can end it.
    m_site = std::make_unique<PracticeSite>();
    QVERIFY(m_site->start());
    m_client = std::make_unique<httplib::Client>("127.0.0.1", m_site->port());
    // Five seconds, so a stalled or dropped reply fails the request instead of hanging the test.
    m_client->set_read_timeout(5, 0);
    Auction a;
    a.item = QStringLiteral("100");
    a.title = QStringLiteral("Brass clock");
    a.startPrice = 1.0;
    a.end = m_site->now().addSecs(600);
    m_site->addAuction(a);
    m_site->addUser(QStringLiteral("snipetester"), QStringLiteral("secret"));
}

void TestPracticeSite::cleanup()
{
    m_client.reset();
    m_site.reset();
}

std::string TestPracticeSite::post(const std::string &command, const std::string &body)
{
    // A request that gets no reply returns an empty body, so callers see the failure as a missing
    // phrase.
    auto res = m_client->Post((std::string(kDll) + "?" + command).c_str(), body, "application/x-www-form-urlencoded");
    return res ? res->body : std::string();
}

QString TestPracticeSite::get(const std::string &query, int *status)
{
    auto res = m_client->Get((std::string(kDll) + "?" + query).c_str());
    if (status)
        *status = res ? res->status : -1;
    // The body is read as Latin-1, one character per byte.
    return res ? QString::fromLatin1(res->body.c_str()) : QString();
}

QString TestPracticeSite::bid(const QString &item, double maxBid, const QString &user, const QString &pass)
{
    // QString::number drops trailing zeros: 20.0 is sent as "20" and 2.5 as "2.5".
    const std::string amount = QString::number(maxBid).toStdString();
    const QString review = QString::fromStdString(
        post("MakeBid", "MfcISAPICommand=MakeBid&item=" + item.toStdString() + "&quant=1&maxbid=" + amount));
    // The marker is 18 characters long, so the key value starts 18 past its index and runs to the
    // next quote.
    const int at = review.indexOf(QStringLiteral("name=\"key\" value=\""));
    // A review page without a key, such as a refusal, is returned as it is so the caller can check
    // its wording.
    if (at < 0)
        return review;
    const int from = at + 18;
    const QString key = review.mid(from, review.indexOf(u'"', from) - from);
    // The accept repeats the same amount and quantity 1 that the key was issued for; only the user
    // and password are percent-encoded.
    return QString::fromStdString(post("AcceptBid", "MfcISAPICommand=AcceptBid&item=" + item.toStdString() +
                                                        "&maxbid=" + amount + "&quant=1&userid=" + enc(user) +
                                                        "&pass=" + enc(pass) + "&key=" + key.toStdString()));
}

void TestPracticeSite::proxyBiddingBetweenTwoBidders_data()
{
    QTest::addColumn<double>("rivalMax");
    QTest::addColumn<double>("myMax");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("highBidder");
    QTest::addColumn<double>("price");
    // Worked prices: rival 15 against 20 gives 15 + 0.50 = 15.50; rival 19.8 would give 20.30,
    // capped at my 20; rival 25 gives 20 + 0.50 = 20.50; a tie leaves the price at 20.
    QTest::newRow("mine is higher") << 15.0 << 20.0 << "You are the current high bidder"
                                    << "snipetester" << 15.5;
    QTest::newRow("capped at my maximum") << 19.8 << 20.0 << "bid is confirmed!"
                                          << "snipetester" << 20.0;
    QTest::newRow("rival is higher") << 25.0 << 20.0 << "you have been outbid"
                                     << "rival" << 20.5;
    QTest::newRow("a tie goes to the earlier") << 20.0 << 20.0 << "you have been outbid"
                                               << "rival" << 20.0;
}

void TestPracticeSite::proxyBiddingBetweenTwoBidders()
{
    QFETCH(double, rivalMax);
    QFETCH(double, myMax);
    QFETCH(QString, phrase);
    QFETCH(QString, highBidder);
    QFETCH(double, price);
    // The rival bids straight on the site, before the HTTP bid, so the rival is the earlier bidder
    // in the tie row.
    QCOMPARE(m_site->placeBid(QStringLiteral("100"), QStringLiteral("rival"), rivalMax), BidResult::HighBidder);
    const QString reply = bid(QStringLiteral("100"), myMax, QStringLiteral("snipetester"), QStringLiteral("secret"));
    QVERIFY2(reply.contains(phrase), qPrintable(reply));
    const auto s = m_site->standing(QStringLiteral("100"));
    QCOMPARE(s->highBidder, highBidder);
    QCOMPARE(s->price, price);
    // Both bids count, even when mine loses.
    QCOMPARE(s->bidCount, 2);
    // The item page shows the same standing.
    const QString page = get("ViewItem&item=100");
    // The price is shown with two decimals, e.g. 15.5 as "<b>$15.50</b>".
    QVERIFY(page.contains(QStringLiteral("<b>$%1</b>").arg(price, 0, 'f', 2)));
    QVERIFY(page.contains(QStringLiteral(">%1</a> (").arg(highBidder)));
}

void TestPracticeSite::lowerBidsNeverLowerThePrice()
{
    // Competing bids given with the auction skip the minimum check: a later, lower one must
    // still leave the price at the second-highest maximum plus the increment.
    Auction a;
    a.item = QStringLiteral("300");
    a.title = QStringLiteral("Lot 300");
    a.startPrice = 1.0;
    a.end = m_site->now().addSecs(3600);
    a.bids = {{QStringLiteral("ann"), 10.0, 1}, {QStringLiteral("bob"), 8.0, 1}, {QStringLiteral("cyd"), 5.0, 1}};
    m_site->addAuction(a);
    const auto s = m_site->standing(QStringLiteral("300"));
    QCOMPARE(s->highBidder, QStringLiteral("ann"));
    // Ann's 10 is highest and Bob's 8 is second, so the price is 8 + 0.50 = 8.50; Cyd's later 5
    // must not drop it to 5.50.
    QCOMPARE(s->price, 8.5);
}

void TestPracticeSite::belowMinimumGetsNoKey()
{
    m_site->placeBid(QStringLiteral("100"), QStringLiteral("rival"), 10.0); // price 1.00, next minimum 1.25
    // 1.2 is under the 1.25 minimum, so the refusal page carries no key field.
    const std::string reply = post("MakeBid", "MfcISAPICommand=MakeBid&item=100&quant=1&maxbid=1.2");
    QVERIFY(QString::fromStdString(reply).contains(QStringLiteral("less than the minimum bid")));
    QVERIFY(reply.find("name=\"key\"") == std::string::npos);
    // Exactly the minimum is allowed, so the minimum is inclusive.
    QVERIFY(QString::fromStdString(post("MakeBid", "MfcISAPICommand=MakeBid&item=100&quant=1&maxbid=1.25"))
                .contains(QStringLiteral("name=\"key\"")));
}

void TestPracticeSite::lateBidRefused()
{
    // A key taken while the auction runs is no good once it has ended.
    const std::string review = post("MakeBid", "MfcISAPICommand=MakeBid&item=100&quant=1&maxbid=30");
    const QString text = QString::fromStdString(review);
    // If the marker is missing, indexOf gives -1 and from becomes 17, which the check below
    // rejects.
    const int from = text.indexOf(QStringLiteral("name=\"key\" value=\"")) + 18;
    QVERIFY(from > 18);
    const std::string key = text.mid(from, text.indexOf(u'"', from) - from).toStdString();
    // Moves the site clock 601 s ahead, one second past the 600 s end set in init, after the key
    // was taken.
    m_site->setClockOffsetMs(m_site->clockOffsetMs() + 601 * 1000);

    const QString late = QString::fromStdString(post(
        "AcceptBid", "MfcISAPICommand=AcceptBid&item=100&maxbid=30&quant=1&userid=snipetester&pass=secret&key=" + key));
    QVERIFY2(late.contains(QStringLiteral("Bidding has ended")), qPrintable(late));
    QVERIFY(!late.contains(QStringLiteral("confirmed"), Qt::CaseInsensitive));
    // The refused accept added no bid.
    QCOMPARE(m_site->standing(QStringLiteral("100"))->bidCount, 0);
    QVERIFY(QString::fromStdString(post("MakeBid", "MfcISAPICommand=MakeBid&item=100&quant=1&maxbid=30"))
                .contains(QStringLiteral("Bidding has ended")));
    QVERIFY(get("ViewItem&item=100").contains(QStringLiteral("Auction has ended.")));
}

void TestPracticeSite::keyBelongsToItsAmountAndQuantity_data()
{
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("keyQuantity");
    QTest::addColumn<QString>("acceptAmount");
    QTest::addColumn<int>("acceptQuantity");
    QTest::addColumn<QString>("outcome");
    // A key is issued for amount 20 and the key quantity. Accepting with any other amount or
    // quantity gives bad_key, and asking for more than is offered gets no key at all.
    QTest::newRow("as made") << 3 << 2 << "20" << 2 << "high_bidder";
    QTest::newRow("another amount") << 3 << 2 << "25" << 2 << "bad_key";
    QTest::newRow("another quantity") << 3 << 2 << "20" << 1 << "bad_key";
    QTest::newRow("single item, as ever") << 1 << 1 << "20" << 1 << "high_bidder";
    QTest::newRow("more than offered") << 2 << 3 << "20" << 3 << "bad_quantity";
}

void TestPracticeSite::keyBelongsToItsAmountAndQuantity()
{
    QFETCH(int, offered);
    QFETCH(int, keyQuantity);
    QFETCH(QString, acceptAmount);
    QFETCH(int, acceptQuantity);
    QFETCH(QString, outcome);
    Auction a;
    a.item = QStringLiteral("400");
    a.title = QStringLiteral("Six spoons");
    a.quantity = offered;
    a.end = m_site->now().addSecs(600);
    m_site->addAuction(a);
    const QString review = QString::fromStdString(
        post("MakeBid", "MfcISAPICommand=MakeBid&item=400&maxbid=20&quant=" + std::to_string(keyQuantity)));
    // The log's last entry is the MakeBid just posted; it is copied before the AcceptBid adds
    // another.
    const RecordedRequest made = m_site->requests().back();
    const int from = review.indexOf(QStringLiteral("name=\"key\" value=\""));
    // A key must be missing exactly when the row expects bad_quantity.
    QCOMPARE(from < 0, outcome == QLatin1String("bad_quantity"));
    if (from < 0) {
        QCOMPARE(made.outcome, QStringLiteral("bad_quantity"));
        QVERIFY(made.issuedKey.isEmpty());
        return;
    }
    const QString key = review.mid(from + 18, review.indexOf(u'"', from + 18) - from - 18);
    QCOMPARE(made.outcome, QStringLiteral("key"));
    QCOMPARE(made.issuedKey, key);
    post("AcceptBid", "MfcISAPICommand=AcceptBid&item=400&maxbid=" + acceptAmount.toStdString() + "&quant=" +
                          std::to_string(acceptQuantity) + "&userid=snipetester&pass=secret&key=" + key.toStdString());
    QCOMPARE(m_site->requests().back().outcome, outcome);
    // Only an accepted bid adds to the count.
    QCOMPARE(m_site->standing(QStringLiteral("400"))->bidCount, outcome == QLatin1String("high_bidder") ? 1 : 0);
}

void TestPracticeSite::credentialsDecodedAndChecked_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("accepted");
    // The password holds every character that form encoding escapes, so it matches only if the
    // site decodes the body fully.
    QTest::newRow("special characters") << "a&b=c+d%e f"
                                        << "a&b=c+d%e f" << true;
    QTest::newRow("non-ASCII") << QStringLiteral("gr\u00fcn") << QStringLiteral("gr\u00fcn") << true;
    QTest::newRow("wrong password") << "secret"
                                    << "Secret" << false;
    // enc sends the blank as %20, which decodes to a blank and not to '+', so "a b" must not match
    // "a+b".
    QTest::newRow("plus is not a blank") << "a+b"
                                         << "a b" << false;
}

void TestPracticeSite::credentialsDecodedAndChecked()
{
    QFETCH(QString, stored);
    QFETCH(QString, sent);
    QFETCH(bool, accepted);
    // Each row expects this second addUser for the same name to set the password that counts from
    // now on.
    m_site->addUser(QStringLiteral("snipetester"), stored);
    const QString reply = bid(QStringLiteral("100"), 5.0, QStringLiteral("snipetester"), sent);
    QCOMPARE(reply.contains(QStringLiteral("bid is confirmed!")), accepted);
    if (!accepted)
        QVERIFY(reply.contains(QStringLiteral("password or bid key is not valid")));
    // Sign-in takes the same encoded password and must accept or refuse it just as the bid did.
    const QString signIn = QString::fromStdString(
        post("SignInWelcome", "MfcISAPICommand=SignInWelcome&userid=snipetester&pass=" + enc(sent)));
    QCOMPARE(signIn.contains(QStringLiteral("You are signed in")), accepted);
}

void TestPracticeSite::timePageZoneWord_data()
{
    QTest::addColumn<QDateTime>("siteTime");
    QTest::addColumn<QString>("text");
    const QTimeZone la("America/Los_Angeles");
    QTest::newRow("winter") << QDateTime(QDate(2026, 12, 14), QTime(18, 4, 37), la)
                            << "believed to be... <b>Monday, December 14, 2026 18:04:3";
    QTest::newRow("summer") << QDateTime(QDate(2026, 6, 27), QTime(7, 45, 10), la)
                            << "believed to be... <b>Saturday, June 27, 2026 07:45:1";
}

void TestPracticeSite::timePageZoneWord()
{
    QFETCH(QDateTime, siteTime);
    QFETCH(QString, text);
    m_site->setSiteTime(siteTime);
    const QString page = get("TimeShow");
    QVERIFY2(page.contains(text), qPrintable(page));
    // Only the June row is summer, where Los Angeles shows PDT; December shows PST.
    const bool summer = siteTime.date().month() == 6;
    QCOMPARE(page.contains(QStringLiteral("PDT")), summer);
    QCOMPARE(page.contains(QStringLiteral("PST")), !summer);
}

void TestPracticeSite::unknownItem()
{
    int status = 0;
    const QString page = get("ViewItem&item=999", &status);
    // An unknown item is still an ordinary page with status 200, just without a bid form.
    QCOMPARE(status, 200);
    QVERIFY(page.contains(QStringLiteral("(999) is invalid")));
    QVERIFY(!page.contains(QStringLiteral("MakeBid")));
}

void TestPracticeSite::faults_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("delay") << int(FaultKind::Delay);
    QTest::newRow("drop") << int(FaultKind::Drop);
    QTest::newRow("server error") << int(FaultKind::ServerError);
    QTest::newRow("garbage") << int(FaultKind::Garbage);
    QTest::newRow("time page without the time") << int(FaultKind::NoTime);
    QTest::newRow("body cut short") << int(FaultKind::CutShort);
    QTest::newRow("large page, paced") << int(FaultKind::LargePage);
    QTest::newRow("empty body") << int(FaultKind::Empty);
    QTest::newRow("endless body, stopped at bytes") << int(FaultKind::Endless);
    QTest::newRow("acted on, then a gateway error") << int(FaultKind::Processed5xx);
    QTest::newRow("large header") << int(FaultKind::LargeHeader);
    QTest::newRow("sign in again") << int(FaultKind::SignInAgain);
}

void TestPracticeSite::faults()
{
    QFETCH(int, kind);
    // As the checks below use it: a 400 ms pause, -1 as the count of requests to meet, and 200000
    // bytes of size.
    Fault fault{FaultKind(kind), 400, -1, 200000};
    if (fault.kind == FaultKind::LargeHeader)
        fault.pieceBytes = 1000; // the client reads lines of up to 8 KB
    // The key names the command, so only TimeShow requests on this path meet the fault.
    m_site->setFault(QStringLiteral("%1?TimeShow").arg(QLatin1String(kDll)), fault);
    QElapsedTimer clock;
    clock.start();
    auto res = m_client->Get((std::string(kDll) + "?TimeShow").c_str());
    const qint64 took = clock.elapsed();
    switch (FaultKind(kind)) {
    case FaultKind::Delay:
        QVERIFY(res && res->status == 200);
        QVERIFY(took >= 400);
        QVERIFY(QString::fromStdString(res->body).contains(QStringLiteral("believed to be...")));
        break;
    case FaultKind::Drop:
        QVERIFY(!res);
        break;
    case FaultKind::ServerError:
        QVERIFY(res && res->status == 500);
        break;
    case FaultKind::Processed5xx:
        QVERIFY(res && res->status == 500);
        // A nonzero processedMs shows the request was acted on before the 500 went out.
        QVERIFY(m_site->requests().back().processedMs > 0); // the site did its part
        break;
    case FaultKind::Garbage:
    case FaultKind::NoTime:
        QVERIFY(res && res->status == 200);
        QVERIFY(!QString::fromStdString(res->body).contains(QStringLiteral("be...")));
        // NoTime keeps the "Official time" page without the time; Garbage does not.
        QCOMPARE(QString::fromStdString(res->body).contains(QStringLiteral("Official time")),
                 FaultKind(kind) == FaultKind::NoTime);
        break;
    case FaultKind::CutShort:
        QVERIFY(!res); // fewer bytes than announced: the reader sees a broken reply
        break;
    case FaultKind::LargePage:
        // Four pieces of at most 64 KB with a pause between each: a page that is slow, never idle long.
        QVERIFY(res && res->status == 200);
        QCOMPARE(res->body.size(), size_t(200000));
        QVERIFY(QString::fromStdString(res->body).contains(QStringLiteral("believed to be...")));
        // Three pieces of 65536 bytes make 196608, short of 200000, so a fourth is needed. That
        // means three pauses of 400 ms, at least 1200 ms in all.
        QVERIFY(took >= 3 * 400);
        break;
    case FaultKind::Empty:
        QVERIFY(res && res->status == 200);
        QVERIFY(res->body.empty());
        break;
    case FaultKind::Endless:
        // Sent in chunks with no length announced, until the given size.
        QVERIFY(res && res->status == 200);
        QVERIFY(!res->has_header("Content-Length"));
        // The body is checked as at least the given size, not exactly it.
        QVERIFY(res->body.size() >= size_t(200000));
        break;
    case FaultKind::LargeHeader: {
        // The whole page, behind padding fields of the given size that add up to bytes.
        QVERIFY(res && res->status == 200);
        QVERIFY(QString::fromStdString(res->body).contains(QStringLiteral("believed to be...")));
        size_t padding = 0, fields = 0;
        for (const auto &[name, value] : res->headers) {
            if (name.rfind("X-Padding-", 0) != 0)
                continue;
            ++fields;
            // Each field line costs its name, its value and 4 more bytes for ": " and the CRLF.
            padding += name.size() + value.size() + 4;
            QVERIFY(name.size() + value.size() + 4 <= 1000);
        }
        QCOMPARE(padding, size_t(200000));
        QCOMPARE(fields, size_t(200));
        break;
    }
    case FaultKind::SignInAgain:
        // The sign-in form instead of the page asked for; the site did nothing with the request.
        QVERIFY(res && res->status == 200);
        QVERIFY(QString::fromStdString(res->body).contains(QStringLiteral("name=\"pass\"")));
        QVERIFY(!QString::fromStdString(res->body).contains(QStringLiteral("believed to be...")));
        // Zero marks a request the site never acted on.
        QCOMPARE(m_site->requests().back().processedMs, 0);
        break;
    }
    // One entry, whether the fault delayed, dropped, cut or replaced the answer.
    QCOMPARE(m_site->requestCount(), 1); // a faulty answer still logs its request
}

void TestPracticeSite::faultTargetsAndCount()
{
    // A count of 1, so the fault meets a single TimeShow request and then stops.
    m_site->setFault(QStringLiteral("%1?TimeShow").arg(QLatin1String(kDll)), Fault{FaultKind::ServerError, 0, 1});
    int status = 0;
    get("ViewItem&item=100", &status);
    QCOMPARE(status, 200); // another command of the same path is not hit
    get("TimeShow", &status);
    QCOMPARE(status, 500);
    get("TimeShow", &status);
    QCOMPARE(status, 200); // the fault was for one request only

    // One item only: the whole query names it, and it wins over the command's own fault.
    m_site->setFault(QStringLiteral("%1?ViewItem&item=100").arg(QLatin1String(kDll)),
                     Fault{FaultKind::ServerError, 0, -1});
    // This broader ViewItem fault gives a Garbage page with status 200. Item 101 meets it, while
    // item 100 meets the more specific 500.
    m_site->setFault(QStringLiteral("%1?ViewItem").arg(QLatin1String(kDll)), Fault{FaultKind::Garbage, 0, -1});
    get("ViewItem&item=100", &status);
    QCOMPARE(status, 500);
    QVERIFY(!get("ViewItem&item=101", &status).contains(QStringLiteral("500")));
    QCOMPARE(status, 200);
    m_site->clearFaults();

    // A form post's item is in its body; the gateway's status is the one asked for; the log says
    // which request met a fault.
    Fault gateway{FaultKind::ServerError, 0, -1};
    gateway.status = 502;
    // The post's query is only "?AcceptBid", so this key matches only if the site reads the item
    // from the form body.
    m_site->setFault(QStringLiteral("%1?AcceptBid&item=100").arg(QLatin1String(kDll)), gateway);
    m_site->clearRequests();
    // Returns 0 when the post gets no reply.
    const auto accept = [this](const char *item) {
        auto res = m_client->Post((std::string(kDll) + "?AcceptBid").c_str(),
                                  std::string("MfcISAPICommand=AcceptBid&item=") + item + "&maxbid=5",
                                  "application/x-www-form-urlencoded");
        return res ? res->status : 0;
    };
    QCOMPARE(accept("100"), 502);
    QVERIFY(accept("101") != 502);
    const auto log = m_site->requests();
    QCOMPARE(int(log.size()), 2);
    QVERIFY(log[0].fault == FaultKind::ServerError);
    // A zero processedMs shows the site answered with the fault before acting on the request.
    QCOMPARE(log[0].processedMs, qint64(0));
    QVERIFY(!log[1].fault);
    m_site->clearFaults();

    // A key of the bare path meets every command on it.
    m_site->setFault(QLatin1String(kDll), Fault{FaultKind::ServerError, 0, -1});
    get("ViewItem&item=100", &status);
    QCOMPARE(status, 500);
    m_site->clearFaults();
    get("ViewItem&item=100", &status);
    QCOMPARE(status, 200);
}

void TestPracticeSite::requestLog()
{
    // Wall-clock milliseconds, the same scale as the log's arrival and processed times.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    get("ViewItem&item=100");
    post("MakeBid", "MfcISAPICommand=MakeBid&item=100&quant=1&maxbid=2%2E5");
    const auto log = m_site->requests();
    QCOMPARE(int(log.size()), 2);
    QCOMPARE(log[0].method, QStringLiteral("GET"));
    QCOMPARE(log[0].path, QString::fromLatin1(kDll));
    QCOMPARE(log[0].query, QStringLiteral("ViewItem&item=100"));
    QCOMPARE(log[0].command, QStringLiteral("ViewItem"));
    QCOMPARE(log[1].method, QStringLiteral("POST"));
    // The body is logged as sent; "2%2E5" is not decoded to "2.5".
    QCOMPARE(log[1].body, QByteArray("MfcISAPICommand=MakeBid&item=100&quant=1&maxbid=2%2E5"));
    QCOMPARE(log[1].command, QStringLiteral("MakeBid"));
    QVERIFY(log[0].arrivalMs >= before && log[1].arrivalMs >= log[0].arrivalMs);
    QVERIFY(log[1].arrivalMs <= QDateTime::currentMSecsSinceEpoch());
    for (const auto &r : log)
        QVERIFY(r.processedMs >= r.arrivalMs);
    m_site->clearRequests();
    QCOMPARE(m_site->requestCount(), 0);

    // A request held back by a fault is answered when the fault lets it go; a dropped one never.
    m_site->setFault(QStringLiteral("%1?TimeShow").arg(QLatin1String(kDll)), Fault{FaultKind::Delay, 300, 1});
    get("TimeShow");
    m_site->setFault(QStringLiteral("%1?TimeShow").arg(QLatin1String(kDll)), Fault{FaultKind::Drop, 0, 1});
    get("TimeShow");
    const auto later = m_site->requests();
    QCOMPARE(int(later.size()), 2);
    QVERIFY(later[0].processedMs >= later[0].arrivalMs + 300);
    // The dropped request was logged but never answered, so its processedMs stays 0.
    QCOMPARE(later[1].processedMs, 0);
}

void TestPracticeSite::requestLogLimit()
{
    // With room for three, five requests leave the newest three, items 3 to 5; the oldest go
    // first.
    m_site->setRequestLogLimit(3);
    for (int i = 1; i <= 5; ++i)
        get("ViewItem&item=" + std::to_string(i));
    const auto log = m_site->requests();
    QCOMPARE(int(log.size()), 3);
    QCOMPARE(log.front().query, QStringLiteral("ViewItem&item=3"));
    QCOMPARE(log.back().query, QStringLiteral("ViewItem&item=5"));
    QVERIFY(log.back().processedMs > 0); // the answer is noted on its own request
}

void TestPracticeSite::answersWithoutNagleDelay()
{
    // The site's side of a kept-alive connection sends each piece at once (TCP_NODELAY).
    m_client->set_keep_alive(true);
    // Keep-alive leaves the connection open, so its socket still exists when the descriptors are
    // scanned.
    QVERIFY(!get("TimeShow").isEmpty());
    int checked = 0;
    // Both ends live in this process under /proc/self/fd. Only a socket whose local port is the
    // site's port is the site's side, because the client's local port is a different one.
    for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files)) {
        const int fd = name.toInt();
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof(local);
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != m_site->port())
            continue;
        len = sizeof(peer);
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) != 0)
            continue; // the listening socket
        int noDelay = 0;
        len = sizeof(noDelay);
        QCOMPARE(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &len), 0);
        QCOMPARE(noDelay, 1);
        ++checked;
    }
    // At least the site's end of the kept-alive connection must have been found and checked.
    QVERIFY(checked >= 1);
}

void TestPracticeSite::latencyLinkHoldsBothWays()
{
    constexpr int kOneWay = 150;
    LatencyLink link;
    QVERIFY(link.start(m_site->port(), kOneWay));
    httplib::Client client("127.0.0.1", link.port());
    client.set_keep_alive(true);
    client.set_read_timeout(5, 0);

    // A new connection: the handshake's round trip, then the way there; the answer comes back
    // by the way back.
    qint64 sent = QDateTime::currentMSecsSinceEpoch();
    auto res = client.Get((std::string(kDll) + "?TimeShow").c_str());
    qint64 back = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(res && res->status == 200);
    QVERIFY(QString::fromStdString(res->body).contains(QStringLiteral("believed to be...")));
    RecordedRequest r = m_site->requests().back();
    // A new connection should take the handshake round trip plus the way there: 3 × 150 = 450 ms,
    // with 5 ms of slack, 445 ms.
    QVERIFY2(r.arrivalMs - sent >= 3 * kOneWay - 5, qPrintable(QString::number(r.arrivalMs - sent)));
    // The answer takes the way back, at least 150 − 5 = 145 ms after the site processed it.
    QVERIFY2(back - r.processedMs >= kOneWay - 5, qPrintable(QString::number(back - r.processedMs)));

    // The same connection again: the way there only; a post's body arrives whole.
    const std::string body = "MfcISAPICommand=MakeBid&item=100&quant=1&maxbid=2.5";
    sent = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(client.Post((std::string(kDll) + "?MakeBid").c_str(), body, "application/x-www-form-urlencoded"));
    r = m_site->requests().back();
    QCOMPARE(r.body, QByteArray::fromStdString(body));
    // On the reused connection there is no handshake, only one way of at least 145 ms.
    QVERIFY2(r.arrivalMs - sent >= kOneWay - 5, qPrintable(QString::number(r.arrivalMs - sent)));

    // A connection the site drops reaches the client dropped.
    m_site->setFault(QStringLiteral("%1?TimeShow").arg(QLatin1String(kDll)), Fault{FaultKind::Drop, 0, 1});
    // The dropped answer reaches this client as no reply at all.
    QVERIFY(!client.Get((std::string(kDll) + "?TimeShow").c_str()));
    link.stop();
}

void TestPracticeSite::latencyLinkFailsBeforeTheSite_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("refused") << true;
    QTest::newRow("reset on connect") << false;
}

void TestPracticeSite::latencyLinkFailsBeforeTheSite()
{
    QFETCH(bool, refused);
    const LatencyLink::Failure failure = refused ? LatencyLink::Failure::Refused : LatencyLink::Failure::ResetOnConnect;
    LatencyLink link;
    // The fault meets one item's post, whose item is in the body, and keeps the link down a while.
    link.setFault(QStringLiteral("MakeBid&item=100"), {failure, 400, 1});
    // No latency here, so only the fault's timing matters.
    QVERIFY(link.start(m_site->port(), 0));
    httplib::Client client("127.0.0.1", link.port());
    client.set_read_timeout(5, 0);
    client.set_connection_timeout(2, 0);
    const std::string other = "MfcISAPICommand=MakeBid&item=200&quant=1&maxbid=5";
    // Item 200's post does not match the fault key and reaches the site; the count after it is the
    // baseline.
    QVERIFY(client.Post((std::string(kDll) + "?MakeBid").c_str(), other, "application/x-www-form-urlencoded"));
    const int reached = m_site->requestCount();

    const std::string mine = "MfcISAPICommand=MakeBid&item=100&quant=1&maxbid=5";
    // The matching post for item 100 fails, and the link goes down.
    QVERIFY(!client.Post((std::string(kDll) + "?MakeBid").c_str(), mine, "application/x-www-form-urlencoded"));
    // While it is down, whatever is asked fails on a new connection and never reaches the site.
    httplib::Client fresh("127.0.0.1", link.port());
    fresh.set_connection_timeout(2, 0);
    fresh.set_read_timeout(2, 0);
    QVERIFY(!fresh.Get((std::string(kDll) + "?TimeShow").c_str()));
    if (refused)
        QTRY_VERIFY_WITH_TIMEOUT(connectRefused(link.port()), 300);
    QCOMPARE(m_site->requestCount(), reached);
    QVERIFY(link.failures().size() >= 1);
    // The recorded failure ends with the query text that met the fault.
    QVERIFY(link.failures().front().endsWith(QStringLiteral(" MakeBid&item=100")));

    // Up again: the same post goes through, once.
    bool through = false;
    // Each try uses a new client. Once one post goes through, through stays true and no more are
    // sent, so the site sees this post only once.
    const auto sendAgain = [&] {
        through =
            through || httplib::Client("127.0.0.1", link.port())
                           .Post((std::string(kDll) + "?MakeBid").c_str(), mine, "application/x-www-form-urlencoded");
        return through;
    };
    // Retries for up to five seconds, well past the 400 ms the link stays down.
    QTRY_VERIFY_WITH_TIMEOUT(sendAgain(), 5000);
    QCOMPARE(m_site->requestCount(), reached + 1);
    link.stop();
}

QTEST_GUILESS_MAIN(TestPracticeSite)
#include "TestPracticeSite.moc"
