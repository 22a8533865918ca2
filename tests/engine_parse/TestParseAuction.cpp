/*
 * Runs the auction parser's Parse over stored practice pages, and over copies edited to hit one
 * rule at a time, checking the fields it fills and the ones it leaves alone. initTestCase copies
 * the shipped parse script into a temporary folder, points ProgramFolder there and signs in a user
 * named snipetester, against whom MeHighBidder is judged. cleanupTestCase undoes both. Tests that
 * need a changed script write their own copy and pass its path to Parse. Other slots cover
 * StripTags, the script's key coverage, when the script is reread, and that real or truncated
 * pages keep the fixed value sets.
 */
#include "engine/BNParseScripElem.h"
#include "engine/BNParseScript.h"
#include "engine/clsEbayAuction.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"
#include "store/AucColumns.h"
#include "store/BSN_User.h"
#include "store/Globals.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The auction page parser over the practice site's pages, its fall-backs and its rule that a
// failed step leaves the field alone.
class TestParseAuction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sitePages_data();
    void sitePages();
    void pageColumnsHaveTheirKeys_data();
    void pageColumnsHaveTheirKeys();
    void editedPages_data();
    void editedPages();
    void failedStepsKeepFields();
    void overlongTitleIsCut();
    void withoutScript();
    void longScriptReadOncePerChange();
    void stripTags_data();
    void stripTags();
    void stripTagsOfAHugeLocation();
    void nobodySignedIn();
    void onlyTheSitesMarkerIsPrivate_data();
    void onlyTheSitesMarkerIsPrivate();
    void realPagesDoNotBreakIt();

private:
    // Holds the copied script for the whole run. The folder and file are removed when the test
    // object is destroyed, after cleanupTestCase has cleared the override.
    QTemporaryDir m_dir;
    // Full path of that copy.
    QString m_script;
};

namespace {

// Decodes the bytes with TextCodec::decodePage, as the program does with fetched pages. An
// unreadable file ends the whole run through qFatal rather than failing one test.
QString readPage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return TextCodec::decodePage(f.readAll());
}

