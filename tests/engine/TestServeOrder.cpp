/*
 * Drives serve_order::decide through a table of queues and in-flight requests, checking which
 * queued index the pump must start (-1 for none) and whether the request in flight is cut short.
 * Small builders make queued entries of each kind, setting only the fields a row needs, all
 * measured against the fixed present kNow. decide() passes each row to the function with that same
 * present. A separate test feeds each choice back by erasing the started entry and asking again,
 * as the pump would when it comes free, to check that several due posts leave in due order.
 */
#include "engine/ServeOrder.h"

#include <QtTest>

using serve_order::Decision;
using serve_order::InFlight;
using serve_order::Kind;
using serve_order::Queued;

// These declarations let QTest table columns and QFETCH hold the vector of entries and the
// optional in-flight request; without them the data rows would not compile.
Q_DECLARE_METATYPE(std::vector<Queued>)
Q_DECLARE_METATYPE(std::optional<InFlight>)

namespace {
// The present on the steady clock, for every row.
constexpr qint64 kNow = 100000;

// Builds a final post whose wanted flag is derived from its moment: with kNow at 100000, a sendAt
// of 99990 is wanted and 100400 is not. A readyAt above kNow puts the post in a retry pause.
Queued finalPost(qint32 auction, qint64 sendAt, qint64 readyAt = 0)
{
    Queued q;
    q.kind = Kind::FinalPost;
    q.priority = 3;
    q.conversation = auction;
    q.sendAtMs = sendAt;
    q.readyAtMs = readyAt;
    q.wanted = sendAt <= kNow;
    return q;
}
// Builds a snipe step and leaves wanted at its default. Rows compare expected, the step's run
// time, against another conversation's post moment. A readyAt above kNow holds the step in a retry
// pause.
Queued snipeStep(qint32 auction, qint64 sendAt, qint64 expected = 1000, qint64 readyAt = 0)
{
    Queued q;
    q.kind = Kind::SnipeStep;
    q.priority = 3;
    q.conversation = auction;
    q.sendAtMs = sendAt;
    q.expectedMs = expected;
    q.readyAtMs = readyAt;
    return q;
}
// A quiet entry that is not wanted yet; rows use it only to mark another conversation's post
// moment, which a step or page must not run across.
Queued waiting(qint32 auction, qint64 sendAt)
{
    Queued q;
    q.kind = Kind::Quiet;
    q.priority = 3;
    q.conversation = auction;
    q.sendAtMs = sendAt;
    q.wanted = false;
    return q;
}
// Same as waiting but wanted, so on a free pump it is taken before a step that sends, as the
// quiet-before-sending row shows.
Queued quiet(qint32 auction, qint64 sendAt)
{
    Queued q = waiting(auction, sendAt);
    q.wanted = true;
    return q;
}
// A blocking entry made from a snipe step with an expected 15000 ms, so a post 10000 ms away holds
// it back while one 60000 ms away does not.
Queued dial(qint32 auction, qint64 sendAt)
{
    Queued q = snipeStep(auction, sendAt, 15000);
    q.kind = Kind::Blocking;
    return q;
}
// A request outside any snipe: conversation and send moment stay at their defaults, so only kind,
// priority and expected run time shape the decision.
Queued page(Kind kind, int priority, qint64 expected = 1000)
{
    Queued q;
    q.kind = kind;
    q.priority = priority;
    q.expectedMs = expected;
    return q;
}
} // namespace

