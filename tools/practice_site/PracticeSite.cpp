#include "SiteImpl.h"

#include <QTimeZone>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

namespace practice {

namespace {
// Arrival stamp per worker thread: the pre-routing handler sets it on the thread that then runs
// the route handler; 0 means no stamp, and handle then falls back to the current time.
thread_local qint64 t_arrivalMs = 0;

// Converts the page with SitePages::toWire and sets it as the body with the site's content type;
// status defaults to 200.
void send(httplib::Response &res, const QString &page, int status = 200)
{
    const QByteArray bytes = SitePages::toWire(page);
    res.status = status;
    res.set_content(bytes.constData(), static_cast<size_t>(bytes.size()), SitePages::kContentType);
}
} // namespace

// Reads offsetMs, so callers hold the mutex, as the public now() and answer do.
QDateTime PracticeSite::Impl::now() const
{
    return QDateTime::currentDateTimeUtc().addMSecs(offsetMs);
}

// Sleeps up to ms but wakes early once stop sets stopping and notifies; the predicate also returns
// at once if stop came before the wait began.
void PracticeSite::Impl::pause(int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping.load(); });
}

// Walks the process's open descriptors in /proc/self/fd, keeps IPv4 sockets bound to the site's
// port that have a peer, and shuts them down both ways; a negative remotePort hits every such
// connection, otherwise only the one from that client port.
void PracticeSite::Impl::shutdownSockets(int remotePort) const
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (dirent *e = readdir(dir)) {
        // "." and ".." parse as 0 and are skipped with stdin, stdout and stderr.
        const int fd = std::atoi(e->d_name);
        if (fd <= 2)
            continue;
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof(local);
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) != 0 || local.sin_family != AF_INET)
            continue;
        len = sizeof(peer);
        if (ntohs(local.sin_port) != port.load() || getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) != 0)
            continue; // not ours, or the listening socket
        // Drop passes the faulted request's remote_port, so only the connection it came on is shut
        // and other clients keep theirs.
        if (remotePort < 0 || ntohs(peer.sin_port) == remotePort)
            ::shutdown(fd, SHUT_RDWR);
    }
    closedir(dir);
}

// Tries keys from most to least specific and the first hit wins: path?whole-query,
// path?command&item=item, path?command, then the bare path. E.g. with a fault on
// "/aw-cgi/eBayISAPI.dll?AcceptBid" of times 2, a POST AcceptBid for item 12 misses the first two
// keys, matches the third and leaves times 1; the next such request takes it to 0 and erases it; a
// third meets no fault. times of 0 or below is never counted down, so the fault stays until
// cleared.
std::optional<Fault> PracticeSite::Impl::takeFault(const QString &path, const QString &command, const QString &query,
                                                   const QString &item)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A post's item is in its body: it is matched as if it were in the query.
    const QString ofItem =
        item.isEmpty() ? QString() : path + QLatin1Char('?') + command + QStringLiteral("&item=") + item;
    for (const QString &target : {path + QLatin1Char('?') + query, ofItem, path + QLatin1Char('?') + command, path}) {
        // Only the item key can be empty, when the request names no item.
        if (target.isEmpty())
            continue;
        auto it = faults.find(target);
        if (it == faults.end())
            continue;
        // Copied before the count changes so the caller gets the fault as set and erasing cannot
        // leave it dangling.
        const Fault f = *it;
        if (it->times > 0 && --it->times == 0)
            faults.erase(it);
        return f;
    }
    return std::nullopt;
}

