/*
 * Runs one planned scenario end to end and returns what happened. runScenario builds a fixture,
 * puts the plan's auctions on the practice site and in the database, installs the step and link
 * faults, and turns each planned action into a timer that makes User drive the real schedule
 * dialog, Delete, sign-out or database locks. Every timer goes through the `later` helper, which
 * counts pending work, and the run only counts as settled once that count is zero and no bid is
 * left. After the last end it clears faults, releases locks, signs in, flushes and refreshes, then
 * reads the site, the rows and the logs into the Outcome.
 */
#include "ScenarioRun.h"

#include "EngineFixture.h"
#include "FormData.h"
#include "LatencyLink.h"
#include "dialogs/frmSchedule.h"
#include "engine/AuctionEngine.h"
#include "engine/EventGuard.h"
#include "engine/ebayURLS.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/InetTransfer.h"
#include "store/AppSettings.h"
#include "store/AuctionStatus.h"
#include "store/Globals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

namespace harness {

namespace {

// Real wall time from QDateTime, the time base of MaxInForce::realMs, inForceSinceMs and
// lastChangeMs.
qint64 realNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Plays the user against one fixture: each action as the window's command would do it.
class User
{
public:
    // Holds references only, so the fixture and the outcome must outlive the User; runScenario
    // keeps all three on its stack.
    User(EngineFixture &f, Outcome &out) : m_f(f), m_out(out) {}

