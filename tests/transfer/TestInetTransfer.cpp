// The transfer control against the practice site on loopback.
#include "LatencyLink.h"
#include "PracticeSite.h"
#include "platform/InetTransfer.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>

#include <zlib.h>

using namespace practice;

namespace {
// The site's command path; a fault is keyed by this path, a "?" and the command name, as with kDll
// + "?ViewItem" before the ViewItem requests below.
const QString kDll = QStringLiteral("/aw-cgi/eBayISAPI.dll");

// The first signal argument is the state. A transfer is over once either end state,
// icResponseCompleted or icError, has been emitted, so QTRY_VERIFY can stop at whichever arrives.
bool finished(const QSignalSpy &spy)
{
    for (const auto &args : spy) {
        const int s = args.at(0).toInt();
        if (s == InetTransfer::icResponseCompleted || s == InetTransfer::icError)
            return true;
    }
    return false;
}

// The states in the order they were emitted, for checks on sequence and on the last one.
QList<int> states(const QSignalSpy &spy)
{
    QList<int> out;
    for (const auto &args : spy)
        out << args.at(0).toInt();
    return out;
}

// Compresses count copies of piece as one gzip (windowBits 15 + 16) or zlib (15) stream.
QByteArray compressed(const QByteArray &piece, qint64 count, int windowBits)
{
    // Zero-initialising the stream leaves zalloc, zfree and opaque null, which zlib takes as its
    // default allocator. Level 9, memory level 9; windowBits 15 + 16 adds a gzip wrapper, 15 a
    // zlib one, and -15 in the data rows gives a raw deflate stream. If set-up fails the result is
    // empty.
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out;
    // One 64 KiB output buffer is reused; each pass appends only what deflate wrote into it.
    QByteArray buffer(64 * 1024, '\0');
    // The same piece is fed count times, so a small piece can inflate large, as in
    // inflatedBombEndsAtTheCap with 1024 pieces of 1 MiB. With count zero nothing is fed and the
    // result is empty.
    for (qint64 i = 0; i < count; ++i) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
        z.avail_in = static_cast<uInt>(piece.size());
        // Only the last piece carries Z_FINISH, so all pieces form one continuous stream with a
        // single trailer.
        const int flush = i + 1 == count ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            // Deflate is called again while it fills the whole buffer, since a full buffer may
            // mean more output is pending; a pass that leaves room means the piece is consumed.
            deflate(&z, flush);
            // buffer.size() - avail_out is what this pass produced: with 536 bytes of room left in
            // 65,536, the pass appended 65,000 bytes.
            out.append(buffer.constData(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// A server on loopback that answers every request with the same bytes, as they are given.
class CannedServer : public QTcpServer
{
public:
    explicit CannedServer(QByteArray answer) : m_answer(std::move(answer))
    {
        // Listens on a port the system picks on loopback; url() reads it back.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                // Request bytes gather across readyRead calls until the blank line ending the
                // header, "\r\n\r\n", is in; whatever follows it is kept in m_request too.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // m_answered is shared by every connection, so only the first request whose
                    // header completes gets the answer; later ones get nothing.
                    if (m_request.contains("\r\n\r\n") && !m_answered) {
                        m_answered = true;
                        // The answer goes out as given and the socket is left open; the reply's
                        // own headers, such as Connection: close from encodedReply, tell the
                        // client where it ends.
                        socket->write(m_answer);
                    }
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/page").arg(serverPort()); }
    QByteArray request() const { return m_request; }

private:
    QByteArray m_answer;
    QByteArray m_request;
    bool m_answered = false;
};

// Content-Length is the size of the body as sent, not of what it decodes to.
QByteArray encodedReply(const QByteArray &encoding, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Encoding: " + encoding +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// GetChunk is drained 1024 characters at a time; the first empty chunk ends the page, so an empty
// reply gives an empty string.
QString readAll(InetTransfer &t)
{
    QString text, chunk = t.GetChunk(1024);
    while (!chunk.isEmpty()) {
        text += chunk;
        chunk = t.GetChunk(1024);
    }
    return text;
}
} // namespace

class TestInetTransfer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void getAndPostArriveExactly();
    void replyOfExactly1024Characters();
    void decodesByDeclaredCharset();
    void refusedConnectionIsAnError();
    void droppedConnectionIsAnError();
    void notFoundPageStillCompletes();
    void failedRepliesAreErrors_data();
    void failedRepliesAreErrors();
    void timeOutCountsSilenceOnly();
    void deadlineEndsATrickle();
    void endlessReplyStaysWithinTheCap();
    void compressedRepliesAreDecoded_data();
    void compressedRepliesAreDecoded();
    void inflatedBombEndsAtTheCap();
    void headerPastTheLimitIsRefused_data();
    void headerPastTheLimitIsRefused();
    void droppedPostLeavesOnce_data();
    void droppedPostLeavesOnce();
    void postAfterAnIdleSpellIsNotLost();
    void noStaleStatesAfterASlotActs();
    void delayBeyondTimeOut();
    void cancelStopsTransferInFlight();
    void oneRequestAtATime();
    void connectionTypeSetsAccessAndProxy();
    void tlsBackendAvailable();

private:
    std::unique_ptr<PracticeSite> m_site;
};

void TestInetTransfer::init()
{
    // Each test gets a fresh site, started here and destroyed in cleanup, so faults and the
    // request log never carry from one test to the next.
    m_site = std::make_unique<PracticeSite>();
    QVERIFY(m_site->start());
    Auction a;
    a.item = QStringLiteral("3001000001");
    // The en dash in the title is what decodesByDeclaredCharset looks for in the decoded page.
    a.title = QStringLiteral("Fountain pen \u2013 gold nib");
    // The auction ends an hour after the site's own clock, not the test machine's.
    a.end = m_site->now().addSecs(3600);
    m_site->addAuction(a);
}

void TestInetTransfer::cleanup()
{
    m_site.reset();
}

void TestInetTransfer::getAndPostArriveExactly()
{
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    // "Get" in mixed case goes out as GET, as the site's log shows below.
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("ViewItem&item=3001000001")), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    const QList<int> seen = states(spy);
    // Expected sequence: icRequesting first, icReceivingResponse somewhere, and icResponseReceived
    // directly followed by icResponseCompleted as the last two states.
    QCOMPARE(seen.first(), int(InetTransfer::icRequesting));
    QVERIFY(seen.contains(InetTransfer::icReceivingResponse));
    QCOMPARE(seen.mid(seen.size() - 2),
             (QList<int>{InetTransfer::icResponseReceived, InetTransfer::icResponseCompleted}));
    QVERIFY(readAll(t).contains(QStringLiteral("Item #3001000001")));

    // A post body goes as given: the site sees exactly these bytes, form-encoded.
    const QString body =
        QStringLiteral("MfcISAPICommand=AcceptBid&item=3001000001&maxbid=12.5&quant=1&userid=ann&pass=a%26b+c&key=K1");
    spy.clear();
    // The %26 and + in the body reach the site neither decoded nor encoded again.
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("AcceptBid")), QStringLiteral("POST"), body));
    QTRY_VERIFY(finished(spy));
    QCOMPARE(states(spy).last(), int(InetTransfer::icResponseCompleted));
    const auto log = m_site->requests();
    // Exactly two requests: nothing was retried or sent twice. The logged query is the text after
    // the "?".
    QCOMPARE(int(log.size()), 2);
    QCOMPARE(log[0].method, QStringLiteral("GET"));
    QCOMPARE(log[0].query, QStringLiteral("ViewItem&item=3001000001"));
    QVERIFY(log[0].body.isEmpty());
    QCOMPARE(log[1].method, QStringLiteral("POST"));
    QCOMPARE(log[1].query, QStringLiteral("AcceptBid"));
    QCOMPARE(log[1].body, body.toUtf8());
}