// Faults that answer on their own return early without markProcessed, so processedMs stays 0.
// Delay pauses and then falls through to the normal answer. Processed5xx, LargeHeader, CutShort
// and LargePage run answer first, so the model acts and processedMs is set before the response is
// reshaped.
void PracticeSite::Impl::handle(const httplib::Request &req, httplib::Response &res)
{
    RecordedRequest r;
    r.arrivalMs = t_arrivalMs ? t_arrivalMs : QDateTime::currentMSecsSinceEpoch();
    // Cleared after use so one stamp is never read for a second request.
    t_arrivalMs = 0;
    r.method = QString::fromStdString(req.method);
    r.path = QString::fromStdString(req.path);
    const auto q = req.target.find('?');
    r.query = q == std::string::npos ? QString() : QString::fromStdString(req.target.substr(q + 1));
    r.body = QByteArray::fromStdString(req.body);
    const FormData query(r.query.toUtf8());
    const FormData form(r.body);
    // A form post naming MfcISAPICommand in its body takes that as the command; otherwise the
    // query's first field name is used.
    r.command =
        form.has(QStringLiteral("MfcISAPICommand")) ? form.value(QStringLiteral("MfcISAPICommand")) : query.firstName();
    quint64 number = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The number counts every request ever logged and is not reset by trimming or
        // clearRequests; markProcessed and markFaulted find the entry again by it, after the lock
        // has been released in between.
        number = loggedCount++;
        log.push_back(r);
        // A logLimit of 0 keeps everything.
        while (logLimit > 0 && log.size() > logLimit)
            log.pop_front();
    }
    // A POST's item comes from its body, anything else's from the query.
    const FormData &fields = r.method == QLatin1String("POST") ? form : query;
    if (const auto fault = takeFault(r.path, r.command, r.query, fields.value(QStringLiteral("item")).trimmed())) {
        markFaulted(number, fault->kind);
        switch (fault->kind) {
        case FaultKind::Delay:
            pause(fault->delayMs);
            break;
        case FaultKind::SignInAgain:
            send(res, SitePages(base()).signIn());
            return;
        case FaultKind::Drop:
            // The connection is shut down before httplib writes the response, so the client sees
            // it close with no answer.
            shutdownSockets(req.remote_port);
            res.status = 500;
            return;
        case FaultKind::ServerError:
            send(res, QStringLiteral("<html><body><h1>%1 Server Error</h1></body></html>\n").arg(fault->status),
                 fault->status);
            return;
        case FaultKind::Garbage:
            send(res, SitePages::garbage());
            return;
        case FaultKind::NoTime: {
            // now() reads offsetMs, which is kept under the mutex.
            std::lock_guard<std::mutex> lock(mutex);
            send(res, SitePages(base()).time(now(), false));
            return;
        }
        case FaultKind::Empty:
            res.status = 200;
            res.set_content("", 0, SitePages::kContentType);
            return;
        case FaultKind::Endless: {
            // Each call writes one 64 KiB piece until offset reaches limit, so the limit rounds up
            // to whole pieces: bytes 100000 writes at offsets 0 and 65536, then stops at 131072,
            // sending 131072 bytes; bytes 0 streams until stop.
            const qint64 limit = fault->bytes;
            res.set_chunked_content_provider("application/octet-stream",
                                             [this, limit](size_t offset, httplib::DataSink &sink) {
                                                 // Bytes that are not compressed on the way: what is sent is what
                                                 // arrives.
                                                 static const std::string filler = [] {
                                                     // Built once: pseudo-random lowercase letters from a
                                                     // fixed-seed linear congruential generator, the same
                                                     // text every run.
                                                     std::string text(64 * 1024, ' ');
                                                     quint32 x = 12345;
                                                     for (char &c : text) {
                                                         x = x * 1103515245u + 12345u;
                                                         c = static_cast<char>('a' + (x >> 16) % 26);
                                                     }
                                                     return text;
                                                 }();
                                                 // stopping ends the stream so stop is not held up by
                                                 // an endless body.
                                                 if (stopping || (limit > 0 && static_cast<qint64>(offset) >= limit)) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sink.write(filler.data(), filler.size());
                                             });
            return;
        }
        case FaultKind::Processed5xx: {
            answer(number, r, fields, res);
            markProcessed(number);
            // Any status outside 500 to 599 is sent as 502: a fault of status 504 sends 504, one
            // of 404 sends 502.
            const int code = fault->status >= 500 && fault->status < 600 ? fault->status : 502;
            res.body.clear();
            send(res, QStringLiteral("<html><body><h1>%1 Bad Gateway</h1></body></html>\n").arg(code), code);
            return;
        }
        case FaultKind::LargeHeader:
            answer(number, r, fields, res);
            markProcessed(number);
            padHeader(*fault, res);
            return;
        case FaultKind::CutShort:
        case FaultKind::LargePage:
            answer(number, r, fields, res);
            markProcessed(number);
            reshape(*fault, res);
            return;
        }
        // A stop during the Delay pause ends the request here, before the site acts on it.
        if (stopping)
            return;
    }
    answer(number, r, fields, res);
    markProcessed(number);
}