QString sitePage(const QString &name)
{
    // The data folder is fixed at build time by a macro.
    return readPage(QStringLiteral(ZANDRIFT_TEST_DATA "/site/") + name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure too, so a script copy is never silently truncated.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray shippedScript()
{
    // The shipped script from the source data, the base every edited script starts from.
    QFile f(QStringLiteral(ZANDRIFT_SOURCE_DATA "/ebparse.zdx"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no shipped ebparse.zdx");
    return f.readAll();
}

} // namespace

void TestParseAuction::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_script = m_dir.filePath(QStringLiteral("ebparse.zdx"));
    writeFile(m_script, shippedScript());
    // Points the program folder at the temporary copy for the parses that name no script.
    ProgramFolder::setOverride(m_dir.path());
    // Signs in an empty user and names it. The name is what MeHighBidder is judged against, and it
    // is the high bidder on the won page.
    CurrentUser::instance().signIn(std::make_shared<BSN_User>());
    gCurrentUser->EbayName = QStringLiteral("snipetester");
}

void TestParseAuction::cleanupTestCase()
{
    // Reverses initTestCase in the opposite order.
    CurrentUser::instance().signOut();
    ProgramFolder::setOverride(QString());
}

void TestParseAuction::sitePages_data()
{
    // title, CurrentBid, MinimumBid, Quantity, AuctionType, TimeLeft, TimeEnds, NumberOfBids, Location,
    // Country, Seller, HighBidder, MeHighBidder
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    // clang-format off
    QTest::newRow("active") << QStringLiteral("item_active.html")
                            << QStringList{QStringLiteral("Brass ship's clock, working"), QStringLiteral("$12.50"), QStringLiteral("$13.00"), QStringLiteral("1"), QStringLiteral("REG"),
                                           QStringLiteral("2 days, 3 hours +"), QStringLiteral("Dec-14-26 18:04:37 PST"), QStringLiteral("7"),
                                           QStringLiteral("Springfield, Illinois"), QStringLiteral("USA/Chicago"), QStringLiteral("clockworks"), QStringLiteral("tickfan"), QStringLiteral("FALSE")};
    // A private auction leaves the high bidder empty and MeHighBidder Unknown rather than FALSE.
    QTest::newRow("private") << QStringLiteral("item_private.html")
                             << QStringList{QStringLiteral("Sealed letter collection, 1920s"), QStringLiteral("$40.00"), QStringLiteral("$41.00"), QStringLiteral("1"), QStringLiteral("REG"),
                                            QStringLiteral("5 hours, 12 mins"), QStringLiteral("Dec-16-26 09:30:00 PST"), QStringLiteral("3"), QStringLiteral("Portland, Oregon"),
                                            QStringLiteral("USA/Portland"), QStringLiteral("papertrail"), QStringLiteral(""), QStringLiteral("Unknown")};
    // Quantity 10 makes the type DUTCH. An auction of several items isn't judged for the user, so
    // MeHighBidder is Unknown.
    QTest::newRow("multiple items") << QStringLiteral("item_dutch.html")
                                    << QStringList{QStringLiteral("Glass marbles, bag of 50 (10 bags)"), QStringLiteral("$3.25"), QStringLiteral("$3.25"), QStringLiteral("10"),
                                                   QStringLiteral("DUTCH"), QStringLiteral("1 day, 6 hours +"), QStringLiteral("Dec-17-26 12:00:00 PST"), QStringLiteral("4"),
                                                   QStringLiteral("Hamilton, Ontario"), QStringLiteral("Canada"), QStringLiteral("marblemania"), QStringLiteral(""), QStringLiteral("Unknown")};
    // The won page names the signed-in user as high bidder, hence TRUE. Ended pages give "0" as
    // MinimumBid.
    QTest::newRow("ended, won") << QStringLiteral("item_ended_won.html")
                                << QStringList{QStringLiteral("Tin toy robot, boxed"), QStringLiteral("$87.00"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("REG"), QStringLiteral("Auction has Ended"),
                                               QStringLiteral("Dec-08-26 20:15:00 PST"), QStringLiteral("18"), QStringLiteral("Austin, Texas"), QStringLiteral("USA/Austin"),
                                               QStringLiteral("robotroom"), QStringLiteral("snipetester"), QStringLiteral("TRUE")};
    // The title holds a non-ASCII character, so the expected text is built from UTF-8 to match the
    // decoded page.
    QTest::newRow("ended, lost") << QStringLiteral("item_ended_lost.html")
                                 << QStringList{QString::fromUtf8("Fountain pen, gold nib \xe2\x80\x93 14ct"), QStringLiteral("$55.00"),
                                                QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("REG"), QStringLiteral("Auction has Ended"), QStringLiteral("Jun-27-26 07:45:10 PDT"), QStringLiteral("9"),
                                                QStringLiteral("Leeds"), QStringLiteral("United Kingdom"), QStringLiteral("inkwell"), QStringLiteral("penpal77"), QStringLiteral("FALSE")};
    // clang-format on
}

void TestParseAuction::sitePages()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);

    clsEbayAuction a;
    // One fixed item number for all rows, which Parse stores unchanged in ItemNumber.
    a.Parse(sitePage(file), QStringLiteral("3001000001"));
    const QStringList got = {a.title,
                             a.CurrentBid,
                             a.MinimumBid,
                             a.Quantity,
                             a.AuctionType,
                             a.TimeLeft,
                             a.TimeEnds,
                             a.NumberOfBids,
                             a.pageText("AUC_CityLocation"),
                             a.pageText("AUC_CountryRegion"),
                             a.pageText("AUC_Seller"),
                             a.pageText("AUC_HighBidder"),
                             a.MeHighBidder};
    QCOMPARE(got, expected);
    QCOMPARE(a.ItemNumber, QStringLiteral("3001000001"));
    // None of these four fields is filled from these pages.
    QVERIFY(a.TimeStarted.isEmpty() && a.Category.isEmpty() && a.FirstBid.isEmpty() && a.BidIncrement.isEmpty());
}

// A key the script lacks would read the column with the element of the key before it.
void TestParseAuction::pageColumnsHaveTheirKeys_data()
{
    QTest::addColumn<int>("column");
    // One row per grid column that has a page key, named by its caption. Columns without a page
    // key get no row.
    for (int i = 0; i < AucColumns::kCount; ++i) {
        if (kGridColumns[i].pageKey)
            QTest::newRow(kGridColumns[i].caption) << i;
    }
}

void TestParseAuction::pageColumnsHaveTheirKeys()
{
    QFETCH(int, column);
    BNParseScript script;
    // Reads the shipped file from the source tree, not the temporary copy, so this doesn't depend
    // on initTestCase's folder.
    QVERIFY(script.ImportScript(QStringLiteral(ZANDRIFT_SOURCE_DATA "/ebparse.zdx")));
    // A column may name a second key as well. A null key is skipped.
    for (const char *key : {kGridColumns[column].pageKey, kGridColumns[column].pageKey2}) {
        if (key)
            QVERIFY2(GetScriptElem(QLatin1String(key), script), key);
    }
}

void TestParseAuction::editedPages_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // The snippets are exact text of item_active.html. editedPages checks each one is present, so
    // a changed page shows up as a failure instead of a row that tests nothing.
    const QString current = QStringLiteral("Currently</font></td><td width=\"35%\"><b>$12.50</b>");
    const QString seller = QStringLiteral("colspan=\"3\"><a href=\"http://127.0.0.1:8088/aw-cgi/eBayISAPI.dll?"
                                          "ViewFeedback&amp;userid=clockworks\">clockworks</a>");
    const QString high = QStringLiteral("colspan=\"3\"><a href=\"http://127.0.0.1:8088/aw-cgi/eBayISAPI.dll?"
                                        "ViewFeedback&amp;userid=tickfan\">tickfan</a>");
    const QString quantity = QStringLiteral("Quantity</font></td><td><b>1</b>");

    // When the first rule reads "n/a", the current bid comes from a second rule, here the bold
    // text after "Winning bid".
    QTest::newRow("current bid from the second try")
        << current << "Currently</font></td><td><b>n/a</b> Winning bid <b>$9.00</b>"
        << "CurrentBid"
        << "$9.00";
    // The second rule's answer is used even when it is empty: "n/a" is not kept.
    QTest::newRow("second try whatever it gives") << current << "Currently <b>n/a</b>"
                                                  << "CurrentBid"
                                                  << "";
    // Replacing the minimum bid, wherever it appears, with text that isn't a number makes
    // MinimumBid take the current bid, $12.50.
    QTest::newRow("minimum bid no number takes current bid") << "<b>$13.00</b>"
                                                             << "<b>see above</b>"
                                                             << "MinimumBid"
                                                             << "$12.50";
    // MakeBid is found in any case, so the lowercase form still lets the minimum bid be read.
    QTest::newRow("minimum bid only after MakeBid") << "value=\"MakeBid\""
                                                    << "value=\"makebid\""
                                                    << "MinimumBid"
                                                    << "$13.00";
    // With no MakeBid on the page, the minimum bid is "0".
    QTest::newRow("no MakeBid anywhere") << "MakeBid"
                                         << "Bid"
                                         << "MinimumBid"
                                         << "0";
    // A quantity of 5 makes the type DUTCH, and the next row shows it leaves MeHighBidder Unknown.
    QTest::newRow("quantity five is multiple") << quantity << "Quantity</font></td><td><b>5</b>"
                                               << "AuctionType"
                                               << "DUTCH";
    QTest::newRow("quantity five not judged") << quantity << "Quantity</font></td><td><b>5</b>"
                                              << "MeHighBidder"
                                              << "Unknown";
    // An empty quantity gives no type and no judgement of the user.
    QTest::newRow("empty quantity no type") << quantity << "Quantity</font></td><td><b></b>"
                                            << "AuctionType"
                                            << "";
    QTest::newRow("empty quantity not judged") << quantity << "Quantity</font></td><td><b></b>"
                                               << "MeHighBidder"
                                               << "Unknown";
    // An eleven-digit quantity gives no type at all, not DUTCH.
    QTest::newRow("huge quantity no type") << quantity << "Quantity</font></td><td><b>99999999999</b>"
                                           << "AuctionType"
                                           << "";
    // Any casing of "ended" in the time-left text becomes the fixed "Auction has Ended".
    QTest::newRow("ended in any case") << "<b>2 days, 3 hours +</b>"
                                       << "<b>bidding eNdEd</b>"
                                       << "TimeLeft"
                                       << "Auction has Ended";
    // The site's private marker, written in capitals here, still makes the user's status Unknown.
    QTest::newRow("the site's private marker in any case") << high << "colspan=\"3\">USER ID KEPT PRIVATE"
                                                           << "MeHighBidder"
                                                           << "Unknown";
    // The user matches only as the whole text between ">" and "<", in any case: "SnipeTester"
    // does, "snipetester2" doesn't.
    QTest::newRow("user as whole link text") << ">tickfan<"
                                             << ">SnipeTester<"
                                             << "MeHighBidder"
                                             << "TRUE";
    QTest::newRow("user name inside longer name") << ">tickfan<"
                                                  << ">snipetester2<"
                                                  << "MeHighBidder"
                                                  << "FALSE";
    // Seller and high bidder are read from link text only, so plain text gives an empty seller.
    QTest::newRow("seller as plain text") << seller << "colspan=\"3\">clockworks"
                                          << "Seller"
                                          << "";
    // A link with capital-letter tags is still read, spaces included.
    QTest::newRow("seller link in capitals") << seller << "colspan=\"3\"><A HREF=x>Clock Works</A>"
                                             << "Seller"
                                             << "Clock Works";
    // A link with no closing tag gives an empty high bidder.
    QTest::newRow("high bidder link without </A") << high << "colspan=\"3\"><a href=x>tickfan"
                                                  << "HighBidder"
                                                  << "";
    // A link nested in a link gives the literal Unknown as the high bidder.
    QTest::newRow("high bidder link within a link") << high << "colspan=\"3\"><a href=x><a href=y>tickfan</a>"
                                                    << "HighBidder"
                                                    << "Unknown";
    // Tags inside the location are stripped, and only the text between them is kept.
    QTest::newRow("location tags stripped") << "<font size=\"2\">Springfield, Illinois</font>"
                                            << "<i>Springfield</i>, <i>IL</i>"
                                            << "Location"
                                            << "Springfield, IL";
    // An empty country from the first rule falls through to a second rule that reads the bold text
    // after "Country".
    QTest::newRow("country second try") << "Country/Region</font></td><td><b>USA/Chicago</b>"
                                        << "Country/Region</font></td><td><b></b> Country</font><b>USA</b>"
                                        << "Country"
                                        << "USA";
    // The page writes "&" as "&amp;": a person reads the character, once decoded.
    QTest::newRow("title with character references")
        << "<b>Brass ship's clock, working</b>"
        << "<b>Tom &amp; Jerry &lt;b&gt; &#169;&#x263A; &amp;lt; &bogus; &</b>"
        << "title"
        << "Tom & Jerry <b> \u00A9\u263A &lt; &bogus; &";
    // References are decoded in the location as well as in the title.
    QTest::newRow("location with a reference") << "<font size=\"2\">Springfield, Illinois</font>"
                                               << "<i>Barnes &amp; Noble</i>, IL"
                                               << "Location"
                                               << "Barnes & Noble, IL";
    // Only spaces are trimmed: the tab after the leading spaces stays.
    QTest::newRow("title trimmed of blanks only") << "<b>Brass ship's clock, working</b>"
                                                  << "<b>  \tClock  </b>"
                                                  << "title"
                                                  << "\tClock";
    // Neither a control character nor a mark that turns the text around is kept, written as
    // a reference or as the character itself.
    QTest::newRow("title with control and override references")
        << "<b>Brass ship's clock, working</b>"
        << "<b>Clock&#1;&#x7f;&#x85; \u202Egnikrow&#x202c; &#x2066;x&#x2069;&#x200F;</b>"
        << "title"
        << "Clock gnikrow x";
    // The override character is dropped from the location too, rejoining the word.
    QTest::newRow("location with an override") << "<font size=\"2\">Springfield, Illinois</font>"
                                               << "<i>Spring&#x202E;field</i>, IL"
                                               << "Location"
                                               << "Springfield, IL";
    // A raw control character inside the seller's link text is dropped.
    QTest::newRow("seller with a control character") << seller << "colspan=\"3\"><a href=x>clock\x01works</a>"
                                                     << "Seller"
                                                     << "clockworks";
}

