/*
 * Checks BNHTMLExtract's Extract against rows that place the Catch text and the open and close
 * anchors just inside or just outside each command's window, then checks Window, IndexOf and that
 * Extract leaves its inputs alone. Each extract_data row gives the anchors, the Catch, a case
 * number, the page and the command, with the text and success flag expected back, and extract
 * makes the call once per row. The rows show three windows. FORWARD with case 1 reads up to 500
 * characters from the Catch but never the page's last character. A higher case number reads to the
 * page end. BACKSLIP looks back up to 250 characters from the close anchor.
 */
#include "engine/BNHTMLExtract.h"

#include <QTest>

// The extraction commands and their windows, at the edges where positions matter.
class TestExtract : public QObject
{
    Q_OBJECT

private slots:
    void extract_data();
    void extract();
    void windowStopsShortOfPageEnd();
    void pageIsNotChanged();
    void caseBlindSearch_data();
    void caseBlindSearch();
};

namespace {

// Builds filler of n copies of c, so a row can put an anchor at an exact offset from the Catch.
QString pad(qsizetype n, char c = 'x')
{
    return QString(n, QLatin1Char(c));
}

} // namespace

// An absent Catch or open anchor gives an empty answer with success. An open anchor whose close
// can't be found gives an empty answer with failure, and the ok column tells the two apart.
void TestExtract::extract_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("catchText");
    QTest::addColumn<int>("caseNumber");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("ok");

    const QString b = QStringLiteral("<b>"), eb = QStringLiteral("</b>");
    const QString F = QStringLiteral("FORWARD"), B = QStringLiteral("BACKSLIP"), T = QStringLiteral("TRUEFALSE");

    // TRUEFALSE answers from the stretch between the anchors, not from the Catch position.
    QTest::newRow("tf catch between anchors")
        << b << eb << "kept private" << 1 << "x<b>User kept private</b>" << T << "TRUE" << true;
    // The Catch appears twice but only outside the anchors, so the answer is the mixed-case False,
    // not an empty string.
    QTest::newRow("tf catch outside anchors")
        << b << eb << "private" << 1 << "private <b>tickfan</b> private" << T << "False" << true;
    QTest::newRow("tf any case") << b << eb << "private" << 1 << "<B>PRIVATE</B>"
                                 << "truefalse"
                                 << "TRUE" << true;
    // The stretch starts one past the open anchor's first character: in "<b>abc</b>" it begins at
    // "b>abc", so "<b" is not in it. It runs through the close anchor's first character, which is
    // why "c<" is found in the next row.
    QTest::newRow("tf stretch begins after open's first char")
        << b << eb << "<b" << 1 << "<b>abc</b>" << T << "False" << true;
    QTest::newRow("tf stretch ends with close's first char")
        << b << eb << "c<" << 1 << "<b>abc</b>" << T << "TRUE" << true;
    // A missing anchor on either side gives an empty answer that still counts as success.
    QTest::newRow("tf no open") << b << eb << "a" << 1 << "abc</b>" << T << "" << true;
    QTest::newRow("tf no close") << b << eb << "a" << 1 << "<b>abc" << T << "" << true;
    QTest::newRow("tf case number ignored") << b << eb << "abc" << 7 << "<b>abc</b>" << T << "TRUE" << true;

    QTest::newRow("fw plain") << b << eb << "Currently" << 1 << "x Currently <b>$12.50</b> y" << F << "$12.50" << true;
    QTest::newRow("fw command any case") << b << eb << "currently" << 1 << "CURRENTLY <B>1</b>."
                                         << "Forward"
                                         << "1" << true;
    // Unlike the Catch and the command, the close anchor is matched case exact here: "</B>" is not
    // "</b>", so the open is found but the close isn't, and the call fails.
    QTest::newRow("fw close tag case exact")
        << b << eb << "Currently" << 1 << "Currently <B>$1</B>." << F << "" << false;
    QTest::newRow("fw no close") << b << eb << "Currently" << 1 << "Currently <b>$1" << F << "" << false;
    QTest::newRow("fw no catch") << b << eb << "Currently" << 1 << "<b>$1</b>" << F << "" << true;
    QTest::newRow("fw no open in window") << b << eb << "Currently" << 1 << "Currently $1</b>" << F << "" << true;
    QTest::newRow("fw open before catch not seen")
        << b << eb << "Currently" << 1 << "<b>1</b> Currently 2</b>" << F << "" << true;
    // The Catch at 0 and 491 filler put "<b>" at 492 and "</b>" at 496 to 499, the window's last
    // index, so "1" is read. With 492 filler the close ends at 500 and fails. With 497 the open
    // starts at 498 and never fits, which is empty with success.
    QTest::newRow("fw anchors end on window's last char")
        << b << eb << QStringLiteral("C") << 1 << QStringLiteral("C") + pad(491) + QStringLiteral("<b>1</b>") + pad(10)
        << F << QStringLiteral("1") << true;
    QTest::newRow("fw close crosses window end")
        << b << eb << QStringLiteral("C") << 1 << QStringLiteral("C") + pad(492) + QStringLiteral("<b>1</b>") + pad(10)
        << F << QStringLiteral("") << false;
    QTest::newRow("fw open crosses window end")
        << b << eb << QStringLiteral("C") << 1 << QStringLiteral("C") + pad(497) + QStringLiteral("<b>1</b>") + pad(10)
        << F << QStringLiteral("") << true;
    // Nine characters from the Catch to the end, and the window drops the last one, so only "</b"
    // remains and the close isn't found.
    QTest::newRow("fw close at page end is cut off") << b << eb << "C" << 1 << "C<b>1</b>" << F << "" << false;
    QTest::newRow("fw close one before page end") << b << eb << "C" << 1 << "C<b>1</b>." << F << "1" << true;
    // With the Catch on the page's last index the window has nothing after it to search, so the
    // answer is empty with success.
    QTest::newRow("fw catch is last char") << b << eb << "C" << 1 << "<b>1</b>C" << F << "" << true;
    QTest::newRow("fw empty page") << b << eb << "C" << 1 << "" << F << "" << true;
    // An empty close anchor gives an empty answer with success, not everything up to some end.
    QTest::newRow("fw empty close takes nothing") << b << ""
                                                  << "C" << 1 << "C<b>1</b>." << F << "" << true;
    // A case number below 1 is treated like 1.
    QTest::newRow("fw negative case number is first occurrence")
        << b << eb << "item" << -3 << "item<b>1</b> item<b>2</b>." << F << "1" << true;

    // Three Catch matches, each followed by its own bold value, for picking the nth one.
    const QString three = QStringLiteral("item<b>one</b> item<b>two</b> item<b>three</b>.");
    QTest::newRow("nth 2") << b << eb << "item" << 2 << three << F << "two" << true;
    QTest::newRow("nth 3") << b << eb << "item" << 3 << three << F << "three" << true;
    // Asking past the last match keeps the last one found instead of failing.
    QTest::newRow("nth 5 of 3 stays at last") << b << eb << "item" << 5 << three << F << "three" << true;
    QTest::newRow("nth 3 of 2 stays at second")
        << b << eb << "item" << 3 << "item<b>one</b> item<b>two</b>." << F << "two" << true;
    // After each match the search moves on by the open anchor's length, not the Catch's. From "ab"
    // at 0 it resumes at 3, skips the "ab" at 2 and lands on the one at 12, so the answer is "2".
    QTest::newRow("nth skips open-tag length") << b << eb << "ab" << 2 << "abab<b>1</b>ab<b>2</b>." << F << "2" << true;
    // With an empty open anchor the step is zero, so the search stays on the first "ab". The empty
    // open is found at that same spot, which gives "ab1".
    QTest::newRow("nth empty open never moves") << "" << eb << "ab" << 2 << "ab1</b> ab2</b>." << F << "ab1" << true;
    // Past case 1 the window isn't capped at 500: here the anchors sit more than 800 characters
    // after the second match.
    QTest::newRow("nth window has no 500 limit")
        << b << eb << QStringLiteral("item") << 2
        << QStringLiteral("item item") + pad(800) + QStringLiteral("<b>far</b>") << F << QStringLiteral("far") << true;
    // This window also includes the page's last character, so a close anchor that ends the page is
    // found, unlike with case 1.
    QTest::newRow("nth window runs to page end") << b << eb << "item" << 2 << "item item<b>1</b>" << F << "1" << true;

    const QString head = QStringLiteral("Seller");
    // The close sits at index 105, fewer than 250 characters from the page start, so BACKSLIP
    // fails.
    QTest::newRow("bs close 100 in") << QStringLiteral(">") << eb << head << 1
                                     << head + pad(94) + QStringLiteral(">name</b>") << B << QStringLiteral("")
                                     << false;
    // The close sits at 263, so the look-back covers 13 to 262. Of the two ">" in it, the last
    // one, at 258, opens the answer "name".
    QTest::newRow("bs close 300 in takes last open")
        << QStringLiteral(">") << eb << head << 1 << head + pad(250) + QStringLiteral(">a>name</b>") + pad(5) << B
        << QStringLiteral("name") << true;
    // With no open anchor in the look-back, the answer is all 250 characters before the close at
    // 300, here only filler.
    QTest::newRow("bs close 300 in without open")
        << QStringLiteral(">") << eb << head << 1 << head + pad(294) + QStringLiteral("</b>") + pad(5) << B << pad(250)
        << true;
    // A close at exactly 250 still fits, and the answer runs from index 0 through the Catch and
    // filler. A close at 249, in the next row, fails.
    QTest::newRow("bs close after 250 chars")
        << QStringLiteral("#") << eb << head << 1 << head + pad(244) + QStringLiteral("</b>.") << B
        << QStringLiteral("Seller") + pad(244) << true;
    QTest::newRow("bs close after 249 chars")
        << QStringLiteral("#") << eb << head << 1 << head + pad(243) + QStringLiteral("</b>.") << B
        << QStringLiteral("") << false;
    // BACKSLIP, unlike FORWARD, finds the close anchor in any case.
    QTest::newRow("bs close any case") << QStringLiteral(">") << eb << head << 1
                                       << head + pad(300) + QStringLiteral(">x</B>.") << B << QStringLiteral("x")
                                       << true;
    QTest::newRow("bs no close") << ">" << eb << head << 1 << head + pad(300) << B << "" << false;
    // The close must still fall inside the 500-character window from the Catch.
    QTest::newRow("bs close outside 500 window")
        << QStringLiteral(">") << eb << head << 1 << head + pad(600) + QStringLiteral(">x</b>.") << B
        << QStringLiteral("") << false;
    QTest::newRow("bs no catch") << QStringLiteral(">") << eb << head << 1 << pad(300) + QStringLiteral(">x</b>.") << B
                                 << QStringLiteral("") << true;

    // An unknown command, like an empty one, gives an empty answer and reports success.
    QTest::newRow("other command") << b << eb << "C" << 1 << "C<b>1</b>."
                                   << "GRAB"
                                   << "" << true;
    QTest::newRow("empty command") << b << eb << "C" << 1 << "C<b>1</b>."
                                   << ""
                                   << "" << true;
}

