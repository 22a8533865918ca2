#include "engine/AuctionEngine.h"

#include "engine/EngineSupport.h"
#include "engine/EventGuard.h"
#include "engine/IMainWindow.h"
#include "engine/ebayURLS.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/InetTransfer.h"
#include "platform/TreeGrid.h"
#include "platform/Values.h"
#include "store/AppSettings.h"
#include "store/BSN_Log.h"
#include "store/Globals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <algorithm>

bool gClosing = false;

AuctionEngine::AuctionEngine(IMainWindow &window, QObject *parent)
    : QObject(parent), m_window(window), m_inet(new InetTransfer(this)), m_tmrBidSnipe(new QTimer(this)),
      m_tmrAutoRefresh(new QTimer(this)), m_tmrScheduler(new QTimer(this)), m_momentTimer(new QTimer(this)),
      m_live([this](const QItemPtr &item) { return isLive(item); })
{
    m_momentTimer->setSingleShot(true);
    m_momentTimer->setTimerType(Qt::PreciseTimer);
    connect(m_momentTimer, &QTimer::timeout, this, &AuctionEngine::onMomentTimer);
    m_records.setReporter([this](const QString &text) {
        runGuarded("reporting a database failure", ErrorReport::Log,
                   [this, &text] { m_window.showDatabaseTrouble(text); });
    });
    m_tmrScheduler->setInterval(60000);
    connect(m_tmrScheduler, &QTimer::timeout, this, &AuctionEngine::tmrQueueSchedulerAndTimeSyncs_Timer);
    m_tmrBidSnipe->setInterval(200);
    m_tmrAutoRefresh->setInterval(60000);
    connect(m_tmrBidSnipe, &QTimer::timeout, this, &AuctionEngine::tmrBidSnipe_Timer);
    connect(m_tmrAutoRefresh, &QTimer::timeout, this, &AuctionEngine::tmrAutoRefresh_Timer);
    connect(m_inet, &InetTransfer::StateChanged, this, &AuctionEngine::Inet1_StateChanged);
    queue().InetAvailable = true;
    // The program clock keeps the site's clock changes, not this machine's: the site's time is
    // its reading less TimeOffset hours, whichever of the two zones changes to summer time first.
    if (siteZone().isValid())
        Clock::followZone(siteZone());
}

AuctionEngine::~AuctionEngine()
{
    // A last try for what the database refused meanwhile; what is still refused is kept for the
    // next start (a close that went through closeDown has said so already).
    if (!m_records.flush())
        m_records.saveHeld(heldWritesPath(), m_live.sentAuctions());
}

bool AuctionEngine::isLive(const QItemPtr &item) const
{
    if (!item)
        return false;
    if (m_queue && m_queue->items().contains(item))
        return true;
    return item == mLastQueueItem && (m_inServeQueue || m_inReply || m_inet->StillExecuting());
}

BNQueue &AuctionEngine::queue()
{
    if (!m_queue)
        m_queue = std::make_unique<BNQueue>();
    return *m_queue;
}

void AuctionEngine::setTimersEnabled(bool on)
{
    for (QTimer *t : {m_tmrBidSnipe, m_tmrAutoRefresh, m_tmrScheduler}) {
        if (on)
            t->start();
        else
            t->stop();
    }
    if (!on)
        m_momentTimer->stop();
}

bool AuctionEngine::timersEnabled() const
{
    return m_tmrBidSnipe->isActive();
}

qint32 AuctionEngine::currentUserKey()
{
    return gCurrentUser ? gCurrentUser->PrimaryKey : 0;
}

