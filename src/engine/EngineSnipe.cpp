#include "engine/AuctionEngine.h"

#include "engine/EngineSupport.h"
#include "engine/EventGuard.h"
#include "engine/IMainWindow.h"
#include "engine/ebayURLS.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/InetTransfer.h"
#include "platform/Values.h"
#include "store/AppSettings.h"
#include "store/BSN_Log.h"
#include "store/Folders.h"
#include "store/Globals.h"

#include <algorithm>
#include <limits>

namespace {
qint16 timeOffset()
{
    return gSettings ? gSettings->TimeOffset : 0;
}

// A failed step waits at most this long before it is sent again: an outage of a second or two
// is outlasted, and there is time left for the steps after it.
constexpr qint64 kMaxRetryPauseMs = 3000;
// Time kept for the steps after a preparatory bid or a clock synchronisation.
constexpr qint64 kLaterStepsMs = 3000;
// The longest and the shortest time one send of a snipe step may take.
constexpr qint64 kMaxStepDeadlineMs = 20000;
constexpr qint64 kMinStepDeadlineMs = 2000;
// A first final post keeps this much for a loaded machine's scheduling and the way's jitter.
constexpr qint64 kFirstSendMarginMs = 150;
// A repeat of the final post keeps this much more than the first send: it is only a repeat.
constexpr qint64 kRepeatMarginMs = 500;
// A moment so near the end that a post then could not reach the site comes forward this much
// before the last send that can.
constexpr qint64 kLastSendSpareMs = 200;
// What a final post's slot on the pump keeps beyond the link's round trip.
constexpr qint64 kPostSlotSpareMs = 100;
constexpr qint64 kMaxPostSlotMs = 2000;
// A time page that cannot have this long before the preparatory bid is not asked for.
constexpr qint64 kMinSyncDeadlineMs = 1000;
} // namespace

QDateTime AuctionEngine::siteNow()
{
    // Once synchronised in this run the clock knows the site's instant: its wall clock there is
    // the site's, whatever TimeOffset says since.
    if (Clock::synchronised() && siteZone().isValid()) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(Clock::instantMs(), siteZone());
        return Values::wallClock(at.date(), at.time());
    }
    // Whole hours off the clock's face, as one reads a wall clock: no summer-time arithmetic.
    const QDateTime local = Clock::now();
    const QDateTime site =
        QDateTime(local.date(), local.time(), QTimeZone::utc()).addSecs(-3600 * static_cast<qint64>(timeOffset()));
    return Values::wallClock(site.date(), site.time());
}

QTimeZone AuctionEngine::siteZone()
{
    static const QTimeZone pacific(QByteArrayLiteral("America/Los_Angeles"));
    return pacific;
}

qint64 AuctionEngine::endInstantMs(const QDateTime &siteEnd, const QString &zone)
{
    const qint64 face = QDateTime(siteEnd.date(), siteEnd.time(), QTimeZone::utc()).toMSecsSinceEpoch();
    if (zone.compare(QLatin1String("PDT"), Qt::CaseInsensitive) == 0)
        return face + 7 * 3600000LL;
    if (zone.compare(QLatin1String("PST"), Qt::CaseInsensitive) == 0)
        return face + 8 * 3600000LL;
    if (siteZone().isValid())
        return QDateTime(siteEnd.date(), siteEnd.time(), siteZone()).toMSecsSinceEpoch();
    return face + 8 * 3600000LL;
}

qint64 AuctionEngine::endInstantMs(const BNBidTalk &bid)
{
    return endInstantMs(bid.EndingTime, bid.EndingZone);
}

qint64 AuctionEngine::siteNowMs()
{
    if (Clock::synchronised())
        return Clock::instantMs();
    return endInstantMs(siteNow(), QString());
}

qint64 AuctionEngine::secondsLeft(const BNBidTalk &bid)
{
    // Second boundaries crossed, as a clock's face counts them.
    const auto seconds = [](qint64 ms) { return ms >= 0 ? ms / 1000 : (ms - 999) / 1000; };
    return seconds(endInstantMs(bid)) - seconds(siteNowMs());
}

qint64 AuctionEngine::msUntilEnd(const BNBidTalk &bid)
{
    return endInstantMs(bid) - siteNowMs();
}

qint64 AuctionEngine::msUntilMoment(const BNBidTalk &bid)
{
    return msUntilEnd(bid) - 1000LL * static_cast<qint64>(bid.BidSeconds);
}

