/*
 * Checks how the bidding conversation builds its form bodies and reads the site's pages. Each test
 * builds its own conversation, through the helper or directly. The preparatory MakeBid body comes
 * first. PrepareFinalFormData then pulls the key out of a bid page and builds the AcceptBid body
 * from the values captured by the preparatory step. Every body is read back through the local
 * decoder, so each comparison is made on what the site would see.
 */
#include "engine/BNBidTalk.h"
#include "engine/ebayURLS.h"
#include "platform/Values.h"

#include <QFile>
#include <QUrlQuery>
#include <QtTest>

namespace {
// Returns an empty string when the fixture cannot be opened, so a missing file shows up as the
// "empty" page case instead of an exception.
QString fixture(const char *name)
{
    QFile f(QStringLiteral(ZANDRIFT_TEST_DATA "/site/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll());
}

// What a form decoder on the site reads back from a body.
QMap<QString, QString> decoded(const QString &body)
{
    // Each name is inserted again on a repeat, so the last value for a name wins.
    QMap<QString, QString> out;
    for (const QString &pair : body.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        QString value = pair.mid(eq + 1);
        // The '+' is turned into a space before percent-decoding, so an encoded "%2B" comes back
        // as a literal '+', as the password check needs.
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        out.insert(pair.left(eq), QUrl::fromPercentEncoding(value.toUtf8()));
    }
    return out;
}
} // namespace

class TestBidTalk : public QObject
{
    Q_OBJECT

    std::unique_ptr<BNBidTalk> talk()
    {
        // Padded item number and a password holding '&', '=', '+', ' ' and '%' make every body
        // test exercise trimming and form encoding.
        auto t = std::make_unique<BNBidTalk>(QStringLiteral(ZANDRIFT_SOURCE_DATA "/ebparse.zdx"));
        t->ItemNumber = QStringLiteral(" 3001000001 ");
        t->MaxBid = 12.5;
        t->Quantity = 2;
        t->User = std::make_shared<BSN_User>();
        t->User->EbayName = QStringLiteral("snipe tester");
        t->User->EbayPassword = QStringLiteral("p&ss=w+rd %x");
        return t;
    }

private slots:
    // Setting a next action moves the previous next action into the last one: after 3 then 4, next
    // is 4 and last is 3.
    void actionsShiftLastAndNext()
    {
        BNBidTalk t(QStringLiteral("/nonexistent"));
        QCOMPARE(t.GetNextAction(), 0);
        t.SetNextAction(3);
        t.SetNextAction(4);
        QCOMPARE(t.GetNextAction(), 4);
        QCOMPARE(t.GetLastAction(), 3);
    }

    void makeBidBody()
    {
        auto t = talk();
        QString error;
        QCOMPARE(t->MakeBidFormData(error),
                 QStringLiteral("MfcISAPICommand=MakeBid&item=3001000001&quant=2&maxbid=12.5"));
        QVERIFY(error.isEmpty());
        // A zero maximum makes MakeBidFormData report the extraction error instead of posting a
        // bid of nothing.
        t->MaxBid = 0;
        t->MakeBidFormData(error);
        QCOMPARE(error, QStringLiteral(
                            "Unable to process bid.  There may have been an error extracing important information."));
    }

    void amountsPostedAndLoggedToTheCent_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("posted");
        QTest::addColumn<QString>("logged");
        // The posted amount drops trailing zeros and has no thousands separator, while the logged
        // one always shows cents and groups thousands.
        QTest::newRow("half") << 12.5 << "12.5"
                              << "$12.50";
        QTest::newRow("cents") << 1234.56 << "1234.56"
                               << "$1,234.56";
        QTest::newRow("whole") << 20.0 << "20"
                               << "$20.00";
        QTest::newRow("dime") << 0.1 << "0.1"
                              << "$0.10";
        QTest::newRow("a million") << 1000000.0 << "1000000"
                                   << "$1,000,000.00";
        // 131072 is 2^17, where a float's steps are 1/64 of a dollar, so only double precision
        // keeps the .01.
        QTest::newRow("beyond single precision") << 131072.01 << "131072.01"
                                                 << "$131,072.01";
        QTest::newRow("millions and cents") << 1234567.89 << "1234567.89"
                                            << "$1,234,567.89";
        // bidAmount truncates below the cent: 10.0099 posts as "10", not "10.01".
        QTest::newRow("a fraction of a cent is dropped, never rounded up") << 10.0099 << "10"
                                                                           << "$10.00";
        QTest::newRow("nines") << 99999.99 << "99999.99"
                               << "$99,999.99";
    }
    void amountsPostedAndLoggedToTheCent()
    {
        QFETCH(double, stored);
        auto t = talk();
        // The amount is checked twice, once in the preparatory body and once in the final body
        // built from the key page.
        t->MaxBid = BNBidTalk::bidAmount(stored);
        QString error;
        QTEST(decoded(t->MakeBidFormData(error)).value(QStringLiteral("maxbid")), "posted");
        t->PrepareFinalFormData(fixture("makebid_key.html"), error);
        QTEST(decoded(t->FinalFormData).value(QStringLiteral("maxbid")), "posted");
        QTEST(Values::formatMoney(t->MaxBid), "logged");
    }

    void finalBodyCarriesTheKeyAndEncodesEveryValue()
    {
        auto t = talk();
        QString error;
        t->MakeBidFormData(error);
        t->PrepareFinalFormData(fixture("makebid_key.html"), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(t->Key, QStringLiteral("K7f3Qa91xZ"));
        // Field order is fixed: command, item, maxbid, quant, then the credentials and key follow.
        QVERIFY(t->FinalFormData.startsWith(
            QStringLiteral("MfcISAPICommand=AcceptBid&item=3001000001&maxbid=12.5&quant=2&")));
        const auto fields = decoded(t->FinalFormData);
        QCOMPARE(fields.value(QStringLiteral("userid")), QStringLiteral("snipe tester"));
        QCOMPARE(fields.value(QStringLiteral("pass")), QStringLiteral("p&ss=w+rd %x"));
        QCOMPARE(fields.value(QStringLiteral("key")), QStringLiteral("K7f3Qa91xZ"));
        // Seven names: command, item, maxbid, quant, userid, pass and key, so nothing else slipped
        // into the body.
        QCOMPARE(fields.size(), 7);
    }

    void finalBodyCarriesWhatThePreparatoryBidWasMadeFor_data()
    {
        QTest::addColumn<double>("savedMax");
        QTest::addColumn<int>("savedQuantity");
        QTest::newRow("maximum raised while the preparatory bid was out") << 25.0 << 2;
        QTest::newRow("quantity changed") << 12.5 << 1;
        QTest::newRow("both") << 40.0 << 3;
        QTest::newRow("changed and changed back") << 12.5 << 2;
    }
    void finalBodyCarriesWhatThePreparatoryBidWasMadeFor()
    {
        QFETCH(double, savedMax);
        QFETCH(int, savedQuantity);
        auto t = talk();
        QString error;
        // The values sent here are the ones the final body must repeat, whatever is saved
        // afterwards.
        t->MakeBidFormData(error); // $12.50 for 2
        t->MaxBid = savedMax;
        t->Quantity = static_cast<qint16>(savedQuantity);
        t->PrepareFinalFormData(fixture("makebid_key.html"), error);
        const auto fields = decoded(t->FinalFormData);
        QCOMPARE(fields.value(QStringLiteral("maxbid")), QStringLiteral("12.5"));
        QCOMPARE(fields.value(QStringLiteral("quant")), QStringLiteral("2"));
        // snapshotDiffers reports any change since the preparatory bid, so the "changed and
        // changed back" row, which ends at $12.50 for 2 again, gives false.
        QCOMPARE(t->snapshotDiffers(), !(savedMax == 12.5 && savedQuantity == 2));
    }

    void noKey_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("error");
        QTest::newRow("below minimum") << fixture("makebid_below_minimum.html") << "Outbid";
        // The minimum-bid notice is matched whatever its letter case.
        QTest::newRow("below minimum, other case") << "<p>Your bid is LESS THAN THE MINIMUM BID.</p>"
                                                   << "Outbid";
        QTest::newRow("other page") << fixture("acceptbid_error.html") << "Unable to Extract Key Information.";
        // A key value with no closing quote counts as no key at all.
        QTest::newRow("key field without its closing quote") << "<input name=\"key\" value=\"abc"
                                                             << "Unable to Extract Key Information.";
        QTest::newRow("empty") << ""
                               << "Unable to Extract Key Information.";
    }
    void noKey()
    {
        QFETCH(QString, page);
        QFETCH(QString, error);
        auto t = talk();
        QString got;
        t->PrepareFinalFormData(page, got);
        QCOMPARE(got, error);
        // On any failure the final body stays empty, so nothing half-built can be posted.
        QVERIFY(t->FinalFormData.isEmpty());
    }

    void dutchHighBidderIsExactCase()
    {
        auto t = talk();
        QVERIFY(t->IsUserDutchHighBidder(QStringLiteral("<a href=x>snipe tester</a>")));
        // The user name must match with its exact case.
        QVERIFY(!t->IsUserDutchHighBidder(QStringLiteral("<a href=x>Snipe Tester</a>")));
    }

    void signInBodyNamesTheSiteOfThePageAddresses_data()
    {
        QTest::addColumn<QString>("logIn");
        QTest::addColumn<QString>("viewItem");
        QTest::addColumn<QString>("referrer");
        QTest::newRow("the sign-in address") << "http://auctions.example:8123/aw-cgi/eBayISAPI.dll?SignInWelcome"
                                             << "http://other.example/x?ViewItem&item="
                                             << "http://auctions.example:8123/";
        // With no sign-in address, the referrer comes from the item page address, without its user
        // and password, as scheme, host and root path.
        QTest::newRow("no sign-in address") << ""
                                            << "https://user:pw@cgi.example.com/aw-cgi/eBayISAPI.dll?ViewItem&item="
                                            << "https://cgi.example.com/";
        QTest::newRow("no address at all") << ""
                                           << ""
                                           << "";
    }
    void signInBodyNamesTheSiteOfThePageAddresses()
    {
        QFETCH(QString, logIn);
        QFETCH(QString, viewItem);
        // gURLs is global, so it is reset right after the body is built, before any comparison can
        // fail, and no later test sees these addresses.
        gURLs = std::make_unique<ebayURLS>();
        gURLs->EbayLogInURL = logIn;
        gURLs->EbayViewItemURL = viewItem;
        auto t = talk();
        const auto login = decoded(t->LoginFormData());
        gURLs.reset();
        QCOMPARE(login.value(QStringLiteral("MfcISAPICommand")), QStringLiteral("SignInWelcome"));
        QCOMPARE(login.value(QStringLiteral("pass")), QStringLiteral("p&ss=w+rd %x"));
        // UsingSSL stays "0" even when the addresses are https.
        QCOMPARE(login.value(QStringLiteral("UsingSSL")), QStringLiteral("0"));
        QTEST(login.value(QStringLiteral("referrer")), "referrer");
    }
};

QTEST_GUILESS_MAIN(TestBidTalk)
#include "TestBidTalk.moc"