void TestInetTransfer::replyOfExactly1024Characters()
{
    // The unknown-item page repeats the asked number once: pad it to make the page 1,024 long.
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("ViewItem&item=x")), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    // The page for item "x" contains that one character; subtracting it gives the page length
    // without the number. If that page is 700 characters, base is 699 and the next number is 325
    // characters long, making 699 + 325 = 1024.
    const int base = readAll(t).size() - 1;
    QVERIFY(base < 1024);

    spy.clear();
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("ViewItem&item=") + QString(1024 - base, u'x')),
                      QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    const QString first = t.GetChunk(1024);
    // A page exactly one chunk long comes out whole from the first call, ending on the page's last
    // line, and the second call returns empty.
    QCOMPARE(first.size(), 1024);
    QVERIFY(first.endsWith(QStringLiteral("</html>\n")));
    QCOMPARE(t.GetChunk(1024), QString());
}

void TestInetTransfer::decodesByDeclaredCharset()
{
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("ViewItem&item=3001000001")), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    QVERIFY(readAll(t).contains(QStringLiteral("<b>Fountain pen \u2013 gold nib</b>"))); // byte 0x96 on the wire
}

void TestInetTransfer::refusedConnectionIsAnError()
{
    // Listening without a port number gets a free one on loopback; closing it at once leaves a
    // port where the connection is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there now

    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(QStringLiteral("http://127.0.0.1:%1/aw-cgi/eBayISAPI.dll?TimeShow").arg(port),
                      QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    // A refused connection ends in icError without passing through icResponseCompleted, and the
    // control is idle again afterwards.
    QCOMPARE(states(spy).last(), int(InetTransfer::icError));
    QVERIFY(!states(spy).contains(InetTransfer::icResponseCompleted));
    QCOMPARE(t.ResponseCode(), 1); // connection refused
    QVERIFY(!t.ResponseInfo().isEmpty());
    QVERIFY(!t.StillExecuting());
}

void TestInetTransfer::droppedConnectionIsAnError()
{
    // The site drops the TimeShow connection instead of answering; the error must still carry a
    // nonzero code and a text.
    m_site->setFault(kDll + QStringLiteral("?TimeShow"), Fault{FaultKind::Drop, 0, -1});
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("TimeShow")), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    QCOMPARE(states(spy).last(), int(InetTransfer::icError));
    QVERIFY(t.ResponseCode() != 0);
    QVERIFY(!t.ResponseInfo().isEmpty());
}

