/*
 * Drives the engine's queue pump against the practice site held by EngineFixture, or against a
 * local server that always returns one page. The pump is made of ServeQueue, the tmrBidSnipe_Timer
 * tick, HaltOperation and the Inet1 transfer. Tests queue items built by request() and snipe(),
 * start serving, and run the event loop until idle. They then check the requests that reached the
 * site, the queue and its busy flags, the status panels, the logs and the Auctions table. A seller
 * still reading kUntouched proves no reply was written to that row.
 */
#include "EngineFixture.h"
#include "MsgBoxRecorder.h"
#include "engine/ebayURLS.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/InetTransfer.h"
#include "platform/Values.h"
#include "store/AppSettings.h"
#include "store/BSN_Log.h"
#include "store/Globals.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Path of the practice site's page handler: requests are compared with it, and faults are keyed by
// it plus a query prefix.
const QString kDll = QLatin1String(practice::PracticeSite::kDllPath);

// Builds an import or refresh item for the current user; only a refresh takes a priority, the
// default unless given.
QItemPtr request(qint32 action, const QString &number, qint32 folder, qint32 priority = BNQItem::RequestPriority)
{
    const qint32 user = AuctionEngine::currentUserKey();
    if (action == BNQItem::Import)
        return BNQItem::import(number, user, folder);
    return BNQItem::refresh(number, user, folder, priority);
}

// Builds a snipe item for a stored auction and the current user, ending an hour after the site's
// now.
QItemPtr snipe(qint32 auctionKey, double maxBid)
{
    auto bid = std::make_shared<BNBidTalk>();
    bid->PrimaryKey = auctionKey;
    bid->MaxBid = maxBid;
    bid->User = gCurrentUser;
    bid->EndingTime = AuctionEngine::siteNow().addSecs(3600); // time enough for every step
    return BNQItem::snipe(bid);
}

// Answers every request with the same page, byte for byte.
class FixedPageServer : public QObject
{
public:
    // Listens on localhost on a port the system picks. For each connection it collects bytes until
    // the header's blank line has arrived. It then writes one complete HTTP reply and closes the
    // connection. m_request keeps the bytes of every connection together.
    explicit FixedPageServer(QByteArray body) : m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    // Content-Length equals the body size, so the client knows when the whole
                    // reply is in; the charset names a single-byte encoding.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1252\r\nContent-Length: " +
                             QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    s->disconnectFromHost();
                });
                // Each socket deletes itself once the peer is gone.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // The path is irrelevant to the reply, since every request gets the same body.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/time").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_request;
};

// Counts exact matches, not substrings.
int countOf(const QStringList &rows, const QString &text)
{
    return static_cast<int>(rows.count(text));
}

// A seller no page of the site shows: still there means the row was not written.
const QString kUntouched = QStringLiteral("seller before");
// Sets the row's seller to kUntouched before a test, so a later read shows whether any reply wrote
// the row.
void markUntouched(qint32 key)
{
    gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Seller = ? WHERE AUC_Primary = ?"), {kUntouched, key});
}

} // namespace

class TestPump : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void emptyQueueSendsNothing();
    void refreshGetsTheTrimmedNumber();
    void replyReadInChunksPassedWhole_data();
    void replyReadInChunksPassedWhole();
    void failedRefreshLoggedOnceAndDropped_data();
    void failedRefreshLoggedOnceAndDropped();
    void haltStopsAllButSnipes_data();
    void haltStopsAllButSnipes();
    void replyForAClearedItemDoesNothing();
    void replyIgnoredWhileClosing();
    void serveQueueNotReenteredDuringWait();
    void aBrokenLogViewDoesNotStopThePump_data();
    void aBrokenLogViewDoesNotStopThePump();
};

// Runs after each test function, also after a failed one. It clears the closing flag and the
// frozen clock, which two tests set, so neither carries over to later tests.
void TestPump::cleanup()
{
    gClosing = false;
    Clock::unfreeze();
}

