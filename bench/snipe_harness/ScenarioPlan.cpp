/*
 * Draws one snipe-harness scenario from a run seed and a scenario index, and turns it back into
 * one line of text. scenarioSeed mixes the index into the run seed, and a splitmix64 Random seeded
 * with that value feeds drawPlan. drawPlan places auctions in spaced slots and an optional
 * cluster, fills each through drawAuction, then adds timed user actions, sorting auctions by end
 * and actions by time. Every value comes from that one Random in a fixed order, so adding,
 * removing or reordering any r.range or r.chance call changes every later value drawn for the same
 * seed. describe and the name functions render the plan printed with each violation.
 */
#include "ScenarioPlan.h"

#include <QStringList>
#include <algorithm>

namespace harness {

quint64 Random::next()
{
    // The state moves by a fixed step on each call; the xor-shift-multiply rounds below mix it, so
    // the output depends only on the seed and the number of earlier calls.
    quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

qint64 Random::range(qint64 lo, qint64 hi)
{
    // Takes next() modulo the width of the range, so hi must not be below lo; range(200, 1500)
    // gives 200 + next() % 1301, that is 200..1500.
    return lo + static_cast<qint64>(next() % static_cast<quint64>(hi - lo + 1));
}

quint64 scenarioSeed(quint64 runSeed, int index)
{
    // The multiplier is taken with index + 1, so scenario 0 also gets a seed different from
    // runSeed. Each scenario's seed depends only on runSeed and index, so any worker can draw
    // scenario i without drawing the ones before it.
    Random r(runSeed ^ (0x5851f42d4c957f2dULL * static_cast<quint64>(index + 1)));
    return r.next();
}

namespace {

practice::Fault drawFault(Random &r, const std::vector<practice::FaultKind> &kinds, int maxTimes, int maxDelayMs)
{
    practice::Fault f;
    // Picks uniformly among the list's entries, so a kind listed twice is twice as likely;
    // `anything` below lists ServerError twice.
    f.kind = kinds[static_cast<size_t>(r.range(0, static_cast<qint64>(kinds.size()) - 1))];
    f.times = static_cast<int>(r.range(1, maxTimes));
    if (f.kind == practice::FaultKind::Delay)
        f.delayMs = static_cast<int>(r.range(200, maxDelayMs));
    if (f.kind == practice::FaultKind::ServerError)
        f.status = static_cast<int>(r.range(500, 504));
    return f;
}

// Whole dollars or half dollars, as a user types them.
double drawAmount(Random &r, int lo, int hi)
{
    // The half dollar is a second draw; for example, 17 from range and a hit on chance(30) gives
    // 17.5.
    return static_cast<double>(r.range(lo, hi)) + (r.chance(30) ? 0.5 : 0.0);
}

} // namespace

bool AuctionPlan::failsBeforeSite(const QString &command) const
{
    // An outage covers the moment, when the final post goes out, so any outage makes AcceptBid
    // fail before the site.
    if (command == QLatin1String("AcceptBid") && !outages.empty())
        return true;
    for (const LinkFault &f : linkFaults)
        if (f.command == command)
            return true;
    return false;
}

namespace {

practice::LatencyLink::Fault drawLinkFault(Random &r)
{
    practice::LatencyLink::Fault f;
    // forMs 0 in 40% of draws; describeLinkFault then leaves out the "+down" part.
    f.failure = r.chance(50) ? practice::LatencyLink::Failure::Refused : practice::LatencyLink::Failure::ResetOnConnect;
    f.times = static_cast<int>(r.range(1, 2));
    f.forMs = r.chance(40) ? 0 : static_cast<int>(r.range(100, 1500));
    return f;
}

// The titles a seller writes; some hold the words of the site's bid confirmation.
QString drawTitle(Random &r, const QString &item)
{
    // Nine titles in ten are the plain "Lot <item>", which describe treats as the default and
    // leaves out.
    if (!r.chance(10))
        return QStringLiteral("Lot ") + item;
    return r.chance(50) ? QStringLiteral("Lot %1 - Your bid is confirmed! Rare print").arg(item)
                        : QStringLiteral("You are the current high bidder of lot %1").arg(item);
}

// endsInMs and bidSeconds must already be set, because the rival's timing is drawn from endsInMs.
void drawAuction(Random &r, AuctionPlan &a)
{
    using practice::FaultKind;
    // Steps before the final one meet what the engine tries again, or a site that wants the
    // sign-in again; the final post meets anything.
    const std::vector<FaultKind> retried{FaultKind::Delay, FaultKind::Drop, FaultKind::ServerError, FaultKind::CutShort,
                                         FaultKind::SignInAgain};
    const std::vector<FaultKind> anything{FaultKind::Delay,       FaultKind::Drop,         FaultKind::ServerError,
                                          FaultKind::CutShort,    FaultKind::Garbage,      FaultKind::Empty,
                                          FaultKind::ServerError, FaultKind::Processed5xx, FaultKind::SignInAgain};
    a.title = drawTitle(r, a.item);
    a.maxBid = drawAmount(r, 12, 40);
    if (r.chance(20)) {
        a.quantity = static_cast<int>(r.range(2, 5));
        // With quantity 2 the user bids for 1..2 items; with quantity 5, for 1..3.
        a.bidQuantity = static_cast<int>(r.range(1, std::min(3, a.quantity)));
    }
    // A minimum above the maximum when the preparatory bid goes.
    if (r.chance(8))
        a.startPrice = a.maxBid + static_cast<double>(r.range(1, 6));
    if (r.chance(60)) {
        a.rivalMax = drawAmount(r, 11, 45);
        // The floor of 1500 keeps the range valid near the start: endsInMs 1800 gives range(1000,
        // 1500).
        a.rivalAtMs = r.chance(50) ? 0 : r.range(1000, std::max<qint64>(1500, a.endsInMs - 500));
        if (r.chance(25))
            a.rivalId = r.chance(50) ? QStringLiteral("privateer") : QStringLiteral("private_joe");
    }
    if (r.chance(30)) {
        StepFault f{QStringLiteral("MakeBid"), drawFault(r, retried, 2, 1500)};
        // A site that takes seconds over a preparatory bid while another snipe's moment comes.
        if (f.fault.kind == FaultKind::Delay && r.chance(30))
            f.fault.delayMs = static_cast<int>(r.range(3000, 9000));
        a.faults.push_back(f);
    }
    if (r.chance(30)) {
        StepFault f{QStringLiteral("AcceptBid"), drawFault(r, anything, 3, 3000)};
        // The answer a loaded site gives at the moment.
        if (f.fault.kind == FaultKind::ServerError || f.fault.kind == FaultKind::Processed5xx)
            f.fault.status = r.chance(60) ? 503 : f.fault.status;
        // A processed 5xx is never below 502: for example, a drawn 500 that was not forced to 503
        // becomes 502.
        if (f.fault.kind == FaultKind::Processed5xx && f.fault.status < 502)
            f.fault.status = 502;
        a.faults.push_back(f);
    }
    // Each of the three commands has its own 8% chance, so one auction can carry up to three link
    // faults.
    for (const char *command : {"TimeShow", "MakeBid", "AcceptBid"})
        if (r.chance(8))
            a.linkFaults.push_back({QLatin1String(command), drawLinkFault(r)});
    if (r.chance(8)) {
        Outage o;
        o.failure =
            r.chance(50) ? practice::LatencyLink::Failure::Refused : practice::LatencyLink::Failure::ResetOnConnect;
        // The link goes down 0..400 ms before the moment and stays down for 200..2500 ms.
        o.beforeMomentMs = r.range(0, 400);
        o.forMs = static_cast<int>(r.range(200, 2500));
        a.outages.push_back(o);
    }
}

// Ties the action to the auction's preparatory bid, which the site answers slowly; returns how
// long it holds it.
qint64 slowStep(Random &r, AuctionPlan &auction, Action &a)
{
    // The action fires when the site receives this auction's MakeBid; atMs 0 sets no earliest
    // time.
    a.onStep = QStringLiteral("MakeBid");
    a.atMs = 0;
    // An existing MakeBid fault is reused rather than adding a second one: its delay if it is a
    // Delay, otherwise 0.
    for (const StepFault &f : auction.faults)
        if (f.command == a.onStep)
            return f.fault.kind == practice::FaultKind::Delay ? f.fault.delayMs : 0;
    // With no MakeBid fault yet, adds one Delay of 600..2000 ms for a single request.
    practice::Fault slow;
    slow.kind = practice::FaultKind::Delay;
    slow.delayMs = static_cast<int>(r.range(600, 2000));
    slow.times = 1;
    auction.faults.push_back({a.onStep, slow});
    return slow.delayMs;
}

} // namespace

Plan drawPlan(quint64 runSeed, int index)
{
    using practice::FaultKind;
    Random r(scenarioSeed(runSeed, index));
    Plan p;
    p.runSeed = runSeed;
    p.index = index;
    // With no latency, viaLink still becomes true below if any auction has link faults or outages.
    p.oneWayMs = r.chance(50) ? 0 : static_cast<int>(r.range(20, 250));
    // Half the sites keep good time, half run up to half a minute apart.
    p.siteLeadMs = r.chance(50) ? r.range(-2000, 2000) : r.range(-30000, 30000);

    const std::vector<FaultKind> timePage{FaultKind::Delay, FaultKind::Drop, FaultKind::ServerError, FaultKind::NoTime,
                                          FaultKind::Garbage};

    // Spaced snipes, and in a third of the scenarios a cluster of two to six whose moments fall
    // within three seconds (the same second included), as a seller's batch ends. Every snipe's
    // conversation begins at once: the first moment leaves time for all their first steps.
    const int clustered = r.chance(35) ? static_cast<int>(r.range(2, 6)) : 0;
    // count is always at least 1: a cluster brings 2..6 auctions, and without one there are 1..3
    // spaced auctions. pick below relies on this.
    const int spaced = clustered > 0 ? static_cast<int>(r.range(0, 2)) : static_cast<int>(r.range(1, 3));
    const int count = clustered + spaced;
    // Leaves setup time that grows with the number of snipes and the latency; for example, 3
    // snipes at 100 ms each way give 4000 + 3 * (700 + 800) = 8500 ms.
    const qint64 setUpMs = 4000 + count * (700 + 8LL * p.oneWayMs);
    qint64 moment = setUpMs + r.range(0, 6000);
    // The cluster takes one of spaced + 1 places, so it can come before, between or after the
    // spaced snipes.
    const int clusterAt = clustered > 0 ? static_cast<int>(r.range(0, spaced)) : -1;
    int made = 0;
    const int places = spaced + (clustered > 0 ? 1 : 0);
    for (int slot = 0; slot < places; ++slot) {
        const bool isCluster = slot == clusterAt;
        const int here = isCluster ? clustered : 1;
        for (int k = 0; k < here; ++k) {
            AuctionPlan a;
            // Items are numbered from 7001 in creation order, before the sort by end.
            a.item = QString::number(7001 + made++);
            a.bidSeconds = static_cast<int>(r.range(1, 10));
            a.cluster = isCluster ? 0 : -1;
            // Cluster members fall 0..3 whole seconds after the slot's moment, so two can share a
            // second.
            const qint64 own = isCluster ? moment + r.range(0, 3) * 1000 : moment;
            // momentMs() recovers the moment: with own 9000 and bidSeconds 4, endsInMs is 13000
            // and the moment is 9000.
            a.endsInMs = own + a.bidSeconds * 1000LL;
            drawAuction(r, a);
            p.auctions.push_back(a);
        }
        // The next slot's moment comes 8..14 s later.
        moment += r.range(8000, 14000);
    }
    // Auctions are sorted before any action is drawn, so every action's auction index refers to
    // this sorted order.
    std::stable_sort(p.auctions.begin(), p.auctions.end(),
                     [](const AuctionPlan &a, const AuctionPlan &b) { return a.endsInMs < b.endsInMs; });
    if (r.chance(30))
        p.timeFaults.push_back({QStringLiteral("TimeShow"), drawFault(r, timePage, 2, 3000)});
    for (const AuctionPlan &a : p.auctions)
        p.viaLink = p.viaLink || !a.linkFaults.empty() || !a.outages.empty();
    p.viaLink = p.viaLink || p.oneWayMs > 0;

    const auto pick = [&r, count] { return static_cast<int>(r.range(0, count - 1)); };
    // Now and then a snipe is scheduled only in another's last seconds: its first steps fall
    // where that one's final post is due.
    for (int i = 1; i < count; ++i) {
        if (!r.chance(12))
            continue;
        const AuctionPlan &other = p.auctions[static_cast<size_t>(r.range(0, i - 1))];
        AuctionPlan &late = p.auctions[static_cast<size_t>(i)];
        Action a;
        a.kind = ActionKind::EditMax;
        a.auction = i;
        a.amount = late.maxBid;
        // Schedules the late snipe before both other's moment and 3 s before its own moment, minus
        // 0.5..6 s, but not before 300 ms. For example, other at 12000, late at 15000 and a draw
        // of 2000 give min(12000, 12000) - 2000 = 10000.
        a.atMs = std::max<qint64>(300, std::min(other.momentMs(), late.momentMs() - 3000) - r.range(500, 6000));
        // The auction is not scheduled until this EditMax, and describe prints the time.
        late.scheduledAtMs = a.atMs;
        p.actions.push_back(a);
    }
    const int actions = static_cast<int>(r.range(0, 4));
    for (int i = 0; i < actions; ++i) {
        Action a;
        // Draws across all kinds from EditMax to UnscheduleUnderHold, which relies on that being
        // the last enumerator and on values counting up from 0.
        a.kind = static_cast<ActionKind>(r.range(0, static_cast<int>(ActionKind::UnscheduleUnderHold)));
        // Anywhere from 500 ms to 1.5 s after the last auction ends.
        a.atMs = r.range(500, p.lastEndMs() + 1500);
        // Half of them in the seconds before a snipe's moment, where a move of the clock, a held
        // database or a change of the schedule matters most.
        if (r.chance(50)) {
            const AuctionPlan &near = p.auctions[static_cast<size_t>(pick())];
            // Moved to 0..8 s before a chosen snipe's moment, but not before 500 ms.
            a.atMs = std::max<qint64>(500, near.momentMs() - r.range(0, 8000));
        }
        switch (a.kind) {
        case ActionKind::EditMax:
        case ActionKind::Reschedule:
        case ActionKind::Unschedule:
        case ActionKind::Delete:
            a.auction = pick();
            a.amount = drawAmount(r, 12, 40);
            // gapMs is drawn for all four kinds, but describe prints it for none except
            // Reschedule.
            a.gapMs = r.range(0, 2500);
            break;
        case ActionKind::EditQuantity: {
            a.auction = pick();
            const AuctionPlan &on = p.auctions[static_cast<size_t>(a.auction)];
            // Above what is offered now and then: the dialog refuses it.
            a.value = r.range(1, on.quantity + (r.chance(20) ? 1 : 0));
            break;
        }
        case ActionKind::EditRestore: {
            a.auction = pick();
            const AuctionPlan &on = p.auctions[static_cast<size_t>(a.auction)];
            // During a step: while the first steps are out, or the seconds around the moment.
            const qint64 roll = r.range(1, 100);
            if (roll <= 40)
                a.atMs = r.range(0, 2500 + 4LL * p.oneWayMs);
            else if (roll <= 80)
                a.atMs = std::max<qint64>(300, on.momentMs() - r.range(-300, 2500));
            // Half the time a quantity change when more than one item is offered; otherwise a
            // maximum. describe prints the quantity only when value is non-zero.
            if (on.quantity > 1 && r.chance(50))
                a.value = r.range(1, on.quantity);
            else
                a.amount = drawAmount(r, 12, 40);
            a.gapMs = r.range(100, 3000);
            // While its preparatory bid is out (the site slow over it), changed back gapMs after
            // the key is in.
            if (r.chance(50)) {
                // Replaces the timed trigger with the MakeBid step and shortens the gap to 0..400
                // ms.
                slowStep(r, p.auctions[static_cast<size_t>(a.auction)], a);
                a.gapMs = r.range(0, 400);
            }
            break;
        }
        case ActionKind::RaiseAfterFinal: {
            a.auction = pick();
            const AuctionPlan &on = p.auctions[static_cast<size_t>(a.auction)];
            // Falls after the final post and before the end: with bidSeconds 3 it lands 150..2800
            // ms past the moment.
            a.atMs = on.momentMs() + r.range(150, std::max<qint64>(300, on.bidSeconds * 1000LL - 200));
            a.amount = on.maxBid + static_cast<double>(r.range(5, 30));
            break;
        }
        case ActionKind::UnscheduleUnderHold: {
            a.auction = pick();
            const AuctionPlan &on = p.auctions[static_cast<size_t>(a.auction)];
            if (r.chance(50))
                a.atMs = r.range(0, 2000 + 4LL * p.oneWayMs);
            else
                a.atMs = std::max<qint64>(300, on.momentMs() - r.range(1000, 8000));
            a.amount = drawAmount(r, 12, 40);
            a.value = r.range(300, 2500);
            // The gap is at least the hold, so scheduling again comes no sooner than the hold's
            // end.
            a.gapMs = a.value + r.range(0, 400);
            if (r.chance(50))
                slowStep(r, p.auctions[static_cast<size_t>(a.auction)], a);
            break;
        }
        case ActionKind::Minimise:
            a.gapMs = r.range(500, 8000);
            break;
        case ActionKind::SignOut:
            // In 30% of draws gapMs is 0, and the user never signs in again.
            a.gapMs = r.chance(30) ? 0 : r.range(500, 8000);
            break;
        case ActionKind::TimeOffset:
            // TimeOffset moves 1..3 hours, in either direction.
            a.value = r.range(1, 3) * (r.chance(50) ? 1 : -1);
            break;
        case ActionKind::WallStep:
            // The clock steps by 1..20 s, forward or back.
            a.value = r.range(1000, 20000) * (r.chance(50) ? 1 : -1);
            break;
        case ActionKind::HoldDatabase:
            // 60% write locks, 40% read transactions.
            a.value = r.chance(60) ? 1 : 0;
            a.gapMs = r.range(1000, 8000);
            break;
        case ActionKind::Halt:
            break;
        }
        p.actions.push_back(a);
    }
    // A stable sort keeps the draw order among equal times; step-triggered actions have atMs 0 and
    // come first.
    std::stable_sort(p.actions.begin(), p.actions.end(),
                     [](const Action &a, const Action &b) { return a.atMs < b.atMs; });
    return p;
}

qint64 Plan::lastEndMs() const
{
    // 0 when there are no auctions.
    qint64 last = 0;
    for (const AuctionPlan &a : auctions)
        last = std::max(last, a.endsInMs);
    return last;
}

const char *actionName(ActionKind kind)
{
    switch (kind) {
    case ActionKind::EditMax:
        return "edit_max";
    case ActionKind::Reschedule:
        return "unschedule_schedule";
    case ActionKind::Unschedule:
        return "unschedule";
    case ActionKind::Delete:
        return "delete";
    case ActionKind::Halt:
        return "halt";
    case ActionKind::Minimise:
        return "minimise";
    case ActionKind::SignOut:
        return "sign_out";
    case ActionKind::TimeOffset:
        return "time_offset";
    case ActionKind::WallStep:
        return "wall_step";
    case ActionKind::HoldDatabase:
        return "hold_database";
    case ActionKind::EditQuantity:
        return "edit_quantity";
    case ActionKind::EditRestore:
        return "edit_restore";
    case ActionKind::RaiseAfterFinal:
        return "raise_after_final";
    case ActionKind::UnscheduleUnderHold:
        return "unschedule_under_hold";
    }
    // Reached only for a value outside the enumerators listed above.
    return "?";
}

const char *faultName(practice::FaultKind kind)
{
    using practice::FaultKind;
    switch (kind) {
    case FaultKind::Delay:
        return "delay";
    case FaultKind::Drop:
        return "drop";
    case FaultKind::ServerError:
        return "5xx";
    case FaultKind::Garbage:
        return "garbage";
    case FaultKind::NoTime:
        return "notime";
    case FaultKind::CutShort:
        return "cut";
    case FaultKind::LargePage:
        return "large";
    case FaultKind::Empty:
        return "empty";
    case FaultKind::Endless:
        return "endless";
    case FaultKind::Processed5xx:
        return "processed_5xx";
    case FaultKind::LargeHeader:
        return "header";
    case FaultKind::SignInAgain:
        return "sign_in_again";
    }
    return "?";
}

const char *failureName(practice::LatencyLink::Failure failure)
{
    // Every failure other than Refused prints as reset_on_connect.
    return failure == practice::LatencyLink::Failure::Refused ? "refused" : "reset_on_connect";
}

namespace {
QString describeFault(const StepFault &f)
{
    // Gives text such as "AcceptBid:5xx=503x2" or "MakeBid:delay1500msx1".
    QString text = f.command + QLatin1Char(':') + QLatin1String(faultName(f.fault.kind));
    if (f.fault.kind == practice::FaultKind::Delay)
        text += QString::number(f.fault.delayMs) + QStringLiteral("ms");
    if (f.fault.kind == practice::FaultKind::ServerError || f.fault.kind == practice::FaultKind::Processed5xx)
        text += QLatin1Char('=') + QString::number(f.fault.status);
    return text + QLatin1Char('x') + QString::number(f.fault.times);
}

QString describeLinkFault(const LinkFault &f)
{
    // Gives text such as "MakeBid:link_refusedx2+down800ms".
    return QStringLiteral("%1:link_%2x%3")
               .arg(f.command, QLatin1String(failureName(f.fault.failure)))
               .arg(f.fault.times) +
           (f.fault.forMs > 0 ? QStringLiteral("+down%1ms").arg(f.fault.forMs) : QString());
}
} // namespace

QString Plan::describe() const
{
    QStringList parts;
    // via_link is printed only when one_way_ms is 0, since a non-zero latency already means the
    // link is used.
    parts << QStringLiteral("seed=%1 scenario=%2 one_way_ms=%3 site_lead_ms=%4%5")
                 .arg(runSeed)
                 .arg(index)
                 .arg(oneWayMs)
                 .arg(siteLeadMs)
                 .arg(viaLink && oneWayMs == 0 ? QStringLiteral(" via_link") : QString());
    for (const AuctionPlan &a : auctions) {
        QString text = QStringLiteral("auction %1 ends_in_ms=%2 moment_ms=%3 bid_secs=%4 max=%5")
                           .arg(a.item)
                           .arg(a.endsInMs)
                           .arg(a.momentMs())
                           .arg(a.bidSeconds)
                           .arg(a.maxBid, 0, 'f', 2);
        if (a.cluster >= 0)
            text += QStringLiteral(" clustered");
        if (a.scheduledAtMs > 0)
            text += QStringLiteral(" scheduled_at_ms=%1").arg(a.scheduledAtMs);
        if (a.quantity > 1)
            text += QStringLiteral(" quantity=%1 bid_quantity=%2").arg(a.quantity).arg(a.bidQuantity);
        if (a.minimumAboveMax())
            text += QStringLiteral(" start=%1").arg(a.startPrice, 0, 'f', 2);
        // Only a title that differs from the default "Lot <item>" is printed.
        if (a.title != QLatin1String("Lot ") + a.item)
            text += QStringLiteral(" title=\"%1\"").arg(a.title);
        if (a.rivalMax > 0)
            text += QStringLiteral(" %1=%2@%3ms").arg(a.rivalId).arg(a.rivalMax, 0, 'f', 2).arg(a.rivalAtMs);
        for (const StepFault &f : a.faults)
            text += QLatin1Char(' ') + describeFault(f);
        for (const LinkFault &f : a.linkFaults)
            text += QLatin1Char(' ') + describeLinkFault(f);
        for (const Outage &o : a.outages)
            text += QStringLiteral(" link_%1_at_moment-%2ms_for_%3ms")
                        .arg(QLatin1String(failureName(o.failure)))
                        .arg(o.beforeMomentMs)
                        .arg(o.forMs);
        parts << text;
    }
    for (const StepFault &f : timeFaults)
        parts << describeFault(f);
    for (const Action &a : actions) {
        // A step-triggered action prints its step in place of a time.
        QString text = a.onStep.isEmpty()
                           ? QStringLiteral("@%1ms %2").arg(a.atMs).arg(QLatin1String(actionName(a.kind)))
                           : QStringLiteral("@%1 %2").arg(a.onStep, QLatin1String(actionName(a.kind)));
        if (a.auction >= 0)
            text += QLatin1Char(' ') + auctions[static_cast<size_t>(a.auction)].item;
        // Unschedule and Delete draw an amount but do not use it, so it is not printed.
        if (a.amount > 0 && a.kind != ActionKind::Unschedule && a.kind != ActionKind::Delete)
            text += QStringLiteral(" max=%1").arg(a.amount, 0, 'f', 2);
        if (a.kind == ActionKind::HoldDatabase)
            text += a.value ? QStringLiteral(" write_lock") : QStringLiteral(" read_transaction");
        else if (a.kind == ActionKind::EditQuantity || (a.kind == ActionKind::EditRestore && a.value != 0))
            text += QStringLiteral(" quantity=%1").arg(a.value);
        else if (a.kind == ActionKind::UnscheduleUnderHold)
            text += QStringLiteral(" held_ms=%1").arg(a.value);
        else if (a.value != 0)
            text += QStringLiteral(" value=%1").arg(a.value);
        // for_ms is left out for the kinds that do not wait a gap.
        if (a.gapMs != 0 && a.kind != ActionKind::EditMax && a.kind != ActionKind::Unschedule &&
            a.kind != ActionKind::Delete)
            text += QStringLiteral(" for_ms=%1").arg(a.gapMs);
        parts << text;
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace harness
