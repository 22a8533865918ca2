/*
 * Decides when scheduled snipes enter the work queue and when the clock is synchronised with the
 * auction site. Each timer tick runs QueueDueSnipes, which reads the Scheduled auction rows, turns
 * those inside the connect-ahead window into snipe items and registers them with m_live, and also
 * counts toward the periodic time sync. Time syncs use the same queue: TimeSync adds one,
 * timeSyncPending looks for one queued or in flight, and serveTimeSync dials if needed and starts
 * the GET of the site's time page. ScheduleSnipe applies a user's schedule change to the grid, the
 * log and any running conversation, then calls QueueDueSnipes.
 */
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
#include "store/AuctionDatabase.h"
#include "store/AuctionStatus.h"
#include "store/BSN_Log.h"
#include "store/Globals.h"

#include <QTimeZone>
#include <cstdlib>

namespace {
// Whether minutes ahead would be due (within limit) if the clock were off by whole hours.
bool dueUnderAnHourShift(qint64 ahead, qint64 limit)
{
    // Tries each whole-hour shift from 1 to 26. For example, with limit 3 and ahead 182 minutes,
    // hour 3 gives |182 - 180| = 2, which is within the limit, so the answer is true.
    for (qint64 hours = 1; hours <= 26; ++hours)
        if (std::abs(ahead - 60 * hours) <= limit)
            return true;
    return false;
}
} // namespace

void AuctionEngine::serveTimeSync(const QItemPtr &item)
{
    if (engine_detail::onlineForBid()) {
        // Already online: the item is told not to disconnect when it completes, since no line was
        // dialled for it.
        item->DisconnectAfterCompletion = false;
    } else if (gSettings && gSettings->ConnectionType == 0) {
        item->message = QStringLiteral("Connecting for time sync...");
        QString action = item->message;
        QString step = QStringLiteral("Connecting...Please Wait");
        m_window.SetStatusText(action, step);
        engine_detail::dial(gSettings->PhoneBookEntry, false);
        WaitSeconds(10);
        if (mLastQueueItem != item)
            return; // halted while the line came up
        if (!engine_detail::onlineForBid()) {
            BSN_Log().MarkAuction(0, currentUserKey(),
                                  QStringLiteral("Unable to connect to the internet to perform time synchronization."));
            return;
        }
    }
    QString action = QStringLiteral("Syncronizing Time...");
    QString step;
    m_window.SetStatusText(action, step);
    ebayURLS *urls = UseURLs();
    // A missing URL table and a refused start are logged the same way; nothing here queues another
    // attempt.
    if (!urls || !startGet(urls->EbayTimeSyncURL))
        BSN_Log().MarkAuction(0, currentUserKey(), QStringLiteral("Unable to connect, aborting Time Synchronization."));
}

void AuctionEngine::tmrQueueSchedulerAndTimeSyncs_Timer()
{
    runGuarded("the snipe scheduler", ErrorReport::Log, [this] { tmrQueueSchedulerAndTimeSyncs_TimerBody(); });
}

void AuctionEngine::tmrQueueSchedulerAndTimeSyncs_TimerBody()
{
    ++m_schedulingCounter;
    ++m_periodicSyncCounter;
    // The counter is set back to zero each time it reaches one, so starting from zero the snipes
    // are checked and the time-left column redrawn on every tick.
    if (m_schedulingCounter == 1) {
        m_schedulingCounter = 0;
        QueueDueSnipes();
        m_window.UpdateTimeLeftColumn();
    }
    const qint16 hours = gSettings ? gSettings->PeriodicTimeSync : 0;
    if (hours != 0) {
        // The counter is compared as minutes against the hour setting. With PeriodicTimeSync 2 the
        // sync is queued when the counter reaches 120, and the counter then restarts from zero.
        if (static_cast<float>(m_periodicSyncCounter) / 60.0f >= static_cast<float>(hours)) {
            TimeSync(false, true);
            m_periodicSyncCounter = 0;
        }
    } else {
        // With periodic sync off the counter is held at zero, so turning it on later waits a full
        // period.
        m_periodicSyncCounter = 0;
    }
}