// A tick on an empty queue only updates the queue-count panel and the grid caption. It takes no
// item, leaves the transfer idle and sends no request.
void TestPump::emptyQueueSendsNothing()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    f.engine->tmrBidSnipe_Timer();
    QCOMPARE(f.window->statusPanel(3), QStringLiteral("Items in Queue: 0"));
    QCOMPARE(f.window->grid.columnCaption(0), QStringLiteral("Auctions (0 Items)"));
    QVERIFY(!f.engine->mblnServingItem);
    QVERIFY(!f.engine->mLastQueueItem);
    QVERIFY(f.engine->queue().InetAvailable);
    // Idle, with nothing in flight: a request the tick started would still be executing.
    QVERIFY(!f.engine->Inet1().StillExecuting());
    QCOMPARE(f.site.requestCount(), 0);
}

// The queued number is overwritten with blanks after the item is created. The request must carry
// the trimmed number, and the reply must be stored in the row with that number.
void TestPump::refreshGetsTheTrimmedNumber()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    f.site.addAuction(f.siteAuction(QStringLiteral("3001000002"), 3600, 12.5));
    const qint32 key = f.addAuctionRow(QStringLiteral("3001000002"));
    const QItemPtr item = request(BNQItem::Refresh, QStringLiteral("3001000002"), f.openFolder);
    item->ItemNumber = QStringLiteral("  3001000002 "); // as an older queue could hold it
    f.engine->queue().Add(item);

    // Serving takes the item, marks the engine busy and the transfer taken, and starts the
    // request.
    f.engine->ServeQueue();
    QCOMPARE(f.engine->mLastQueueItem, item);
    QVERIFY(f.engine->mblnServingItem);
    QVERIFY(!f.engine->queue().InetAvailable);
    QVERIFY(f.engine->Inet1().StillExecuting());
    QCOMPARE(f.window->statusPanel(1), QStringLiteral("Refreshing Auction #3001000002"));
    // A second call while the request is in flight takes nothing.
    f.engine->ServeQueue();
    QCOMPARE(f.engine->mLastQueueItem, item);

    // runUntilIdle lets the reply arrive and be processed; exactly one GET reaches the site.
    QVERIFY(f.runUntilIdle());
    const auto requests = f.site.requests();
    QCOMPARE(int(requests.size()), 1);
    QCOMPARE(requests[0].method, QStringLiteral("GET"));
    QCOMPARE(requests[0].path, kDll);
    QCOMPARE(requests[0].query, QStringLiteral("ViewItem&item=3001000002"));
    QVERIFY(item->Processed);
    // The site auction was made with a current bid of 12.5; the seller comes from the practice
    // site's page.
    QCOMPARE(f.column(key, QStringLiteral("AUC_CurrentBid")).toDouble(), 12.5);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Seller")).toString(), QStringLiteral("seller1"));
}

// Columns: page length, offset where the marker starts, and offset just past the zone text. The
// row names treat 1024 bytes as one chunk. Example: the second row puts a 1500-byte page's time
// text across the first 1024-byte boundary.
void TestPump::replyReadInChunksPassedWhole_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("markerAt"); // where the time text's marker starts
    QTest::addColumn<int>("zoneEndsAt");
    // The extraction looks at most 500 characters past the marker and never at the page's last one.
    QTest::newRow("one chunk exactly") << 1024 << 900 << 1018;
    QTest::newRow("time across the first boundary") << 1500 << 1000 << 1038;
    QTest::newRow("time across the second, short last chunk") << 2070 << 1800 << 2060;
}

