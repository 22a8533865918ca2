#include "SnipeTestSupport.h"
#include "engine/ebayURLS.h"
#include "platform/Values.h"
#include "store/BSN_Log.h"

#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <cstdlib>
#include <time.h>

namespace {

// The site's wall clock at an instant, as ms on a clock face.
qint64 siteFaceMs(qint64 instantMs)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(instantMs, QTimeZone::utc());
    return instantMs + static_cast<qint64>(AuctionEngine::siteZone().offsetFromUtc(utc)) * 1000;
}

qint64 faceMs(const QDateTime &wall)
{
    return QDateTime(wall.date(), wall.time(), QTimeZone::utc()).toMSecsSinceEpoch();
}

QDateTime siteWallAt(qint64 instantMs)
{
    const QDateTime face = QDateTime::fromMSecsSinceEpoch(siteFaceMs(instantMs), QTimeZone::utc());
    return Values::wallClock(face.date(), face.time());
}

// A time page that takes as long to come back as to go out: the site reads its clock halfway
// through the round trip, at a chosen point of its second, and shows that whole second.
class TimePageServer : public QObject
{
public:
    TimePageServer(int phaseMs, int roundTripMs, bool dateOnly)
        : m_phaseMs(phaseMs), m_roundTripMs(roundTripMs), m_dateOnly(dateOnly)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    if (m_request.contains("\r\n\r\n"))
                        answer(s);
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/time").arg(m_server.serverPort()); }

