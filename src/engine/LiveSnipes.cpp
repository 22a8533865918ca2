/*
 * Tracks each auction key's one live conversation item and what became of its final post, so
 * callers ask here rather than the row. started registers an item and clears any earlier end or
 * allowance; conversation drops an item once the liveness test rejects it; mayStart combines that
 * check with the ended, sent and allowed-again sets; forget empties them all.
 */
#include "engine/LiveSnipes.h"

void LiveSnipes::started(const QItemPtr &item)
{
    if (item && item->Bid) {
        m_live.insert(item->Bid->PrimaryKey, item);
        m_again.remove(item->Bid->PrimaryKey);
        m_ended.remove(item->Bid->PrimaryKey);
    }
}

QItemPtr LiveSnipes::conversation(qint32 auctionKey)
{
    const auto it = m_live.find(auctionKey);
    if (it == m_live.end())
        return nullptr;
    if (m_isLive && m_isLive(it.value()))
        return it.value();
    // Dropped on lookup: an item the liveness test rejects, or any item when no test was given, is
    // erased here.
    m_live.erase(it);
    return nullptr;
}

bool LiveSnipes::mayStart(qint32 auctionKey)
{
    const bool over = finalPostHasLeft(auctionKey) || m_ended.contains(auctionKey);
    return (!over || m_again.contains(auctionKey)) && !conversation(auctionKey);
}

void LiveSnipes::finalPostLeft(qint32 auctionKey, double postedMax, qint16 postedQuantity)
{
    // operator[] creates the entry even when postedMax is not higher, so a post with maximum 0
    // still marks the final post as left.
    Sent &sent = m_sent[auctionKey];
    if (postedMax > sent.posted.maxBid)
        sent.posted = {postedMax, postedQuantity};
}

void LiveSnipes::noteFinalAnswer(qint32 auctionKey, const QString &why)
{
    const auto it = m_sent.find(auctionKey);
    if (it != m_sent.end())
        it->why = why;
}

QMap<qint32, PostedBid> LiveSnipes::sentAuctions() const
{
    QMap<qint32, PostedBid> out;
    for (auto it = m_sent.cbegin(); it != m_sent.cend(); ++it)
        out.insert(it.key(), it->posted);
    return out;
}

QItemPtr LiveSnipes::forget(qint32 auctionKey)
{
    QItemPtr item = conversation(auctionKey);
    if (item)
        item->Bid->CancelBid = true;
    m_live.remove(auctionKey);
    m_sent.remove(auctionKey);
    m_again.remove(auctionKey);
    m_ended.remove(auctionKey);
    return item;
}
