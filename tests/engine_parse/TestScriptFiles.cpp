/*
 * Exercises the script and URL file loaders on files written into a fresh temporary folder for
 * each test row. BNParseScript::ImportScript reads key = value records into ScriptElements,
 * GetScriptElem splits one record's value into the comma-separated fields of an element, and
 * ebayURLS::Load reads key|value records into named URL fields. init points ProgramFolder at the
 * temporary folder and clears gURLs, so UseURLs, which keeps the set it first loads from
 * eburl.zdx, starts unloaded in each test; cleanup undoes both. The shipped data files are also
 * checked for the keys and addresses the engine relies on.
 */
#include "engine/BNParseScripElem.h"
#include "engine/BNParseScript.h"
#include "engine/CommandLine.h"
#include "engine/ebayURLS.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The record format shared by eburl.zdx and ebparse.zdx, the element builder, and the
// page-address list of the run.
class TestScriptFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scriptRecords_data();
    void scriptRecords();
    void scriptFileErrors_data();
    void scriptFileErrors();
    void fileOverThe16BitLimit();
    void emptyKeySeparatorKeepsAllUnkeyed();

    void element_data();
    void element();
    void shippedScriptHasEveryKey();

    void urlFile_data();
    void urlFile();
    void urlsCreatedOnFirstUse();

private:
    // Writes bytes to a file of that name in the temporary folder and returns its path; a failed
    // open or short write stops the run with qFatal, since later checks would otherwise read a
    // missing or truncated file.
    QString write(const QString &name, const QByteArray &bytes);
    // Replaced by each init, so no file written for one row is seen by the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QString TestScriptFiles::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestScriptFiles::init()
{
    // Qt calls init before every row of a data-driven test, so each row gets its own empty folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Program-folder lookups, such as UseURLs finding eburl.zdx, resolve to this folder from here
    // on.
    ProgramFolder::setOverride(m_dir->path());
    // Drops any URL set kept from an earlier test so UseURLs has to load again.
    gURLs.reset();
}

void TestScriptFiles::cleanup()
{
    // Clears the global set and the override so neither leaks into the next test or past the run.
    gURLs.reset();
    ProgramFolder::setOverride(QString());
}

void TestScriptFiles::scriptRecords_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("keyed");

    // keyed counts records that have a key; lines without a separator are kept but unkeyed, which
    // is why the comment-line row below counts only 1.
    QTest::newRow("lf") << QByteArray("A = 1\nB = 2\n") << "B"
                        << "2" << 2;
    QTest::newRow("cr lf") << QByteArray("A = 1\r\nB = 2\r\n") << "B"
                           << "2" << 2;
    QTest::newRow("cr lf first") << QByteArray("A = 1\r\nB = 2\r\n") << "A"
                                 << "1" << 2;
    QTest::newRow("last line without lf") << QByteArray("A = 1\nB = 2") << "B"
                                          << "2" << 2;
    // Only the first = separates key from value; later ones stay in the value.
    QTest::newRow("value holds =") << QByteArray("TIMEENDS = <font size=\"2\">,</font>,Ends,1,0,FORWARD\n")
                                   << "TIMEENDS"
                                   << "<font size=\"2\">,</font>,Ends,1,0,FORWARD" << 1;
    QTest::newRow("key without regard to case") << QByteArray("Seller = v\n") << "SELLER"
                                                << "v" << 1;
    QTest::newRow("lines without separator") << QByteArray("a comment\n\n  \nA = 1\n") << "A"
                                             << "1" << 1;
    // Only blanks are trimmed around the value: the trailing space goes but the leading tab stays.
    QTest::newRow("only blanks trimmed") << QByteArray("A =\t1 \n") << "A"
                                         << "\t1" << 1;
    QTest::newRow("empty value") << QByteArray("A =\n") << "A"
                                 << "" << 1;
    // Each file byte becomes one character by Windows-1252, so 0x81 stays U+0081 rather than being
    // dropped or replaced.
    QTest::newRow("one byte per character") << QByteArray("A = caf\xe9\x96\x81\n") << "A"
                                            << QString::fromUtf8("caf\xc3\xa9\xe2\x80\x93") + QChar(0x81) << 1;
}