// Builds a page of exactly "length" bytes: the head, dashes up to the marker, the marker, spaces
// so the time text ends at zoneEndsAt, then dashes. A time sync on it must set the clock from that
// text, however the reply was split while it was read.
void TestPump::replyReadInChunksPassedWhole()
{
    QFETCH(int, length);
    QFETCH(int, markerAt);
    QFETCH(int, zoneEndsAt);
    const QByteArray head = "<html><body>";
    // Today on the site's clock: a page a day away from the machine's clock is not believed alone.
    const QDateTime siteNow = QDateTime::currentDateTimeUtc().addSecs(-8 * 3600);
    const QString shown = QLocale::c().toString(siteNow, QStringLiteral("MMM-dd-yy hh:mm:ss"));
    const QByteArray marker = "be... " + QLocale::c().dayName(siteNow.date().dayOfWeek()).toLatin1() + ", ";
    const QByteArray time = shown.toLatin1() + " PST";
    // Example from the first row: the 12-byte head plus 888 dashes puts the marker at offset 900.
    // Spaces then pad until the time text ends at 1018. Six dashes finish the 1024 bytes.
    QByteArray body = head + QByteArray(markerAt - head.size(), '-') + marker;
    body += QByteArray(zoneEndsAt - time.size() - body.size(), ' ') + time;
    body += QByteArray(length - body.size(), '-');
    QCOMPARE(body.size(), length);

    EngineFixture f;
    QVERIFY(f.isValid());
    FixedPageServer server(body);
    // Points the time synchronisation at this server instead of the practice site.
    QVERIFY(f.setUrlFile("EbayTimeSyncURL", server.url().toUtf8()));
    const QItemPtr item = BNQItem::timeSync(false);
    f.engine->queue().Add(item);
    QVERIFY(f.runUntil([&] { return item->Processed; }, 5000));
    QVERIFY(f.runUntilIdle());

    // The expected clock is the page's time shifted by the TimeOffset setting in hours; five
    // seconds of slack covers the run time.
    const QDateTime expected = Values::toDate(shown).addSecs(3600 * gSettings->TimeOffset);
    QVERIFY2(qAbs(Clock::now().secsTo(expected)) < 5, qPrintable(Clock::now().toString()));
    QVERIFY(f.generalLog().isEmpty());
}

// Columns: the practice site's fault, its delay in ms, the page size for the large-page fault, and
// panel 2's expected error text. An empty text means the wording is not checked.
void TestPump::failedRefreshLoggedOnceAndDropped_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("panel2");
    QTest::newRow("dropped") << int(practice::FaultKind::Drop) << 0 << qint64(0) << QString();
    QTest::newRow("timed out") << int(practice::FaultKind::Delay) << 700 << qint64(0)
                               << QStringLiteral("An Error Occurred - 35768:The request timed out");
    // What the site sent is no page: nothing is parsed, nothing reads "Invalid Item Number".
    QTest::newRow("server error") << int(practice::FaultKind::ServerError) << 0 << qint64(0)
                                  << QStringLiteral("An Error Occurred - 500:Internal Server Error");
    QTest::newRow("empty body") << int(practice::FaultKind::Empty) << 0 << qint64(0)
                                << QStringLiteral("An Error Occurred - 35769:The site sent an empty reply");
    QTest::newRow("body cut short") << int(practice::FaultKind::CutShort) << 0 << qint64(0) << QString();
    QTest::newRow("over 8 MB") << int(practice::FaultKind::LargePage) << 0 << qint64(9) * 1024 * 1024
                               << QStringLiteral("An Error Occurred - 35770:The reply is larger than 8 MB");
}

void TestPump::failedRefreshLoggedOnceAndDropped()
{
    QFETCH(int, kind);
    QFETCH(int, delayMs);
    QFETCH(qint64, bytes);
    QFETCH(QString, panel2);
    EngineFixture f;
    QVERIFY(f.isValid());
    // Only the delayed reply is meant to time out; the others get room on a loaded machine.
    f.engine->Inet1().setRequestTimeoutMs(delayMs > 0 ? 300 : 3000);
    f.site.addAuction(f.siteAuction(QStringLiteral("3001000003"), 3600));
    const qint32 key = f.addAuctionRow(QStringLiteral("3001000003"));
    markUntouched(key);
    // Every ViewItem request gets this row's fault.
    f.site.setFault(kDll + QStringLiteral("?ViewItem"), practice::Fault{practice::FaultKind(kind), delayMs, -1, bytes});
    const QItemPtr item = request(BNQItem::Refresh, QStringLiteral("3001000003"), f.openFolder);
    f.engine->queue().Add(item);

    // Panel 2 shows the error until the next tick rewrites it: look at what was written.
    const auto errorShown = [&] {
        return f.window->panelWrites.filter(QRegularExpression(QStringLiteral("^2:An Error Occurred - "))).value(0);
    };
    // Waits for any error written to panel 2; the matching write is then compared when the row
    // gives its text.
    QVERIFY(f.runUntil([&] { return !errorShown().isEmpty(); }, 5000));
    if (!panel2.isEmpty())
        QCOMPARE(errorShown(), QStringLiteral("2:") + panel2);
    QVERIFY(f.runUntilIdle());
    // Requests sent so far; three more pump ticks must not add one, which shows the failed item
    // was dropped, not retried.
    const int sent = f.site.requestCount();
    // Three more ticks serve the queue, and the transfer is idle after them: nothing is sent again.
    const int served = f.window->toggles;
    QVERIFY(f.runUntil([&] { return f.window->toggles >= served + 3 && !f.engine->Inet1().StillExecuting(); }, 5000));
    QCOMPARE(f.site.requestCount(), sent);
    // One general line and no auction line. The row is unwritten, the item unprocessed, and the
    // transfer free again.
    QCOMPARE(f.generalLog(),
             QStringList{QStringLiteral("Unable to connect, aborting processing of Item: #3001000003")});
    QVERIFY(f.auctionLog(key).isEmpty());
    QVERIFY(!item->Processed);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Seller")).toString(), kUntouched);
    QVERIFY(f.engine->queue().InetAvailable);
}