void TestInetTransfer::notFoundPageStillCompletes()
{
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(m_site->baseUrl() + QStringLiteral("/nowhere"), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    QCOMPARE(states(spy).last(), int(InetTransfer::icResponseCompleted));
    // A 404 still completes: its body is readable and the status comes from httpStatus, while the
    // 500 row of failedRepliesAreErrors ends in icError.
    QCOMPARE(t.httpStatus(), 404);
    QVERIFY(readAll(t).contains(QStringLiteral("Not found")));
}

void TestInetTransfer::failedRepliesAreErrors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("code"); // 0: any failure code
    QTest::addColumn<QString>("info");
    // Each row pairs a site fault with the ResponseCode and ResponseInfo expected; an empty info
    // leaves the text unchecked.
    QTest::newRow("server error") << int(FaultKind::ServerError) << qint64(0) << 500
                                  << QStringLiteral("Internal Server Error");
    QTest::newRow("empty body") << int(FaultKind::Empty) << qint64(0) << InetTransfer::kEmptyReplyCode
                                << QStringLiteral("The site sent an empty reply");
    // Half of the announced length, then the connection closes: half a confirmation is no page.
    QTest::newRow("body cut short") << int(FaultKind::CutShort) << qint64(0) << 0 << QString();
    // 9 MiB from the site is past the 8 MB cap the control keeps, so the reply is refused with
    // kTooLargeCode.
    QTest::newRow("over 8 MB") << int(FaultKind::LargePage) << qint64(9) * 1024 * 1024 << InetTransfer::kTooLargeCode
                               << QStringLiteral("The reply is larger than 8 MB");
    // A body with no length and no end meets the same cap and the same refusal as the oversized
    // one.
    QTest::newRow("no length, no end") << int(FaultKind::Endless) << qint64(0) << InetTransfer::kTooLargeCode
                                       << QStringLiteral("The reply is larger than 8 MB");
}

void TestInetTransfer::failedRepliesAreErrors()
{
    QFETCH(int, kind);
    QFETCH(qint64, bytes);
    QFETCH(int, code);
    QFETCH(QString, info);
    m_site->setFault(kDll + QStringLiteral("?ViewItem"), Fault{FaultKind(kind), 0, -1, bytes});
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("ViewItem&item=3001000001")), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    QCOMPARE(states(spy).last(), int(InetTransfer::icError));
    QVERIFY(!states(spy).contains(InetTransfer::icResponseCompleted));
    // A row code of 0 accepts any nonzero code, as for the cut-short body.
    if (code)
        QCOMPARE(t.ResponseCode(), code);
    else
        QVERIFY(t.ResponseCode() != 0);
    if (!info.isEmpty())
        QCOMPARE(t.ResponseInfo(), info);
    QVERIFY(!t.StillExecuting());
    // Nothing of a failed reply is offered through GetChunk, not even the part that arrived.
    QCOMPARE(t.GetChunk(1024), QString());

    // The control is free for the next transfer at once.
    m_site->clearFaults();
    spy.clear();
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("TimeShow")), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    // The TimeShow page is recognised by this text here and in the tests below.
    QVERIFY(readAll(t).contains(QStringLiteral("believed to be...")));
}