void TestParseAuction::editedPages()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    QString page = sitePage(QStringLiteral("item_active.html"));
    QVERIFY2(page.contains(from), qPrintable(from));
    // replace changes every occurrence, not just the first, so a snippet that repeats is edited
    // everywhere.
    page.replace(from, to);
    clsEbayAuction a;
    a.Parse(page, QStringLiteral("1"));
    const QHash<QString, QString> fields = {{QStringLiteral("title"), a.title},
                                            {QStringLiteral("CurrentBid"), a.CurrentBid},
                                            {QStringLiteral("MinimumBid"), a.MinimumBid},
                                            {QStringLiteral("TimeLeft"), a.TimeLeft},
                                            {QStringLiteral("AuctionType"), a.AuctionType},
                                            {QStringLiteral("MeHighBidder"), a.MeHighBidder},
                                            {QStringLiteral("Seller"), a.pageText("AUC_Seller")},
                                            {QStringLiteral("HighBidder"), a.pageText("AUC_HighBidder")},
                                            {QStringLiteral("Location"), a.pageText("AUC_CityLocation")},
                                            {QStringLiteral("Country"), a.pageText("AUC_CountryRegion")}};
    // An unknown field name fails here rather than comparing against QHash's empty default.
    QVERIFY(fields.contains(field));
    QCOMPARE(fields.value(field), expected);
}