    // Does one action at its moment. `later` defers work by the given ms through runScenario's
    // counted timers, so anything a case schedules holds the run open until it has run. Each
    // refusal is kept in the outcome's notes, not raised.
    void perform(const Action &a, const std::function<void(qint64, std::function<void()>)> &later)
    {
        // Null when the action names no auction. The pointer into m_out.auctions stays valid in
        // the deferred lambdas because runScenario fills that vector before the User exists and
        // never grows it afterwards.
        AuctionOutcome *auction = a.auction >= 0 ? &m_out.auctions[static_cast<size_t>(a.auction)] : nullptr;
        const QString what = QStringLiteral("@%1ms %2").arg(a.atMs).arg(QLatin1String(actionName(a.kind)));
        switch (a.kind) {
        case ActionKind::EditMax:
            // Keeps the quantity in force, or the auction's default quantity when no snipe is in
            // force.
            if (!save(*auction, a.amount, quantityOf(*auction)))
                note(what + QStringLiteral(": not saved"));
            break;
        case ActionKind::EditQuantity:
            // A quantity change needs a maximum in force, since the maximum saved with it is the
            // current one.
            if (current(*auction).amount <= 0)
                note(what + QStringLiteral(": no snipe in force"));
            else if (!save(*auction, current(*auction).amount, static_cast<int>(a.value)))
                note(what + QStringLiteral(": not saved"));
            break;
        // Changes one value, the quantity when value is nonzero and otherwise the maximum, then
        // saves the first pair back later. Without onStep it waits gapMs from now; with onStep it
        // waits gapMs from the moment the site answers that step.
        case ActionKind::EditRestore: {
            const MaxInForce was = current(*auction);
            if (was.amount <= 0) {
                note(what + QStringLiteral(": no snipe in force"));
                break;
            }
            const bool saved = a.value != 0 ? save(*auction, was.amount, static_cast<int>(a.value))
                                            : save(*auction, a.amount, was.quantity);
            if (!saved) {
                note(what + QStringLiteral(": not saved"));
                break;
            }
            const auto restore = [this, auction, was, what] {
                if (!save(*auction, was.amount, was.quantity))
                    note(what + QStringLiteral(": the first values were not saved back"));
            };
            if (a.onStep.isEmpty()) {
                later(a.gapMs, restore);
                break;
            }
            // Changed back gapMs after the site answered the step that was out: the key is in.
            whenAnswered(a.onStep, m_item(a), realNow(), [later, gap = a.gapMs, restore] { later(gap, restore); });
            break;
        }
        case ActionKind::RaiseAfterFinal: {
            const MaxInForce was = current(*auction);
            if (was.amount <= 0) {
                note(what + QStringLiteral(": no snipe in force"));
                break;
            }
            // The new maximum is at least 5 above the one in force. For example, with 20 in force
            // and a.amount 22, the new maximum is max(22, 25) = 25.
            if (!save(*auction, std::max(a.amount, was.amount + 5), was.quantity))
                note(what + QStringLiteral(": not saved"));
            break;
        }
        case ActionKind::Reschedule:
            if (!unschedule(*auction)) {
                note(what + QStringLiteral(": could not unschedule"));
                break;
            }
            // The schedule comes back with the auction's default quantity, not with the quantity
            // it had before.
            later(a.gapMs, [this, auction, a, what] {
                if (!save(*auction, a.amount, auction->defaultQuantity))
                    note(what + QStringLiteral(": the schedule again was not saved"));
            });
            break;
        case ActionKind::UnscheduleUnderHold:
            if (!unschedule(*auction)) {
                note(what + QStringLiteral(": could not unschedule"));
                break;
            }
            // The conversation's own writes meet the other program's lock; the user's save
            // comes once it has let go.
            hold(true, a.value, a.atMs, later);
            later(a.gapMs, [this, auction, a, what] {
                if (!save(*auction, a.amount, auction->defaultQuantity))
                    note(what + QStringLiteral(": the schedule again was not saved"));
            });
            break;
        case ActionKind::Unschedule:
            if (!unschedule(*auction))
                note(what + QStringLiteral(": could not unschedule"));
            break;
        case ActionKind::Delete:
            remove(*auction, what);
            break;
        case ActionKind::Halt:
            m_f.engine->HaltOperation();
            break;
        case ActionKind::Minimise: {
            // As the window does on minimising into the tray, and on coming back.
            const UserPtr kept = gCurrentUser;
            CurrentUser::instance().signOut();
            m_f.engine->HaltOperation();
            later(a.gapMs, [kept] {
                if (!gCurrentUser)
                    CurrentUser::instance().signIn(kept);
            });
            break;
        }
        case ActionKind::SignOut:
            CurrentUser::instance().signOut();
            m_f.engine->HaltOperation();
            // With no gap the user stays signed out until runScenario signs in after the end.
            if (a.gapMs > 0)
                later(a.gapMs, [this] { signIn(); });
            break;
        case ActionKind::TimeOffset:
            // What saving System Settings does with the offset.
            gSettings->TimeOffset = static_cast<qint16>(gSettings->TimeOffset + a.value);
            if (!gSettings->SaveSettings())
                note(what + QStringLiteral(": the settings were not saved"));
            break;
        case ActionKind::WallStep:
            // The machine's wall clock steps (NTP, a resume); the steady clock and the site's
            // clock run on.
            Clock::stepMachineClock(a.value);
            break;
        case ActionKind::HoldDatabase:
            // A nonzero value takes a write lock and zero takes a read lock; either one is held
            // for gapMs.
            hold(a.value != 0, a.gapMs, a.atMs, later);
            break;
        }
    }

    // Runs then once the site has answered a request of command for item that arrived after sinceMs.
    void whenAnswered(const QString &command, const QString &item, qint64 sinceMs, std::function<void()> then)
    {
        // Parented to the engine, so the timer goes with it. It polls every 5 ms. A request counts
        // when its command matches, it arrived no more than 50 ms before sinceMs, the site has
        // processed it (processedMs nonzero), and its form's item field starts with item.
        auto *watch = new QTimer(m_f.engine.get());
        watch->setInterval(5);
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch, command, item, sinceMs, then] {
            for (const practice::RecordedRequest &r : m_f.site.requests()) {
                if (r.command != command || r.arrivalMs < sinceMs - 50 || r.processedMs == 0 ||
                    !FormData(r.body).value(QStringLiteral("item")).trimmed().startsWith(item))
                    continue;
                watch->stop();
                watch->deleteLater();
                then();
                return;
            }
        });
        watch->start();
    }

    // Set by runScenario; it gives the item number of the action's auction, or an empty string
    // when the action names none.
    std::function<QString(const Action &)> m_item;