void AuctionEngine::tmrBidSnipe_Timer()
{
    // Each step is guarded on its own: a log view that cannot be reloaded must not keep the
    // queue from being served.
    if (gClosing)
        runGuarded("closing the window", ErrorReport::Log, [this] { m_window.unloadWindow(); });
    runGuarded("the time offset", ErrorReport::Log, [this] { watchTimeOffset(); });
    if (m_records.held() > 0 && (!m_sinceFlush.isValid() || m_sinceFlush.elapsed() >= 1000)) {
        m_sinceFlush.start();
        if (m_records.flush())
            heldWritesDone();
    }
    if (ConnectionLogChanged) {
        // Cleared first: a reload that fails would otherwise be tried, and logged, on every tick.
        ConnectionLogChanged = false;
        const bool reloaded = runGuarded("the error log view", ErrorReport::Log, [this] {
            m_window.setLogHeadingColor(TreeGrid::rgb(255, 0, 0));
            m_window.reloadGeneralLogView();
        });
        // The row about the failure is not news for a view that cannot be shown.
        if (!reloaded)
            ConnectionLogChanged = false;
    }
    if (AuctionLogChanged) {
        AuctionLogChanged = false;
        runGuarded("the auction log view", ErrorReport::Log, [this] { m_window.reloadAuctionLogView(); });
    }
    runGuarded("the auction grid caption", ErrorReport::Log, [this] { m_window.showAuctionCount(); });
    runGuarded("the request pump", ErrorReport::Log, [this] { ServeQueue(); });
}

void AuctionEngine::ServeQueue()
{
    // A tick that arrives while a wait inside here lets events through must not take a second item.
    if (m_inServeQueue)
        return;
    struct Rearm
    {
        AuctionEngine &engine;
        ~Rearm() { engine.armMomentTimer(); }
    } rearm{*this};
    applyDatabasePatience();
    warmUpForFinalPosts();
    serve_order::Decision decision = serve_order::decide(Clock::steadyMs(), describeQueue(), describeInFlight());
    const bool pumpFree = queue().InetAvailable && !m_inet->StillExecuting();
    if (!pumpFree && !decision.cutInFlight)
        return;
    m_inServeQueue = true;
    struct Leave
    {
        bool &flag;
        ~Leave() { flag = false; }
    } leave{m_inServeQueue};
    if (decision.cutInFlight)
        cutInFlight();

    m_window.ToggleToolBarsMenus();
    QString action, step;
    m_window.SetStatusText(action, step);
    if (queue().Count() == 0) {
        mLastQueueItem.reset();
        mblnServingItem = false;
        m_window.setStatusPanel(3, QStringLiteral("Items in Queue: 0"));
        return;
    }
    // Snipe steps that send nothing (a snipe that begins, ends or waits) do not use up the tick:
    // the pump goes on, each snipe looked at once, until one request leaves or nothing may start.
    QSet<const BNQItem *> looked;
    for (qsizetype round = 0;; ++round) {
        if (round > 0)
            decision = serve_order::decide(Clock::steadyMs(), describeQueue(&looked), std::nullopt);
        if (decision.start < 0 || decision.start >= queue().Count()) {
            // Nothing was taken: no item is the pump's any more.
            if (round == 0)
                mLastQueueItem.reset();
            return;
        }
        const QItemPtr item = queue().items().at(decision.start);
        queue().Take(item);
        looked.insert(item.get());
        mLastQueueItem = item;
        mblnServingItem = true;
        m_window.setStatusPanel(1, item->message);
        bool started = false;
        switch (item->Action) {
        case BNQItem::Import:
        case BNQItem::Refresh: {
            ebayURLS *urls = UseURLs();
            started = urls && startGet(urls->EbayViewItemURL + Values::trimBlanks(item->ItemNumber));
            // Nothing went out (no page addresses, or an address that cannot be sent): as a failed send.
            if (!started)
                m_records.log(0, currentUserKey(),
                              QStringLiteral("Unable to connect, aborting processing of Item: #") + item->ItemNumber);
            break;
        }
        case BNQItem::TimeSync:
            serveTimeSync(item);
            started = m_inet->StillExecuting();
            break;
        case BNQItem::Snipe: {
            if (!item->Bid)
                break;
            const SnipeServed served = serveSnipe(item);
            if (served == SnipeServed::Dialled)
                return;
            started = served == SnipeServed::Sent;
            break;
        }
        default:
            break;
        }
        if (started) {
            queue().InetAvailable = false;
            return;
        }
        if (item->Action != BNQItem::Snipe)
            return;
    }
}