// A title far longer than the extraction's window: still found to its end, and cut to the
// column's width, with its length kept to say so.
void TestParseAuction::overlongTitleIsCut()
{
    QString page = sitePage(QStringLiteral("item_active.html"));
    const QString title = QStringLiteral("Brass ship's clock, working");
    QVERIFY(page.contains(title));
    const QString huge = QStringLiteral("A").repeated(100 * 1024);
    page.replace(QStringLiteral("<b>") + title, QStringLiteral("<b>") + huge);
    clsEbayAuction a;
    a.Parse(page, QStringLiteral("1106"));
    // Only the stored title is cut. TitleLength keeps the full 102400 characters.
    QCOMPARE(a.title, huge.left(clsEbayAuction::kTitleWidth));
    QCOMPARE(a.TitleLength, huge.size());
    QCOMPARE(a.CurrentBid, QStringLiteral("$12.50")); // the rest of the page is read as before

    // Parsing a normal page into the same object resets TitleLength to the short title's size, so
    // the length isn't left over from the huge one.
    a.Parse(sitePage(QStringLiteral("item_active.html")), QStringLiteral("1"));
    QCOMPARE(a.title, title);
    QCOMPARE(a.TitleLength, title.size());
}

void TestParseAuction::failedStepsKeepFields()
{
    clsEbayAuction a;
    a.Parse(sitePage(QStringLiteral("item_active.html")), QStringLiteral("1"));
    // The title's closing tag is missing: that extraction fails and the old title stays, while
    // the current bid's Catch is simply absent, which is an empty answer, not a failure.
    a.Parse(QStringLiteral("<font size=\"4\" face=\"Arial\"><b>Other title"), QStringLiteral("2"));
    QCOMPARE(a.title, QStringLiteral("Brass ship's clock, working"));
    QCOMPARE(a.CurrentBid, QString());
    // ItemNumber follows each call, whatever else fails.
    QCOMPARE(a.ItemNumber, QStringLiteral("2"));

    // A key the script lacks: the extraction runs with the element of the last lookup that worked
    // (here the high-bidder test, a TRUEFALSE of the bidder row).
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("ebparse.zdx"));
    QByteArray text = shippedScript();
    // Renaming the key at a line start removes TIMEENDS from the script and leaves every other
    // line unchanged.
    text.replace("\nTIMEENDS =", "\nNOT_TIMEENDS =");
    writeFile(script, text);
    clsEbayAuction b;
    b.Parse(sitePage(QStringLiteral("item_active.html")), QStringLiteral("1"), script);
    QCOMPARE(b.TimeEnds, QStringLiteral("False"));
    // A later field with a key of its own is read correctly again.
    QCOMPARE(b.NumberOfBids, QStringLiteral("7"));
}