// The oldest kept entry has number loggedCount - log.size(). E.g. with 10 logged and a limit of 4
// the log holds 6 to 9: number 7 maps to log[1] and number 5 gives nullptr. Callers hold the
// mutex.
RecordedRequest *PracticeSite::Impl::logged(quint64 number)
{
    const quint64 first = loggedCount - log.size();
    return number >= first ? &log[number - first] : nullptr;
}

// Stamps real time, not the site's clock; an entry already trimmed or cleared is silently skipped.
void PracticeSite::Impl::markProcessed(quint64 number)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (RecordedRequest *r = logged(number))
        r->processedMs = QDateTime::currentMSecsSinceEpoch();
}

void PracticeSite::Impl::markFaulted(quint64 number, FaultKind kind)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (RecordedRequest *r = logged(number))
        r->fault = kind;
}

// The 4 counts ": " and the line's CRLF. E.g. bytes 100 and pieceBytes 64: "X-Padding-0" (11
// chars) gets a value of 64-11-4 = 49, leaving 36; "X-Padding-1" gets 36-11-4 = 21, leaving 0. A
// pieceBytes below 16 is raised to 16, and every value has at least 1 byte.
void PracticeSite::Impl::padHeader(const Fault &fault, httplib::Response &res)
{
    // Fields of pieceBytes each (name, colon, space and value), the last one the rest.
    const qint64 field = std::max<qint64>(fault.pieceBytes, 16);
    qint64 left = fault.bytes;
    for (int n = 0; left > 0; ++n) {
        const std::string name = "X-Padding-" + std::to_string(n);
        const qint64 size = std::min(left, field);
        const qint64 value = std::max<qint64>(size - static_cast<qint64>(name.size()) - 4, 1);
        res.set_header(name, std::string(static_cast<size_t>(value), 'p'));
        left -= size;
    }
}

void PracticeSite::Impl::reshape(const Fault &fault, httplib::Response &res)
{
    // The page is moved into a shared string so the provider lambdas, which outlive this call, own
    // it.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    if (fault.kind == FaultKind::CutShort) {
        // Content-Length promises the whole page; half of it goes out, then the connection closes.
        res.set_content_provider(body->size(), SitePages::kContentType,
                                 [body](size_t offset, size_t, httplib::DataSink &sink) {
                                     // E.g. a 1000-byte page announces Content-Length 1000, writes
                                     // 500 bytes on the first call, and returning false ends the
                                     // connection.
                                     if (offset == 0)
                                         sink.write(body->data(), body->size() / 2);
                                     return false;
                                 });
        return;
    }
    // Padding goes inside an HTML comment so the page still parses. E.g. a 1000-byte page and
    // bytes 2000: "\n<!-- " makes 1006, x's fill to 1995, " -->\n" makes 2000. With bytes 1003,
    // nothing is padded, the tail takes it to 1011, and the last resize cuts it back to 1003. A
    // bytes value at or below the page size leaves the page as it is.
    if (fault.bytes > static_cast<qint64>(body->size())) {
        const size_t size = static_cast<size_t>(fault.bytes);
        *body += "\n<!-- ";
        body->resize(size > body->size() + 5 ? size - 5 : body->size(), 'x');
        *body += " -->\n";
        body->resize(size, '\n');
    }
    // With its length announced, the page goes out as it is, piece by piece (a page whose length
    // is not known up front would be gzipped whole before the first byte left).
    const int pauseMs = fault.delayMs;
    // pieceBytes of 0 or below is raised to 1.
    const size_t piece = static_cast<size_t>(std::max<qint64>(fault.pieceBytes, 1));
    res.set_content_provider(body->size(), SitePages::kContentType,
                             [this, body, pauseMs, piece](size_t offset, size_t length, httplib::DataSink &sink) {
                                 // Pauses before every piece but the first: a 2000-byte page in
                                 // pieces of 512 with delayMs 100 goes out as 512, 512, 512 and
                                 // 464 bytes, with three pauses, about 300 ms.
                                 if (offset > 0 && pauseMs > 0)
                                     pause(pauseMs);
                                 // Returning false aborts the body, so stop is not held up by the
                                 // pauses.
                                 if (stopping)
                                     return false;
                                 return sink.write(body->data() + offset, std::min(piece, length));
                             });
}

