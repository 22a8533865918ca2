#include "engine/ServeOrder.h"

#include <limits>

namespace serve_order {

namespace {

constexpr qint64 kNever = std::numeric_limits<qint64>::max();

bool isSnipe(const Queued &q)
{
    return q.conversation != 0;
}

// When a snipe item's final post can leave at the earliest: a pause holds it back too.
qint64 sendTime(const Queued &q)
{
    if (!isSnipe(q) || q.sendAtMs == 0)
        return kNever;
    return q.kind == Kind::FinalPost ? std::max(q.sendAtMs, q.readyAtMs) : q.sendAtMs;
}

// The first final post of another conversation still to leave.
qint64 nextOtherSend(const std::vector<Queued> &queued, qint32 conversation, qint64 nowMs)
{
    qint64 next = kNever;
    for (const Queued &q : queued) {
        if (!isSnipe(q) || q.conversation == conversation)
            continue;
        const qint64 at = sendTime(q);
        if (at >= nowMs)
            next = std::min(next, at);
    }
    return next;
}

// Whether the item may start now without holding the pump at another snipe's send time. One that
// can be cut short may, but is not started when it would most likely be cut (it goes after the
// post instead), unless that post is its own conversation's or comes after its own.
bool fits(const std::vector<Queued> &queued, const Queued &q, qint64 nowMs)
{
    const qint64 next = nextOtherSend(queued, q.conversation, nowMs);
    if (next == kNever || nowMs + q.expectedMs <= next)
        return true;
    if (!cutShort(q.kind))
        return false;
    return isSnipe(q) && sendTime(q) <= next;
}

// The item to start on a free pump, -1 for none.
int choose(qint64 nowMs, const std::vector<Queued> &queued)
{
    const auto ready = [nowMs](const Queued &q) {
        return q.wanted && q.readyAtMs <= nowMs && q.kind != Kind::FinalPost;
    };
    bool snipesQueued = false;
    for (const Queued &q : queued)
        snipesQueued = snipesQueued || isSnipe(q);
    // A snipe's step that sends nothing goes first: it costs the pump nothing.
    for (int i = 0; i < static_cast<int>(queued.size()); ++i)
        if (isSnipe(queued[i]) && queued[i].kind == Kind::Quiet && ready(queued[i]))
            return i;
    // Then the conversation whose final post comes first.
    int step = -1;
    for (int i = 0; i < static_cast<int>(queued.size()); ++i) {
        const Queued &q = queued[i];
        if (!isSnipe(q) || !ready(q) || (q.kind != Kind::SnipeStep && q.kind != Kind::Blocking) ||
            !fits(queued, q, nowMs))
            continue;
        if (step < 0 || sendTime(q) < sendTime(queued[step]))
            step = i;
    }
    if (step >= 0)
        return step;
    // The rest by the queue's order. While snipes are queued only the site's clock may be asked,
    // and not through a dial that waits inside the pump.
    int best = -1;
    for (int i = 0; i < static_cast<int>(queued.size()); ++i) {
        const Queued &q = queued[i];
        if (isSnipe(q) || !ready(q))
            continue;
        if (snipesQueued && (q.kind != Kind::TimePage || !fits(queued, q, nowMs)))
            continue;
        if (best < 0 || q.priority > queued[best].priority)
            best = i;
    }
    return best;
}

} // namespace

bool cutShort(Kind kind)
{
    return kind == Kind::SnipeStep || kind == Kind::TimePage || kind == Kind::Page;
}

Decision decide(qint64 nowMs, const std::vector<Queued> &queued, const std::optional<InFlight> &inFlight)
{
    // A final post due now goes first, the one due first before the others.
    int due = -1;
    for (int i = 0; i < static_cast<int>(queued.size()); ++i) {
        const Queued &q = queued[i];
        if (q.kind != Kind::FinalPost || !q.wanted || q.readyAtMs > nowMs || q.sendAtMs > nowMs)
            continue;
        if (due < 0 || q.sendAtMs < queued[due].sendAtMs)
            due = i;
    }
    if (due >= 0) {
        if (!inFlight)
            return {due, false};
        if (cutShort(inFlight->kind))
            return {due, true};
        return {};
    }
    const int pick = choose(nowMs, queued);
    if (pick < 0)
        return {};
    if (!inFlight)
        return {pick, false};
    // A snipe's step does not wait behind a page, which can be fetched again, nor behind the step
    // of a conversation whose final post comes later: that step is made again after it.
    const bool page = inFlight->kind == Kind::Page || inFlight->kind == Kind::TimePage;
    const bool laterStep = inFlight->kind == Kind::SnipeStep && inFlight->sendAtMs != 0 &&
                           queued[pick].kind == Kind::SnipeStep && sendTime(queued[pick]) < inFlight->sendAtMs;
    if ((page && isSnipe(queued[pick])) || laterStep)
        return {pick, true};
    return {};
}

} // namespace serve_order