void TestInetTransfer::timeOutCountsSilenceOnly()
{
    // Ten pieces 150 ms apart: 1.35 s in all, never more than 150 ms without a byte.
    m_site->setFault(kDll + QStringLiteral("?ViewItem"), Fault{FaultKind::LargePage, 150, -1, 10 * 64 * 1024});
    InetTransfer t;
    // The 600 ms time-out is shorter than the 1.35 s the whole page takes but four times the 150
    // ms gap, so the page completes only if the time-out counts silence and restarts with each
    // byte.
    t.setRequestTimeoutMs(600);
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("ViewItem&item=3001000001")), QStringLiteral("Get")));
    QTRY_VERIFY_WITH_TIMEOUT(finished(spy), 10000);
    QVERIFY2(states(spy).last() == InetTransfer::icResponseCompleted, qPrintable(t.ResponseInfo()));
    const QString page = readAll(t);
    // 10 × 64 × 1024 = 655,360 characters: the whole page, nothing lost at the piece edges.
    QCOMPARE(page.size(), 10 * 64 * 1024);
    QVERIFY(page.contains(QStringLiteral("Item #3001000001")));
}

void TestInetTransfer::deadlineEndsATrickle()
{
    // A byte every 200 ms: never silent for long, and never done.
    Fault trickle{FaultKind::LargePage, 200, -1, 64 * 1024};
    // One byte per piece: 64 KiB at a byte every 200 ms would take hours, so only the overall
    // limit can end it.
    trickle.pieceBytes = 1;
    m_site->setFault(kDll + QStringLiteral("?ViewItem"), trickle);
    InetTransfer t;
    // The 1000 ms time-out spans five gaps and never fires; the 1500 ms passed to Execute is what
    // ends the transfer, with kTimeoutCode.
    t.setRequestTimeoutMs(1000);
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QElapsedTimer took, tick;
    took.start();
    tick.start();
    qint64 gap = 0;
    QTimer pulse;
    connect(&pulse, &QTimer::timeout, [&] { gap = std::max(gap, tick.restart()); });
    pulse.start(20);
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("ViewItem&item=3001000001")), QStringLiteral("Get"), QString(),
                      1500));
    QTRY_VERIFY_WITH_TIMEOUT(finished(spy), 10000);
    QCOMPARE(states(spy).last(), int(InetTransfer::icError));
    QCOMPARE(t.ResponseCode(), InetTransfer::kTimeoutCode);
    QVERIFY2(took.elapsed() >= 1400, qPrintable(QString::number(took.elapsed()))); // a timer may fire a little early
}

namespace {
// The most memory this process has held at once, in KB.
qint64 peakKb()
{
    // VmHWM in /proc/self/status is the process's peak resident size; a line "VmHWM:    51200 kB"
    // gives 51200. Without the file or the line the result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}
} // namespace

void TestInetTransfer::endlessReplyStaysWithinTheCap()
{
    // Two gigabytes of no announced length, as fast as loopback goes: the reading stops at the
    // cap, and the network layer holds no more than a small buffer meanwhile.
    m_site->setFault(kDll + QStringLiteral("?ViewItem"),
                     Fault{FaultKind::Endless, 0, -1, qint64(2) * 1024 * 1024 * 1024});
    // The peak is a high-water mark, so any moment the transfer held much memory shows in the
    // growth, even if freed before the end.
    const qint64 before = peakKb();
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("ViewItem&item=3001000001")), QStringLiteral("Get")));
    QTRY_VERIFY_WITH_TIMEOUT(finished(spy), 60000);
    // The 2 GiB body must end in kTooLargeCode; only the memory check below is skipped under the
    // address sanitizer.
    QCOMPARE(t.ResponseCode(), InetTransfer::kTooLargeCode);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("The sanitizer's own bookkeeping holds freed memory: the peak says nothing here.");
