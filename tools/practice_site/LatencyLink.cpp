/*
 * Runs a loopback TCP proxy that delays every chunk by a fixed one-way time in each direction, and
 * can fail on demand. start binds a free port and runs an accept thread. For each client, that
 * thread connects to the target port and starts a relay thread. The relay queues each read with a
 * due time and sends it when that time comes. Outages are set by goDown, or by per-request faults
 * matched against a request's command and item. They share state guarded by one mutex: the faults,
 * the outage end and kind, and the failure log. stop joins the acceptor and then the relay
 * threads.
 */
#include "LatencyLink.h"

#include "FormData.h"

#include <QDateTime>
#include <QHash>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace practice {

namespace {
using SteadyClock = std::chrono::steady_clock;

// One chunk read by a single recv, together with the earliest time it may be forwarded.
struct Piece
{
    SteadyClock::time_point due;
    std::string bytes;
};

// One way through the link: what was read from `from` waits its time, then goes to `to`.
struct Direction
{
    int from = -1;
    int to = -1;
    // Set only for the client-to-site direction. Its first piece is held until the simulated
    // handshake would have finished.
    bool waitsForHandshake = false;
    std::deque<Piece> pending;
    bool ended = false;  // nothing more comes from `from`
    bool closed = false; // `to` has been told so
    // Cleared after the first piece is queued, so only that piece waits for the handshake.
    bool first = true;
};

// Turns off Nagle coalescing so that a piece goes out when its due time comes, not batched with
// later ones.
void noDelay(int fd)
{
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

// Loops because send may write only part of the data. MSG_NOSIGNAL turns a closed peer into an
// error return instead of SIGPIPE. Returns false on an error or a zero write.
bool sendAll(int fd, const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Closes with a reset, as a peer that gave up the connection does.
void resetClose(int fd)
{
    // Linger on with a zero timeout makes close send a reset and drop any unsent data.
    const linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(fd);
}

// The end of the first whole request in bytes (0: not whole yet, -1: not one it can read), and
// its command and item.
qsizetype wholeRequest(const std::string &bytes, QString *target)
{
    // With no blank line ending the header, more than 64 KiB is taken as unreadable; anything less
    // waits for more.
    const size_t head = bytes.find("\r\n\r\n");
    if (head == std::string::npos)
        return bytes.size() > 64 * 1024 ? -1 : 0;
    const QByteArray header = QByteArray::fromStdString(bytes.substr(0, head));
    qint64 length = 0;
    for (const QByteArray &line : header.split('\n')) {
        const QByteArray l = line.trimmed();
        // The prefix is 15 characters, so mid(15) leaves the value. With no such header, the body
        // length stays 0.
        if (l.toLower().startsWith("content-length:"))
            length = l.mid(15).trimmed().toLongLong();
        // A chunked body cannot be measured this way, so the request counts as unreadable.
        if (l.toLower().startsWith("transfer-encoding:"))
            return -1;
    }
    // For example, a header ending at byte 100 with Content-Length 20 gives end = 100 + 4 + 20 =
    // 124.
    const size_t end = head + 4 + static_cast<size_t>(length);
    if (bytes.size() < end)
        return 0;
    const QByteArray requestLine = header.left(header.indexOf('\r'));
    const QList<QByteArray> words = requestLine.split(' ');
    const QByteArray path = words.size() > 1 ? words[1] : QByteArray();
    const int q = path.indexOf('?');
    const FormData query(q < 0 ? QByteArray() : path.mid(q + 1));
    const FormData form(QByteArray::fromStdString(bytes.substr(head + 4, static_cast<size_t>(length))));
    // The form field wins; otherwise the first name in the query string is used. With item 42, the
    // target becomes "Cmd&item=42", or just "Cmd" with no item.
    const QString command =
        form.has(QStringLiteral("MfcISAPICommand")) ? form.value(QStringLiteral("MfcISAPICommand")) : query.firstName();
    QString item = form.value(QStringLiteral("item")).trimmed();
    if (item.isEmpty())
        item = query.value(QStringLiteral("item")).trimmed();
    *target = item.isEmpty() ? command : command + QStringLiteral("&item=") + item;
    return static_cast<qsizetype>(end);
}

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}
} // namespace

// State shared by the owning object, the accept thread and every relay thread.
struct LatencyLink::Impl
{
    int listenFd = -1;
    // Atomic because listen writes it on the accept thread while port() reads it elsewhere.
    std::atomic<int> port{0};
    quint16 target = 0;
    // Added once per direction, so one request and its answer cost twice this.
    std::chrono::milliseconds oneWay{0};
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::mutex mutex;
    std::vector<std::thread> connections;

    // Guarded by mutex.
    QHash<QString, Fault> faults;
    // Defaults to the clock's epoch, so down() is false until goDown or a fault sets it.
    SteadyClock::time_point downUntil{};
    Failure downAs = Failure::Refused;
    QStringList failed;