int AuctionEngine::stepDeadlineMs(const BNBidTalk &bid)
{
    // Every send of a step that hangs must still leave time for the final post.
    const qint64 budget = (msUntilMoment(bid) - kLaterStepsMs) / kStepSends;
    return static_cast<int>(std::clamp<qint64>(budget, kMinStepDeadlineMs, kMaxStepDeadlineMs));
}

int AuctionEngine::finalPostDeadlineMs(const BNBidTalk &bid)
{
    // An answer that comes after the end still tells the result; one that never comes must not
    // hold the pump long after it.
    return static_cast<int>(std::clamp<qint64>(msUntilEnd(bid) + 5000, kMinStepDeadlineMs, kMaxStepDeadlineMs));
}

qint64 AuctionEngine::finalPostArrivalMs(const BNBidTalk &bid) const
{
    // The link's own round trip, or before one is known the preparatory bid's.
    const qint64 link = linkRoundTripMs() > 0 ? linkRoundTripMs() : bid.PrepareRoundTripMs;
    ebayURLS *urls = UseURLs();
    const bool connected = urls && m_inet->connectionWaitsFor(urls->EbayBiddingURL);
    return link / 2 + (connected ? 0 : link);
}

qint64 AuctionEngine::lastSendBeforeEndMs(const BNBidTalk &bid, bool repeat) const
{
    // A first post goes while it can still arrive by the program's clock: refused on the clock's
    // doubt alone, it would lose bids that land (a slow time page leaves seconds of doubt). A
    // repeat may already stand at the site: it goes only while it lands however far the site's
    // clock runs ahead.
    return finalPostArrivalMs(bid) + (repeat ? kRepeatMarginMs + siteClockSlackMs() : kFirstSendMarginMs);
}

qint64 AuctionEngine::msUntilOwnSend(const BNBidTalk &bid) const
{
    return std::min(msUntilMoment(bid) - finalPostLeadMs(bid),
                    msUntilEnd(bid) - lastSendBeforeEndMs(bid, false) - kLastSendSpareMs);
}

qint64 AuctionEngine::msUntilSend(const BNBidTalk &bid) const
{
    const qint64 own = msUntilOwnSend(bid);
    const auto planned = m_plannedSends.constFind(&bid);
    return planned == m_plannedSends.constEnd() ? own : std::min(own, *planned - Clock::steadyMs());
}