#endif
    const qint64 grownMb = (peakKb() - before) / 1024;
    // Growth is counted in MiB: a rise of 40,000 KB gives 39 and passes, and 64 or more fails.
    QVERIFY2(grownMb < 64, qPrintable(QStringLiteral("%1 MB").arg(grownMb)));
}

void TestInetTransfer::compressedRepliesAreDecoded_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("page"); // empty: the reply is an error
    // The line is ASCII, so the Latin-1 page built from it is exactly what the decoded reply must
    // read.
    const QByteArray line = "<p>Currently <b>US $12.50</b></p>\n";
    QString page;
    // 1000 copies of the line: the text every passing row sends, compressed or not.
    for (int i = 0; i < 1000; ++i)
        page += QString::fromLatin1(line);
    QTest::newRow("gzip") << QByteArray("gzip") << compressed(line, 1000, 15 + 16) << page;
    QTest::newRow("deflate, zlib-wrapped") << QByteArray("deflate") << compressed(line, 1000, 15) << page;
    // windowBits -15 makes a bare deflate stream, which must be accepted under "deflate" just as
    // the zlib-wrapped form is.
    QTest::newRow("deflate, raw") << QByteArray("deflate") << compressed(line, 1000, -15) << page;
    QTest::newRow("plain, no encoding") << QByteArray("identity") << line.repeated(1000) << page;
    const QByteArray whole = compressed(line, 1000, 15 + 16);
    // A gzip stream ends in an 8-byte trailer of CRC and length; dropping 12 bytes also cuts into
    // the compressed data, so the reply must end as an error.
    QTest::newRow("gzip cut short") << QByteArray("gzip") << whole.left(whole.size() - 12) << QString();
    // Plain text labelled gzip must fail rather than come through as the page.
    QTest::newRow("not gzip at all") << QByteArray("gzip") << line.repeated(10) << QString();
}

void TestInetTransfer::compressedRepliesAreDecoded()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(QString, page);
    // CannedServer sends these bytes as they are, so the encoding header and body are exactly the
    // row's, with no site in between.
    CannedServer server(encodedReply(encoding, body));
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(server.url(), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    // The request must offer both encodings; the comparison is in lower case so the header's case
    // does not matter.
    QVERIFY(server.request().toLower().contains("accept-encoding: gzip, deflate"));
    // An empty expected page marks an error row: only the end state and a reason are checked.
    if (page.isEmpty()) {
        QCOMPARE(states(spy).last(), int(InetTransfer::icError));
        QVERIFY(!t.ResponseInfo().isEmpty());
        return;
    }
    QVERIFY2(states(spy).last() == InetTransfer::icResponseCompleted, qPrintable(t.ResponseInfo()));
    QCOMPARE(readAll(t), page);
}

void TestInetTransfer::inflatedBombEndsAtTheCap()
{
    // A megabyte on the wire that inflates to a gigabyte: refused at the cap, long before the
    // time-out, and never held whole.
    const QByteArray bomb = compressed(QByteArray(1024 * 1024, 'a'), 1024, 15 + 16);
    // 1 GiB of one repeated byte compresses well; the check keeps what goes over the wire under 2
    // MiB.
    QVERIFY(bomb.size() < 2 * 1024 * 1024);
    CannedServer server(encodedReply("gzip", bomb));
    const qint64 before = peakKb();
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(server.url(), QStringLiteral("Get")));
    QTRY_VERIFY_WITH_TIMEOUT(finished(spy), 20000);
    QCOMPARE(states(spy).last(), int(InetTransfer::icError));
    // The refusal comes from the inflated size, not the time-out, and the control is idle
    // afterwards.
    QCOMPARE(t.ResponseCode(), InetTransfer::kTooLargeCode);
    QVERIFY(!t.StillExecuting());
    // The sanitizers keep freed memory aside: the peak says nothing under them.
#if !defined(__SANITIZE_ADDRESS__)
    const qint64 grownMb = (peakKb() - before) / 1024;
    QVERIFY2(grownMb < 64, qPrintable(QStringLiteral("%1 MB").arg(grownMb)));
#else
    // Under the sanitizer the peak goes unchecked, and this keeps the unused variable from drawing
    // a warning.
    Q_UNUSED(before);
#endif
}