void TestPump::haltStopsAllButSnipes_data()
{
    QTest::addColumn<bool>("snipeInFlight");
    QTest::newRow("a snipe step in flight goes on") << true;
    QTest::newRow("a refresh in flight is dropped") << false;
}

// Two auctions with status 2, and every row marked not refreshed. The site holds every answer back
// for 500 ms, so one item is in flight when HaltOperation runs. More items are queued behind it.
// The halt must keep only the snipe with a real maximum bid. It marks every row refreshed,
// rebuilds the grid once and writes its panels. The in-flight item survives only if it is a snipe
// step.
void TestPump::haltStopsAllButSnipes()
{
    QFETCH(bool, snipeInFlight);
    EngineFixture f;
    QVERIFY(f.isValid());
    const qint32 a = f.addAuctionRow(QStringLiteral("3001000004"), 2);
    const qint32 b = f.addAuctionRow(QStringLiteral("3001000005"), 2);
    f.site.addAuction(f.siteAuction(QStringLiteral("3001000004"), 3600));
    markUntouched(a);
    gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Refreshed = 0"));

    // A request in flight: the site holds its answer back.
    f.site.setFault(kDll, practice::Fault{practice::FaultKind::Delay, 500, -1});
    QItemPtr inFlight;
    if (snipeInFlight) {
        inFlight = snipe(a, 5);
        // The snipe's next step is synchronising the clock, so the held-back answer feeds that
        // step.
        inFlight->Bid->SetNextAction(BNBidTalk::SyncClock);
    } else {
        inFlight = request(BNQItem::Refresh, QStringLiteral("3001000004"), f.openFolder);
    }
    f.engine->queue().Add(inFlight);
    f.engine->ServeQueue();
    QCOMPARE(f.engine->mLastQueueItem, inFlight);
    QVERIFY(f.engine->Inet1().StillExecuting());
    // QTRY_COMPARE spins the event loop until the request reaches the site.
    QTRY_COMPARE(f.site.requestCount(), 1); // it reached the site, which holds its answer back

    // Only this snipe, with a maximum bid of 7, survives the halt. The snipe with 0, the
    // priority-0 refresh, the import and the time sync are all removed.
    const QItemPtr kept = snipe(b, 7);
    f.engine->queue().Add(request(BNQItem::Refresh, QStringLiteral("3001000004"), f.openFolder, 0));
    f.engine->queue().Add(kept);
    f.engine->queue().Add(snipe(b, 0));
    f.engine->queue().Add(request(BNQItem::Import, QStringLiteral("3001000009"), f.openFolder));
    f.engine->queue().Add(BNQItem::timeSync(false));
    const int builds = f.window->builds;

    f.engine->HaltOperation();
    QCOMPARE(f.engine->queue().items(), QList<QItemPtr>{kept});
    // A snipe step in flight is left running, while a refresh in flight is cancelled, which frees
    // the transfer.
    QCOMPARE(f.engine->mLastQueueItem == inFlight, snipeInFlight);
    QCOMPARE(f.engine->Inet1().StillExecuting(), snipeInFlight);
    QCOMPARE(f.engine->queue().InetAvailable, !snipeInFlight);
    auto notRefreshed = gDB->openQuery(QStringLiteral("SELECT count(*) AS n FROM Auctions WHERE AUC_Refreshed <> 1"));
    QCOMPARE(notRefreshed->value(QStringLiteral("n")).toInt(), 0);
    QCOMPARE(f.window->builds, builds + 1);
    QCOMPARE(f.window->statusPanel(1), QStringLiteral("None"));
    QCOMPARE(f.window->statusPanel(2), QStringLiteral("Operation Halted by User Request..."));
    QCOMPARE(f.window->statusPanel(3), QStringLiteral("Items in Queue: 1"));

    // The held-back answer reaches a snipe's step, never a dropped refresh.
    QTRY_VERIFY_WITH_TIMEOUT(!f.engine->Inet1().StillExecuting() && f.engine->queue().InetAvailable, 5000);
    if (snipeInFlight) {
        QTRY_VERIFY(inFlight->Processed);
        QCOMPARE(f.auctionLog(a).last(),
                 QStringLiteral("System Clock Synchronized to eBay Clock for accurate sniping."));
        // After the clock step the snipe has moved to its next action and is queued again behind
        // the kept snipe.
        QCOMPARE(inFlight->Bid->GetNextAction(), 3);
        QCOMPARE(f.engine->queue().items(), (QList<QItemPtr>{kept, inFlight}));
    } else {
        // The site has sent the answer it held back, to a transfer the halt cancelled.
        QTRY_VERIFY_WITH_TIMEOUT(f.site.requests().front().processedMs != 0, 5000);
        QVERIFY(!f.engine->Inet1().StillExecuting());
        QVERIFY(!inFlight->Processed);
        QCOMPARE(f.column(a, QStringLiteral("AUC_Seller")).toString(), kUntouched);
        QCOMPARE(f.window->statusPanel(2), QStringLiteral("Operation Halted by User Request..."));
    }
    // The halt never changes the stored status, in either row.
    QCOMPARE(f.column(a, QStringLiteral("AUC_Status")).toInt(), 2);
}