namespace {
// The names stored in RecordedRequest::outcome; MakeBid records "key" instead of "high_bidder" for
// HighBidder.
const char *outcomeName(BidResult result)
{
    switch (result) {
    case BidResult::HighBidder:
        return "high_bidder";
    case BidResult::Outbid:
        return "outbid";
    case BidResult::BelowMinimum:
        return "below_minimum";
    case BidResult::Ended:
        return "ended";
    case BidResult::UnknownItem:
        return "unknown_item";
    case BidResult::BadCredentials:
        return "bad_credentials";
    case BidResult::BadKey:
        return "bad_key";
    case BidResult::BadQuantity:
        return "bad_quantity";
    }
    return "?";
}
} // namespace

void PracticeSite::Impl::answer(quint64 number, const RecordedRequest &r, const FormData &form, httplib::Response &res)
{
    // The mutex is held for the whole answer, so a bid and the update of its log entry happen
    // together, with no public method in between.
    std::lock_guard<std::mutex> lock(mutex);
    const SitePages pages(base());
    const QDateTime t = now();
    const QString cmd = r.command;
    const QString item = form.value(QStringLiteral("item")).trimmed();
    // Any other path gets a Not found page: "/" with status 200, everything else with 404.
    if (r.path != QLatin1String(kDllPath)) {
        send(res, QStringLiteral("<html><body><h1>Not found</h1></body></html>\n"),
             r.path == QLatin1String("/") ? 200 : 404);
        return;
    }
    if (cmd.compare(QLatin1String("ViewItem"), Qt::CaseInsensitive) == 0) {
        const Auction *a = model.auction(item);
        if (!a) {
            send(res, pages.unknownItem(item));
            return;
        }
        const Standing s = SiteModel::standing(*a);
        // ratings keys are lower-cased, as setRating stores them; a bidder with no rating shows 1.
        send(res, pages.item(*a, s, t, ratings.value(s.highBidder.toLower(), 1)));
    } else if (cmd.compare(QLatin1String("TimeShow"), Qt::CaseInsensitive) == 0) {
        send(res, pages.time(t, true));
    } else if (cmd.compare(QLatin1String("MakeBid"), Qt::CaseInsensitive) == 0) {
        const QString maxText = form.value(QStringLiteral("maxbid")).trimmed();
        // Unparsable or missing maxbid becomes 0, and a quant of 0, negative or missing becomes 1.
        const double maxBid = maxText.toDouble();
        const int quant = std::max(1, form.value(QStringLiteral("quant")).toInt());
        QString key;
        const BidResult result = model.makeBid(item, maxBid, quant, t, &key);
        // The entry may already have been trimmed from the log, in which case nothing is recorded.
        if (RecordedRequest *entry = logged(number)) {
            entry->outcome =
                result == BidResult::HighBidder ? QStringLiteral("key") : QLatin1String(outcomeName(result));
            entry->issuedKey = result == BidResult::HighBidder ? key : QString();
        }
        switch (result) {
        case BidResult::UnknownItem:
            send(res, pages.unknownItem(item));
            break;
        case BidResult::Ended:
            send(res, pages.bidProblem(QStringLiteral("Bidding has ended for this item.")));
            break;
        case BidResult::BelowMinimum:
            send(res, pages.belowMinimum(item, maxBid, SiteModel::standing(*model.auction(item)).minimumBid));
            break;
        case BidResult::BadQuantity:
            send(res, pages.bidProblem(QStringLiteral("The quantity you asked for is more than is offered.")));
            break;
        // Every other result, HighBidder among them, gets the make-bid page carrying the key
        // makeBid filled in.
        default:
            send(res, pages.makeBidKey(*model.auction(item), maxText, quant, key));
        }
    } else if (cmd.compare(QLatin1String("AcceptBid"), Qt::CaseInsensitive) == 0) {
        // quant is passed as parsed, 0 when missing, without the raise to 1 that MakeBid applies.
        const double maxBid = form.value(QStringLiteral("maxbid")).trimmed().toDouble();
        const BidResult result =
            model.acceptBid(item, form.value(QStringLiteral("userid")), form.value(QStringLiteral("pass")),
                            form.value(QStringLiteral("key")), maxBid, form.value(QStringLiteral("quant")).toInt(), t);
        if (RecordedRequest *entry = logged(number))
            entry->outcome = QLatin1String(outcomeName(result));
        const Auction *a = model.auction(item);
        switch (result) {
        case BidResult::HighBidder:
            send(res, pages.confirmed(*a, maxBid));
            break;
        case BidResult::Outbid:
            send(res, pages.outbid(*a, SiteModel::standing(*a).price));
            break;
        case BidResult::BelowMinimum:
            send(res, pages.belowMinimum(item, maxBid, SiteModel::standing(*a).minimumBid));
            break;
        case BidResult::Ended:
            send(res, pages.bidProblem(QStringLiteral("Bidding has ended for this item.")));
            break;
        case BidResult::UnknownItem:
            send(res, pages.unknownItem(item));
            break;
        case BidResult::BadQuantity:
            send(res, pages.bidProblem(QStringLiteral("The quantity you asked for is more than is offered.")));
            break;
        // BadCredentials and BadKey land here.
        default:
            send(res, pages.bidProblem(
                          QStringLiteral("The request could not be completed: the user ID, password or bid key is "
                                         "not valid.")));
        }
    } else if (cmd.compare(QLatin1String("SignIn"), Qt::CaseInsensitive) == 0) {
        send(res, pages.signIn(form.value(QStringLiteral("submit")), form.value(QStringLiteral("action")),
                               form.value(QStringLiteral("formaction"))));
    } else if (cmd.compare(QLatin1String("SignInWelcome"), Qt::CaseInsensitive) == 0) {
        const QString user = form.value(QStringLiteral("userid"));
        if (model.checkUser(user, form.value(QStringLiteral("pass"))))
            send(res, pages.welcome(user));
        else
            send(res, pages.bidProblem(QStringLiteral("The user ID or password is not valid.")));
    } else {
        send(res, pages.unknownItem(item));
    }
}