void AuctionEngine::QueueDueSnipes()
{
    if (!gDB || !gSettings || !gUsers)
        return;
    auto rs = gDB->openQuery(QStringLiteral("SELECT * FROM Auctions WHERE AUC_Status = ?"), {AuctionStatus::Scheduled});
    // Floor division to whole minutes, negative values included: -1 ms gives (-1 - 59999) / 60000
    // = -1, not 0.
    const auto minutes = [](qint64 ms) { return ms >= 0 ? ms / 60000 : (ms - 59999) / 60000; };
    const qint64 now = siteNowMs();
    bool syncFirst = false;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const qint32 key = static_cast<qint32>(rs->value(QStringLiteral("AUC_Primary")).toLongLong());
        const QDateTime ended = rs->value(QStringLiteral("AUC_Ended")).toDateTime();
        const QString endedZone = rs->value(QStringLiteral("AUC_EndedZone")).toString();
        const qint32 bidSecs = static_cast<qint32>(rs->value(QStringLiteral("AUC_BidSecs")).toLongLong());
        if (!ended.isValid())
            continue;
        // Minute boundaries crossed from now to the snipe moment.
        const qint64 moment = endInstantMs(ended, endedZone) - 1000LL * bidSecs;
        const qint64 ahead = minutes(moment) - minutes(now);
        // With ConnectXPriortoBid 5, a snipe moment 6 minute boundaries ahead is queued now, and
        // one 7 ahead waits for a later tick.
        if (ahead > gSettings->ConnectXPriortoBid + 1) {
            // Before the clock is synchronised in this run, a TimeOffset wrong by whole hours would
            // make a snipe due now look hours away: the site's clock is asked first.
            if (!Clock::synchronised() && dueUnderAnHourShift(ahead, gSettings->ConnectXPriortoBid + 1))
                syncFirst = true;
            continue;
        }
        // One conversation an auction: none while one runs, and none again once a final post
        // left in this run, whatever the row says (its status write may be held).
        if (!m_live.mayStart(key) || queue().BidIsQueued(key) ||
            (mLastQueueItem && mLastQueueItem->Bid && mLastQueueItem->Bid->PrimaryKey == key &&
             !m_live.anotherAllowed(key)))
            continue;
        const qint32 userKey = static_cast<qint32>(rs->value(QStringLiteral("AUC_User")).toLongLong());
        UserPtr user = gUsers->GetUserByPrimary(userKey);
        const QString itemNumber = rs->value(QStringLiteral("AUC_ItemNumber")).toString();
        if (!user) {
            // Bidding needs the user's site account; say so once rather than every minute.
            if (!m_orphanSnipesLogged.contains(key)) {
                // The set is keyed by auction, so each orphaned snipe is reported once for as long
                // as the engine keeps the set.
                m_orphanSnipesLogged.insert(key);
                BSN_Log().MarkAuction(0, 0,
                                      QStringLiteral("Item #") + itemNumber +
                                          QStringLiteral(": the program user of this snipe no longer exists; the "
                                                         "snipe was not started."));
            }
            continue;
        }
        // The conversation starts at Wait with no reconnections used. Registering it with m_live
        // makes mayStart refuse it on later ticks.
        auto bid = std::make_shared<BNBidTalk>();
        bid->BidSeconds = bidSecs;
        bid->EndingTime = ended;
        bid->EndingZone = endedZone;
        bid->ItemNumber = itemNumber;
        bid->MaxBid = BNBidTalk::bidAmount(rs->value(QStringLiteral("AUC_MaxBid")).toDouble());
        bid->SetNextAction(BNBidTalk::Wait);
        bid->PrimaryKey = key;
        bid->Quantity = static_cast<qint16>(rs->value(QStringLiteral("AUC_BidQuantity")).toLongLong());
        bid->ReconnectionAttempts = 0;
        bid->User = user;
        const QItemPtr item = BNQItem::snipe(bid);
        queue().Add(item);
        m_live.started(item);
    }
    // From here a sync is asked for at most once a minute, and never while one is already queued
    // or running.
    if (syncFirst && !timeSyncPending()) {
        if (!m_syncAskedFor.isValid() || m_syncAskedFor.elapsed() > 60000) {
            m_syncAskedFor.start();
            TimeSync(false, false);
        }
    }
}

bool AuctionEngine::timeSyncPending() const
{
    // A sync counts as pending when it is the current item and its transfer is still running, or
    // when any queued item is a sync.
    if (mLastQueueItem && mLastQueueItem->Action == BNQItem::TimeSync && m_inet->StillExecuting())
        return true;
    for (const QItemPtr &i : m_queue ? m_queue->items() : QList<QItemPtr>())
        if (i->Action == BNQItem::TimeSync)
            return true;
    return false;
}