serve_order::Queued AuctionEngine::describe(const BNQItem &item, qint64 nowMs) const
{
    using serve_order::Kind;
    serve_order::Queued q;
    q.priority = item.Priority;
    const bool dialUp = gSettings && gSettings->ConnectionType == 0;
    if (item.Action != BNQItem::Snipe || !item.Bid) {
        q.kind = item.Action == BNQItem::TimeSync ? (dialUp ? Kind::Blocking : Kind::TimePage) : Kind::Page;
        q.expectedMs = q.kind == Kind::Blocking ? kDialHoldMs : expectedRequestMs();
        return q;
    }
    const BNBidTalk &b = *item.Bid;
    q.conversation = b.PrimaryKey != 0 ? b.PrimaryKey : -1;
    q.readyAtMs = b.RetryAtMs;
    q.sendAtMs = nowMs + msUntilSend(b);
    q.kind = Kind::Quiet;
    switch (b.GetNextAction()) {
    case BNBidTalk::Wait:
        // Its conversation is to begin, or its auction has ended.
        q.wanted =
            b.CancelBid ||
            (gSettings && secondsLeft(b) < static_cast<qint64>(gSettings->ConnectXPriortoBid) * 60 + b.BidSeconds);
        break;
    case BNBidTalk::Connect:
        if (dialUp && !b.CancelBid) {
            q.kind = Kind::Blocking;
            q.expectedMs = kDialHoldMs;
        }
        break;
    case BNBidTalk::SyncClock:
    case BNBidTalk::PrepareBid:
        if (!b.CancelBid) {
            q.kind = Kind::SnipeStep;
            q.expectedMs = std::min<qint64>(expectedRequestMs(), stepDeadlineMs(b));
        }
        break;
    case BNBidTalk::FinalBid:
        // A cancel, or a schedule changed since the preparatory bid, is settled without a post.
        if (!b.CancelBid && !b.snapshotDiffers()) {
            q.kind = Kind::FinalPost;
            q.wanted = finalPostDue(b);
        }
        break;
    case BNBidTalk::Done:
        break;
    default:
        // Codes between the last step and the end mean nothing yet.
        q.wanted = false;
        break;
    }
    return q;
}

std::vector<serve_order::Queued> AuctionEngine::describeQueue(const QSet<const BNQItem *> *looked) const
{
    planFinalPosts();
    const qint64 now = Clock::steadyMs();
    std::vector<serve_order::Queued> out;
    if (!m_queue)
        return out;
    out.reserve(static_cast<std::size_t>(m_queue->items().size()));
    for (const QItemPtr &i : m_queue->items()) {
        out.push_back(describe(*i, now));
        if (looked && looked->contains(i.get()))
            out.back().wanted = false;
    }
    return out;
}

std::optional<serve_order::InFlight> AuctionEngine::describeInFlight() const
{
    using serve_order::Kind;
    const bool free = m_queue && m_queue->InetAvailable && !m_inet->StillExecuting();
    if (free)
        return std::nullopt;
    const QItemPtr item = mLastQueueItem;
    // Whatever is under way that cannot be named is waited for.
    serve_order::InFlight f{Kind::FinalPost, 0};
    if (!item || !m_inet->StillExecuting())
        return f;
    switch (item->Action) {
    case BNQItem::Import:
    case BNQItem::Refresh:
        f.kind = Kind::Page;
        break;
    case BNQItem::TimeSync:
        f.kind = Kind::TimePage;
        break;
    case BNQItem::Snipe:
        if (item->Bid) {
            f.conversation = item->Bid->PrimaryKey;
            const qint32 stepNow = item->Bid->GetNextAction();
            if (stepNow == BNBidTalk::SyncClock || stepNow == BNBidTalk::PrepareBid)
                f.kind = Kind::SnipeStep;
        }
        break;
    default:
        break;
    }
    return f;
}