    // The site's clock runs about roughAheadMs ahead of this machine's, set at the first page so
    // that this page reads it exactly at firstPhaseMs of its second.
    void chooseSiteClock(qint64 roughAheadMs, int firstPhaseMs)
    {
        m_roughAheadMs = roughAheadMs;
        m_firstPhaseMs = firstPhaseMs;
    }
    qint64 siteAheadMs() const { return m_aheadMs; }
    // Where in the site's second each page read the clock.
    QList<int> readPhases() const { return m_readPhases; }

private:
    void answer(QTcpSocket *s)
    {
        m_request.clear();
        const qint64 arrived = QDateTime::currentMSecsSinceEpoch();
        QTimer::singleShot(m_roundTripMs / 2, s, [this, s, arrived] {
            // A phase below 0: the clock is read as soon as the request is in.
            const qint64 wait =
                m_phaseMs < 0 ? 0 : (m_phaseMs - QDateTime::currentMSecsSinceEpoch() % 1000 + 1000) % 1000;
            QTimer::singleShot(wait, s, [this, s, arrived] {
                const qint64 machine = QDateTime::currentMSecsSinceEpoch();
                if (m_firstPhaseMs >= 0 && m_readPhases.isEmpty())
                    m_aheadMs = m_roughAheadMs - (machine + m_roughAheadMs) % 1000 + m_firstPhaseMs;
                const qint64 read = machine + m_aheadMs;
                m_readPhases << static_cast<int>(read % 1000);
                const QDateTime site = QDateTime::fromMSecsSinceEpoch(read - read % 1000, QTimeZone::utc())
                                           .toTimeZone(AuctionEngine::siteZone());
                const QString zone =
                    site.timeZone().isDaylightTime(site) ? QStringLiteral("PDT") : QStringLiteral("PST");
                const QString shown =
                    QLocale::c().toString(site, m_dateOnly ? QStringLiteral("dddd, MMMM d, yyyy")
                                                           : QStringLiteral("dddd, MMMM d, yyyy HH:mm:ss"));
                const QByteArray body = "<html><body><p>The official time is believed to be... <b>" + shown.toLatin1() +
                                        " " + zone.toLatin1() + "</b></p></body></html>";
                // As long back as it took to get here.
                QTimer::singleShot(machine - arrived, s, [s, body] {
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            });
        });
    }

    QTcpServer m_server;
    QByteArray m_request;
    int m_phaseMs, m_roundTripMs;
    bool m_dateOnly;
    qint64 m_roughAheadMs = 0;
    int m_firstPhaseMs = -1;
    qint64 m_aheadMs = 0;
    QList<int> m_readPhases;
};

} // namespace

// The program's idea of the site's clock: how a synchronisation sets it, and how it goes on
// across the days on which the site or this machine changes to or from summer time.
class TestSiteClock : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        Clock::unfreeze();
        qunsetenv("TZ");
        tzset();
    }

    void synchronisedToWithinHalfASecond_data()
    {
        QTest::addColumn<int>("phaseMs"); // where in its second the site read its clock
        QTest::addColumn<int>("roundTripMs");
        QTest::newRow("late in the shown second") << 900 << 0;
        QTest::newRow("a slow round trip") << 300 << 1200;
        QTest::newRow("the middle of the second, slower still") << 500 << 2000;
    }
    void synchronisedToWithinHalfASecond()
    {
        QFETCH(int, phaseMs);
        QFETCH(int, roundTripMs);
        EngineFixture f;
        QVERIFY(f.isValid());
        f.engine->Inet1().setRequestTimeoutMs(10000);
        TimePageServer server(phaseMs, roundTripMs, false);
        QVERIFY(f.setUrlFile("EbayTimeSyncURL", server.url().toUtf8()));
        const QItemPtr sync = BNQItem::timeSync(false);
        f.engine->queue().Add(sync);
        QVERIFY(f.runUntil([&] { return sync->Processed; }, 10000));

        const qint64 error = faceMs(AuctionEngine::siteNow()) - siteFaceMs(QDateTime::currentMSecsSinceEpoch());
        QVERIFY2(qAbs(error) <= 600, qPrintable(QStringLiteral("%1 ms off the site's clock").arg(error)));
        QVERIFY(f.generalLog().isEmpty());
    }

    // A page alone leaves the clock up to half a second off: a clock outside what the page says
    // moves into it to the middle of the shown second. Pages read at other points of the site's
    // second narrow it down.
    // The site's clock is set so that the first page reads it at its point, and runs ahead of
    // this machine's or behind it so that this page leaves the clock far off.
    void pagesTogetherNarrowTheClock_data()
    {
        QTest::addColumn<int>("firstPhaseMs");
        QTest::addColumn<int>("secondPhaseMs");
        QTest::addColumn<qint64>("siteAheadMs");
        QTest::newRow("early in the second, then late") << 50 << 950 << qint64(-20000);
        QTest::newRow("late in the second, then early") << 950 << 50 << qint64(20000);
    }
    void pagesTogetherNarrowTheClock()
    {
        QFETCH(int, firstPhaseMs);
        QFETCH(int, secondPhaseMs);
        QFETCH(qint64, siteAheadMs);
        EngineFixture f;
        QVERIFY(f.isValid());
        f.engine->Inet1().setRequestTimeoutMs(10000);
        TimePageServer server(-1, 0, false);
        server.chooseSiteClock(siteAheadMs, firstPhaseMs);
        QVERIFY(f.setUrlFile("EbayTimeSyncURL", server.url().toUtf8()));
        const auto errorMs = [&server] {
            return faceMs(AuctionEngine::siteNow()) -
                   siteFaceMs(QDateTime::currentMSecsSinceEpoch() + server.siteAheadMs());
        };
        const auto sync = [&f] {
            const QItemPtr item = BNQItem::timeSync(false);
            f.engine->queue().Add(item);
            f.engine->ServeQueue();
            return f.runUntil([&] { return item->Processed; }, 10000);
        };

        QVERIFY(sync());
        const qint64 alone = errorMs();
        QVERIFY2(qAbs(alone) >= 300, qPrintable(QStringLiteral("%1 ms off after one page").arg(alone)));

        // The second page is asked for when the site's clock is at its point. A machine too busy
        // to hit it asks again: a page read elsewhere in the second only narrows the clock more.
        const auto missed = [&server, secondPhaseMs] { return qAbs(server.readPhases().last() - secondPhaseMs) > 100; };
        int pages = 0;
        do {
            const qint64 siteNow = QDateTime::currentMSecsSinceEpoch() + server.siteAheadMs();
            QTest::qWait(static_cast<int>((secondPhaseMs - siteNow % 1000 + 1000) % 1000));
            QVERIFY(sync());
        } while (++pages < 5 && missed());
        if (missed()) {
            QStringList reads;
            for (const int read : server.readPhases().mid(1))
                reads << QString::number(read);
            QSKIP(qPrintable(QStringLiteral("The machine was too busy: the pages read the site's clock at %1 ms of "
                                            "its second, none near %2")
                                 .arg(reads.join(QStringLiteral(", ")))
                                 .arg(secondPhaseMs)));
        }
        const qint64 error = errorMs();
        QVERIFY2(qAbs(error) <= 200, qPrintable(QStringLiteral("%1 ms off the site's clock").arg(error)));
    }

    void aDateAloneDoesNotMoveTheClock()
    {
        EngineFixture f;
        QVERIFY(f.isValid());
        TimePageServer server(500, 0, true);
        QVERIFY(f.setUrlFile("EbayTimeSyncURL", server.url().toUtf8()));
        const qint64 offset = Clock::offsetMs();
        const QItemPtr sync = BNQItem::timeSync(false);
        f.engine->queue().Add(sync);
        QVERIFY(f.runUntil([&] { return sync->Processed; }, 10000));
        QVERIFY(qAbs(Clock::offsetMs() - offset) < 50);
        QCOMPARE(f.generalLog(), QStringList{QStringLiteral(
                                     "Zandrift was unable to Synchronize your clock to eBay time.  You may have to "
                                     "Synchronize your clock manually - check the News Page for an update if this "
                                     "problem continues.")});
    }

    void acrossSummerTimeChanges_data()
    {
        QTest::addColumn<QByteArray>("machineZone");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("timeOffset"); // the hours between the two clocks at the start
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("momentMinutes"); // when a snipe's final post is due, from the start
        const auto utc = [](int y, int mo, int d, int h) {
            return QDateTime(QDate(y, mo, d), QTime(h, 0), QTimeZone::utc());
        };
        // Berlin changes at 01:00 UTC, two and one weeks apart from the site.
        QTest::newRow("this machine's summer time starts")
            << QByteArray("Europe/Berlin") << utc(2027, 3, 28, 0) << 8 << 14 << 100;
        QTest::newRow("this machine's summer time ends")
            << QByteArray("Europe/Berlin") << utc(2027, 10, 31, 0) << 9 << 14 << 100;
        // New York changes three hours before the site does.
        QTest::newRow("both start, three hours apart")
            << QByteArray("America/New_York") << utc(2027, 3, 14, 6) << 3 << 6 << 200;
        // The site changes at 10:00 and 09:00 UTC.
        QTest::newRow("the site's summer time starts") << QByteArray("UTC") << utc(2027, 3, 14, 9) << 8 << 3 << 80;
        QTest::newRow("the site's summer time ends") << QByteArray("UTC") << utc(2027, 11, 7, 8) << 7 << 3 << 135;
    }
    void acrossSummerTimeChanges()
    {
        QFETCH(QByteArray, machineZone);
        QFETCH(QDateTime, start);
        QFETCH(int, timeOffset);
        QFETCH(int, hours);
        QFETCH(int, momentMinutes);
        qputenv("TZ", machineZone);
        tzset();
        EngineFixture f;
        QVERIFY(f.isValid());
        gSettings->TimeOffset = static_cast<qint16>(timeOffset);
        gSettings->ConnectXPriortoBid = 5;
        Clock::freeze(start.toLocalTime());
        const qint64 startMs = start.toMSecsSinceEpoch();
        const QDateTime moment = siteWallAt(startMs + momentMinutes * 60000LL);
        const qint32 key = f.addAuctionRow(QStringLiteral("500"), 2, moment.addSecs(10), 20.0, 1, 10);

        for (qint64 t = startMs; t <= startMs + hours * 3600000LL; t += 5 * 60000) {
            const QString at = QDateTime::fromMSecsSinceEpoch(t, QTimeZone::utc()).toString(Qt::ISODate);
            QCOMPARE(faceMs(AuctionEngine::siteNow()), faceMs(siteWallAt(t)));
            // Queued for the snipe neither before nor after its minutes have come.
            f.engine->QueueDueSnipes();
            const bool due = Values::minutesCrossed(siteWallAt(t), moment) <= 6;
            QVERIFY2(f.engine->queue().BidIsQueued(key) == due, qPrintable(at));
            Clock::advance(5 * 60000);
        }
    }
};

QTEST_MAIN(TestSiteClock)
#include "TestSiteClock.moc"
