#include "Invariants.h"

#include "EngineFixture.h"
#include "FormData.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace harness {

namespace {

constexpr double kCent = 0.005;

struct Post
{
    const practice::RecordedRequest *request;
    bool final;
    double amount;
    int quantity;
    QString key;
};

std::vector<Post> postsOf(const Outcome &out, const QString &item)
{
    std::vector<Post> posts;
    for (const practice::RecordedRequest &r : out.requests) {
        if (r.method != QLatin1String("POST"))
            continue;
        const bool final = r.command == QLatin1String("AcceptBid");
        if (!final && r.command != QLatin1String("MakeBid"))
            continue;
        const FormData form(r.body);
        if (form.value(QStringLiteral("item")).trimmed() != item)
            continue;
        posts.push_back({&r, final, form.value(QStringLiteral("maxbid")).trimmed().toDouble(),
                         std::max(1, form.value(QStringLiteral("quant")).trimmed().toInt()),
                         form.value(QStringLiteral("key"))});
    }
    std::stable_sort(posts.begin(), posts.end(),
                     [](const Post &a, const Post &b) { return a.request->arrivalMs < b.request->arrivalMs; });
    return posts;
}

bool sameAmount(double a, double b)
{
    return std::abs(a - b) < kCent;
}

// The values in force at any moment of [fromMs, toMs]: the one in force at fromMs and every one
// saved inside.
std::vector<MaxInForce> inForceDuring(const std::vector<MaxInForce> &maxima, qint64 fromMs, qint64 toMs)
{
    std::vector<MaxInForce> during;
    MaxInForce atFrom;
    for (const MaxInForce &m : maxima) {
        if (m.realMs <= fromMs)
            atFrom = m;
        else if (m.realMs <= toMs)
            during.push_back(m);
    }
    during.insert(during.begin(), atFrom);
    return during;
}

double highest(const std::vector<MaxInForce> &values)
{
    double h = 0;
    for (const MaxInForce &m : values)
        h = std::max(h, m.amount);
    return h;
}

QString money(double amount)
{
    return QStringLiteral("$%1").arg(amount, 0, 'f', 2);
}

QString valuesText(const std::vector<MaxInForce> &values)
{
    QStringList parts;
    for (const MaxInForce &m : values)
        parts << (m.amount > 0 ? QStringLiteral("%1 x%2").arg(money(m.amount)).arg(m.quantity)
                               : QStringLiteral("none"));
    return parts.join(QStringLiteral(", then "));
}

bool isUser(const QString &bidder)
{
    return bidder.compare(QLatin1String(EngineFixture::kSiteUser), Qt::CaseInsensitive) == 0;
}

// A user action that changes how a snipe goes for every auction, from the program's side.
bool programWide(ActionKind kind)
{
    return kind == ActionKind::SignOut || kind == ActionKind::Minimise;
}

// When the link failed before the site (ms since the epoch, real time), from its record.
std::vector<qint64> linkFailureTimes(const Outcome &out)
{
    std::vector<qint64> times;
    for (const QString &f : out.linkFailures)
        times.push_back(f.section(QLatin1Char(' '), 0, 0).toLongLong());
    return times;
}

// The longest time the link stays down after one of its failures.
qint64 longestDownMs(const Plan &plan)
{
    qint64 longest = 0;
    for (const AuctionPlan &a : plan.auctions) {
        for (const LinkFault &f : a.linkFaults)
            longest = std::max<qint64>(longest, f.fault.forMs);
        for (const Outage &o : a.outages)
            longest = std::max<qint64>(longest, o.forMs);
    }
    return longest;
}

// When the link was down before the site (ms since the epoch, real time): from each failure it
// recorded for as long as a fault keeps it down, and the outages at the moments.
std::vector<std::pair<qint64, qint64>> downWindows(const Plan &plan, const Outcome &out)
{
    std::vector<std::pair<qint64, qint64>> windows;
    for (qint64 t : linkFailureTimes(out))
        windows.push_back({t, t + longestDownMs(plan)});
    for (size_t i = 0; i < plan.auctions.size() && i < out.auctions.size(); ++i) {
        const AuctionPlan &p = plan.auctions[i];
        const qint64 moment = out.auctions[i].endMs - plan.siteLeadMs - p.bidSeconds * 1000LL;
        for (const Outage &o : p.outages)
            windows.push_back({moment - o.beforeMomentMs, moment - o.beforeMomentMs + o.forMs});
    }
    return windows;
}

} // namespace