// Imports the row's file as ebparse.zdx, looks the key up without regard to case, and checks both
// the value and how many records are keyed.
void TestScriptFiles::scriptRecords()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, keyed);

    BNParseScript script;
    QString error;
    QVERIFY2(script.ImportScript(write(QStringLiteral("ebparse.zdx"), file), &error), qPrintable(error));
    QString got;
    QVERIFY(script.ScriptElements.lookup(key, &got));
    QCOMPARE(got, value);
    QCOMPARE(script.ScriptElements.keyedCount(), qsizetype(keyed));
}

void TestScriptFiles::scriptFileErrors_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("message"); // null: any

    // The message quotes the key as written and the 1-based line of its second occurrence.
    QTest::newRow("duplicate key") << QByteArray("A = 1\nB = 2\nA = 3\n") << true
                                   << QStringLiteral("Duplicate key \"A\" in line 3.");
    QTest::newRow("duplicate key in other case") << QByteArray("Seller = 1\nSELLER = 2\n") << true << QString();
    // Keys are compared after trimming, so " A" clashes with "A" despite the blank and the mixed
    // line endings.
    QTest::newRow("duplicate key with blanks") << QByteArray("A = 1\r\n A=2\n") << true << QString();
    // A key that looks like a place holder is said as written.
    QTest::newRow("duplicate key %1") << QByteArray("%1 = a\n%1 = b\n") << true
                                      << QStringLiteral("Duplicate key \"%1\" in line 2.");
    QTest::newRow("duplicate key %2%1") << QByteArray("x\n%2%1 = a\n%2%1 = b\n") << true
                                        << QStringLiteral("Duplicate key \"%2%1\" in line 3.");
    QTest::newRow("missing file") << QByteArray() << false << QString();
}

// A failed import leaves ScriptElements empty: records read before the failing line are discarded
// too, so even key B is not found afterwards.
void TestScriptFiles::scriptFileErrors()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, exists);

    const QString path =
        exists ? write(QStringLiteral("ebparse.zdx"), file) : m_dir->filePath(QStringLiteral("absent.zdx"));
    BNParseScript script;
    QString error;
    QVERIFY(!script.ImportScript(path, &error));
    QVERIFY(!error.isEmpty());
    QFETCH(QString, message);
    if (!message.isNull())
        QCOMPARE(error, message);
    QCOMPARE(script.ScriptElements.count(), qsizetype(0));
    QVERIFY(!GetScriptElem(QStringLiteral("B"), script));
}

void TestScriptFiles::fileOverThe16BitLimit()
{
    // The old 16-bit position limit is gone: records far past character 32,767 still load.
    QByteArray file = "FIRST = a,b,c,1,0,FORWARD\n";
    // 2000 lines of 56 bytes each put LAST about 112,000 bytes into the file.
    for (int i = 0; i < 2000; ++i)
        file += "a comment line padding the file well past the old limit\n";
    // No final line feed, so the last record is also read up to the end of the file.
    file += "LAST = x,y,z,2,0,BACKSLIP";
    QVERIFY(file.size() > 100000);

    BNParseScript script;
    QString error;
    QVERIFY2(script.ImportScript(write(QStringLiteral("ebparse.zdx"), file), &error), qPrintable(error));
    // Looked up in lower case; CaseNumber comes from the fourth field and xType from the sixth.
    const auto last = GetScriptElem(QStringLiteral("last"), script);
    QVERIFY(last);
    QCOMPARE(last->CaseNumber, qint16(2));
    QCOMPARE(last->xType, QStringLiteral("BACKSLIP"));
}

void TestScriptFiles::emptyKeySeparatorKeepsAllUnkeyed()
{
    CommandLine cl;
    // Split on line feeds, the text gives three entries, the last empty after the final \n; with
    // an empty key separator none is keyed, so the repeated A=1 is no duplicate and the split
    // succeeds.
    QVERIFY(cl.SplitArgs(1, QStringLiteral("A=1\r\nA=1\n"), QStringLiteral("\n"), QString()));
    QCOMPARE(cl.colParams->count(), qsizetype(3));
    QCOMPARE(cl.colParams->keyedCount(), qsizetype(0));
    cl.ClearArgs();
    // ClearArgs releases the collection itself rather than emptying it.
    QVERIFY(!cl.colParams);
    // Each character 13 is replaced by character 32 one for one, so two carriage returns become
    // two blanks.
    QCOMPARE(CommandLine::DeNullify(QStringLiteral("a\r\rb"), 13, 32), QStringLiteral("a  b"));
}