void TestParseAuction::longScriptReadOncePerChange()
{
    // The shipped script behind a million comment lines, last written an hour ago: read once,
    // it serves page after page; reading it for each of them would take many minutes.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("ebparse.zdx"));
    QByteArray text;
    text.reserve(20 * 1000 * 1000);
    // Each comment line is 26 bytes, so about 26 million bytes come before the real script.
    for (int i = 0; i < 1000000; ++i)
        text += "' a note the reader skips\n";
    text += shippedScript();
    writeFile(script, text);
    QFile file(script);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Backdating the file by an hour means the rewrite below gives it a newer modification time,
    // while the edit keeps its size.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    const QString page = sitePage(QStringLiteral("item_active.html"));
    // 200 parses of one page through separate objects, each of which must still get the title.
    for (int i = 0; i < 200; ++i) {
        clsEbayAuction a;
        a.Parse(page, QStringLiteral("1"), script);
        QCOMPARE(a.title, QStringLiteral("Brass ship's clock, working"));
    }

    // An edit of the same length, a moment later, that the title no longer matches: the next
    // page reads the new script.
    text.replace("\nTITLE = <b>,</b>,", "\nTITLE = <b>,</B>,");
    writeFile(script, text);
    clsEbayAuction edited;
    edited.Parse(page, QStringLiteral("1"), script);
    QCOMPARE(edited.title, QString());
}

