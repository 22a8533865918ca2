#pragma once

#include "LatencyLink.h"
#include "PracticeSite.h"

#include <QString>
#include <QtGlobal>
#include <vector>

// A scenario of the snipe harness, drawn from one seed: a few short auctions on the practice
// site, the faults its steps meet, the latency of the way there, and what the user (and a rival
// bidder) does meanwhile. Everything is in ms from the scenario's start unless said otherwise.
namespace harness {

// splitmix64: the same numbers from the same seed on every machine and library.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next();
    // lo..hi, both included.
    qint64 range(qint64 lo, qint64 hi);
    bool chance(int percent) { return range(1, 100) <= percent; }

private:
    quint64 m_state;
};

struct StepFault
{
    QString command; // MakeBid, AcceptBid, TimeShow
    practice::Fault fault;
};

// A fault before the site: the request never reaches it (the link refuses or resets).
struct LinkFault
{
    QString command; // TimeShow, MakeBid, AcceptBid
    practice::LatencyLink::Fault fault;
};

// The link down around a snipe's moment, whatever is asked then.
struct Outage
{
    practice::LatencyLink::Failure failure = practice::LatencyLink::Failure::Refused;
    qint64 beforeMomentMs = 0; // down from this long before the moment
    int forMs = 0;
};

struct AuctionPlan
{
    QString item;
    QString title;
    qint64 endsInMs = 0; // on the site's clock, from the start
    int bidSeconds = 3;
    int cluster = -1;         // the cluster of close moments it belongs to, -1: spaced
    qint64 scheduledAtMs = 0; // 0: scheduled from the start, else not scheduled until then
    int quantity = 1;         // items offered
    int bidQuantity = 1;      // items the user bids for
    double startPrice = 10.0;
    double maxBid = 20.0;
    QString rivalId = QStringLiteral("rival");
    double rivalMax = 0;  // 0: no rival
    qint64 rivalAtMs = 0; // 0: the rival's bid is there from the start
    std::vector<StepFault> faults;
    std::vector<LinkFault> linkFaults;
    std::vector<Outage> outages;

    // The moment its final post is due, from the start (the site's end is whole seconds).
    qint64 momentMs() const { return endsInMs - bidSeconds * 1000LL; }
    bool minimumAboveMax() const { return startPrice > maxBid; }
    // A fault before the site on one of its steps, or an outage at its moment.
    bool failsBeforeSite(const QString &command) const;
};

enum class ActionKind
{
    EditMax,             // the schedule dialog saved with another maximum
    Reschedule,          // unscheduled, then scheduled again gapMs later
    Unschedule,          // unscheduled for good
    Delete,              // the auction deleted
    Halt,                // the Stop command
    Minimise,            // into the tray (the user put aside, a halt), restored after gapMs
    SignOut,             // signed out, signed in again after gapMs (never, when gapMs is 0)
    TimeOffset,          // System Settings saved with TimeOffset moved by value hours
    WallStep,            // the machine's clock stepped by value ms
    HoldDatabase,        // another process holds the database for gapMs (value 1: a write lock, 0: a read)
    EditQuantity,        // the schedule dialog saved with another quantity (value)
    EditRestore,         // saved with another maximum (amount) or quantity (value), saved back gapMs later
    RaiseAfterFinal,     // saved with a higher maximum (amount) after the final post left
    UnscheduleUnderHold, // unscheduled, the database held for value ms at once, scheduled (amount) gapMs later
};

struct Action
{
    ActionKind kind = ActionKind::Halt;
    qint64 atMs = 0;
    int auction = -1; // index into the auctions, -1 for the whole program
    double amount = 0;
    qint64 value = 0;
    qint64 gapMs = 0;
    // Done when the site receives this step of the auction (at atMs or later), not at atMs.
    QString onStep;
};

struct Plan
{
    quint64 runSeed = 0;
    int index = 0;
    int oneWayMs = 0;      // latency added each way
    bool viaLink = false;  // through the link (latency or faults before the site), else straight to the site
    qint64 siteLeadMs = 0; // the site's clock runs this far ahead of the real time
    std::vector<AuctionPlan> auctions;
    std::vector<StepFault> timeFaults; // the official-time page, for every auction
    std::vector<Action> actions;       // in the order of atMs

    qint64 lastEndMs() const;
    // One line that says all of it, printed with each violation.
    QString describe() const;
};

// The seed of scenario index of a run: each one is drawn alone, whichever worker runs it.
quint64 scenarioSeed(quint64 runSeed, int index);
Plan drawPlan(quint64 runSeed, int index);

const char *actionName(ActionKind kind);
const char *faultName(practice::FaultKind kind);
const char *failureName(practice::LatencyLink::Failure failure);

} // namespace harness