PracticeSite::PracticeSite() : d(std::make_unique<Impl>())
{
    // 24 worker threads answer requests at once; kept-alive connections serve up to 1000 requests
    // and close after 2 s idle.
    d->server.new_task_queue = [] { return new httplib::ThreadPool(24); };
    // Headers and body go out in separate writes: without this, Nagle's rule holds the body back
    // until the client's delayed acknowledgement, some 40 ms on every kept-alive request.
    d->server.set_tcp_nodelay(true);
    d->server.set_keep_alive_max_count(1000);
    d->server.set_keep_alive_timeout(2);
    // Returning Unhandled lets routing go on to the handler below; the handler only needs the
    // stamp.
    d->server.set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
        t_arrivalMs = QDateTime::currentMSecsSinceEpoch();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        // A /control/ path that handleControl does not take falls through to handle as an ordinary
        // request, logged and subject to faults.
        if (d->httpControl && req.path.rfind("/control/", 0) == 0) {
            if (d->handleControl(req, res, *this))
                return;
        }
        d->handle(req, res);
    };
    // One catch-all pattern for each method, so every path reaches the handler.
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
}

PracticeSite::~PracticeSite()
{
    stop();
}

// A second start while running returns true without rebinding. Port 0 lets bind_to_any_port pick
// the port and return it, or -1 on failure; a fixed port is kept when it binds. The wait below
// gives up after about 5 s and still returns true.
bool PracticeSite::start(quint16 port)
{
    if (d->running)
        return true;
    int bound = port;
    if (port == 0)
        bound = d->server.bind_to_any_port("127.0.0.1");
    else if (!d->server.bind_to_port("127.0.0.1", port))
        bound = -1;
    if (bound <= 0)
        return false;
    d->port = bound;
    d->stopping = false;
    d->running = true;
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // A stop before the server's loop runs would be lost and leave stop() waiting on it forever.
    for (int i = 0; i < 5000 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Order matters: stopping is set under the mutex and then notified so that pauses wake, and
// Endless and LargePage bodies see it; then the accept loop stops, connections are shut, and the
// thread is joined.
void PracticeSite::stop()
{
    if (!d->running)
        return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->stopSignal.notify_all();
    d->server.stop();
    // Idle keep-alive connections would hold the worker threads until their time-out.
    d->shutdownSockets();
    if (d->thread.joinable())
        d->thread.join();
    d->running = false;
}

bool PracticeSite::isRunning() const
{
    return d->running;
}
quint16 PracticeSite::port() const
{
    return static_cast<quint16>(d->port.load());
}
QString PracticeSite::baseUrl() const
{
    return d->base();
}

QString PracticeSite::commandUrl(const QString &command) const
{
    return d->base() + QLatin1String(kDllPath) + QLatin1Char('?') + command;
}

QByteArray PracticeSite::urlFile() const
{
    const struct
    {
        const char *key;
        const char *command;
    } rows[] = {{"EbayViewItemURL", "ViewItem&item="},
                {"EbayBiddingURL", "AcceptBid"},
                {"EbayTimeSyncURL", "TimeShow"},
                {"EbayLogInURL", "SignInWelcome"},
                {"EbayMakeBidURL", "MakeBid"},
                {"EbayConfirmBidURL", "AcceptBid"},
                {"EbaySignInURL", "SignIn"}};
    QByteArray out;
    for (const auto &row : rows)
        out += QByteArray(row.key) + '|' + commandUrl(QLatin1String(row.command)).toUtf8() + '\n';
    return out;
}

void PracticeSite::setClockOffsetMs(qint64 ms)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->offsetMs = ms;
}

qint64 PracticeSite::clockOffsetMs() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->offsetMs;
}