void TestInetTransfer::headerPastTheLimitIsRefused_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("fieldBytes");
    QTest::addColumn<int>("code"); // 0: the page comes through
    // ProtocolFailure is the code expected when the network layer itself rejects the header.
    const int unread = QNetworkReply::ProtocolFailure;
    // 32 × 1000 = 32,000 bytes in 1000-byte fields comes through as a page, while 70 × 1000 =
    // 70,000 in the next row does not.
    QTest::newRow("32 KB in all: a page") << qint64(32 * 1000) << qint64(1000) << 0;
    // Fields the network layer keeps, past the limit in all.
    QTest::newRow("70 fields of 1 KB") << qint64(70 * 1000) << qint64(1000) << InetTransfer::kTooLargeCode;
    QTest::newRow("one field of 70 KB") << qint64(70000) << qint64(70000) << InetTransfer::kTooLargeCode;
    // Headers the network layer drops whole and reads the body without: too many fields, one
    // field too long.
    QTest::newRow("150 fields of 200 B") << qint64(150 * 200) << qint64(200) << unread;
    QTest::newRow("one field of 200 KB") << qint64(200000) << qint64(200000) << unread;
}

void TestInetTransfer::headerPastTheLimitIsRefused()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, fieldBytes);
    QFETCH(int, code);
    // The fourth Fault value is the header's size in all and the fifth the size of each field, as
    // the row names show.
    m_site->setFault(kDll + QStringLiteral("?ViewItem"), Fault{FaultKind::LargeHeader, 0, -1, bytes, fieldBytes});
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("ViewItem&item=3001000001")), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    if (!code) {
        QCOMPARE(states(spy).last(), int(InetTransfer::icResponseCompleted));
        QVERIFY(readAll(t).contains(QStringLiteral("3001000001")));
        return;
    }
    // Refused as soon as the header is in: no byte of the body is taken for a page.
    QCOMPARE(states(spy), QList<int>({InetTransfer::icRequesting, InetTransfer::icError}));
    QCOMPARE(t.ResponseCode(), code);
    // Whichever code, the reason names the header.
    QVERIFY(t.ResponseInfo().contains(QStringLiteral("header")));
    QVERIFY(!t.StillExecuting());
    QCOMPARE(t.GetChunk(1024), QString());
}

void TestInetTransfer::droppedPostLeavesOnce_data()
{
    QTest::addColumn<bool>("pageFirst");
    // The post either opens a fresh connection or follows a GET whose connection was kept alive
    // for reuse.
    QTest::newRow("first request") << false;
    QTest::newRow("after a page on a kept-alive connection") << true;
}

void TestInetTransfer::droppedPostLeavesOnce()
{
    // The site reads the post whole, then closes the connection without an answer.
    QFETCH(bool, pageFirst);
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    if (pageFirst) {
        QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("TimeShow")), QStringLiteral("Get")));
        QTRY_VERIFY(finished(spy));
        spy.clear();
    }
    // The fault is set after the optional GET, so only the AcceptBid post is dropped, after the
    // site has read it.
    m_site->setFault(kDll + QStringLiteral("?AcceptBid"), Fault{FaultKind::Drop, 0, 1});
    const QString body =
        QStringLiteral("MfcISAPICommand=AcceptBid&item=3001000001&maxbid=12.5&quant=1&userid=ann&pass=x&key=K1");
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("AcceptBid")), QStringLiteral("POST"), body));
    QTRY_VERIFY(finished(spy));
    QCOMPARE(states(spy).last(), int(InetTransfer::icError));
    QVERIFY(!t.ResponseInfo().isEmpty());

    // The next post is sent, once, and answered. A copy of the dropped one would have left
    // before the failure was reported, so it is in the site's log before this answer.
    spy.clear();
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("AcceptBid")), QStringLiteral("POST"), body));
    QTRY_VERIFY(finished(spy));
    QCOMPARE(states(spy).last(), int(InetTransfer::icResponseCompleted));
    QList<qint64> posts; // when each post was answered; 0 for the dropped one
    for (const auto &r : m_site->requests()) {
        if (r.method == QLatin1String("POST")) {
            QCOMPARE(r.body, body.toUtf8());
            // processedMs is when the site answered the request, 0 when it never did.
            posts << r.processedMs;
        }
    }
    // Two posts in the log, the dropped one at 0 and the answered one; a resent copy of the
    // dropped post would make three.
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts.first(), qint64(0));
    QVERIFY(posts.last() != 0);
}