void TestParseAuction::withoutScript()
{
    QTemporaryDir dir;
    clsEbayAuction a;
    // A script path that doesn't exist, inside a fresh folder.
    a.Parse(sitePage(QStringLiteral("item_ended_won.html")), QStringLiteral("4"),
            dir.filePath(QStringLiteral("missing.zdx")));
    QCOMPARE(a.ItemNumber, QStringLiteral("4"));
    // Even with no script, the ended page gives "0" as minimum bid and Unknown for the user.
    QCOMPARE(a.MinimumBid, QStringLiteral("0"));
    QCOMPARE(a.MeHighBidder, QStringLiteral("Unknown"));
    QVERIFY(a.title.isEmpty() && a.CurrentBid.isEmpty() && a.TimeLeft.isEmpty() && a.pageText("AUC_Seller").isEmpty());

    clsEbayAuction b;
    b.Parse(sitePage(QStringLiteral("item_active.html")), QStringLiteral("1"),
            dir.filePath(QStringLiteral("missing.zdx")));
    QCOMPARE(b.MinimumBid, QString()); // copied from the empty current bid
}

void TestParseAuction::stripTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // StripTags takes the text from the first "<" to the first ">" after it and removes that exact
    // text everywhere, then repeats. It stops when no "<" is left, when a ">" comes before the
    // first "<", or when a "<" has no ">" after it.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no tags") << "Leeds"
                             << "Leeds";
    QTest::newRow("tags") << "<font size=2><b>Leeds</b></font>"
                          << "Leeds";
    // The first pass removes "<i>" at both places, leaving "ab".
    QTest::newRow("same tag twice in one pass") << "<i>a<i>b"
                                                << "ab";
    QTest::newRow("lone > first stops") << "a > b <i>c</i>"
                                        << "a > b <i>c</i>";
    QTest::newRow("lone > after tags") << "<b>x</b> > y"
                                       << "x > y";
    // Removing "<i>" everywhere leaves "a<b>", and the next pass removes the "<b>" that removal
    // formed.
    QTest::newRow("tag formed by removal") << "<i>a<<i>b>"
                                           << "a";
    // The first tag is "<<b>", from the first "<" to the first ">". Removing it leaves ">x", which
    // then stops.
    QTest::newRow("from first < to first >") << "<<b>>x"
                                             << ">x";
    // Removing "<b>" at both places leaves "x>yz<i>", where ">" now precedes "<", so "<i>" stays.
    QTest::newRow("lone > between copies") << "<b>x>y<b>z<i>"
                                           << "x>yz<i>";
    QTest::newRow("unclosed <") << "a <b"
                                << "a <b";
    // Removing "<B>" doesn't touch "<b>". That one goes on the next pass.
    QTest::newRow("removal is case exact") << "<B>x<b>"
                                           << "x";
}