void TestScriptFiles::element_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("built");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("catchText");
    QTest::addColumn<int>("caseNumber");
    QTest::addColumn<QString>("command");

    // Fields are open tag, close tag, catch text, case number, a fifth field not checked here, and
    // the command.
    QTest::newRow("six fields") << "<b>,</b>,Currently,1,anything,FORWARD" << true << "<b>"
                                << "</b>"
                                << "Currently" << 1 << "FORWARD";
    QTest::newRow("seventh field ignored") << "a,b,c,3,e,BACKSLIP,extra" << true << "a"
                                           << "b"
                                           << "c" << 3 << "BACKSLIP";
    // Only a field that is exactly VBLF becomes a line feed; a leading blank or lower case keeps
    // it literal, as the next two rows show.
    QTest::newRow("VBLF is a line feed") << "VBLF,VBLF,c,1,e,FORWARD" << true << "\n"
                                         << "\n"
                                         << "c" << 1 << "FORWARD";
    QTest::newRow("VBLF after a blank stays") << "a, VBLF,c,1,e,FORWARD" << true << "a"
                                              << " VBLF"
                                              << "c" << 1 << "FORWARD";
    QTest::newRow("vblf in lower case stays") << "vblf,b,c,1,e,FORWARD" << true << "vblf"
                                              << "b"
                                              << "c" << 1 << "FORWARD";
    // Fields are split at commas without trimming, so the blanks stay in the tags and catch text.
    QTest::newRow("blank after comma kept") << "<b>, </b>, x,1,e,TRUEFALSE" << true << "<b>"
                                            << " </b>"
                                            << " x" << 1 << "TRUEFALSE";
    // The case number is read as a number with blanks allowed and then rounded, and 2.5 gives 2.
    QTest::newRow("case number rounded") << "a,b,c, 2.5 ,e,FORWARD" << true << "a"
                                         << "b"
                                         << "c" << 2 << "FORWARD";
    // Fewer than six fields means no element, with an error message.
    QTest::newRow("five fields") << "a,b,c,1,FORWARD" << false << ""
                                 << ""
                                 << "" << 0 << "";
    QTest::newRow("case number not a number") << "a,b,c,one,e,FORWARD" << false << ""
                                              << ""
                                              << "" << 0 << "";
    // 40000 is beyond the qint16 range of CaseNumber, so the element is refused rather than
    // wrapped.
    QTest::newRow("case number out of range") << "a,b,c,40000,e,FORWARD" << false << ""
                                              << ""
                                              << "" << 0 << "";
}

// Each row's line becomes the value of KEY and is fetched as "Key", relying on case-insensitive
// lookup; a refused element must fill the error, and a built one is checked field by field.
void TestScriptFiles::element()
{
    QFETCH(QString, line);
    QFETCH(bool, built);

    BNParseScript script;
    QVERIFY(script.ImportScript(write(QStringLiteral("ebparse.zdx"), "KEY = " + line.toLatin1() + "\n")));
    QString error;
    const auto elem = GetScriptElem(QStringLiteral("Key"), script, &error);
    QCOMPARE(bool(elem), built);
    if (!built) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QTEST(elem->OpenTag, "open");
    QTEST(elem->CloseTag, "close");
    QTEST(elem->Catch, "catchText");
    QTEST(int(elem->CaseNumber), "caseNumber");
    QTEST(elem->xType, "command");
    // A key that is not in the script also yields no element.
    QVERIFY(!GetScriptElem(QStringLiteral("MISSING"), script, &error));
}

// Reads the data files from the source tree instead of the temporary folder, so a broken shipped
// file fails here.
void TestScriptFiles::shippedScriptHasEveryKey()
{
    BNParseScript script;
    QString error;
    QVERIFY2(script.ImportScript(QStringLiteral(ZANDRIFT_SOURCE_DATA "/ebparse.zdx"), &error), qPrintable(error));
    for (const char *key : {"CURRENTBID", "CURRENTBID2", "MINBID", "QUANTITY", "TIMELEFT", "BIDDERSEARCH", "TIMEENDS",
                            "NUMBEROFBIDS", "LOCATION", "COUNTRY", "COUNTRY2", "Seller", "HIGHBID", "TITLE", "KEY"}) {
        const auto elem = GetScriptElem(QLatin1String(key), script, &error);
        QVERIFY2(elem, qPrintable(error));
        // The command must be one of the three the element rows use.
        QVERIFY2(elem->xType == QStringLiteral("FORWARD") || elem->xType == QStringLiteral("TRUEFALSE") ||
                     elem->xType == QStringLiteral("BACKSLIP"),
                 key);
    }

    ebayURLS urls;
    QVERIFY2(urls.Load(QStringLiteral(ZANDRIFT_SOURCE_DATA "/eburl.zdx"), &error), qPrintable(error));
    // Every URL field of the shipped file must address the server on this machine at port 8088.
    for (const QString *url : {&urls.EbayViewItemURL, &urls.EbayBiddingURL, &urls.EbayTimeSyncURL, &urls.EbayLogInURL,
                               &urls.EbayMakeBidURL, &urls.EbayConfirmBidURL, &urls.EbayUserSignInURL})
        QVERIFY(url->startsWith(QStringLiteral("http://127.0.0.1:8088/")));
}

