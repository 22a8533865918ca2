/*
 * Holds the auctions, keyed by item number in an ordered map, and the bidders' passwords, keyed by
 * lower-case user id. The price, the high bidder and the minimum are never stored: standing
 * recomputes them from an auction's whole bid list on each call. A form bid takes two calls in
 * order: makeBid checks the amount and quantity, changes nothing and returns a key hashed from
 * item, amount and quantity. acceptBid then rebuilds that key from the posted values, checks
 * credentials and key, and hands the bid to placeBid, which appends it and reports whether it
 * leads.
 */
#include "SiteModel.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

namespace practice {

namespace {
// Rounds to whole cents, e.g. 3.14159 → 314.159 → 314 → 3.14.
double roundCents(double v)
{
    return std::round(v * 100.0) / 100.0;
}
} // namespace

void SiteModel::addAuction(const Auction &auction)
{
    // An auction with the same item is replaced whole, bids included.
    m_auctions[auction.item] = auction;
}

void SiteModel::removeAuction(const QString &item)
{
    m_auctions.erase(item);
}

const Auction *SiteModel::auction(const QString &item) const
{
    // Surrounding whitespace in the looked-up item is ignored, so " 3001000001 " finds
    // "3001000001".
    auto it = m_auctions.find(item.trimmed());
    return it == m_auctions.end() ? nullptr : &it->second;
}

std::vector<QString> SiteModel::items() const
{
    std::vector<QString> out;
    // The map is ordered, so items come back sorted by QString comparison.
    for (const auto &a : m_auctions)
        out.push_back(a.first);
    return out;
}

void SiteModel::addUser(const QString &userId, const QString &password)
{
    // Stored under the lower-cased id, which is why checkUser matches the id in any case.
    m_passwords[userId.toLower()] = password;
}

// A key made from the item, the amount and the quantity: nothing to store, so a long run does not
// grow, and a repeated final post of the same bid is accepted again. A single item's key is the
// one the site always handed out.
QString SiteModel::keyFor(const QString &item, double maxBid, int quantity)
{
    // The amount always has two decimals, so 20 and 20.00 both give "20.00". A quantity of 1 or
    // less adds nothing, so quantities 0 and 1 give the same key.
    QString text = item + QLatin1Char('|') + QString::number(maxBid, 'f', 2);
    if (quantity > 1)
        text += QStringLiteral("|x%1").arg(quantity);
    text += QStringLiteral("|zandrift");
    // 'K' followed by the first nine hex digits of the SHA-1: ten characters in all.
    return QLatin1Char('K') +
           QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(9));
}

bool SiteModel::checkUser(const QString &userId, const QString &password) const
{
    auto pw = m_passwords.constFind(userId.toLower());
    return pw != m_passwords.constEnd() && *pw == password;
}

double SiteModel::increment(const Auction &auction, double price)
{
    // A positive per-auction increment replaces the table at every price.
    if (auction.increment > 0)
        return auction.increment;
    struct Step
    {
        double below;
        double inc;
    };
    static const Step table[] = {{1, 0.05}, {5, 0.25},  {25, 0.5},  {100, 1},  {250, 2.5},
                                 {500, 5},  {1000, 10}, {2500, 25}, {5000, 50}};
    // The first row whose bound is above the price wins. For a price of 30 the bounds 1, 5 and 25
    // fail and 100 gives 1. Any price of 5000 or more gets 100.
    for (const Step &s : table) {
        if (price < s.below)
            return s.inc;
    }
    return 100;
}