// Clearing the current item while its request is out makes the reply land with no item to process.
// The transfer frees itself, and the row and item stay untouched.
void TestPump::replyForAClearedItemDoesNothing()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    f.site.addAuction(f.siteAuction(QStringLiteral("3001000006"), 3600));
    const qint32 key = f.addAuctionRow(QStringLiteral("3001000006"));
    markUntouched(key);
    const QItemPtr item = request(BNQItem::Refresh, QStringLiteral("3001000006"), f.openFolder);
    f.engine->queue().Add(item);
    f.engine->ServeQueue();
    QVERIFY(f.engine->Inet1().StillExecuting());
    // As when the auction's snipe is cancelled while its step is out.
    f.engine->mLastQueueItem.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!f.engine->Inet1().StillExecuting() && f.engine->queue().InetAvailable, 5000);
    QVERIFY(!item->Processed);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Seller")).toString(), kUntouched);
}

// While closing, HaltOperation leaves the queue and the current item alone. A reply that completes
// is discarded: the item stays unprocessed, the row unwritten, and panel 2 never shows "Response
// Completed".
void TestPump::replyIgnoredWhileClosing()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    f.site.addAuction(f.siteAuction(QStringLiteral("3001000007"), 3600));
    const qint32 key = f.addAuctionRow(QStringLiteral("3001000007"));
    markUntouched(key);
    const QItemPtr item = request(BNQItem::Refresh, QStringLiteral("3001000007"), f.openFolder);
    f.engine->queue().Add(item);
    // The spy records the transfer's state changes, so the test can see the reply completed even
    // though it was ignored.
    QSignalSpy ended(&f.engine->Inet1(), &InetTransfer::StateChanged);
    f.engine->ServeQueue();
    QVERIFY(f.engine->Inet1().StillExecuting());
    gClosing = true;
    const QItemPtr waiting = request(BNQItem::Refresh, QStringLiteral("3001000008"), f.openFolder);
    f.engine->queue().Add(waiting);
    f.engine->HaltOperation(); // does nothing while closing
    QCOMPARE(f.engine->queue().items(), QList<QItemPtr>{waiting});
    QCOMPARE(f.engine->mLastQueueItem, item);

    // The reply arrived whole and was turned away.
    QTRY_VERIFY_WITH_TIMEOUT(ended.contains(QVariantList{int(InetTransfer::icResponseCompleted)}), 5000);
    QVERIFY(!f.engine->Inet1().StillExecuting());
    QVERIFY(!item->Processed);
    QCOMPARE(f.column(key, QStringLiteral("AUC_Seller")).toString(), kUntouched);
    QVERIFY(f.window->statusPanel(2) != QLatin1String("Response Completed"));
}