void AuctionEngine::cutInFlight()
{
    const QItemPtr inFlight = mLastQueueItem;
    m_inet->Cancel();
    mLastQueueItem.reset();
    queue().InetAvailable = true;
    if (!inFlight)
        return;
    // Nothing of it is lost: a page is fetched again, a preparatory bid (which places nothing)
    // is made again after the post.
    if (inFlight->Bid && inFlight->Action == BNQItem::Snipe && inFlight->Bid->GetNextAction() == BNBidTalk::PrepareBid)
        snipeLog(*inFlight->Bid, QStringLiteral("The preparatory bid was interrupted for another auction's final bid: "
                                                "it will be made again."));
    queue().Add(inFlight);
}

qint64 AuctionEngine::expectedRequestMs() const
{
    // A request on a link whose round trips are known is likely over in two of them.
    const qint64 link = linkRoundTripMs();
    return link > 0 ? 2 * link + 250 : 1000;
}

void AuctionEngine::warmUpForFinalPosts()
{
    for (const QItemPtr &i : queue().items()) {
        if (i->Action != BNQItem::Snipe || !i->Bid || i->Bid->CancelBid ||
            i->Bid->GetNextAction() != BNBidTalk::FinalBid)
            continue;
        const qint64 untilMoment = msUntilMoment(*i->Bid);
        if (untilMoment > kWarmUpLeadMs || untilMoment < -kWarmUpLeadMs)
            continue;
        // One connection for the snipes of one moment.
        const qint64 moment = Clock::steadyMs() + untilMoment;
        if (m_warmedForMoment != 0 && std::abs(moment - m_warmedForMoment) < 1000)
            continue;
        ebayURLS *urls = UseURLs();
        if (!urls)
            return;
        m_inet->warmUp(urls->EbayBiddingURL);
        m_warmedForMoment = moment;
    }
}

void AuctionEngine::armMomentTimer()
{
    if (!timersEnabled())
        return;
    const qint64 now = Clock::steadyMs();
    qint64 next = -1;
    const auto consider = [&next](qint64 ms) {
        next = next < 0 ? std::max<qint64>(ms, 0) : std::min(next, std::max<qint64>(ms, 0));
    };
    const std::vector<serve_order::Queued> queued = describeQueue();
    // Something may start now (on a pump that is busy, only what cuts the request in flight
    // short): otherwise the answer in flight arms the timer again.
    if (serve_order::decide(now, queued, describeInFlight()).start >= 0)
        consider(0);
    for (const serve_order::Queued &q : queued) {
        if (q.conversation == 0)
            continue;
        if (q.readyAtMs > now)
            consider(q.readyAtMs - now);
        if (q.kind == serve_order::Kind::FinalPost) {
            const qint64 untilSend = q.sendAtMs - now;
            if (untilSend > 0)
                consider(untilSend);
            if (untilSend > kWarmUpLeadMs)
                consider(untilSend - kWarmUpLeadMs);
        }
    }
    if (next < 0) {
        m_momentTimer->stop();
        return;
    }
    // Never a spin: a due step the pump could not serve is looked at again shortly.
    m_momentTimer->start(static_cast<int>(std::clamp<qint64>(next, 2, 60000)));
}

qint64 AuctionEngine::finalPostLeadMs(const BNBidTalk &bid) const
{
    // Half the preparatory bid's round trip is the way there; never more than half a second.
    return std::clamp<qint64>(bid.PrepareRoundTripMs / 2, 0, 500);
}

void AuctionEngine::onMomentTimer()
{
    runGuarded("the snipe moment", ErrorReport::Log, [this] { ServeQueue(); });
}

void AuctionEngine::applyDatabasePatience()
{
    if (!gDB)
        return;
    bool underWay = mLastQueueItem && mLastQueueItem->Bid && mLastQueueItem->Bid->GetNextAction() != BNBidTalk::Wait;
    for (const QItemPtr &i : queue().items())
        underWay = underWay || (i->Bid && i->Bid->GetNextAction() != BNBidTalk::Wait);
    gDB->setBusyTimeout(underWay ? 0 : Database::kDefaultBusyTimeoutMs);
}

void AuctionEngine::rebuildGrid()
{
    runGuarded("the auction grid", ErrorReport::Log,
               [this] { m_window.BuildAuctionGrid(m_window.selectedFolderKey()); });
}