void TestExtract::extract()
{
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(QString, catchText);
    QFETCH(int, caseNumber);
    QFETCH(QString, page);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    QFETCH(bool, ok);

    BNHTMLExtract extract;
    // Starting the flag at the opposite of the expected value makes the check fail unless Extract
    // actually writes it.
    bool succeeded = !ok;
    const QString result = extract.Extract(open, close, catchText, qint16(caseNumber), page, command, &succeeded);
    QCOMPARE(succeeded, ok);
    QCOMPARE(result, expected);
}

void TestExtract::windowStopsShortOfPageEnd()
{
    // Ten characters from the Catch match to the end, both included: a window of nine.
    const QString page = QStringLiteral("abcCatch12");
    // The Catch is found in any case. "Catch12" is seven characters from the match, and the window
    // keeps six.
    QCOMPARE(BNHTMLExtract::Window(page, {}, QStringLiteral("CATCH"), 1).toString(), QStringLiteral("Catch1"));
    const QString ten = QStringLiteral("..Catch123X");
    // Case 0 gives the same kind of window: "Catch123X" is nine characters from the match, and the
    // window keeps eight.
    QCOMPARE(BNHTMLExtract::Window(ten, {}, QStringLiteral("catch"), 0).size(), 8);
    const QString longPage = QStringLiteral("Catch") + pad(1000);
    // From a 1005-character page the window is capped at 500.
    QCOMPARE(BNHTMLExtract::Window(longPage, {}, QStringLiteral("catch"), 1).size(), 500);
    // isNull rather than isEmpty is checked, so an absent Catch is told apart from an empty
    // window.
    QVERIFY(BNHTMLExtract::Window(longPage, {}, QStringLiteral("absent"), 1).isNull());
}