void AuctionEngine::planFinalPosts() const
{
    // One request at a time: final posts whose moments fall closer together than a post's round
    // trip cannot all leave at their moments. The earlier ones leave sooner instead, each a round
    // trip before the next, so that every one still reaches the site by its moment (a seller's
    // batch ends within seconds; the last of them must not be pushed past its end).
    m_plannedSends.clear();
    if (!m_queue)
        return;
    const qint64 now = Clock::steadyMs();
    std::vector<std::pair<qint64, const BNBidTalk *>> posts;
    for (const QItemPtr &i : m_queue->items()) {
        if (i->Action != BNQItem::Snipe || !i->Bid)
            continue;
        const BNBidTalk &b = *i->Bid;
        if (b.GetNextAction() != BNBidTalk::FinalBid || b.CancelBid || b.snapshotDiffers() || b.KeyPostLeft ||
            b.RetryAtMs > now)
            continue;
        posts.emplace_back(now + msUntilOwnSend(b), &b);
    }
    if (posts.size() < 2)
        return;
    // The slowest of the link's recent round trips, within reason: a slot too short pushes each
    // post after it later by the difference.
    const qint64 link = std::min<qint64>(linkRoundTripMaxMs(), kMaxPostSlotMs);
    const qint64 slot = (link > 0 ? link : 2 * finalPostLeadMs(*posts.front().second)) + kPostSlotSpareMs;
    std::sort(posts.begin(), posts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    qint64 next = std::numeric_limits<qint64>::max();
    for (const auto &[own, bid] : posts) {
        const qint64 planned = next == std::numeric_limits<qint64>::max() ? own : std::min(own, next - slot);
        if (planned < own)
            m_plannedSends.insert(bid, planned);
        next = planned;
    }
}

qint64 AuctionEngine::bidRoundMs() const
{
    // The preparatory bid's round trip on a new connection (two), and the final post's way there.
    const qint64 link = linkRoundTripMs();
    return 2 * link + link / 2;
}

bool AuctionEngine::timeForAnotherBid(qint64 msToEnd) const
{
    return msToEnd > bidRoundMs() + kLastSendSpareMs;
}

void AuctionEngine::sayNoLaterBid(qint32 auctionKey, qint32 userKey, double maxBid)
{
    m_records.log(auctionKey, userKey,
                  QStringLiteral("The maximum bid of ") + Values::formatMoney(maxBid) +
                      QStringLiteral(" was saved after the final bid was sent, too close to the end of the auction "
                                     "for another bid: no bid will be made for it.  The result will be read from "
                                     "the auction page after the auction ends."));
}

void AuctionEngine::snipeLog(const BNBidTalk &bid, const QString &message)
{
    m_records.log(bid.PrimaryKey, bid.User ? bid.User->PrimaryKey : 0, message);
}

void AuctionEngine::SetAuctionStatus(qint32 auctionKey, AuctionStatus::Code status,
                                     const DeferredWrites::Expected &madeFor)
{
    // A row deleted while its conversation ran is left alone.
    m_records.updateAuction(auctionKey, {{"AUC_Status", status}}, madeFor);
    updateCaption();
}

void AuctionEngine::updateCaption()
{
    runGuarded("the window caption", ErrorReport::Log, [this] { m_window.updateCaption(); });
}

void AuctionEngine::AbortSnipe(BNBidTalk &bid, const QString &message, AbortReason reason)
{
    // An auction deleted meanwhile has nothing left to abort and no log to write to. When the
    // database cannot even be read, the abort goes ahead: its writes wait for the database.
    bool exists = true;
    try {
        if (gDB)
            exists = gDB->openQuery(QStringLiteral("SELECT AUC_Primary FROM Auctions WHERE AUC_Primary = ?"),
                                    {bid.PrimaryKey})
                         ->recordCount() > 0;
    } catch (const std::exception &) {
    }
    if (!exists)
        return;
    // No other conversation starts for it while the abort's writes may be held.
    m_live.ended(bid.PrimaryKey);
    snipeLog(bid, message);
    if (reason == AbortReason::UserCancelled) {
        snipeLog(bid, QStringLiteral("Snipe Aborted: User Canceled Bid."));
        // Made for the row the user's unschedule left: a schedule saved since stands.
        m_records.updateAuction(
            bid.PrimaryKey, {{"AUC_Status", AuctionStatus::NotScheduled}, {"AUC_BidQuantity", 0}, {"AUC_MaxBid", 0}},
            DeferredWrites::Expected{{"AUC_Status", {AuctionStatus::NotScheduled}}});
        updateCaption();
        return;
    }
    const bool error = reason == AbortReason::Error;
    snipeLog(bid, error ? QStringLiteral("Snipe Aborted.") : QStringLiteral("Snipe Aborted: You have been Outbid."));
    DeferredWrites::Columns columns{{"AUC_Status", error ? AuctionStatus::Error : AuctionStatus::Outbid}};
    try {
        const qint32 closed = bid.User && gDB ? GetClosedAuctionsFolder(*gDB, bid.User->PrimaryKey) : -1;
        if (closed > -1)
            columns.append({"AUC_Folder", closed});
    } catch (const std::exception &) {
        // The row keeps its folder; its status is what matters.
    }
    m_records.updateAuction(
        bid.PrimaryKey, columns,
        DeferredWrites::snipeRow({AuctionStatus::Scheduled, AuctionStatus::BidSubmitted}, bid.MaxBid, bid.Quantity));
    try {
        m_window.removeAuctionRow(bid.PrimaryKey);
    } catch (const std::exception &) {
        snipeLog(bid, QStringLiteral("Error in Procedure: Abort Bid."));
    }
    updateCaption();
}

void AuctionEngine::retrySnipeStep(const QItemPtr &item, int responseCode, const QString &responseInfo, bool postLeft)
{
    BNBidTalk &bid = *item->Bid;
    const qint32 step = bid.GetNextAction();
    if (step == BNBidTalk::FinalBid && postLeft) {
        // The post went out whole: whatever came back (a server error, nothing, half a page),
        // the site may have taken the bid.
        bid.FinalMayHaveLanded = true;
        m_live.noteFinalAnswer(bid.PrimaryKey, responseInfo);
    }
    if (step == BNBidTalk::SyncClock) {
        retrySyncOrGoOn(item, responseInfo);
        return;
    }
    // Sends of the final post left before the end; of another step, before the snipe moment.
    const qint64 left = step == BNBidTalk::FinalBid ? msUntilEnd(bid) - lastSendBeforeEndMs(bid, postLeft)
                                                    : msUntilMoment(bid) - kLaterStepsMs;
    const bool timeForAnother = step != BNBidTalk::FinalBid || left > 0;
    if (bid.ActionRetry < kStepSends - 1 && timeForAnother) {
        QString retry;
        switch (step) {
        case BNBidTalk::PrepareBid:
            retry = QStringLiteral("Zandrift will reattempt to Make Preparatory Bid.");
            break;
        case BNBidTalk::FinalBid:
            retry = QStringLiteral("Zandrift will reattempt to Confirm this Bid.");
            break;
        default:
            retry = QStringLiteral("Zandrift will reattempt this transaction.");
            break;
        }
        if (responseCode == InetTransfer::kTimeoutCode) {
            snipeLog(bid, QStringLiteral("eBay server request timed out.  ") + retry);
        } else {
            snipeLog(bid, QStringLiteral("eBay did not respond to the last request from Zandrift.  Additional Info "
                                         "Returned: ") +
                              responseInfo);
            snipeLog(bid, retry);
        }
        // The sends left are spread over the time there is, so a short outage does not use them
        // up, and the last of them still leaves before that time is out.
        const qint64 sendsLeft = kStepSends - 1 - bid.ActionRetry;
        const qint64 pause = std::clamp<qint64>(std::max<qint64>(left, 0) / (sendsLeft + 1), 0, kMaxRetryPauseMs);
        bid.RetryAtMs = Clock::steadyMs() + pause;
        ++bid.ActionRetry;
        queue().Add(item);
        return;
    }
    bid.ActionRetry = 0;
    bid.RetryAtMs = 0;
    if (step == BNBidTalk::FinalBid && bid.FinalMayHaveLanded) {
        // The site may hold the bid: the row stays "bid submitted" and the refresh after the end
        // reads whether it won.
        snipeLog(bid, QStringLiteral("eBay did not confirm the final bid, but it may have received it.  The result "
                                     "will be read from the auction page after the auction ends."));
        return;
    }
    // What the last send met goes in the log too: the abort's reason alone does not say it.
    if (responseCode == InetTransfer::kTimeoutCode)
        snipeLog(bid, QStringLiteral("eBay server request timed out."));
    else if (!responseInfo.isEmpty())
        snipeLog(bid, QStringLiteral("eBay did not respond to the last request from Zandrift.  Additional Info "
                                     "Returned: ") +
                          responseInfo);
    AbortSnipe(bid,
               QStringLiteral("eBay has not responded to the last %1 requests.  Most likely, this problem was due "
                              "to eBay's server being down or a ISP problem.  Zandrift must abort this snipe.")
                   .arg(kStepSends),
               AbortReason::Error);
}

void AuctionEngine::retrySyncOrGoOn(const QItemPtr &item, const QString &why)
{
    BNBidTalk &bid = *item->Bid;
    // Another page only while it and the preparatory bid still fit before the moment.
    constexpr qint64 kSyncPauseMs = 2000;
    if (msUntilMoment(bid) - kLaterStepsMs - kSyncPauseMs >= kMinStepDeadlineMs) {
        snipeLog(bid, QStringLiteral("Unable to Synchronize System Clock to eBay time (") + why +
                          QStringLiteral(").  Zandrift will reattempt to Syncronize System Time."));
        bid.RetryAtMs = Clock::steadyMs() + kSyncPauseMs;
        queue().Add(item);
        return;
    }
    bid.RetryAtMs = 0;
    // The site's clock could not be read in the time there was: bid on the clock as it is.
    snipeLog(bid, QStringLiteral("Unable to Synchronize System Clock to eBay time... continuing with bidding "
                                 "process..."));
    bid.SetNextAction(BNBidTalk::PrepareBid);
    queue().Add(item);
}

AuctionEngine::SnipeServed AuctionEngine::serveSnipe(const QItemPtr &item)
{
    BNBidTalk &bid = *item->Bid;
    if (bid.CancelBid) {
        m_window.setStatusPanel(1, QStringLiteral("Bid Canceled..."));
        AbortSnipe(bid, QStringLiteral("Bid Canceled..."), AbortReason::UserCancelled);
        return SnipeServed::Done;
    }
    if (bid.RetryAtMs > Clock::steadyMs()) {
        queue().Add(item); // a failed step waits out its pause
        return SnipeServed::Waiting;
    }
    const AppSettings &s = *gSettings;
    ebayURLS *urls = UseURLs();
    switch (bid.GetNextAction()) {
    case BNBidTalk::Wait: {
        const qint64 left = secondsLeft(bid);
        // Ended only by a clock synchronised in this run: a wrong TimeOffset must not end a snipe
        // without asking the site. Otherwise the conversation begins, and its clock
        // synchronisation (or the site's answer to the bid) tells.
        if (left <= 0 && Clock::synchronised()) {
            // No bid was made: the row says why, and a refresh keeps it so.
            AbortSnipe(bid, QStringLiteral("Auction has ended...too late to submit a bid."), AbortReason::Error);
            showSelectedFolder();
            return SnipeServed::Done;
        }
        if (left < static_cast<qint64>(s.ConnectXPriortoBid) * 60 + bid.BidSeconds) {
            bid.SetNextAction(BNBidTalk::Connect);
            snipeLog(bid, QStringLiteral("Initiating Snipe..."));
        }
        queue().Add(item);
        return SnipeServed::Waiting;
    }
    case BNBidTalk::Connect:
        return serveConnectStep(item);
    case BNBidTalk::SyncClock: {
        // Near the moment the time left goes to the bid, not to the clock: one page that fits
        // before the preparatory bid must go, or none. A clock not synchronised in this run
        // cannot tell how near the moment is: it asks.
        const qint64 room =
            Clock::synchronised() ? msUntilMoment(bid) - kLaterStepsMs : std::max<qint64>(stepDeadlineMs(bid), 0);
        const QString url = urls ? urls->EbayTimeSyncURL : QString();
        if (room < kMinSyncDeadlineMs || url.isEmpty()) {
            snipeLog(bid, url.isEmpty() ? QStringLiteral("There is no address for EbayTimeSyncURL in eburl.zdx: the "
                                                         "clock was not synchronized... continuing with bidding "
                                                         "process...")
                                        : QStringLiteral("Too little time is left to synchronize the clock... "
                                                         "continuing with bidding process..."));
            bid.SetNextAction(BNBidTalk::PrepareBid);
            queue().Add(item);
            return SnipeServed::Waiting;
        }
        item->message = QStringLiteral("Syncronizing Time...");
        m_window.setStatusPanel(1, item->message);
        snipeLog(bid, QStringLiteral("Syncronizing Your System Time with eBay Clock..."));
        ++bid.SyncTries;
        return sendSnipeRequest(item, url, QString(), false,
                                static_cast<int>(std::min<qint64>(stepDeadlineMs(bid), room)));
    }
    case BNBidTalk::PrepareBid: {
        if (Clock::synchronised() && msUntilEnd(bid) <= 0) {
            AbortSnipe(bid, QStringLiteral("Auction has ended...too late to submit a bid."), AbortReason::Error);
            showSelectedFolder();
            return SnipeServed::Done;
        }
        // The preparatory bid's round trip and the final post's way there must fit before the
        // end, or no bid can follow it. The link's own cost is the measure: a page the site was
        // slow to make says nothing of how long a bid takes.
        if (Clock::synchronised() && msUntilEnd(bid) <= bidRoundMs()) {
            AbortSnipe(bid,
                       QStringLiteral("Too little time is left before the auction ends to submit a bid.  No bid was "
                                      "placed."),
                       AbortReason::Error);
            showSelectedFolder();
            return SnipeServed::Done;
        }
        QString error;
        const QString body = bid.MakeBidFormData(error);
        if (!error.isEmpty()) {
            AbortSnipe(bid,
                       QStringLiteral("Unable to bid on this auction.  There may have been a problem extracting "
                                      "important data."),
                       AbortReason::Error);
            return SnipeServed::Done;
        }
        m_window.setStatusPanel(1, QStringLiteral("Preparing Bid for Item: ") + Values::trimBlanks(bid.ItemNumber));
        bid.KeyPostLeft = false;
        const SnipeServed sent =
            sendSnipeRequest(item, urls ? urls->EbayMakeBidURL : QString(), body, true, stepDeadlineMs(bid));
        if (sent == SnipeServed::Sent)
            snipeLog(bid, QStringLiteral("Making Preparatory Bid of ") + Values::formatMoney(bid.MaxBid));
        return sent;
    }
    case BNBidTalk::FinalBid: {
        QString action = QStringLiteral("Waiting for Exact Moment to Snipe...");
        QString step = QStringLiteral("Waiting...");
        m_window.SetStatusText(action, step);
        if (bid.snapshotDiffers()) {
            // The key signs the maximum and quantity the preparatory bid was made for: a schedule
            // changed since needs a new one. Once a final post left, only while there is time for
            // another bid; no repeat of a post the user no longer wants.
            if (m_live.finalPostHasLeft(bid.PrimaryKey) && !timeForAnotherBid(msUntilEnd(bid))) {
                if (!bid.LateChangeSaid)
                    sayNoLaterBid(bid.PrimaryKey, bid.User ? bid.User->PrimaryKey : 0, bid.MaxBid);
                return SnipeServed::Done;
            }
            snipeLog(bid, QStringLiteral("Maximum bid or quantity changed: making a new preparatory bid of ") +
                              Values::formatMoney(bid.MaxBid) + QStringLiteral("."));
            bid.Key.clear();
            bid.FinalFormData.clear();
            bid.FinalizeRetry = 0;
            bid.ActionRetry = 0;
            bid.RetryAtMs = 0;
            bid.SetNextAction(BNBidTalk::PrepareBid);
            queue().Add(item);
            return SnipeServed::Waiting;
        }
        if (!finalPostDue(bid)) {
            queue().Add(item);
            return SnipeServed::Waiting;
        }
        // No post leaves that would reach the site after the end, a repeat neither: the way there,
        // a handshake when no connection waits, and how far the site's clock may run ahead. For
        // the first post a clock the site never set cannot say so: the site took the preparatory
        // bid, so the auction was open a moment ago.
        const qint64 toEnd = msUntilEnd(bid);
        if (bid.KeyPostLeft && toEnd <= lastSendBeforeEndMs(bid, true)) {
            snipeLog(bid, bid.FinalMayHaveLanded
                              ? QStringLiteral("eBay did not confirm the final bid, but it may have received it.  The "
                                               "result will be read from the auction page after the auction ends.")
                              : QStringLiteral("The auction has ended: the final bid was not sent again.  The result "
                                               "will be read from the auction page after the auction ends."));
            return SnipeServed::Done;
        }
        if (!bid.KeyPostLeft && Clock::synchronised() && toEnd <= lastSendBeforeEndMs(bid, false)) {
            if (m_live.finalPostHasLeft(bid.PrimaryKey)) {
                // An earlier post of this auction may stand: the refresh after the end reads it.
                snipeLog(bid, QStringLiteral("Too little time is left before the auction ends to send the new bid.  "
                                             "The result will be read from the auction page after the auction "
                                             "ends."));
                return SnipeServed::Done;
            }
            AbortSnipe(bid, QStringLiteral("Auction has ended...too late to submit a bid."), AbortReason::Error);
            showSelectedFolder();
            return SnipeServed::Done;
        }
        const qint64 secondsToEnd = (msUntilEnd(bid) + 500) / 1000;
        action = QStringLiteral("SNIPING...");
        step = QStringLiteral("Sniping...");
        m_window.SetStatusText(action, step);
        // The post leaves before anything is written: bookkeeping never holds up a bid.
        const SnipeServed sent = sendSnipeRequest(item, urls ? urls->EbayBiddingURL : QString(), bid.FinalFormData,
                                                  true, finalPostDeadlineMs(bid));
        if (sent != SnipeServed::Sent)
            return sent; // retried, or aborted with its own status
        // What is logged is what the post carries: the amount the preparatory bid was made for.
        const QString name = bid.User ? bid.User->EbayName : QString();
        if (bid.FinalizeRetry)
            snipeLog(bid, QStringLiteral(" Reattempting to Finalize bid of ") +
                              Values::formatMoney(bid.PreparedMaxBid) + QStringLiteral(" for ") + name +
                              QStringLiteral("... Auction Closes in %1 Seconds.").arg(secondsToEnd));
        else
            snipeLog(bid, QStringLiteral(" Auction Closes in %1 Seconds: Finalizing bid of ").arg(secondsToEnd) +
                              Values::formatMoney(bid.PreparedMaxBid) + QStringLiteral(" for ") + name +
                              QStringLiteral("..."));
        SetAuctionStatus(bid.PrimaryKey, AuctionStatus::BidSubmitted,
                         DeferredWrites::snipeRow({AuctionStatus::Scheduled, AuctionStatus::BidSubmitted},
                                                  bid.PreparedMaxBid, bid.PreparedQuantity));
        // Its own row only: a rebuild of a large folder would hold up the reply and a repeat.
        const qint32 key = bid.PrimaryKey;
        runGuarded("the auction grid", ErrorReport::Log, [this, key] { m_window.showAuctionRow(key); });
        return sent;
    }
    case BNBidTalk::Done:
        if (s.DisconnectAfterSnipe == 1 && queue().Count() < 1 && (s.ConnectionType == 0 || s.ConnectionType == 1)) {
            snipeLog(bid, QStringLiteral("Snipe Complete: Disconnecting from the Internet..."));
            engine_detail::hangUp();
        }
        return SnipeServed::Done;
    case 5:
    case 6:
    case 7:
        // Codes between the last step and the end mean nothing yet: the item goes round.
        queue().Add(item);
        return SnipeServed::Waiting;
    default:
        return SnipeServed::Done;
    }
}

AuctionEngine::SnipeServed AuctionEngine::serveConnectStep(const QItemPtr &item)
{
    BNBidTalk &bid = *item->Bid;
    const AppSettings &s = *gSettings;
    if (s.ConnectionType >= 1 && s.ConnectionType <= 3)
        bid.SetNextAction(BNBidTalk::SyncClock);
    if (bid.ReconnectionAttempts > 3) {
        item->message = QStringLiteral("Unable to Connect...");
        m_window.setStatusPanel(1, item->message);
        AbortSnipe(bid, QStringLiteral("Unable to connect to internet, unable to place bid."), AbortReason::Error);
        return SnipeServed::Done;
    }
    snipeLog(bid, QStringLiteral("Checking to see if connected to the Internet..."));
    if (engine_detail::onlineForBid()) {
        snipeLog(bid, QStringLiteral("Already Connected..."));
        bid.SetNextAction(BNBidTalk::SyncClock);
        queue().Add(item);
        return SnipeServed::Waiting;
    }
    bid.ConnectedBySnipe = true;
    snipeLog(bid, QStringLiteral("Not connected... connecting now..."));
    if (s.ConnectionType != 0) {
        queue().Add(item);
        return SnipeServed::Waiting;
    }
    item->message = QStringLiteral("Connecting...");
    m_window.setStatusPanel(1, item->message);
    engine_detail::dial(s.PhoneBookEntry, false);
    WaitSeconds(10);
    if (bid.CancelBid) {
        // Unscheduled while the dial went on: the conversation ends here.
        AbortSnipe(bid, QStringLiteral("Bid Canceled..."), AbortReason::UserCancelled);
        return SnipeServed::Done;
    }
    if (!engine_detail::onlineForBid()) {
        ++bid.ReconnectionAttempts;
        snipeLog(bid, QStringLiteral("Connection Failed... Retrying..."));
    } else {
        bid.SetNextAction(BNBidTalk::SyncClock);
        item->message = QStringLiteral("Connected Successfully...");
        m_window.setStatusPanel(1, item->message);
        snipeLog(bid, QStringLiteral("Connected Successfully..."));
    }
    queue().Add(item);
    return SnipeServed::Dialled;
}

AuctionEngine::SnipeServed AuctionEngine::sendSnipeRequest(const QItemPtr &item, const QString &url,
                                                           const QString &body, bool post, int deadlineMs)
{
    BNBidTalk &bid = *item->Bid;
    if (url.isEmpty()) {
        // Nothing can go out, now or on a retry: the row says so, and that nothing was sent.
        const qint32 step = bid.GetNextAction();
        const QString key = step == BNBidTalk::FinalBid     ? QStringLiteral("EbayBiddingURL")
                            : step == BNBidTalk::PrepareBid ? QStringLiteral("EbayMakeBidURL")
                                                            : QStringLiteral("EbayTimeSyncURL");
        AbortSnipe(bid,
                   QStringLiteral("There is no address for %1 in eburl.zdx: nothing was sent to eBay, and no bid "
                                  "was placed.")
                       .arg(key),
                   AbortReason::Error);
        return SnipeServed::Done;
    }
    const bool started = post ? startPost(url, body, deadlineMs) : startGet(url, deadlineMs);
    if (started)
        return SnipeServed::Sent;
    // Nothing went out (the control refused): the same rules as a failed send that never left.
    retrySnipeStep(item, 0, QStringLiteral("The request could not be sent."), false);
    return SnipeServed::Done;
}