    // Signs in the fixture's user only if nobody is signed in, so a user signed back in by
    // Minimise is left alone.
    void signIn()
    {
        if (!gCurrentUser)
            CurrentUser::instance().signIn(gUsers->GetUserByPrimary(m_f.userKey));
    }

    // Commits and closes each extra connection, then removes it. The inner scope destroys the
    // QSqlDatabase handle before removeDatabase, which Qt expects when no handle to the connection
    // is left in use.
    void releaseHolds()
    {
        for (const QString &name : m_holds) {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                if (db.isOpen()) {
                    QSqlQuery(db).exec(QStringLiteral("COMMIT"));
                    db.close();
                }
            }
            QSqlDatabase::removeDatabase(name);
        }
        m_holds.clear();
    }

private:
    void note(const QString &text) { m_out.notes << text; }

    // A default MaxInForce, with amount 0, when nothing was ever recorded.
    static MaxInForce current(const AuctionOutcome &a) { return a.maxima.empty() ? MaxInForce{} : a.maxima.back(); }
    static int quantityOf(const AuctionOutcome &a)
    {
        // The quantity in force if positive, otherwise the auction's default quantity.
        return current(a).quantity > 0 ? current(a).quantity : a.defaultQuantity;
    }

    void inForce(AuctionOutcome &a, double amount, int quantity)
    {
        // inForceSinceMs restarts only when a snipe starts after none was in force, so a change
        // between two positive maxima keeps the unbroken run.
        if (amount > 0 && (a.maxima.empty() || a.maxima.back().amount <= 0))
            a.inForceSinceMs = realNow();
        const MaxInForce was = current(a);
        // A change counts only when the maximum moves by more than half a cent or the quantity
        // differs; saving the same values again leaves lastChangeMs alone.
        if (std::abs(was.amount - amount) > 0.005 || was.quantity != quantity)
            a.lastChangeMs = realNow();
        // An unscheduled or deleted entry is stored with quantity 0.
        a.maxima.push_back({realNow(), amount, amount > 0 ? quantity : 0});
        a.leftInPlace = amount > 0;
    }

    // The schedule command on the auction's grid row, with the real dialog; act presses a button
    // and says whether it did what was asked.
    bool throughDialog(const AuctionOutcome &a, const std::function<bool(frmSchedule &)> &act)
    {
        // Refused when signed out or deleted. The grid is rebuilt for the open folder so the row
        // reflects the database, then the row is selected as the command needs.
        if (!gCurrentUser || a.deleted)
            return false;
        m_f.window->BuildAuctionGrid(m_f.openFolder);
        const qint32 row = m_f.window->grid.findRowByKey(a.key);
        if (row < 0)
            return false; // moved to Closed Auctions: the user no longer sees it here
        m_f.window->grid.selectRow(row);
        bool done = false;
        runGuarded("the harness's schedule command", ErrorReport::Log, [&] {
            ScheduleAnswer answer = ScheduleAnswer::Cancelled;
            {
                // The dialog lives in its own scope, so it is destroyed before the engine gets the
                // answer. ScheduleSnipe runs even when the dialog did not load, and it then gets
                // Cancelled.
                frmSchedule dialog(a.key);
                if (dialog.isLoaded()) {
                    done = act(dialog);
                    answer = dialog.answer();
                }
            }
            m_f.engine->ScheduleSnipe(a.key, answer);
        });
        return done;
    }

    bool save(AuctionOutcome &a, double amount, int quantity)
    {
        // The maximum is entered with two decimals, for example 12.5 becomes "12.50". OK counts
        // only if the dialog ends with Scheduled.
        bool saved = throughDialog(a, [amount, quantity](frmSchedule &d) {
            d.findChild<QLineEdit *>(QStringLiteral("txtMaxBid"))->setText(QString::number(amount, 'f', 2));
            d.findChild<QLineEdit *>(QStringLiteral("txtQuantity"))->setText(QString::number(quantity));
            d.cmdOK_Click();
            return d.answer() == ScheduleAnswer::Scheduled;
        });
        // A save the database refused (the dialog said so) leaves the schedule as it was.
        saved = saved && rowReads(a, AuctionStatus::Scheduled, amount, quantity);
        // The outcome records the new values only after the database has confirmed them.
        if (saved)
            inForce(a, amount, quantity);
        return saved;
    }

    // The row must exist and carry the given status, and its maximum must be within 0.005 of
    // amount. The quantity is compared only when it is zero or more; unschedule passes none.
    bool rowReads(const AuctionOutcome &a, int status, double amount, int quantity = -1)
    {
        bool reads = false;
        runGuarded("the harness's look at the row", ErrorReport::Log, [&] {
            auto rs = gDB->openQuery(
                QStringLiteral("SELECT AUC_Status, AUC_MaxBid, AUC_BidQuantity FROM Auctions WHERE AUC_Primary = ?"),
                {a.key});
            // recordCount is checked first, so the values are read only when the row is there.
            reads = rs->recordCount() > 0 && rs->value(QStringLiteral("AUC_Status")).toInt() == status &&
                    std::abs(rs->value(QStringLiteral("AUC_MaxBid")).toDouble() - amount) < 0.005 &&
                    (quantity < 0 || rs->value(QStringLiteral("AUC_BidQuantity")).toInt() == quantity);
        });
        return reads;
    }

    bool unschedule(AuctionOutcome &a)
    {
        // A disabled Unschedule button means no snipe to take back, and the step fails without a
        // click.
        bool done = throughDialog(a, [](frmSchedule &d) {
            if (!d.findChild<QPushButton *>(QStringLiteral("cmdUnschedule"))->isEnabled())
                return false;
            d.cmdUnschedule_Click();
            return d.answer() == ScheduleAnswer::Unscheduled;
        });
        // Confirmed only when the row reads not scheduled with a maximum of 0.
        done = done && rowReads(a, AuctionStatus::NotScheduled, 0);
        if (done)
            inForce(a, 0, 0);
        return done;
    }

    // The Delete command on the auction's row, as the window does it: the engine forgets the
    // auction's work, then the row goes. A database that refuses the delete leaves the row, and
    // its schedule, where the user sees them.
    bool remove(AuctionOutcome &a, const QString &what)
    {
        // A second Delete of the same auction succeeds quietly.
        if (a.deleted)
            return true;
        if (!gCurrentUser) {
            note(what + QStringLiteral(": nobody signed in"));
            return false;
        }
        bool deleted = false;
        // The item number is read before the delete, because the row that holds it goes with the
        // delete.
        const QString itemNumber = m_f.column(a.key, QStringLiteral("AUC_ItemNumber")).toString();
        runGuarded("the harness's delete", ErrorReport::Log, [&] {
            gDB->execute(QStringLiteral("DELETE FROM Auctions WHERE AUC_Primary = ?"), {a.key});
            // Set only after execute has returned into the lambda, so a delete that stopped inside
            // it leaves deleted false.
            deleted = true;
            AuctionEngine::Forget gone;
            gone.userKey = gCurrentUser->PrimaryKey;
            gone.auctions = {a.key};
            gone.itemNumbers = {itemNumber};
            m_f.engine->ForgetAuctions(gone);
        });
        // The row is read again as well, so the step only counts when the row is really gone.
        if (!deleted || m_f.column(a.key, QStringLiteral("AUC_Primary")).isValid()) {
            // As in the window: the row, its schedule and its conversation stay.
            note(what + QStringLiteral(": the database refused, the row stays"));
            return false;
        }
        a.deleted = true;
        inForce(a, 0, 0);
        return true;
    }

    void hold(bool write, qint64 forMs, qint64 atMs, const std::function<void(qint64, std::function<void()>)> &later)
    {
        // Each hold gets a fresh connection name, numbered by the holds made so far.
        const QString name = QStringLiteral("harness_hold_%1").arg(m_holds.size());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(gDB->path());
        // The other process runs on this thread here: it must never wait for a lock, or it would
        // hold the program's thread, which no other process can.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        // Recorded before opening, so releaseHolds also removes a connection that failed to open.
        m_holds << name;
        if (!db.open()) {
            note(QStringLiteral("@%1ms hold_database: could not open").arg(atMs));
            return;
        }
        QSqlQuery q(db);
        // A write hold takes SQLite's reserved lock at once with BEGIN IMMEDIATE. A read hold
        // opens a deferred transaction and steps a SELECT once, so a shared lock is actually
        // taken.
        const bool held = write ? q.exec(QStringLiteral("BEGIN IMMEDIATE"))
                                : q.exec(QStringLiteral("BEGIN")) &&
                                      q.exec(QStringLiteral("SELECT count(*) FROM Auctions")) && q.next();
        if (!held)
            note(QStringLiteral("@%1ms hold_database: %2").arg(atMs).arg(q.lastError().text()));
        // The connection is left open after the commit; releaseHolds closes and removes it at the
        // end.
        later(forMs, [name] {
            QSqlDatabase other = QSqlDatabase::database(name, false);
            // A commit refused (the program holds a lock meanwhile) gives the transaction up.
            if (other.isOpen() && !QSqlQuery(other).exec(QStringLiteral("COMMIT")))
                QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
        });
    }

    EngineFixture &m_f;
    Outcome &m_out;
    QStringList m_holds;
};

