#pragma once

#include <QtGlobal>
#include <optional>
#include <vector>

// What the request pump may start now. One request is in flight at a time, so the order decides
// whether a final post leaves at its moment: a final post due now goes before anything else; an
// item waiting out a retry's pause is never taken before its time; and nothing is started that
// could still hold the pump at another snipe's send time unless it is cut short then.
namespace serve_order {

enum class Kind
{
    FinalPost, // a snipe's final post: it may be with the site already, so it is never cut short
    SnipeStep, // a snipe's clock page or preparatory bid: it places nothing, so it can be made again
    Quiet,     // a snipe's step that sends nothing (it begins, ends, is cancelled or waits)
    Blocking,  // waits inside the pump (a dial) and cannot be cut short
    TimePage,  // a clock synchronisation of the program's own
    Page       // an import or a refresh
};

// Whether a request of this kind in flight may be cancelled and made again later.
bool cutShort(Kind kind);

struct Queued
{
    Kind kind = Kind::Page;
    int priority = 0;        // the queue's own order: the higher first, then the first queued
    bool wanted = true;      // a snipe item with something to do now (false: it only waits)
    qint64 readyAtMs = 0;    // not before this (steady clock): the end of a retry's pause
    qint64 sendAtMs = 0;     // a snipe item: when its final post is to leave (steady clock)
    qint64 expectedMs = 0;   // how long it is likely to hold the pump once started
    qint32 conversation = 0; // a snipe item's auction, 0 for anything else
};

struct InFlight
{
    Kind kind = Kind::Page;
    qint32 conversation = 0;
    qint64 sendAtMs = 0; // a snipe step's: when its own final post is to leave
};

struct Decision
{
    int start = -1;           // the queued item to start (its index), -1 for none
    bool cutInFlight = false; // the request in flight is cancelled and queued again first
};

Decision decide(qint64 nowMs, const std::vector<Queued> &queued, const std::optional<InFlight> &inFlight);

} // namespace serve_order