void TestScriptFiles::urlFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("viewItem");
    QTest::addColumn<QString>("signIn");
    QTest::addColumn<QString>("confirm");

    // Blanks around the | are trimmed and CR LF endings are stripped from the values.
    QTest::newRow("all keys") << QByteArray("EbayViewItemURL|http://h/v?item=\r\nEbaySignInURL | http://h/s\r\n"
                                            "EbayConfirmBidURL|http://h/c\r\n")
                              << true << "http://h/v?item="
                              << "http://h/s"
                              << "http://h/c";
    QTest::newRow("without confirm-bid key") << QByteArray("EbayViewItemURL|http://h/v\n") << true << "http://h/v"
                                             << ""
                                             << "";
    // The EbayUserSignInURL field is filled from the EbaySignInURL key, as the first row shows; a
    // key spelled like the field itself is not read into it.
    QTest::newRow("sign-in field has its own key only") << QByteArray("EbayUserSignInURL|http://h/x\n") << true << ""
                                                        << ""
                                                        << "";
    // Keys match without regard to case, and only the first | separates, so the value keeps its
    // own |.
    QTest::newRow("value holds the separator")
        << QByteArray("ebayviewitemurl|http://h/v?a|b\n") << true << "http://h/v?a|b"
        << ""
        << "";
    // A repeated key fails the whole load, and the fields stay empty rather than keeping the first
    // value read.
    QTest::newRow("view-item key twice") << QByteArray("EbayViewItemURL|http://h/1\nEbaySignInURL|http://h/s\n"
                                                       "EbayViewItemURL|http://h/2\n")
                                         << false << ""
                                         << ""
                                         << "";
}

void TestScriptFiles::urlFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, loads);

    ebayURLS urls;
    QString error;
    // The error is filled exactly when the load fails, as the next check requires.
    QCOMPARE(urls.Load(write(QStringLiteral("eburl.zdx"), file), &error), loads);
    QCOMPARE(error.isEmpty(), loads);
    QTEST(urls.EbayViewItemURL, "viewItem");
    QTEST(urls.EbayUserSignInURL, "signIn");
    QTEST(urls.EbayConfirmBidURL, "confirm");
}

void TestScriptFiles::urlsCreatedOnFirstUse()
{
    QString error;
    // No eburl.zdx exists in the program folder yet, so UseURLs fails with a message and leaves
    // gURLs unset.
    QVERIFY(!UseURLs(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!gURLs);

    write(QStringLiteral("eburl.zdx"), "EbayTimeSyncURL|http://h/t\nEbayTimeSyncURL|http://h/u\n");
    // A file that fails to load, here for a repeated key, also leaves gURLs unset, so a later call
    // tries again.
    QVERIFY(!UseURLs(&error));
    QVERIFY(!gURLs);

    write(QStringLiteral("eburl.zdx"), "EbayTimeSyncURL|http://h/t\n");
    ebayURLS *urls = UseURLs(&error);
    QVERIFY(urls);
    // The returned pointer is the global set itself, not a copy.
    QCOMPARE(urls, gURLs.get());
    QCOMPARE(urls->EbayTimeSyncURL, QStringLiteral("http://h/t"));

    // Read once per run: later edits do not show.
    write(QStringLiteral("eburl.zdx"), "EbayTimeSyncURL|http://h/changed\n");
    // Once loaded, UseURLs can be called without an error pointer and returns the set already
    // held.
    QCOMPARE(UseURLs()->EbayTimeSyncURL, QStringLiteral("http://h/t"));
}

QTEST_GUILESS_MAIN(TestScriptFiles)
#include "TestScriptFiles.moc"