// The offset is the distance from real time to t: t one hour ahead gives 3600000, and the site's
// clock then runs on from t at real speed.
void PracticeSite::setSiteTime(const QDateTime &t)
{
    setClockOffsetMs(QDateTime::currentDateTimeUtc().msecsTo(t));
}

QDateTime PracticeSite::now() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->now();
}

void PracticeSite::addAuction(const Auction &auction)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->model.addAuction(auction);
}

void PracticeSite::removeAuction(const QString &item)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->model.removeAuction(item);
}

std::optional<Auction> PracticeSite::auction(const QString &item) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const Auction *a = d->model.auction(item);
    return a ? std::optional<Auction>(*a) : std::nullopt;
}

std::optional<Standing> PracticeSite::standing(const QString &item) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const Auction *a = d->model.auction(item);
    return a ? std::optional<Standing>(SiteModel::standing(*a)) : std::nullopt;
}

// Goes straight to the model at the site's time, with quantity 1, bypassing the log and faults.
BidResult PracticeSite::placeBid(const QString &item, const QString &bidder, double maxBid)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->model.placeBid(item, Bid{bidder, maxBid, 1}, d->now());
}

void PracticeSite::addUser(const QString &userId, const QString &password)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->model.addUser(userId, password);
}

void PracticeSite::setRating(const QString &userId, int rating)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->ratings.insert(userId.toLower(), rating);
}

std::vector<RecordedRequest> PracticeSite::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // A copy, so the caller can read it while the server keeps logging.
    return std::vector<RecordedRequest>(d->log.begin(), d->log.end());
}

int PracticeSite::requestCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return static_cast<int>(d->log.size());
}

// loggedCount is not reset, so requests still in flight no longer map to an entry and their later
// marks are dropped.
void PracticeSite::clearRequests()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->log.clear();
    d->log.shrink_to_fit();
}

void PracticeSite::setRequestLogLimit(int limit)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // A negative limit becomes 0, meaning no limit; a lower limit trims the oldest entries at
    // once.
    d->logLimit = static_cast<size_t>(std::max(0, limit));
    while (d->logLimit > 0 && d->log.size() > d->logLimit)
        d->log.pop_front();
}

void PracticeSite::setFault(const QString &target, const Fault &fault)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Replaces any fault already set for this target, count included.
    d->faults.insert(target, fault);
}

void PracticeSite::clearFault(const QString &target)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.remove(target);
}

void PracticeSite::clearFaults()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.clear();
}

void PracticeSite::setHttpControl(bool enabled)
{
    d->httpControl = enabled;
}

} // namespace practice