Standing SiteModel::standing(const Auction &auction)
{
    Standing s;
    // Bids are replayed in the order they were appended, starting from the start price.
    s.price = auction.startPrice;
    for (const Bid &b : auction.bids) {
        ++s.bidCount;
        // The first bid leads at the start price.
        if (s.highBidder.isEmpty()) {
            s.highBidder = b.bidder;
            s.highMax = b.maxBid;
        } else if (b.bidder.compare(s.highBidder, Qt::CaseInsensitive) == 0) {
            s.highMax = std::max(s.highMax, b.maxBid); // raising one's own maximum keeps the price
        } else if (b.maxBid > s.highMax) {
            // A new leader pays the old maximum plus the increment at it, capped at its own
            // maximum. With a maximum of 10 leading (increment 0.5), a new maximum of 12 gives
            // min(12, 10.5) = 10.5, and 10.2 gives 10.2.
            s.price = std::min(b.maxBid, s.highMax + increment(auction, s.highMax));
            s.highBidder = b.bidder;
            s.highMax = b.maxBid;
        } else {
            // A losing bid can only push the price up, never below what it already is.
            s.price = std::max(s.price, std::min(s.highMax, b.maxBid + increment(auction, b.maxBid)));
        }
        s.price = roundCents(s.price);
    }
    // With no bids the minimum is the start price. Otherwise it is the price plus the increment at
    // that price, e.g. 10.5 → 11.0.
    s.minimumBid = s.bidCount == 0 ? auction.startPrice : roundCents(s.price + increment(auction, s.price));
    return s;
}

BidResult SiteModel::placeBid(const QString &item, const Bid &bid, const QDateTime &now)
{
    auto it = m_auctions.find(item.trimmed());
    if (it == m_auctions.end())
        return BidResult::UnknownItem;
    Auction &a = it->second;
    if (ended(a, now))
        return BidResult::Ended;
    // The minimum has to be judged on the bids as they stood before this one is appended.
    const Standing before = standing(a);
    const bool ownRaise = bid.bidder.compare(before.highBidder, Qt::CaseInsensitive) == 0;
    // The current high bidder may set any new maximum. The 1e-9 margin keeps a bid equal to the
    // minimum from being refused over floating-point error.
    if (!ownRaise && bid.maxBid + 1e-9 < before.minimumBid)
        return BidResult::BelowMinimum;
    a.bids.push_back(bid);
    const Standing after = standing(a);
    // Outbid also covers a maximum that only ties an earlier one.
    return after.highBidder.compare(bid.bidder, Qt::CaseInsensitive) == 0 ? BidResult::HighBidder : BidResult::Outbid;
}

BidResult SiteModel::makeBid(const QString &item, double maxBid, int quantity, const QDateTime &now, QString *key)
{
    // Nothing is placed here; only acceptBid adds the bid.
    const Auction *a = auction(item);
    if (!a)
        return BidResult::UnknownItem;
    if (ended(*a, now))
        return BidResult::Ended;
    // An auction's quantity below 1 still allows one.
    if (quantity > std::max(1, a->quantity))
        return BidResult::BadQuantity;
    // Unlike placeBid, the current high bidder gets no exemption here. HighBidder only means the
    // checks passed.
    if (maxBid + 1e-9 < standing(*a).minimumBid)
        return BidResult::BelowMinimum;
    if (key)
        *key = keyFor(a->item, maxBid, quantity);
    return BidResult::HighBidder;
}

BidResult SiteModel::acceptBid(const QString &item, const QString &userId, const QString &password, const QString &key,
                               double maxBid, int quantity, const QDateTime &now)
{
    const Auction *a = auction(item);
    if (!a)
        return BidResult::UnknownItem;
    if (!checkUser(userId, password))
        return BidResult::BadCredentials;
    // The order of the checks is credentials, then key, then quantity. A different amount or
    // quantity than the make-bid gives a different key, and so BadKey.
    if (key != keyFor(a->item, maxBid, std::max(1, quantity)))
        return BidResult::BadKey;
    if (quantity > std::max(1, a->quantity))
        return BidResult::BadQuantity;
    // placeBid can still refuse, for example Ended or BelowMinimum, because the end is checked
    // only there on this path.
    return placeBid(item, Bid{userId, maxBid, std::max(1, quantity)}, now);
}

} // namespace practice
