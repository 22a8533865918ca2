#pragma once

#include "engine/BNQItem.h"
#include "engine/SnipeJudge.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>

// The snipes this run is carrying, whatever their rows say (a row may refuse a write or be
// replaced): each auction's one conversation from the moment it is queued until its last step,
// and the auctions whose final post has left, so that nothing starts a second conversation for
// them and the refresh after the end knows a bid went out. The scheduler, the schedule dialog's
// save, the deletes, halt and the refresh ask it, never the row alone.
class LiveSnipes
{
public:
    // Whether an item is still queued or in flight; an item neither is a conversation that ended.
    using Liveness = std::function<bool(const QItemPtr &)>;
    explicit LiveSnipes(Liveness isLive) : m_isLive(std::move(isLive)) {}

    void started(const QItemPtr &item);
    // The auction's conversation while it is queued or in flight; null once it ended.
    QItemPtr conversation(qint32 auctionKey);
    // False while a conversation runs and, for the rest of the run, once its final post left.
    bool mayStart(qint32 auctionKey);

    // A final post left carrying this maximum and quantity; of several, the highest maximum is
    // kept. A maximum of 0 is not known (an earlier run kept only that a post left).
    void finalPostLeft(qint32 auctionKey, double postedMax, qint16 postedQuantity);
    // The conversation ended without a final post (aborted, cancelled): none starts again, whatever
    // the row says while its write is held, until the user saves a schedule.
    void ended(qint32 auctionKey) { m_ended.insert(auctionKey); }
    bool hasEnded(qint32 auctionKey) const { return m_ended.contains(auctionKey); }
    // A schedule saved after the final post left (or after the conversation ended): one more
    // conversation may start for it.
    void allowAnother(qint32 auctionKey) { m_again.insert(auctionKey); }
    bool anotherAllowed(qint32 auctionKey) const { return m_again.contains(auctionKey); }
    bool finalPostHasLeft(qint32 auctionKey) const { return m_sent.contains(auctionKey); }
    // What the final post carried; nothing known when none left.
    PostedBid posted(qint32 auctionKey) const { return m_sent.value(auctionKey).posted; }
    // Why the site may not have taken a final post that left (its answer, or the lack of one).
    void noteFinalAnswer(qint32 auctionKey, const QString &why);
    QString finalAnswer(qint32 auctionKey) const { return m_sent.value(auctionKey).why; }
    // The auctions whose final post left, with what it carried.
    QMap<qint32, PostedBid> sentAuctions() const;

    // The auction is deleted: its conversation, if one runs, is cancelled and handed back for
    // the caller to take out of the queue; nothing of it is kept.
    QItemPtr forget(qint32 auctionKey);

private:
    Liveness m_isLive;
    QHash<qint32, QItemPtr> m_live;
    struct Sent
    {
        PostedBid posted;
        QString why;
    };
    QHash<qint32, Sent> m_sent;
    QSet<qint32> m_again;
    QSet<qint32> m_ended;
};