void TestExtract::pageIsNotChanged()
{
    const QString page = QStringLiteral("Currently <b>$1</b>.");
    const QString copy = page;
    const QString open = QStringLiteral("<b>"), close = QStringLiteral("</b>"), c = QStringLiteral("currently");
    // Called without the success flag, which therefore has a default. Page and anchors are
    // compared afterwards to show they are only read.
    BNHTMLExtract().Extract(open, close, c, 1, page, QStringLiteral("FORWARD"));
    QCOMPARE(page, copy);
    QCOMPARE(open, QStringLiteral("<b>"));
}

// Rows for IndexOf with case ignored: near misses, a start past an earlier match, a match ending
// on the last character, a needle longer than what is left, non-ASCII text and a needle that
// starts with a non-letter.
void TestExtract::caseBlindSearch_data()
{
    QTest::addColumn<QString>("hay");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("from");

    QTest::newRow("other case first") << "xx current CURRENTLY"
                                      << "Currently" << 0;
    QTest::newRow("near misses") << "Curr cURRENTL currentlY"
                                 << "CURRENTLY" << 0;
    QTest::newRow("from past a match") << "<b>1</b><B>2</B>"
                                       << "<b>" << 1;
    QTest::newRow("match at the very end") << "....<B>"
                                           << "<b>" << 0;
    QTest::newRow("needle longer than rest") << "abc<b"
                                             << "<b>" << 0;
    QTest::newRow("long s folds to s") << QString::fromUtf8("Å¿"
                                                            "eller")
                                       << "Seller" << 0;
    QTest::newRow("kelvin sign folds to k") << QString::fromUtf8("âª"
                                                                 "EY")
                                            << "key" << 0;
    QTest::newRow("accented first letter")
        << QString::fromUtf8("ÃtÃ© Ã©TÃ") << QString::fromUtf8("Ã©tÃ©") << 1;
    QTest::newRow("no letter first") << "# OF BIDS"
                                     << "# of bids" << 0;
    QTest::newRow("absent") << "nothing here"
                            << "Quantity" << 0;
}

void TestExtract::caseBlindSearch()
{
    QFETCH(QString, hay);
    QFETCH(QString, needle);
    QFETCH(int, from);
    // Qt's own case-insensitive QStringView::indexOf is the reference, so a row passes only if
    // both agree on the index, including -1 when the needle is absent.
    QCOMPARE(BNHTMLExtract::IndexOf(hay, needle, from, Qt::CaseInsensitive),
             QStringView(hay).indexOf(needle, from, Qt::CaseInsensitive));
}

// Runs the slots without a GUI application object. The moc include supplies the Q_OBJECT code for
// a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestExtract)
#include "TestExtract.moc"
