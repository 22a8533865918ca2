#include "engine/SnipeJudge.h"

#include "engine/BNBidTalk.h"
#include "engine/clsEbayAuction.h"
#include "platform/SafeText.h"
#include "platform/Values.h"
#include "store/AuctionStatus.h"

#include <QList>
#include <utility>

namespace snipe_judge {

namespace {

using Span = std::pair<qsizetype, qsizetype>; // [from, to)

// Where the title stands in the text. A title the row holds cut to its column's width goes on
// to the end of its run of text: the page escapes it, so no tag opens inside it.
QList<Span> titleSpans(const QString &text, const QString &title)
{
    QList<Span> spans;
    if (title.isEmpty())
        return spans;
    const bool cut = title.size() >= clsEbayAuction::kTitleWidth;
    for (qsizetype at = text.indexOf(title, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(title, at + 1, Qt::CaseInsensitive)) {
        qsizetype to = at + title.size();
        if (cut) {
            const qsizetype tag = text.indexOf(QLatin1Char('<'), to);
            to = tag < 0 ? text.size() : tag;
        }
        spans.append({at, to});
    }
    return spans;
}

// The phrase somewhere outside every span of the title.
bool saysOutside(const QString &text, const QList<Span> &spans, QLatin1String phrase)
{
    for (qsizetype at = text.indexOf(phrase, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(phrase, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + phrase.size();
        bool inTitle = false;
        for (const Span &s : spans)
            inTitle = inTitle || (at >= s.first && end <= s.second);
        if (!inTitle)
            return true;
    }
    return false;
}

QString notPlacedText(double price, double maxBid, const QString &answer)
{
    QString text = QStringLiteral("You did not win this Auction.  Your bid was not placed: the auction ended at ") +
                   Values::formatMoney(price) + QStringLiteral(", below your maximum bid of ") +
                   Values::formatMoney(maxBid) + QStringLiteral(".");
    if (!answer.isEmpty())
        text += QStringLiteral("  eBay's answer to the final bid was ") + answer + QStringLiteral(".");
    return text;
}

} // namespace

Answer readFinalAnswer(const QString &page, const QString &itemTitle)
{
    // Page and title read alike: references decoded, unsafe characters dropped, as the row's
    // title was read from the item page.
    const QString text = safe_text::stripped(clsEbayAuction::DecodeReferences(page));
    const QList<Span> spans = titleSpans(text, safe_text::stripped(Values::trimBlanks(itemTitle)));
    if (saysOutside(text, spans, QLatin1String("BID IS CONFIRMED!")) ||
        saysOutside(text, spans, QLatin1String("YOU ARE THE CURRENT HIGH BIDDER")))
        return Answer::Confirmed;
    if (saysOutside(text, spans, QLatin1String("YOU HAVE BEEN OUTBID")) ||
        saysOutside(text, spans, QLatin1String("LESS THAN THE MINIMUM BID")))
        return Answer::Outbid;
    return Answer::Unverified;
}

Verdict judge(const Facts &f)
{
    namespace S = AuctionStatus;
    const qint32 stored = f.storedStatus;
    const QString me = f.meHighBidder.toUpper();
    // Any sign of a snipe: the page then decides, whatever the row says (an abort, a status
    // write that was lost, a bid that was not confirmed).
    const bool sniped =
        stored == S::Scheduled || stored == S::BidSubmitted || stored == S::Outbid || stored == S::Error || f.postLeft;
    const bool bidLeft = stored == S::BidSubmitted || f.postLeft;
    if (sniped && me == QLatin1String("TRUE") && stored != S::Won)
        return {S::Won, QStringLiteral("Congratulations, you have Won this Auction.")};

    if (bidLeft && me == QLatin1String("FALSE")) {
        // Another high bidder below the amount the final post carried never had that bid
        // against it: it was not placed. Where several items sell, the page's price says
        // nothing of the user's bid. Without the posted amount (kept by an earlier run) the
        // row's maximum stands in.
        const double maxBid = BNBidTalk::bidAmount(f.posted.maxBid > 0 ? f.posted.maxBid : f.rowMaxBid);
        const double price = f.price ? BNBidTalk::bidAmount(*f.price) : 0;
        if (maxBid > 0 && f.quantity <= 1 && f.price && price < maxBid)
            return {S::Error, notPlacedText(price, maxBid, f.answer)};
        return {S::Outbid, QStringLiteral("You did not win this Auction.  You were outbid.")};
    }

    // A row that still reads "scheduled" after its final post left lost that write.
    switch (bidLeft ? static_cast<qint32>(S::BidSubmitted) : stored) {
    case S::NotScheduled:
        return {S::Closed, QStringLiteral("Auction Closed - No Bid Scheduled.")};
    case S::Scheduled:
        return {S::Error,
                QStringLiteral("This auction was scheduled but the bid was not finalized.  It is likely that Zandrift "
                               "was not running when bidding window was open or that your max bid was out-bid near "
                               "the end of the auction.")};
    case S::BidSubmitted: {
        // A bid went out: a row that reads otherwise (a lost write, a schedule saved after the
        // post, an earlier conversation's abort) reads "bid submitted" while the page cannot tell more.
        const bool decided = stored == S::Won || stored == S::Closed;
        const qint32 kept =
            !decided && (stored == S::Scheduled || f.postLeft) ? static_cast<qint32>(S::BidSubmitted) : stored;
        if (me == QLatin1String("UNKNOWN"))
            return {kept, QStringLiteral("The high bidder at the end of this auction cannot be determined by "
                                         "Zandrift.  Please view the auction to determine the results of the "
                                         "auction.")};
        return {kept, QString()};
    }
    default:
        return {stored, QString()};
    }
}

} // namespace snipe_judge
