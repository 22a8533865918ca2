// Where a page in the real browser can send the user: web pages and the program's own local
// pages only. A click on a link of any other scheme does nothing and never reaches the desktop.
#include "TestProgramFolder.h"
#include "platform_gui/WebBrowser.h"

#include <QDesktopServices>
#include <QFile>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Stands for the desktop's handler of a scheme: what QDesktopServices would have opened.
class DesktopHandler : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to this handler, in order of arrival; after the clicks it must still be
    // empty.
    QList<QUrl> opened;
public slots:
    // QDesktopServices::setUrlHandler calls the receiver's method by name with the QUrl, so this
    // must stay a slot called open that takes one const QUrl reference.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class TestWebBrowserLinks : public QObject
{
    Q_OBJECT

    static constexpr int kPageMs = 30000;

    // Recreated by init() and dropped by cleanup(), so each test works in a program folder of its
    // own.
    std::unique_ptr<TestProgramFolder> m_folder;
    // One handler lives for the whole class; init() empties its list so a URL left by one test
    // cannot fail the next.
    DesktopHandler m_desktop;

    static bool writePage(const QString &path, const QByteArray &body)
    {
        // Wraps the body in a minimal titled page; false when the file cannot be opened or nothing
        // is written, which callers catch with QVERIFY.
        QFile file(path);
        return file.open(QIODevice::WriteOnly) &&
               file.write("<!DOCTYPE html><html><head><title>t</title></head><body>" + body + "</body></html>") > 0;
    }

    // The middle of an element of the page shown, in the view's pixels.
    static QPoint centreOf(WebBrowser &browser, const QString &id)
    {
        QVariant answer;
        bool done = false;
        // runScript answers through the callback later, so the answer and a flag are captured by
        // reference and the event loop is spun below until the flag is set.
        browser.runScript(QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                         "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                              .arg(id),
                          [&](const QVariant &v) {
                              answer = v;
                              done = true;
                          });
        // On a timeout, or when the script does not give back exactly two numbers, (-1, -1) comes
        // back; the caller rejects any point whose x or y is not positive.
        if (!QTest::qWaitFor([&] { return done; }, kPageMs))
            return QPoint(-1, -1);
        const QVariantList xy = answer.toList();
        return xy.size() == 2 ? QPoint(qRound(xy[0].toDouble()), qRound(xy[1].toDouble())) : QPoint(-1, -1);
    }

public:
    // QTEST_MAIN calls initMain before it creates the application, which is the point at which Qt
    // WebEngine needs shared OpenGL contexts switched on.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private slots:
    void initTestCase()
    {
        // Each non-web scheme the links below use is routed to m_desktop, so a hand-off to
        // QDesktopServices::openUrl would be recorded here instead of starting a desktop program.
        for (const char *scheme : {"zzevil", "mailto", "file", "ftp"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_desktop, "open");
    }
    void cleanupTestCase()
    {
        // The handlers point at a member of this object, so they are removed before it is
        // destroyed.
        for (const char *scheme : {"zzevil", "mailto", "file", "ftp"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->isValid());
        m_desktop.opened.clear();
    }
    void cleanup() { m_folder.reset(); }

    void mayNavigate_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        // Each row pairs a URL with whether it loads in the main frame: about:blank is refused as
        // a page but accepted in a frame, an upper-case HTTPS scheme still passes, and http with
        // no host is refused.
        QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1:8080/item?1")) << true << true;
        QTest::newRow("https") << QUrl(QStringLiteral("HTTPS://example.com/")) << true << true;
        QTest::newRow("http without a host") << QUrl(QStringLiteral("http:///x")) << true << false;
        QTest::newRow("unknown scheme") << QUrl(QStringLiteral("zzevil://steal?all")) << true << false;
        QTest::newRow("mail") << QUrl(QStringLiteral("mailto:someone@example.com")) << true << false;
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.com/f")) << true << false;
        QTest::newRow("script") << QUrl(QStringLiteral("javascript:alert(1)")) << true << false;
        QTest::newRow("data") << QUrl(QStringLiteral("data:text/html,<b>x</b>")) << true << false;
        QTest::newRow("other file") << QUrl::fromLocalFile(QStringLiteral("/etc/passwd")) << true << false;
        QTest::newRow("blank page") << QUrl(QStringLiteral("about:blank")) << true << false;
        QTest::newRow("blank frame") << QUrl(QStringLiteral("about:blank")) << false << true;
        QTest::newRow("other about frame") << QUrl(QStringLiteral("about:settings")) << false << false;
        QTest::newRow("mail in a frame") << QUrl(QStringLiteral("mailto:someone@example.com")) << false << false;
    }
    void mayNavigate()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, allowed);
        QCOMPARE(WebBrowser::mayNavigate(url, mainFrame), allowed);
    }

    void localPagesAreAllowedAndNothingBesideThem()
    {
        const QString html = m_folder->file(QStringLiteral("html"));
        // A page inside the html folder passes; a path climbing out with .. is refused, and so is
        // a link inside the folder that points at the database, so what counts is the file
        // reached, not how the path begins.
        QVERIFY(WebBrowser::mayNavigate(QUrl::fromLocalFile(html + QStringLiteral("/index.html")), true));
        QVERIFY(!WebBrowser::mayNavigate(QUrl::fromLocalFile(html + QStringLiteral("/../auction.mdb")), true));
        QVERIFY(QFile::link(m_folder->databasePath(), html + QStringLiteral("/db.html")));
        QVERIFY(!WebBrowser::mayNavigate(QUrl::fromLocalFile(html + QStringLiteral("/db.html")), true));
    }

    // The user clicks each link as a person would; the last one goes to another local page, and
    // once it is shown every earlier click has been dealt with.
    void clickedLinksOfOtherSchemesGoNowhere()
    {
        const QString html = m_folder->file(QStringLiteral("html"));
        QVERIFY(writePage(html + QStringLiteral("/next.html"), "<p>next</p>"));
        // Large text gives each link a box big enough to hit; next.html is relative, so it
        // resolves inside the html folder.
        QVERIFY(writePage(html + QStringLiteral("/links.html"),
                          "<p><a id='evil' href='zzevil://steal?all' style='font-size:40px'>evil</a></p>"
                          "<p><a id='mail' href='mailto:someone@example.com' style='font-size:40px'>mail</a></p>"
                          "<p><a id='ftp' href='ftp://example.com/f' style='font-size:40px'>ftp</a></p>"
                          "<p><a id='next' href='next.html' style='font-size:40px'>next</a></p>"));
        WebBrowser browser;
        browser.resize(600, 500);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        // The spy exists before navigate() so a fast load cannot finish unseen; argument 1 of
        // loadFinished is the LoadResult.
        QSignalSpy finished(&browser, &IBrowser::loadFinished);
        const QUrl links = QUrl::fromLocalFile(html + QStringLiteral("/links.html"));
        QVERIFY(browser.navigate(links));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kPageMs);
        QCOMPARE(finished.last().at(1).value<IBrowser::LoadResult>(), IBrowser::LoadResult::Succeeded);

        // Mouse events go to the view's focus proxy, the child widget that shows the page and
        // takes input, not to the view itself.
        QWidget *surface = browser.view()->focusProxy();
        QVERIFY(surface);
        for (const char *id : {"evil", "mail", "ftp", "next"}) {
            const QPoint at = centreOf(browser, QLatin1String(id));
            QVERIFY2(at.x() > 0 && at.y() > 0, id);
            QTest::mouseClick(surface, Qt::LeftButton, {}, at);
        }
        const QUrl next = QUrl::fromLocalFile(html + QStringLiteral("/next.html"));
        QTRY_COMPARE_WITH_TIMEOUT(browser.address(), next, kPageMs);
        // Waiting until the browser is idle makes sure no load started by a click is still under
        // way when the handler's list is read.
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isBusy(), kPageMs);
        QCOMPARE(m_desktop.opened, QList<QUrl>());

        // Typed into the address box, such an address is refused at once.
        QVERIFY(!browser.navigate(QUrl(QStringLiteral("zzevil://steal"))));
        QVERIFY(!browser.navigate(QUrl(QStringLiteral("mailto:someone@example.com"))));
    }
};

QTEST_MAIN(TestWebBrowserLinks)
#include "TestWebBrowserLinks.moc"