void TestInetTransfer::postAfterAnIdleSpellIsNotLost()
{
    // The site closes a connection idle for 2 s. Over a link of 500 ms each way, a post sent
    // 1.25 s after the last answer reaches the site after that close, on a connection the client
    // still holds: it never arrives. A post after an idle spell goes on a new connection.
    LatencyLink link;
    // A link that adds 500 ms each way in front of the site; url() sends each command through it
    // in place of the site's own address.
    QVERIFY(link.start(m_site->port(), 500));
    const auto url = [&](const char *command) {
        return m_site->commandUrl(QLatin1String(command)).replace(m_site->baseUrl(), link.baseUrl());
    };
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(url("TimeShow"), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    QCOMPARE(states(spy).last(), int(InetTransfer::icResponseCompleted));
    // The answer left the site 500 ms before arriving; 1250 ms of waiting plus 500 ms on the way
    // puts the post at the site 2.25 s after its answer, past the 2 s idle close.
    QTest::qWait(1250);
    spy.clear();
    const QString body =
        QStringLiteral("MfcISAPICommand=AcceptBid&item=3001000001&maxbid=12.5&quant=1&userid=ann&pass=x&key=K1");
    QVERIFY(t.Execute(url("AcceptBid"), QStringLiteral("POST"), body));
    QTRY_VERIFY_WITH_TIMEOUT(finished(spy), 10000);
    QVERIFY2(states(spy).last() == InetTransfer::icResponseCompleted, qPrintable(t.ResponseInfo()));
    int posts = 0;
    for (const auto &r : m_site->requests())
        posts += r.method == QLatin1String("POST") ? 1 : 0;
    // Exactly one post reached the site, the one on the new connection.
    QCOMPARE(posts, 1);
}

void TestInetTransfer::noStaleStatesAfterASlotActs()
{
    // A handler that cancels, or starts the next request, on "response received" hears
    // nothing more of the old transfer.
    for (const bool restart : {false, true}) {
        InetTransfer t;
        QList<int> seen;
        bool acted = false;
        connect(&t, &InetTransfer::StateChanged, &t, [&](int state) {
            seen << state;
            // acted limits the slot to one action, so the second transfer's icResponseReceived
            // passes through untouched.
            if (state == InetTransfer::icResponseReceived && !acted) {
                acted = true;
                if (restart)
                    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("TimeShow")), QStringLiteral("Get")));
                else
                    t.Cancel();
            }
        });
        QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("TimeShow")), QStringLiteral("Get")));
        QTRY_VERIFY(acted);
        // After a cancel, the next request's answer is the end to wait for: a stale state of the
        // old transfer would have been delivered before it.
        if (!restart)
            QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("TimeShow")), QStringLiteral("Get")));
        // With either action exactly one icResponseCompleted arrives, the new transfer's, and the
        // page read is its page.
        QTRY_COMPARE(seen.count(InetTransfer::icResponseCompleted), 1);
        QVERIFY(readAll(t).contains(QStringLiteral("believed to be...")));
        // Two icResponseReceived, one per transfer; the completion follows the second directly and
        // nothing comes after it.
        QCOMPARE(seen.count(InetTransfer::icResponseReceived), 2);
        QCOMPARE(seen.indexOf(InetTransfer::icResponseCompleted),
                 seen.lastIndexOf(InetTransfer::icResponseReceived) + 1);
        QCOMPARE(seen.last(), int(InetTransfer::icResponseCompleted));
    }
}

void TestInetTransfer::delayBeyondTimeOut()
{
    // The site holds the TimeShow answer 3000 ms; the 300 ms time-out must end the transfer long
    // before.
    m_site->setFault(kDll + QStringLiteral("?TimeShow"), Fault{FaultKind::Delay, 3000, -1});
    InetTransfer t;
    t.setRequestTimeoutMs(300);
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("TimeShow")), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    // Under 2500 ms shows the control gave up on its own instead of waiting for the delayed
    // answer.
    QVERIFY(clock.elapsed() < 2500);
    QCOMPARE(states(spy).last(), int(InetTransfer::icError));
    QCOMPARE(t.ResponseCode(), InetTransfer::kTimeoutCode);
    QVERIFY(!t.StillExecuting());
}