    bool listen(quint16 port);
    void acceptLoop();
    void relay(int client, int server, bool inspect);
    // The failure in force now, if the link is down.
    bool down(Failure *as);
    void noteFailure(const QString &what);
    // A whole request that meets a fault: true when it is not to be sent.
    bool meetsFault(const QString &asked);
};

// Port 0 lets the system choose, and getsockname reads back the port it chose. SO_REUSEADDR lets
// acceptLoop bind that same port again after closing it during an outage.
bool LatencyLink::Impl::listen(quint16 wanted)
{
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd < 0)
        return false;
    const int one = 1;
    setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in a = loopback(wanted);
    socklen_t len = sizeof(a);
    if (::bind(listenFd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 || ::listen(listenFd, 64) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(listenFd);
        listenFd = -1;
        return false;
    }
    port = ntohs(a.sin_port);
    return true;
}

// Always writes downAs, even when not down, so callers must look at the return value.
bool LatencyLink::Impl::down(Failure *as)
{
    std::lock_guard<std::mutex> lock(mutex);
    *as = downAs;
    return SteadyClock::now() < downUntil;
}

void LatencyLink::Impl::noteFailure(const QString &what)
{
    std::lock_guard<std::mutex> lock(mutex);
    failed << QStringLiteral("%1 %2").arg(QDateTime::currentMSecsSinceEpoch()).arg(what);
}

// Tries the full target first, then only the command before '&': "Bid&item=7" matches key
// "Bid&item=7", otherwise "Bid". A positive times counts down and removes the fault at zero; zero
// or less keeps it forever. The max keeps a longer outage already in force from being shortened.
bool LatencyLink::Impl::meetsFault(const QString &asked)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = faults.find(asked);
    if (it == faults.end())
        it = faults.find(asked.section(QLatin1Char('&'), 0, 0));
    if (it == faults.end())
        return false;
    const Fault f = *it;
    if (it->times > 0 && --it->times == 0)
        faults.erase(it);
    downAs = f.failure;
    downUntil = std::max(downUntil, SteadyClock::now() + std::chrono::milliseconds(f.forMs));
    failed << QStringLiteral("%1 %2").arg(QDateTime::currentMSecsSinceEpoch()).arg(asked);
    return true;
}