void AuctionEngine::showSelectedFolder()
{
    runGuarded("the auction grid", ErrorReport::Log, [this] { m_window.sftFolders_SelChange(); });
}

bool AuctionEngine::webAddress(const QString &url)
{
    const QUrl address(url);
    if (InetTransfer::isWebAddress(address))
        return true;
    // Something that is no address at all fails as an unsendable request; another scheme
    // (file:, data:) is a choice in eburl.zdx that the user must hear of.
    if (address.scheme().isEmpty())
        return false;
    const QString key = gURLs ? gURLs->KeyOf(url) : QString();
    m_records.log(
        0, currentUserKey(),
        key.isEmpty()
            ? QStringLiteral("The address \"%1\" is not an http or https address; Zandrift fetches only those.")
                  .arg(url)
            : QStringLiteral("The address of %1 in eburl.zdx is not an http or https address; Zandrift "
                             "fetches only those (%2).")
                  .arg(key, url));
    return false;
}

bool AuctionEngine::startGet(const QString &url, int deadlineMs)
{
    if (!webAddress(url))
        return false;
    m_sinceRequest.start();
    return m_inet->Execute(url, QStringLiteral("Get"), QString(), deadlineMs);
}

bool AuctionEngine::startPost(const QString &url, const QString &body, int deadlineMs)
{
    if (!webAddress(url))
        return false;
    m_sinceRequest.start();
    return m_inet->Execute(url, QStringLiteral("POST"), body, deadlineMs);
}

void AuctionEngine::WaitSeconds(qint32 seconds)
{
    // Counted on the steady clock: neither summer time nor a step of the machine's clock makes
    // the wait longer or shorter.
    const qint64 start = Clock::steadyMs();
    // Sleep in short slices with the event loop running, so the window and the timers go on.
    while (Clock::steadyMs() - start < 1000LL * seconds) {
        QEventLoop slice;
        QTimer::singleShot(50, &slice, &QEventLoop::quit);
        slice.exec();
    }
}

void AuctionEngine::Inet1_StateChanged(int state)
{
    static const char *const texts[] = {"None",
                                        "Host Resolving Host...",
                                        "Host Resolved",
                                        "Connecting to Host...",
                                        "Connected",
                                        "Sending Request to Host...",
                                        "Request Sent",
                                        "Receiving Response...",
                                        "Response Received",
                                        "Disconnecting from Host...",
                                        "Disconnected"};
    if (state >= 0 && state <= 10) {
        if (state == InetTransfer::icRequestSent)
            noteRequestSent();
        m_window.setStatusPanel(2, QLatin1String(texts[state]));
        return;
    }
    if (state != InetTransfer::icError && !(state == InetTransfer::icResponseCompleted && !gClosing))
        return;
    m_inReply = true;
    runGuarded("reading the reply", ErrorReport::Log, [this, state] {
        if (state == InetTransfer::icError)
            responseError();
        else
            responseCompleted();
    });
    m_inReply = false;
    // Whatever happened to the reply, the pump is free again; a snipe step waiting for it goes now.
    queue().InetAvailable = true;
    armMomentTimer();
}

void AuctionEngine::noteRequestSent()
{
    // A final post counts as sent once it went out whole, not when it was started: one refused
    // before anything reached the site is a first send still, not a repeat.
    const QItemPtr item = mLastQueueItem;
    if (!item || item->Action != BNQItem::Snipe || !item->Bid || item->Bid->GetNextAction() != BNBidTalk::FinalBid)
        return;
    item->Bid->KeyPostLeft = true;
    // From here on this run starts no other conversation for the auction unless the user saves
    // a new schedule.
    m_live.finalPostLeft(item->Bid->PrimaryKey, item->Bid->PreparedMaxBid, item->Bid->PreparedQuantity);
}