Verdict judge(const AuctionPlan &plan, const AuctionOutcome &o)
{
    Verdict v;
    bool userBid = false;
    if (o.site)
        for (const practice::Bid &b : o.site->bids)
            userBid = userBid || isUser(b.bidder);
    const bool inPlace = o.leftInPlace && !o.deleted;
    if (isUser(o.standing.highBidder)) {
        v.statuses = {4};
        v.why = QStringLiteral("the site shows the user as high bidder");
    } else if (userBid) {
        v.statuses = {5};
        v.why = QStringLiteral("the site took the user's bid and %1 holds at %2")
                    .arg(o.standing.highBidder, money(o.standing.price));
    } else {
        v.statuses = inPlace ? std::set<int>{7} : std::set<int>{6, 7};
        v.why = QStringLiteral("the site has no bid of the user");
        v.needsReason = true;
        // The site's minimum was already above the user's maximum at the preparatory bid: the
        // conversation ends as outbid, as the site said.
        if (o.belowMinimumAtPrepare) {
            v.statuses.insert(5);
            v.why += QStringLiteral(", and answered the preparatory bid below the minimum");
        }
    }
    // Where several items sell, the item page names no high bidder: the program may say so.
    if (plan.quantity > 1) {
        v.statuses.insert(3);
        v.undetermined = true;
    }
    return v;
}

std::vector<Lateness> lateness(const Plan &plan, const Outcome &out)
{
    std::vector<Lateness> result;
    for (size_t i = 0; i < plan.auctions.size() && i < out.auctions.size(); ++i) {
        const AuctionPlan &p = plan.auctions[i];
        const AuctionOutcome &o = out.auctions[i];
        const qint64 momentSite = o.endMs - p.bidSeconds * 1000LL;
        const qint64 momentReal = momentSite - plan.siteLeadMs;
        Lateness l;
        l.item = p.item;
        const auto skip = [&](const QString &why) {
            l.exempt = why;
            result.push_back(l);
        };
        const std::vector<Post> posts = postsOf(out, p.item);
        const Post *first = nullptr;
        const Post *key = nullptr;
        for (const Post &post : posts) {
            if (post.final && !first)
                first = &post;
            if (!post.final && !first && post.request->outcome == QLatin1String("key") &&
                (!post.request->fault || post.request->fault == practice::FaultKind::Delay))
                key = &post;
        }
        if (!first) {
            skip(QStringLiteral("no final post"));
            continue;
        }
        l.lateMs = first->request->arrivalMs + plan.siteLeadMs - momentSite;
        // A change shortly before the moment asks for a new preparatory bid, which may make it late.
        const qint64 settleMs = 5000 + 4LL * plan.oneWayMs;
        const bool rescheduled = !o.maxima.empty() && o.inForceSinceMs > o.maxima.front().realMs;
        if (!o.leftInPlace || o.deleted || (rescheduled && o.inForceSinceMs > momentReal - settleMs) ||
            o.lastChangeMs > momentReal - settleMs) {
            skip(QStringLiteral("scheduled or changed shortly before the moment"));
            continue;
        }
        bool programAction = false;
        for (const Action &a : plan.actions)
            programAction = programAction || (programWide(a.kind) && a.atMs <= p.momentMs());
        if (programAction) {
            skip(QStringLiteral("signed out before the moment"));
            continue;
        }
        if (!plan.timeFaults.empty()) {
            skip(QStringLiteral("the site's clock may not have been read"));
            continue;
        }
        if (!key || key->request->processedMs == 0 || key->request->processedMs + plan.oneWayMs > momentReal - 1000) {
            skip(QStringLiteral("its key was not in hand a second before the moment"));
            continue;
        }
        bool linkDown = false;
        for (const auto &w : downWindows(plan, out))
            linkDown = linkDown || (w.second >= momentReal - 3000 && w.first <= first->request->arrivalMs);
        if (linkDown) {
            skip(QStringLiteral("the link failed before the site near the moment"));
            continue;
        }
        // Another final post in flight between the moment and when this one left.
        const qint64 leftBy = first->request->arrivalMs - plan.oneWayMs;
        for (const practice::RecordedRequest &r : out.requests) {
            if (r.command != QLatin1String("AcceptBid") || FormData(r.body).value(QStringLiteral("item")) == p.item)
                continue;
            const qint64 from = r.arrivalMs - 3LL * plan.oneWayMs;
            const qint64 to = (r.processedMs > 0 ? r.processedMs : r.arrivalMs) + plan.oneWayMs;
            if (from <= leftBy && to >= momentReal)
                l.otherInFlight = true;
        }
        l.checked = true;
        result.push_back(l);
    }
    return result;
}