void TestInetTransfer::cancelStopsTransferInFlight()
{
    // A 600 ms delay keeps the request in flight long enough to cancel it after it reached the
    // site.
    m_site->setFault(kDll + QStringLiteral("?TimeShow"), Fault{FaultKind::Delay, 600, 1});
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("TimeShow")), QStringLiteral("Get")));
    QTRY_COMPARE(m_site->requestCount(), 1); // it reached the site
    t.Cancel();
    // Cancel takes effect at once: the control is idle when the call returns.
    QVERIFY(!t.StillExecuting());
    // The site has sent its delayed answer to the closed connection; it reaches no one.
    QTRY_VERIFY_WITH_TIMEOUT(m_site->requests().front().processedMs != 0, 10000);
    // No end state is reported for the cancelled transfer, and nothing of it is readable.
    QVERIFY(!finished(spy));
    QCOMPARE(t.GetChunk(1024), QString());

    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("TimeShow")),
                      QStringLiteral("Get"))); // the control is usable again
    QTRY_VERIFY(finished(spy));
    QCOMPARE(states(spy).last(), int(InetTransfer::icResponseCompleted));
    // One end only: the new request's, whatever of the old answer came in meanwhile.
    const QList<int> seen = states(spy);
    // One end state over both transfers; since the last state is icResponseCompleted, it is the
    // new request's.
    QCOMPARE(seen.count(InetTransfer::icResponseCompleted) + seen.count(InetTransfer::icError), 1);
    QVERIFY(readAll(t).contains(QStringLiteral("believed to be...")));
}

void TestInetTransfer::oneRequestAtATime()
{
    m_site->setFault(kDll + QStringLiteral("?TimeShow"), Fault{FaultKind::Delay, 300, 1});
    InetTransfer t;
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    QVERIFY(!t.StillExecuting());
    QVERIFY(t.Execute(m_site->commandUrl(QStringLiteral("TimeShow")), QStringLiteral("Get")));
    QVERIFY(t.StillExecuting());
    // A second Execute while one is running returns false and is not queued: the site's log holds
    // only TimeShow.
    QVERIFY(!t.Execute(m_site->commandUrl(QStringLiteral("ViewItem&item=3001000001")), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    QVERIFY(!t.StillExecuting());
    const auto log = m_site->requests();
    QCOMPARE(int(log.size()), 1);
    QCOMPARE(log[0].command, QStringLiteral("TimeShow"));
}

void TestInetTransfer::connectionTypeSetsAccessAndProxy()
{
    InetTransfer t;
    // Connection type to expected access type: 2 direct, 0 and 1 the system default, 3 a named
    // proxy, here the practice site's own address.
    const struct
    {
        int type;
        int access;
    } rows[] = {{2, InetTransfer::icDirect},
                {0, InetTransfer::icUseDefault},
                {1, InetTransfer::icUseDefault},
                {3, InetTransfer::icNamedProxy}};
    for (const auto &r : rows) {
        t.applyConnectionType(r.type, QStringLiteral("127.0.0.1:%1").arg(m_site->port()));
        QCOMPARE(t.AccessType(), r.access);
    }
    // An unknown type keeps the access type the last row set, so this check depends on the rows
    // ending with type 3.
    t.applyConnectionType(7, QString()); // unknown types change nothing
    QCOMPARE(t.AccessType(), int(InetTransfer::icNamedProxy));

    // Through the named proxy, the site sees the absolute address of a host that does not exist.
    QSignalSpy spy(&t, &InetTransfer::StateChanged);
    // The .invalid name is reserved and never resolves, so the request can only complete through
    // the proxy; the site, acting as that proxy, logs the full address in the path.
    QVERIFY(t.Execute(QStringLiteral("http://auction.invalid/aw-cgi/eBayISAPI.dll?TimeShow"), QStringLiteral("Get")));
    QTRY_VERIFY(finished(spy));
    QCOMPARE(m_site->requestCount(), 1);
    QVERIFY(m_site->requests()[0].path.contains(QStringLiteral("auction.invalid")));
}

void TestInetTransfer::tlsBackendAvailable()
{
    // This asks only whether Qt found a TLS backend; no https request is made.
    QVERIFY2(QSslSocket::supportsSsl(), "no TLS backend: https addresses would fail");
}

QTEST_GUILESS_MAIN(TestInetTransfer)
#include "TestInetTransfer.moc"