void AuctionEngine::responseCompleted()
{
    m_roundTripMs = m_sinceRequest.isValid() ? m_sinceRequest.elapsed() : 0;
    // A time page or a preparatory bid says little of how long a bid takes: a slow one is as
    // often the site's time making it as the link's (and a time page's reading corrects for its
    // own round trip anyway). Taken for the link, one slow preparatory bid would refuse another
    // snipe's bid as having no time left.
    const qint32 step = mLastQueueItem && mLastQueueItem->Bid && mLastQueueItem->Action == BNQItem::Snipe
                            ? mLastQueueItem->Bid->GetNextAction()
                            : -1;
    const bool siteTime = (mLastQueueItem && mLastQueueItem->Action == BNQItem::TimeSync) ||
                          step == BNBidTalk::SyncClock || step == BNBidTalk::PrepareBid;
    if (!siteTime)
        m_recentRoundTripsMs[m_roundTripsSeen++ % m_recentRoundTripsMs.size()] = m_roundTripMs;
    m_sinceReply.start();
    m_window.setStatusPanel(2, QStringLiteral("Response Completed"));
    // The item this reply belongs to; a halt or a cancelled snipe clears it meanwhile.
    const QItemPtr item = mLastQueueItem;
    QString page;
    QString chunk = m_inet->GetChunk(1024);
    QCoreApplication::processEvents();
    while (!chunk.isEmpty()) {
        page += chunk;
        chunk = m_inet->GetChunk(1024);
        QCoreApplication::processEvents();
    }
    // A reply means the request reached the site whole.
    noteRequestSent();
    if (item && item == mLastQueueItem) {
        if (item->Bid)
            item->Bid->ActionRetry = 0;
        item->Processed = true;
        InetIn(page);
    }
    queue().InetAvailable = true;
}

void AuctionEngine::responseError()
{
    m_window.setStatusPanel(
        2, QStringLiteral("An Error Occurred - %1:%2").arg(m_inet->ResponseCode()).arg(m_inet->ResponseInfo()));
    const QItemPtr item = mLastQueueItem;
    if (item) {
        if (m_inet->requestSent())
            noteRequestSent();
        if (item->Bid && item->Bid->User) {
            // A snipe's step is tried again or ends with its own words in the auction's log.
            retrySnipeStep(item, m_inet->ResponseCode(), m_inet->ResponseInfo(), m_inet->requestSent());
        } else if (item->Action == BNQItem::TimeSync) {
            syncFailed(QStringLiteral("Unable to connect, aborting Time Synchronization."));
        } else {
            m_records.log(0, currentUserKey(),
                          QStringLiteral("Unable to connect, aborting processing of Item: #") + item->ItemNumber);
        }
    }
    queue().InetAvailable = true;
}

void AuctionEngine::HaltOperation()
{
    if (gClosing)
        return;
    queue().RemoveAllItemsExceptSnipes();
    // A halt stops imports, refreshes and clock synchronisations. A snipe's step goes on, its
    // request too, and its reply is read: only unscheduling ends a conversation.
    const bool snipeGoesOn = mLastQueueItem && mLastQueueItem->Bid && mLastQueueItem->Bid->MaxBid != 0;
    if (!snipeGoesOn) {
        m_inet->Cancel();
        mLastQueueItem.reset();
    }
    if (gDB)
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Refreshed = 1"));
    if (m_window.folderTreeHasSelection())
        m_window.BuildAuctionGrid(m_window.selectedFolderKey());
    m_window.setStatusPanel(1, QStringLiteral("None"));
    m_window.setStatusPanel(2, QStringLiteral("Operation Halted by User Request..."));
    m_window.setStatusPanel(3, QStringLiteral("Items in Queue: %1").arg(queue().Count()));
    if (!m_inet->StillExecuting())
        queue().InetAvailable = true;
}

namespace {
// The picture of each status, from AuctionStatus::NotScheduled on.
const char *const kStatusPictures[] = {"picNotScheduled", "picScheduled", "picBidSubmitted", "picSnipedWon",
                                       "picSnipedLost",   "picClosed",    "picError"};
} // namespace

QString GetStatusPicture(qint32 status)
{
    return status >= AuctionStatus::NotScheduled && status <= AuctionStatus::Error
               ? QLatin1String(kStatusPictures[status - AuctionStatus::NotScheduled])
               : QString();
}