QString describePosts(const Plan &plan, const Outcome &out, int auction)
{
    const AuctionOutcome &o = out.auctions[static_cast<size_t>(auction)];
    QStringList parts;
    for (const Post &p : postsOf(out, plan.auctions[static_cast<size_t>(auction)].item)) {
        const qint64 fromEnd = p.request->arrivalMs + plan.siteLeadMs - o.endMs;
        QString text = QStringLiteral("%1 %2 x%3 %4%5ms")
                           .arg(p.request->command, money(p.amount))
                           .arg(p.quantity)
                           .arg(fromEnd < 0 ? QString() : QStringLiteral("+"))
                           .arg(fromEnd);
        if (p.request->fault)
            text += QStringLiteral(" [%1]").arg(QLatin1String(faultName(*p.request->fault)));
        if (!p.request->outcome.isEmpty())
            text += QLatin1Char(' ') + p.request->outcome;
        parts << text;
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

QStringList checkScenario(const Plan &plan, const Outcome &out)
{
    QStringList violations;
    if (!out.started)
        return {QStringLiteral("the scenario could not start (site, database or link)")};
    if (!out.settled)
        violations << QStringLiteral("conversations still running 20 s after the last end");
    // The rows below would be judged before the site's page could decide them.
    if (!out.refreshed)
        violations << QStringLiteral("the held writes or the refresh after the end not done in time");
    // A send that left before a change of the user's reaches the site up to a round trip, a
    // handshake and some scheduling later.
    const qint64 graceMs = 3LL * plan.oneWayMs + 700;

    for (size_t i = 0; i < plan.auctions.size(); ++i) {
        const AuctionPlan &p = plan.auctions[i];
        const AuctionOutcome &o = out.auctions[i];
        const QString name = QStringLiteral("auction ") + p.item + QStringLiteral(": ");
        const std::vector<Post> posts = postsOf(out, p.item);
        const auto savedBetween = [&o](qint64 fromMs, qint64 toMs) {
            for (const MaxInForce &m : o.maxima)
                if (m.realMs > fromMs && m.realMs <= toMs)
                    return true;
            return false;
        };

        // One conversation's sends: a preparatory bid (tried again after a fault) and one final
        // post (repeated only as the retry of the same post). A schedule saved after the final
        // post left may start another.
        const Post *lastFinal = nullptr;
        bool secondReported = false;
        bool finalFaulted = false;
        for (const Post &post : posts) {
            const qint64 arrival = post.request->arrivalMs;
            const qint64 siteArrival = arrival + plan.siteLeadMs;
            if (siteArrival >= o.endMs)
                violations << name + QStringLiteral("%1 of %2 reached the site %3 ms after the end")
                                         .arg(post.request->command, money(post.amount))
                                         .arg(siteArrival - o.endMs);
            const std::vector<MaxInForce> during = inForceDuring(o.maxima, arrival - graceMs, arrival);
            if (!post.final) {
                if (lastFinal && !secondReported && !savedBetween(lastFinal->request->arrivalMs - graceMs, arrival)) {
                    violations << name + QStringLiteral("a preparatory bid after a final post, with no schedule saved "
                                                        "since: a second conversation");
                    secondReported = true;
                }
                if (post.amount > highest(during) + kCent)
                    violations << name + QStringLiteral("MakeBid of %1 while the maximum in force was %2")
                                             .arg(money(post.amount), valuesText(during));
                continue;
            }
            finalFaulted = finalFaulted || post.request->fault.has_value();
            // The user's values in force when it left.
            bool own = false;
            for (const MaxInForce &m : during)
                own = own || (m.amount > 0 && sameAmount(m.amount, post.amount) && m.quantity == post.quantity);
            if (!own)
                violations << name + QStringLiteral("final post of %1 x%2 while the user's values in force were %3")
                                         .arg(money(post.amount))
                                         .arg(post.quantity)
                                         .arg(valuesText(during));
            // The key the site handed out for exactly that maximum and quantity.
            bool keyOwn = false;
            QStringList issued;
            for (const Post &make : posts) {
                if (make.final || make.request->arrivalMs > arrival || make.request->issuedKey.isEmpty())
                    continue;
                if (make.request->issuedKey == post.key) {
                    issued << QStringLiteral("%1 x%2").arg(money(make.amount)).arg(make.quantity);
                    keyOwn = keyOwn || (sameAmount(make.amount, post.amount) && make.quantity == post.quantity);
                }
            }
            if (!keyOwn)
                violations << name + QStringLiteral("final post of %1 x%2 carries a key the site handed out for %3")
                                         .arg(money(post.amount))
                                         .arg(post.quantity)
                                         .arg(issued.isEmpty() ? QStringLiteral("no preparatory bid")
                                                               : issued.join(QStringLiteral(", ")));
            if (lastFinal &&
                (lastFinal->key != post.key || !sameAmount(lastFinal->amount, post.amount) ||
                 lastFinal->quantity != post.quantity) &&
                !savedBetween(lastFinal->request->arrivalMs - graceMs, arrival))
                violations << name + QStringLiteral("final posts of two different bids (%1, then %2) with no schedule "
                                                    "saved between them")
                                         .arg(money(lastFinal->amount), money(post.amount));
            lastFinal = &post;
        }

        // The log says a bid was confirmed only where the site took that post as the high bid.
        static const QRegularExpression confirmedLine(QStringLiteral("Bid placement of \\$([0-9,.]+) .*Confirmed"));
        for (const QString &line : o.log) {
            const QRegularExpressionMatch m = confirmedLine.match(line);
            if (!m.hasMatch())
                continue;
            const double amount = m.captured(1).remove(QLatin1Char(',')).toDouble();
            bool taken = false;
            for (const Post &post : posts)
                taken = taken || (post.final && sameAmount(post.amount, amount) &&
                                  post.request->outcome == QLatin1String("high_bidder"));
            if (!taken)
                violations << name + QStringLiteral("the log says \"%1\" but the site took no final post of %2 as "
                                                    "the high bid")
                                         .arg(line.trimmed(), money(amount));
        }

        bool userBid = false;
        if (o.site)
            for (const practice::Bid &b : o.site->bids)
                userBid = userBid || isUser(b.bidder);
        const bool inPlace = o.leftInPlace && !o.deleted;
        const qint64 momentReal = o.endMs - plan.siteLeadMs - p.bidSeconds * 1000LL;
        const qint64 endReal = o.endMs - plan.siteLeadMs;

        // A snipe the user left in place well before its moment is a bid on the site (which takes
        // none after the end), unless the site refused its steps or its minimum was above the
        // maximum. A final post refused before the site is sent again while the link is back
        // with time to reach the site.
        bool siteFaulted = finalFaulted;
        for (const Post &post : posts)
            siteFaulted = siteFaulted || (post.request->fault == practice::FaultKind::SignInAgain);
        qint64 linkUpFrom = 0;
        for (const auto &w : downWindows(plan, out))
            linkUpFrom = std::max(linkUpFrom, w.second);
        // Where the link failed, only a final post refused at most twice, on a clock the site set,
        // with the link back in time, is owed: three failed sends of a step end a snipe by design.
        int ownFailures = 0;
        bool otherStepFailed = false;
        for (const QString &f : out.linkFailures) {
            const QString what = f.section(QLatin1Char(' '), 1);
            if (what == QLatin1String("connection"))
                ++ownFailures;
            else if (what == QStringLiteral("AcceptBid&item=") + p.item)
                ++ownFailures;
            else if (what.endsWith(QStringLiteral("&item=") + p.item) || what == QLatin1String("TimeShow"))
                otherStepFailed = true;
        }
        const bool synchronised = !o.log.filter(QStringLiteral("Synchronized to eBay Clock")).isEmpty();
        // A preparatory bid whose sends met the link down (for another auction's fault) is not
        // named in the link's record: one whose key never came back whole is owed nothing.
        bool keyIssued = false;
        for (const Post &post : posts)
            keyIssued = keyIssued || (!post.request->issuedKey.isEmpty() &&
                                      (!post.request->fault || post.request->fault == practice::FaultKind::Delay));
        otherStepFailed = otherStepFailed || !keyIssued;
        const bool linkBackInTime = linkUpFrom == 0 || (linkUpFrom <= endReal - 1500 - 4LL * plan.oneWayMs &&
                                                        ownFailures <= 2 && !otherStepFailed && synchronised);
        const bool settledEarly = o.inForceSinceMs <= momentReal - 3000 && o.lastChangeMs <= momentReal - 3000;
        bool anyFinal = false;
        for (const Post &post : posts)
            anyFinal = anyFinal || post.final;
        // Another final post in flight from the moment until too late to send this one: with one
        // request at a time, that one's answer is awaited.
        bool heldBehindFinal = false;
        for (const practice::RecordedRequest &r : out.requests) {
            if (r.command != QLatin1String("AcceptBid") ||
                FormData(r.body).value(QStringLiteral("item")).trimmed() == p.item)
                continue;
            const qint64 from = r.arrivalMs - 3LL * plan.oneWayMs;
            const qint64 to = (r.processedMs > 0 ? r.processedMs : r.arrivalMs) + plan.oneWayMs;
            heldBehindFinal = heldBehindFinal || (from <= momentReal && to >= endReal - 2LL * plan.oneWayMs - 300);
        }
        // Signed out (or put aside in the tray) over the moment: no bid is owed.
        bool excused = heldBehindFinal;
        for (const Action &a : plan.actions)
            excused = excused || (programWide(a.kind) && a.atMs <= p.endsInMs &&
                                  (a.gapMs == 0 || a.atMs + a.gapMs >= p.momentMs() - 1000));
        if (inPlace && settledEarly && !siteFaulted && !p.minimumAboveMax() && linkBackInTime && !userBid &&
            !anyFinal && !excused)
            violations << name + QStringLiteral("left in place, the site refused none of its steps%1, yet no final "
                                                "post reached the site (row status %2)")
                                     .arg(linkUpFrom == 0
                                              ? QString()
                                              : QStringLiteral(" and the link was back %1 ms before the end")
                                                    .arg(endReal - linkUpFrom))
                                     .arg(o.status);

        if (o.rowExists && out.refreshed) {
            const Verdict v = judge(p, o);
            if (!v.statuses.count(o.status)) {
                QStringList allowed;
                for (int st : v.statuses)
                    allowed << QString::number(st);
                violations << name + QStringLiteral("row status %1 (%2) where the judge says %3: %4")
                                         .arg(o.status)
                                         .arg(o.log.isEmpty() ? QString() : o.log.last().left(90),
                                              allowed.join(QLatin1Char('/')), v.why);
            } else if (o.status == 3 && v.undetermined &&
                       o.log.filter(QStringLiteral("cannot be determined")).isEmpty()) {
                violations << name + QStringLiteral("row status 3 after the end without saying the result cannot be "
                                                    "determined");
            } else if (o.status == 7 && v.needsReason) {
                bool reason = false;
                for (const char *why : {"Snipe Aborted", "not placed", "not finalized", "no bid", "No bid"})
                    reason = reason || !o.log.filter(QLatin1String(why)).isEmpty();
                if (!reason)
                    violations << name + QStringLiteral("row status 7 with no reason in the auction's log");
            }
        }

        // The result's line comes last: a held write of the conversation written after it undid it.
        int resultAt = -1;
        for (int k = 0; k < o.log.size(); ++k) {
            const QString &line = o.log[k];
            if (resultAt < 0 &&
                (line.contains(QLatin1String("Congratulations")) || line.contains(QLatin1String("You did not win")) ||
                 line.contains(QLatin1String("not finalized"))))
                resultAt = k;
            else if (resultAt >= 0 && (line.contains(QLatin1String("Initiating Snipe")) ||
                                       line.contains(QLatin1String("Finalizing bid")) ||
                                       line.contains(QLatin1String("Making Preparatory Bid")))) {
                violations << name + QStringLiteral("the log has \"%1\" after the result \"%2\": a held write "
                                                    "came after the refresh")
                                         .arg(line.trimmed().left(60), o.log[resultAt].trimmed().left(60));
                break;
            }
        }

        // No schedule the user left in place is lost, nor undone by a held write.
        if (inPlace) {
            const MaxInForce left = o.maxima.empty() ? MaxInForce{} : o.maxima.back();
            if (!o.rowExists)
                violations << name + QStringLiteral("the row of a snipe left in place is gone");
            else if (o.status == 1 || o.status == 6 || std::abs(o.rowMaxBid - left.amount) > kCent)
                violations << name + QStringLiteral("schedule lost: row status %1, maximum %2, the user left %3")
                                         .arg(o.status)
                                         .arg(money(o.rowMaxBid), money(left.amount));
        }
    }

    // A final post later than a round trip past its moment only behind another final post.
    for (const Lateness &l : lateness(plan, out)) {
        if (!l.checked || l.otherInFlight || l.lateMs <= 2LL * plan.oneWayMs + kLateToleranceMs)
            continue;
        violations << QStringLiteral("auction %1: the final post arrived %2 ms after its moment (allowed: a round trip "
                                     "of %3 ms and %4 ms), no other final post in flight")
                          .arg(l.item)
                          .arg(l.lateMs)
                          .arg(2LL * plan.oneWayMs)
                          .arg(kLateToleranceMs);
    }
    return violations;
}

} // namespace harness
