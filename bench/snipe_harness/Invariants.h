#pragma once

#include "ScenarioPlan.h"
#include "ScenarioRun.h"

#include <QStringList>
#include <set>
#include <vector>

namespace harness {

// How late past its moment (and a round trip) a final post may arrive with no other final post
// in flight: the clock's uncertainty after a synchronisation and the scheduling of a loaded
// machine, measured on one (README).
constexpr qint64 kLateToleranceMs = 1000;

// What the row must say after the refresh, judged from the site's record alone.
struct Verdict
{
    std::set<int> statuses;
    QString why;
    bool needsReason = false;  // 7: the auction's log must say why no bid was placed
    bool undetermined = false; // 3 allowed: the page names no high bidder
};
Verdict judge(const AuctionPlan &plan, const AuctionOutcome &outcome);

// How late each auction's first final post reached the site, past its moment; checked only
// where nothing but the engine could make it late.
struct Lateness
{
    QString item;
    qint64 lateMs = 0;
    bool checked = false;
    bool otherInFlight = false;
    QString exempt;
};
std::vector<Lateness> lateness(const Plan &plan, const Outcome &out);

// What must hold after every scenario, by the site's own record and the database after the
// refresh. Each violation is one line naming the auction and what the record shows.
QStringList checkScenario(const Plan &plan, const Outcome &out);

// The posts of one auction as the site received them, for the report of a violation.
QString describePosts(const Plan &plan, const Outcome &out, int auction);

} // namespace harness