void LatencyLink::Impl::acceptLoop()
{
    // Captured once so that every reopen binds the same port that clients were given.
    const quint16 own = static_cast<quint16>(port.load());
    while (!stopping) {
        Failure as = Failure::Refused;
        const bool isDown = down(&as);
        // Closing the listening socket makes the system refuse new connections. It is reopened on
        // the first pass after the outage ends.
        if (isDown && as == Failure::Refused) {
            // Not listening: a connection asked for now is refused.
            if (listenFd >= 0) {
                ::close(listenFd);
                listenFd = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (listenFd < 0 && !listen(own)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd p{listenFd, POLLIN, 0};
        // The shorter wait while down lets the loop notice the outage ending sooner.
        if (poll(&p, 1, isDown ? 5 : 20) <= 0)
            continue;
        const int client = ::accept(listenFd, nullptr, nullptr);
        if (client < 0)
            continue;
        // Checked again after accept because an outage may begin during the poll. Failure kinds
        // other than refusal accept the connection and then reset it.
        if (down(&as)) {
            resetClose(client);
            noteFailure(QStringLiteral("connection"));
            continue;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in to = loopback(target);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr *>(&to), sizeof(to)) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            continue;
        }
        noDelay(client);
        noDelay(server);
        // inspect is fixed here. A connection accepted while no fault was set never parses
        // requests, even if faults are added later.
        std::lock_guard<std::mutex> lock(mutex);
        const bool inspect = !faults.isEmpty();
        connections.emplace_back([this, client, server, inspect] { relay(client, server, inspect); });
    }
}

void LatencyLink::Impl::relay(int client, int server, bool inspect)
{
    // Towards the site nothing arrives before the handshake is done, one round trip after the
    // connection was asked for: a connection opened ahead of its first request has paid it.
    const auto handshakeDone = SteadyClock::now() + 2 * oneWay;
    Direction ways[2];
    ways[0].from = client;
    ways[0].to = server;
    ways[0].waitsForHandshake = true;
    ways[1].from = server;
    ways[1].to = client;
    std::vector<char> buffer(64 * 1024);
    bool broken = false;
    // Towards the site, a link that may fail holds each request until it is whole, to know it.
    std::string partial;
    bool reset = false;
    while (!stopping && !broken && !reset && !(ways[0].closed && ways[1].closed)) {
        Failure as = Failure::Refused;
        // An outage that starts mid-connection resets the client, whatever its kind.
        if (down(&as)) {
            reset = true;
            break;
        }
        // The poll wait is cut to the earliest due piece, at most 20 ms, and 0 if it is already
        // overdue.
        int waitMs = 20;
        for (const Direction &w : ways) {
            if (!w.pending.empty()) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(w.pending.front().due - SteadyClock::now());
                waitMs = std::clamp(static_cast<int>(left.count()), 0, waitMs);
            }
        }
        pollfd fds[2];
        int which[2];
        nfds_t count = 0;
        for (int i = 0; i < 2; ++i) {
            if (!ways[i].ended) {
                fds[count] = pollfd{ways[i].from, POLLIN, 0};
                which[count++] = i;
            }
        }
        if (count > 0)
            poll(fds, count, waitMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        for (nfds_t k = 0; k < count; ++k) {
            // Hang-ups and errors are read too, so recv returns 0 or -1 and marks the direction
            // ended.
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Direction &w = ways[which[k]];
            const ssize_t got = ::recv(w.from, buffer.data(), buffer.size(), 0);
            if (got <= 0) {
                w.ended = true;
                continue;
            }
            std::string bytes(buffer.data(), static_cast<size_t>(got));
            if (inspect && which[k] == 0) {
                partial += bytes;
                bytes.clear();
                // A single read may hold several whole requests. Each is peeled off in turn, and
                // an unfinished tail stays in partial.
                for (;;) {
                    QString asked;
                    const qsizetype end = wholeRequest(partial, &asked);
                    if (end < 0) {
                        inspect = false; // not a request it can read: relayed as it comes
                        bytes = std::move(partial);
                        partial.clear();
                        break;
                    }
                    if (end == 0)
                        break;
                    // A faulted request is never sent. Requests already gathered from this same
                    // read are not queued either, since the loop breaks before queueing.
                    if (meetsFault(asked)) {
                        reset = true;
                        break;
                    }
                    bytes += partial.substr(0, static_cast<size_t>(end));
                    partial.erase(0, static_cast<size_t>(end));
                }
                if (reset)
                    break;
                if (bytes.empty())
                    continue;
            }
            // With oneWay 50, handshakeDone is accept+100. A first request read at accept+10 is
            // due at accept+150; one read at accept+300 is due at accept+350.
            const auto sentAt =
                w.first && w.waitsForHandshake ? std::max(SteadyClock::now(), handshakeDone) : SteadyClock::now();
            w.pending.push_back(Piece{sentAt + oneWay, std::move(bytes)});
            w.first = false;
        }
        if (reset)
            break;
        for (Direction &w : ways) {
            // Only the front piece is ever sent, so order is kept within each direction.
            while (!broken && !w.pending.empty() && w.pending.front().due <= SteadyClock::now()) {
                broken = !sendAll(w.to, w.pending.front().bytes);
                w.pending.pop_front();
            }
            // The end of input is passed on only after the queue drains, so the peer sees it after
            // the last delayed bytes.
            if (w.ended && w.pending.empty() && !w.closed) {
                ::shutdown(w.to, SHUT_WR);
                w.closed = true;
            }
        }
    }
    if (reset)
        resetClose(client);
    else
        ::close(client);
    ::close(server);
}

LatencyLink::LatencyLink() : d(std::make_unique<Impl>()) {}

LatencyLink::~LatencyLink()
{
    stop();
}

// Returns false if already running or if binding fails. A negative delay becomes 0. Listening
// before the thread starts makes port() valid as soon as this returns.
bool LatencyLink::start(quint16 targetPort, int oneWayMs)
{
    if (d->acceptor.joinable())
        return false;
    d->target = targetPort;
    d->oneWay = std::chrono::milliseconds(std::max(0, oneWayMs));
    if (!d->listen(0))
        return false;
    d->stopping = false;
    d->acceptor = std::thread([this] { d->acceptLoop(); });
    return true;
}

// The acceptor is joined before taking the lock, so no relay thread is added while the list is
// being joined.
void LatencyLink::stop()
{
    if (!d->acceptor.joinable())
        return;
    d->stopping = true;
    d->acceptor.join();
    if (d->listenFd >= 0)
        ::close(d->listenFd);
    d->listenFd = -1;
    std::lock_guard<std::mutex> lock(d->mutex);
    for (std::thread &t : d->connections)
        t.join();
    d->connections.clear();
}

quint16 LatencyLink::port() const
{
    return static_cast<quint16>(d->port.load());
}

QString LatencyLink::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// Replaces any fault already held under the same key.
void LatencyLink::setFault(const QString &target, const Fault &fault)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.insert(target, fault);
}

// Unlike meetsFault, this overwrites the outage end rather than extending it, so ms of 0 or less
// ends an outage at once.
void LatencyLink::goDown(Failure failure, int ms)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->downAs = failure;
    d->downUntil = SteadyClock::now() + std::chrono::milliseconds(ms);
}

// Returns a copy taken under the lock. Each entry is "milliseconds-since-epoch what".
QStringList LatencyLink::failures() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->failed;
}

} // namespace practice