// An empty PATH means the dial tool cannot be found, and connection type 0 selects dialling. A
// tick queued on the event loop runs during the wait inside ServeQueue. It must see the time sync
// being served with the refresh still queued, and take nothing itself. No message box appears; the
// log records the failure once, and nothing reaches the site.
void TestPump::serveQueueNotReenteredDuringWait()
{
    EngineFixture f;
    QVERIFY(f.isValid());
    // A dial-up connection that cannot be made: the time synchronisation waits, then gives up.
    QTemporaryDir noTools;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", noTools.path().toLocal8Bit());
    gSettings->ConnectionType = 0;
    Clock::freeze(QDateTime::currentDateTime());
    ClockRunner dialWaitPasses;

    const QItemPtr sync = BNQItem::timeSync(false);
    const QItemPtr refresh = request(BNQItem::Refresh, QStringLiteral("3001000010"), f.openFolder);
    f.engine->queue().Add(refresh);
    // The sync is queued after the refresh, yet it is the item served, as servedDuringTick shows.
    f.engine->queue().Add(sync);

    bool ticked = false;
    QItemPtr servedDuringTick;
    int queuedDuringTick = -1;
    QMetaObject::invokeMethod(
        f.engine.get(),
        [&] {
            ticked = true;
            f.engine->tmrBidSnipe_Timer();
            servedDuringTick = f.engine->mLastQueueItem;
            queuedDuringTick = f.engine->queue().Count();
        },
        Qt::QueuedConnection);
    MsgBoxRecorder boxes;
    f.engine->ServeQueue();
    // PATH is restored as soon as ServeQueue returns, before any check can fail.
    qputenv("PATH", path);

    // Dialling by itself, the program asks nobody: what went wrong is in the log.
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(!f.generalLog().filter(QStringLiteral("Unable to dial: NetworkManager's nmcli was not found")).isEmpty());
    QVERIFY(ticked);
    QCOMPARE(servedDuringTick, sync);
    QCOMPARE(queuedDuringTick, 1);
    QCOMPARE(f.engine->queue().items(), QList<QItemPtr>{refresh});
    QCOMPARE(f.site.requestCount(), 0);
    QCOMPARE(
        countOf(f.generalLog(), QStringLiteral("Unable to connect to the internet to perform time synchronization.")),
        1);
    QVERIFY(f.engine->queue().InetAvailable);
}

void TestPump::aBrokenLogViewDoesNotStopThePump_data()
{
    QTest::addColumn<bool>("generalView");
    QTest::newRow("the error log view") << true;
    QTest::newRow("the auction log view") << false;
}

// One log view is made to fail while its change flag asks for a redraw. Ten ticks must still start
// the refresh and empty the queue. The failure is logged once, as a line beginning "Error in the
// ". The grid caption is still updated.
void TestPump::aBrokenLogViewDoesNotStopThePump()
{
    QFETCH(bool, generalView);
    EngineFixture f;
    QVERIFY(f.isValid());
    f.site.addAuction(f.siteAuction(QStringLiteral("3001000011"), 3600));
    f.addAuctionRow(QStringLiteral("3001000011"));
    (generalView ? f.window->generalLogBroken : f.window->auctionLogBroken) = true;
    (generalView ? ConnectionLogChanged : AuctionLogChanged) = true;
    f.engine->queue().Add(request(BNQItem::Refresh, QStringLiteral("3001000011"), f.openFolder));

    // Ten ticks, so a failure logged on every tick would show as more than one line.
    for (int tick = 0; tick < 10; ++tick)
        f.engine->tmrBidSnipe_Timer();
    QVERIFY(f.engine->Inet1().StillExecuting());
    QCOMPARE(f.engine->queue().Count(), 0);
    // The failure is logged once, not on every tick.
    QCOMPARE(f.generalLog().size(), 1);
    QVERIFY(f.generalLog().first().startsWith(QStringLiteral("Error in the ")));
    QCOMPARE(f.window->grid.columnCaption(0), QStringLiteral("Auctions (0 Items)"));
}

QTEST_MAIN(TestPump)
#include "TestPump.moc"