// True while any queued item carries a bid, or while the last item taken from the queue carries
// one and its transfer is still running.
bool snipeLeft(EngineFixture &f)
{
    for (const QItemPtr &i : f.engine->queue().items())
        if (i->Bid)
            return true;
    return f.engine->mLastQueueItem && f.engine->mLastQueueItem->Bid && f.engine->Inet1().StillExecuting();
}

bool pointAt(EngineFixture &f, practice::LatencyLink &link, int oneWayMs)
{
    if (!link.start(f.site.port(), oneWayMs))
        return false;
    QFile urls(f.folder.file(QStringLiteral("eburl.zdx")));
    if (!urls.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    urls.write(f.site.urlFile().replace(f.site.baseUrl().toUtf8(), link.baseUrl().toUtf8()));
    urls.close();
    gURLs.reset();
    return true;
}

} // namespace

Outcome runScenario(const Plan &plan)
{
    Outcome out;
    EngineFixture f;
    // An invalid fixture returns an outcome with started still false.
    if (!f.isValid())
        return out;
    Clock::unfreeze();
    // The site's clock runs siteLeadMs ahead of the engine's.
    f.site.setClockOffsetMs(plan.siteLeadMs);
    f.engine->Inet1().setRequestTimeoutMs(InetTransfer::kDefaultTimeoutMs);
    gSettings->ConnectXPriortoBid = 1;
    practice::LatencyLink link;
    for (const AuctionPlan &p : plan.auctions)
        for (const LinkFault &l : p.linkFaults)
            link.setFault(l.command == QLatin1String("TimeShow") ? l.command
                                                                 : l.command + QStringLiteral("&item=") + p.item,
                          l.fault);
    // Without viaLink the engine talks to the site directly, and the link's faults and delay never
    // apply.
    if (plan.viaLink && !pointAt(f, link, plan.oneWayMs))
        return out;
    out.started = true;

    // Declared after the fixture and the link, so it is destroyed first, and its pending timers
    // die before the objects their lambdas reference.
    QObject context; // the timers of this scenario go with it
    int pending = 0;
    // pending counts scheduled work that has not run yet. The settle condition waits for it to
    // reach zero.
    const auto later = [&](qint64 ms, std::function<void()> work) {
        ++pending;
        QTimer::singleShot(static_cast<int>(ms), &context, [&pending, work] {
            --pending;
            runGuarded("the harness", ErrorReport::Log, work);
        });
    };

    // On the site's clock, which already carries the lead.
    const qint64 siteStart = f.site.now().toMSecsSinceEpoch();
    const QString dll = QLatin1String(practice::PracticeSite::kDllPath);
    for (const AuctionPlan &p : plan.auctions) {
        practice::Auction a = f.siteAuction(p.item, 0, p.startPrice);
        a.title = p.title;
        a.quantity = p.quantity;
        // Truncated to whole seconds. For example, siteStart + endsInMs = 1700000061999 ms gives
        // an end of 1700000061 s.
        a.end = QDateTime::fromSecsSinceEpoch((siteStart + p.endsInMs) / 1000, QTimeZone::utc());
        // A rival with no time bids from the start; one with rivalAtMs bids later through the
        // timer below.
        if (p.rivalMax > 0 && p.rivalAtMs == 0)
            a.bids.push_back({p.rivalId, p.rivalMax, 1});
        f.site.addAuction(a);
        AuctionOutcome o;
        const bool fromStart = p.scheduledAtMs == 0;
        // An auction scheduled from the start gets a row with status 2 and the planned maximum and
        // quantity. Any other auction gets status 1 with no maximum and waits for an action to
        // schedule it.
        o.key = f.addAuctionRow(p.item, fromStart ? 2 : 1, EngineFixture::siteWall(a.end), fromStart ? p.maxBid : 0,
                                fromStart ? p.bidQuantity : 0, p.bidSeconds);
        gDB->execute(QStringLiteral("UPDATE Auctions SET AUC_Quantity = ?, AUC_Title = ? WHERE AUC_Primary = ?"),
                     {p.quantity, p.title, o.key});
        o.endMs = a.end.toMSecsSinceEpoch();
        o.defaultQuantity = p.bidQuantity;
        // The first entry of the history, so current() has the starting values.
        o.maxima.push_back({realNow(), fromStart ? p.maxBid : 0, fromStart ? p.bidQuantity : 0});
        o.inForceSinceMs = fromStart ? realNow() : 0;
        o.leftInPlace = fromStart;
        out.auctions.push_back(o);
        for (const Outage &down : p.outages) {
            // Counted from siteStart to the bid moment, which is the end minus bidSeconds, and
            // then moved earlier by beforeMomentMs. For example, an end 60000 ms after start,
            // bidSeconds 8 and beforeMomentMs 1500 give 50500 ms; a negative result runs at once.
            const qint64 at = o.endMs - siteStart - p.bidSeconds * 1000LL - down.beforeMomentMs;
            later(std::max<qint64>(0, at), [&link, down] { link.goDown(down.failure, down.forMs); });
        }
        for (const StepFault &s : p.faults)
            f.site.setFault(dll + QLatin1Char('?') + s.command + QStringLiteral("&item=") + p.item, s.fault);
        if (p.rivalMax > 0 && p.rivalAtMs > 0) {
            const QString item = p.item;
            const QString rival = p.rivalId;
            const double max = p.rivalMax;
            later(p.rivalAtMs, [&f, item, rival, max] { f.site.placeBid(item, rival, max); });
        }
    }
    // Time faults carry no item, so they hit every request of that command.
    for (const StepFault &s : plan.timeFaults)
        f.site.setFault(dll + QLatin1Char('?') + s.command, s.fault);

    User user(f, out);
    user.m_item = [&plan](const Action &a) {
        return a.auction >= 0 ? plan.auctions[static_cast<size_t>(a.auction)].item : QString();
    };
    for (const Action &a : plan.actions) {
        if (a.onStep.isEmpty()) {
            // Plain actions run at atMs.
            later(a.atMs, [&user, &later, a] { user.perform(a, later); });
            continue;
        }
        // Done as soon as the site has the step of the auction, while it is still out.
        const QString item = a.auction >= 0 ? plan.auctions[static_cast<size_t>(a.auction)].item : QString();
        // The watcher holds one pending count from its creation until it either fires or gives up,
        // so the run cannot settle while it waits.
        auto *watch = new QTimer(&context);
        watch->setInterval(5);
        ++pending;
        // The last auction end on the site's clock.
        const qint64 givesUpAt = siteStart + plan.lastEndMs();
        QObject::connect(watch, &QTimer::timeout, &context, [&f, &user, &later, &pending, watch, a, item, givesUpAt] {
            // A step that never reached the site (its link refused it every time) is waited for
            // no longer than the auctions run.
            if (f.site.now().toMSecsSinceEpoch() > givesUpAt) {
                watch->stop();
                --pending;
                return;
            }
            for (const practice::RecordedRequest &r : f.site.requests()) {
                // The item must be followed by '&' or end the body, so item 12 does not match a
                // request for item 123.
                if (r.command != a.onStep || (!item.isEmpty() && !r.body.contains("item=" + item.toUtf8() + '&') &&
                                              !r.body.endsWith("item=" + item.toUtf8())))
                    continue;
                watch->stop();
                --pending;
                runGuarded("the harness", ErrorReport::Log, [&] { user.perform(a, later); });
                return;
            }
        });
        // Polling starts only at atMs, so only requests still recorded then can trigger the
        // action.
        later(a.atMs, [watch] { watch->start(); });
    }

    // The scheduler's minute tick, far more often: what it would find a minute later it finds now.
    QTimer scheduler;
    // Every 2 s instead of every minute.
    scheduler.setInterval(2000);
    QObject::connect(&scheduler, &QTimer::timeout, &context, [&f] { f.engine->tmrQueueSchedulerAndTimeSyncs_Timer(); });
    scheduler.start();
    // Due snipes are queued at once rather than at the first tick.
    f.engine->QueueDueSnipes();

    const qint64 lastEnd = siteStart + plan.lastEndMs();
    out.settled =
        f.runUntil([&] { return f.site.now().toMSecsSinceEpoch() > lastEnd + 2500 && pending == 0 && !snipeLeft(f); },
                   static_cast<int>(plan.lastEndMs() + 20000));
    scheduler.stop();

    // After the end: the site answers plainly, the database is free, the user signed in and the
    // auctions refreshed, as Refresh Auction List does.
    f.site.clearFaults();
    user.releaseHolds();
    user.signIn();
    // Up to 5 s for the engine's held records to be written.
    const bool flushed = f.runUntil([&] { return f.engine->records().held() == 0; }, 5000);
    runGuarded("the harness's refresh", ErrorReport::Log, [&] { f.engine->RefreshAllAuctions(); });
    // Until the refreshes are served; a snipe still waiting in the queue does not count.
    const bool served = f.runUntil(
        [&] {
            // Served once no Refresh is queued and the last item taken is not a Refresh still
            // executing. A queued bid does not block this.
            for (const QItemPtr &i : f.engine->queue().items())
                if (i->Action == BNQItem::Refresh)
                    return false;
            const QItemPtr last = f.engine->mLastQueueItem;
            return !(last && last->Action == BNQItem::Refresh && f.engine->Inet1().StillExecuting());
        },
        20000);
    out.refreshed = flushed && served;
    // Whatever records remain are written before the logs are read.
    f.engine->records().flush();

    out.requests = f.site.requests();
    out.linkFailures = link.failures();
    for (size_t i = 0; i < out.auctions.size(); ++i) {
        AuctionOutcome &o = out.auctions[i];
        const QString item = plan.auctions[i].item;
        o.site = f.site.auction(item);
        if (const auto s = f.site.standing(item))
            o.standing = *s;
        for (const practice::RecordedRequest &r : out.requests)
            if (r.command == QLatin1String("MakeBid") && r.outcome == QLatin1String("below_minimum") &&
                r.body.contains("item=" + item.toUtf8() + "&"))
                o.belowMinimumAtPrepare = true;
        // A valid AUC_Primary means the row survived; status and maximum are read only then.
        o.rowExists = f.column(o.key, QStringLiteral("AUC_Primary")).isValid();
        if (o.rowExists) {
            o.status = f.column(o.key, QStringLiteral("AUC_Status")).toInt();
            o.rowMaxBid = f.column(o.key, QStringLiteral("AUC_MaxBid")).toDouble();
        }
        o.log = f.auctionLog(o.key);
    }
    // The run ends with the clock unfrozen, as it started.
    Clock::unfreeze();
    return out;
}

} // namespace harness