void AuctionEngine::TimeSync(bool, bool disconnectAfter)
{
    // The first argument is not read; only disconnectAfter reaches the new item.
    m_window.setStatusPanel(2, QString());
    m_window.setAddAuctionDefault(false);
    queue().Add(BNQItem::timeSync(disconnectAfter));
}

void AuctionEngine::ScheduleSnipe(qint32 auctionKey, ScheduleAnswer answer)
{
    if (m_window.folderTreeHasSelection())
        m_window.BuildAuctionGrid(m_window.selectedFolderKey());
    // The new schedule may sort the auction elsewhere: it is found again by its key.
    m_window.selectAuctionRow(auctionKey);

    const UserPtr user = gCurrentUser;
    // Cancelling logs the user's name and removes the bid from the queue, with the current item
    // passed along as well.
    if (user && answer == ScheduleAnswer::Unscheduled) {
        BSN_Log().MarkAuction(auctionKey, user->PrimaryKey,
                              QStringLiteral("User (") + user->ZandroName + QStringLiteral(") Cancelled Snipe."));
        queue().RemoveBid(auctionKey, *user, mLastQueueItem);
    } else if (user && answer == ScheduleAnswer::Scheduled) {
        BSN_Log().MarkAuction(auctionKey, user->PrimaryKey,
                              QStringLiteral("(Zandrift Name: ") + user->ZandroName + QStringLiteral(", eBay Name: ") +
                                  user->EbayName + QStringLiteral(") Scheduled Snipe (V") + GetAppVersion() +
                                  QStringLiteral(")."));
        auto rs = gDB->openQuery(QStringLiteral("SELECT AUC_MaxBid, AUC_BidQuantity, AUC_BidSecs, AUC_Ended, "
                                                "AUC_EndedZone FROM Auctions WHERE AUC_Primary = ?"),
                                 {auctionKey});
        // A row deleted meanwhile yields no record, and nothing more is changed.
        if (rs->recordCount() > 0) {
            const double maxBid = BNBidTalk::bidAmount(rs->value(QStringLiteral("AUC_MaxBid")).toDouble());
            const qint32 quantity = static_cast<qint32>(rs->value(QStringLiteral("AUC_BidQuantity")).toLongLong());
            // The conversation that runs (queued or in flight) takes the new schedule; one
            // unscheduled a moment ago and scheduled again goes on rather than ending as cancelled.
            const QItemPtr running = m_live.conversation(auctionKey);
            const qint64 toEnd = endInstantMs(rs->value(QStringLiteral("AUC_Ended")).toDateTime(),
                                              rs->value(QStringLiteral("AUC_EndedZone")).toString()) -
                                 siteNowMs();
            // Saved after the final post left: the user wants another bid. It is made while
            // there is time for it; otherwise the auction's log says at once that none will be.
            const bool posted = m_live.finalPostHasLeft(auctionKey);
            const bool tooLate = posted && !timeForAnotherBid(toEnd);
            // A running conversation is updated in place and un-cancelled, so the new maximum,
            // quantity and bid seconds reach it without a second conversation starting.
            // LateChangeSaid keeps the late-change message to one per conversation.
            if (running && running->Bid) {
                BNBidTalk &bid = *running->Bid;
                bid.CancelBid = false;
                bid.MaxBid = maxBid;
                bid.Quantity = static_cast<qint16>(quantity);
                bid.BidSeconds = static_cast<qint32>(rs->value(QStringLiteral("AUC_BidSecs")).toLongLong());
                if (tooLate && bid.snapshotDiffers() && !bid.LateChangeSaid) {
                    sayNoLaterBid(auctionKey, user->PrimaryKey, maxBid);
                    bid.LateChangeSaid = true;
                }
            } else if (m_live.hasEnded(auctionKey) && !posted) {
                m_live.allowAnother(auctionKey);
            } else if (posted) {
                if (!tooLate) {
                    m_live.allowAnother(auctionKey);
                } else {
                    sayNoLaterBid(auctionKey, user->PrimaryKey, maxBid);
                }
            } else if (!queue().AdjustBid(auctionKey, *user, maxBid, quantity) && mLastQueueItem &&
                       mLastQueueItem->Bid && mLastQueueItem->Bid->PrimaryKey == auctionKey) {
                mLastQueueItem->Bid->MaxBid = maxBid;
                mLastQueueItem->Bid->Quantity = static_cast<qint16>(quantity);
            }
        }
    }
    m_window.updateCaption();
    // Runs at once, so a schedule already inside the connect window is queued without waiting for
    // the timer.
    QueueDueSnipes();
}
