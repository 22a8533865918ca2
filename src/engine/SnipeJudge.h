#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What a final post carried. A maximum of 0 is not known: an earlier run kept only that a post
// left.
struct PostedBid
{
    double maxBid = 0;
    qint16 quantity = 0;
};

// The one judge of what a snipe came to: what the final posts carried, what the site answered,
// and the auction's page after the end. Nothing here reads or writes anything.
namespace snipe_judge {

// The site's answer to a final post.
enum class Answer
{
    Confirmed,
    Outbid,
    Unverified,
};

// Reads the answer page to a final post. The item's title (as its row holds it) is the
// seller's text and appears on the page: a phrase that lies within it says nothing.
Answer readFinalAnswer(const QString &page, const QString &itemTitle);

struct Facts
{
    // A final post left for the auction (in this run, or in the run before a restart), the
    // highest maximum one carried, and why the site may not have taken it (its answer, or the
    // lack of one; empty when it confirmed).
    bool postLeft = false;
    PostedBid posted;
    QString answer;
    // The page after the end: "TRUE", "FALSE" or "Unknown" (any case), its price when that is a
    // number, and its quantity.
    QString meHighBidder;
    std::optional<double> price;
    double quantity = 0;
    // The row: its status and its maximum now (the user may have changed it since the post).
    qint32 storedStatus = 0;
    double rowMaxBid = 0;
};

struct Verdict
{
    qint32 status = 0;
    QString message; // the auction log's row; empty for none
};

// The row's status and log row once its auction has ended.
Verdict judge(const Facts &facts);

} // namespace snipe_judge