void TestParseAuction::stripTags()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString inPlace = text;
    // The text is changed in place and also returned, and both are compared.
    QCOMPARE(clsEbayAuction::StripTags(inPlace), expected);
    QCOMPARE(inPlace, expected);
}

void TestParseAuction::stripTagsOfAHugeLocation()
{
    // Four hundred thousand different tags, each around one letter: removing them one by one,
    // each over the whole text, would take many minutes.
    QString text;
    QString expected;
    for (int i = 0; i < 400000; ++i) {
        // Each piece is a span with its own id, one letter cycling from a to z, and a closing span
        // that repeats throughout.
        text += QStringLiteral("<span id=%1>").arg(i) + QLatin1Char('a' + i % 26) + QStringLiteral("</span>");
        expected += QLatin1Char('a' + i % 26);
    }
    // The lone ">" ends stripping, so "<i>kept</i>" stays. "<span id=7>" still goes, because it
    // repeats a tag already removed everywhere in an earlier pass.
    text += QStringLiteral(" > <i>kept</i><span id=7>");
    expected += QStringLiteral(" > <i>kept</i>");
    QCOMPARE(clsEbayAuction::StripTags(text), expected);
}

// A bidder id that holds the word is no private auction: the site's marker, as the script
// names it, is. A script that names none keeps to the word.
void TestParseAuction::onlyTheSitesMarkerIsPrivate_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("highBid"); // the bidder area's text
    QTest::addColumn<QByteArray>("catchText");
    QTest::addColumn<QString>("expected");
    // Builds the bidder area as a feedback link whose text is the id, followed by a count.
    const auto link = [](const char *id) {
        return QStringLiteral(
                   "<a href=\"http://127.0.0.1:8088/aw-cgi/eBayISAPI.dll?ViewFeedback&amp;userid=%1\">%1</a> "
                   "(3)")
            .arg(QLatin1String(id));
    };
    // The marker as the shipped script's TRUEFALSE rule names it.
    const QByteArray shipped = "User ID kept private";
    // An id that merely contains "private" is a real bidder: FALSE for another user, and TRUE when
    // it is the user.
    QTest::newRow("privateer holds it") << "snipetester" << link("privateer") << shipped << "FALSE";
    QTest::newRow("private_joe holds it") << "snipetester" << link("private_joe") << shipped << "FALSE";
    QTest::newRow("the user private_joe holds it") << "private_joe" << link("private_joe") << shipped << "TRUE";
    QTest::newRow("the user privateer holds it") << "privateer" << link("privateer") << shipped << "TRUE";
    QTest::newRow("the site's marker") << "snipetester"
                                       << "User ID kept private" << shipped << "Unknown";
    QTest::newRow("a script without a marker") << "snipetester"
                                               << "private listing" << QByteArray() << "Unknown";
}