// The one rule for what the pump starts next, over the cases that decide whether a final post
// leaves at its moment.
class TestServeOrder : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the queue, what is in flight, the index decide must start (-1 for nothing)
    // and whether it must cut the in-flight request.
    void decide_data()
    {
        QTest::addColumn<std::vector<Queued>>("queued");
        QTest::addColumn<std::optional<InFlight>>("inFlight");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("cut");
        const std::optional<InFlight> none;
        // The third InFlight field is zero here; flyingStep fills it with the flying step's send
        // moment so rows can weigh a queued step against it.
        const auto flying = [](Kind kind, qint32 auction = 0) {
            return std::optional<InFlight>(InFlight{kind, auction, 0});
        };
        const auto flyingStep = [](qint32 auction, qint64 sendAt) {
            return std::optional<InFlight>(InFlight{Kind::SnipeStep, auction, sendAt});
        };

        // A due final post goes before everything, the one due first before the others.
        QTest::newRow("final post before a queued import")
            << std::vector<Queued>{page(Kind::Page, 1), finalPost(7, kNow)} << none << 1 << false;
        // Post 8, due at 99700, goes before post 7, due at 99990, so index 1 is started and the
        // far step at index 2 waits.
        QTest::newRow("the post due first goes first")
            << std::vector<Queued>{finalPost(7, kNow - 10), finalPost(8, kNow - 300), snipeStep(9, kNow + 60000)}
            << none << 1 << false;
        // At 100400 the post is 400 ms off and not wanted, and nothing else is queued, so nothing
        // starts.
        QTest::newRow("a post not yet due waits")
            << std::vector<Queued>{finalPost(7, kNow + 400)} << none << -1 << false;
        // A retry's pause is kept: the other snipe's due post goes instead.
        QTest::newRow("post in its retry pause is passed over")
            << std::vector<Queued>{finalPost(7, kNow - 2000, kNow + 1500), finalPost(8, kNow)} << none << 1 << false;
        // Post 7 has been due since 98000 but may not retry before 101500, and with nothing else
        // queued decide returns -1.
        QTest::newRow("post in its retry pause alone: nothing")
            << std::vector<Queued>{finalPost(7, kNow - 2000, kNow + 1500)} << none << -1 << false;
        // A pause that ends only 10 ms from now still holds the step back.
        QTest::newRow("step in its retry pause alone: nothing")
            << std::vector<Queued>{snipeStep(7, kNow + 60000, 1000, kNow + 10)} << none << -1 << false;

        // What can be made again is cut short for a due post; another post never is.
        QTest::newRow("preparatory bid in flight is cut for a due post")
            << std::vector<Queued>{finalPost(7, kNow)} << flying(Kind::SnipeStep, 9) << 0 << true;
        QTest::newRow("clock page in flight is cut for a due post")
            << std::vector<Queued>{finalPost(7, kNow)} << flying(Kind::TimePage) << 0 << true;
        QTest::newRow("import in flight is cut for a due post")
            << std::vector<Queued>{finalPost(7, kNow)} << flying(Kind::Page) << 0 << true;
        // Cutting is kept for kinds that can be made again: a final post or a blocking dial
        // already in flight leaves decide at -1 with no cut.
        QTest::newRow("another final post in flight is waited for")
            << std::vector<Queued>{finalPost(7, kNow)} << flying(Kind::FinalPost, 8) << -1 << false;
        QTest::newRow("a dial in the pump is waited for")
            << std::vector<Queued>{finalPost(7, kNow)} << flying(Kind::Blocking, 8) << -1 << false;
        QTest::newRow("a snipe step cuts an import short")
            << std::vector<Queued>{snipeStep(7, kNow + 60000)} << flying(Kind::Page) << 0 << true;
        // The flying step's post at kNow+30000 is nearer than the queued step's at kNow+60000, so
        // the queued one waits; the next row swaps the distances and cuts.
        QTest::newRow("a snipe step waits for the step of a nearer conversation")
            << std::vector<Queued>{snipeStep(7, kNow + 60000)} << flyingStep(8, kNow + 30000) << -1 << false;
        QTest::newRow("a nearer conversation's step cuts a farther one's short")
            << std::vector<Queued>{snipeStep(7, kNow + 6000)} << flyingStep(8, kNow + 60000) << 0 << true;

        // On a free pump: what sends nothing first, then the conversation whose post comes first.
        QTest::newRow("quiet step before a sending one")
            << std::vector<Queued>{snipeStep(7, kNow + 60000), quiet(8, kNow + 90000)} << none << 1 << false;
        QTest::newRow("nearer conversation's step first")
            << std::vector<Queued>{snipeStep(7, kNow + 90000), snipeStep(8, kNow + 30000)} << none << 1 << false;
        // The step would run 1500 ms to kNow+1500, past conversation 8's post at kNow+1000, so
        // nothing starts. The next two rows go: one because the step's own post at kNow+800 comes
        // first, the other because a 500 ms step ends at kNow+500.
        QTest::newRow("a step that would run into another's post waits for it")
            << std::vector<Queued>{snipeStep(7, kNow + 90000, 1500), waiting(8, kNow + 1000)} << none << -1 << false;
        QTest::newRow("a step whose own post comes first goes")
            << std::vector<Queued>{snipeStep(7, kNow + 800, 1500), waiting(8, kNow + 1000)} << none << 0 << false;
        QTest::newRow("a step that ends before another's post goes")
            << std::vector<Queued>{snipeStep(7, kNow + 90000, 500), waiting(8, kNow + 1000)} << none << 0 << false;
        // A 15000 ms dial overruns a post 10000 ms away, so it waits; the next row's post 60000 ms
        // away leaves room, so index 0 starts.
        QTest::newRow("a dial never runs into another's post")
            << std::vector<Queued>{dial(7, kNow + 90000), waiting(8, kNow + 10000)} << none << -1 << false;
        QTest::newRow("a dial with the posts far off goes")
            << std::vector<Queued>{dial(7, kNow + 90000), waiting(8, kNow + 60000)} << none << 0 << false;

        // While snipes are queued, only the site's clock may be asked, and not across a post.
        QTest::newRow("no import while a snipe waits")
            << std::vector<Queued>{waiting(7, kNow + 60000), page(Kind::Page, 1)} << none << -1 << false;
        QTest::newRow("clock page while the snipes only wait")
            << std::vector<Queued>{waiting(7, kNow + 60000), page(Kind::Page, 1), page(Kind::TimePage, 2)} << none << 2
            << false;
        // The time page's default 1000 ms would run past the post 600 ms away, so it waits.
        QTest::newRow("no clock page just before a post")
            << std::vector<Queued>{waiting(7, kNow + 600), page(Kind::TimePage, 2)} << none << -1 << false;
        // Even with the post 600000 ms off, a blocking page stays held while a snipe is queued.
        QTest::newRow("no dialled clock page while a snipe waits")
            << std::vector<Queued>{waiting(7, kNow + 600000), page(Kind::Blocking, 2, 15000)} << none << -1 << false;
        // With no snipes, the highest priority number wins (index 2 over priorities 0 and 1); the
        // next row shows that a tie goes to the earlier index.
        QTest::newRow("without snipes, by priority")
            << std::vector<Queued>{page(Kind::Page, 0), page(Kind::Page, 1), page(Kind::TimePage, 2)} << none << 2
            << false;
        QTest::newRow("without snipes, the first of a priority")
            << std::vector<Queued>{page(Kind::Page, 1), page(Kind::Page, 1)} << none << 0 << false;
        QTest::newRow("nothing queued") << std::vector<Queued>{} << none << -1 << false;
    }
    // Runs one row against the same fixed present and checks both parts of the Decision against
    // the table.
    void decide()
    {
        QFETCH(std::vector<Queued>, queued);
        QFETCH(std::optional<InFlight>, inFlight);
        const Decision d = serve_order::decide(kNow, queued, inFlight);
        QTEST(d.start, "start");
        QTEST(d.cutInFlight, "cut");
    }

    void fiveMomentsInOneSecondLeaveInTheirOrder()
    {
        // A seller's batch: five posts due within the same second, served one after the other as
        // the pump comes free, each only after the ones due before it.
        std::vector<Queued> queued;
        // Conversations 10 to 14 are due at 99800, 99100, 100000, 99100 and 99550. Conversations
        // 11 and 13 tie at 99100 and leave in queue order, followed by 14, 10 and 12.
        const qint64 moments[] = {kNow - 200, kNow - 900, kNow, kNow - 900, kNow - 450};
        for (int i = 0; i < 5; ++i)
            queued.push_back(finalPost(10 + i, moments[i]));
        QList<qint32> order;
        // Erasing the started entry shifts later indices down, so each pass decides again on the
        // shorter queue, as the pump would after each request ends.
        while (!queued.empty()) {
            const Decision d = serve_order::decide(kNow, queued, std::nullopt);
            // Every post here is due, so a -1 fails the test before it is used as an index.
            QVERIFY(d.start >= 0);
            order << queued[static_cast<std::size_t>(d.start)].conversation;
            queued.erase(queued.begin() + d.start);
        }
        QCOMPARE(order, (QList<qint32>{11, 13, 14, 10, 12}));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestServeOrder)
#include "TestServeOrder.moc"