void TestParseAuction::onlyTheSitesMarkerIsPrivate()
{
    QFETCH(QString, user);
    QFETCH(QString, highBid);
    QFETCH(QByteArray, catchText);
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("ebparse.zdx"));
    QByteArray text = shippedScript();
    // Confirms the shipped rule still has this form, so the replace below really changes the
    // Catch.
    QVERIFY(text.contains("</tr>," + QByteArray("User ID kept private") + ",1,0,TRUEFALSE"));
    text.replace("</tr>,User ID kept private,", "</tr>," + catchText + ",");
    writeFile(script, text);
    QString page = sitePage(QStringLiteral("item_ended_lost.html"));
    // Captures the text before and after the high-bid cell, so that only its content is swapped.
    static const QRegularExpression area(QStringLiteral("(High bid</font></td><td colspan=\"3\">).*(</td></tr>)"));
    QVERIFY(page.contains(area));
    page.replace(area, QStringLiteral("\\1") + highBid + QStringLiteral("\\2"));
    const QString before = gCurrentUser->EbayName;
    gCurrentUser->EbayName = user;
    clsEbayAuction a;
    a.Parse(page, QStringLiteral("1"), script);
    // The name is restored before QTEST because a failed QTEST returns from the slot and would
    // leave the wrong name for later tests.
    gCurrentUser->EbayName = before;
    QTEST(a.MeHighBidder, "expected");
}

void TestParseAuction::nobodySignedIn()
{
    // Without a site name to look for, "><" would match any row: the answer stays unknown.
    const UserPtr signedIn = gCurrentUser;
    // The first pass has nobody signed in. The second has a user whose site name is empty.
    for (const QString &name : {QString(), QStringLiteral("none")}) {
        CurrentUser::instance().signOut();
        if (!name.isEmpty()) {
            CurrentUser::instance().signIn(std::make_shared<BSN_User>());
            gCurrentUser->EbayName = QString();
        }
        clsEbayAuction a;
        a.Parse(sitePage(QStringLiteral("item_active.html")), QStringLiteral("3001000001"));
        QCOMPARE(a.MeHighBidder, QStringLiteral("Unknown"));
    }
    // Puts back the user from initTestCase for the slots that follow.
    CurrentUser::instance().signIn(signedIn);
}

void TestParseAuction::realPagesDoNotBreakIt()
{
    // A folder of saved real pages beside the checkout. Without it the test is skipped.
    const QDir dir(QStringLiteral(ZANDRIFT_TEST_DATA "/../../../shared/realpages"));
    const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    if (pages.isEmpty())
        QSKIP("shared/realpages is not beside the clone");
    for (const QString &name : pages) {
        const QString page = readPage(dir.filePath(name));
        // A page under 1000 characters is taken as a wrong or empty save and fails the test.
        QVERIFY2(page.size() > 1000, qPrintable(name));
        clsEbayAuction a;
        a.Parse(page, QStringLiteral("1"));
        // Whatever the fields hold, the fixed rules hold.
        QVERIFY2(a.MeHighBidder == QStringLiteral("TRUE") || a.MeHighBidder == QStringLiteral("FALSE") ||
                     a.MeHighBidder == QStringLiteral("Unknown"),
                 qPrintable(name));
        QVERIFY2(a.AuctionType.isEmpty() || a.AuctionType == QStringLiteral("REG") ||
                     a.AuctionType == QStringLiteral("DUTCH"),
                 qPrintable(name));
        // Cut pages end anywhere: at each tenth of the page.
        for (int cut = 1; cut < 10; ++cut) {
            clsEbayAuction b;
            // No result is checked for the cut pages: the parse only has to return.
            b.Parse(page.left(page.size() * cut / 10), QStringLiteral("1"));
        }
    }
}

QTEST_GUILESS_MAIN(TestParseAuction)
#include "TestParseAuction.moc"
