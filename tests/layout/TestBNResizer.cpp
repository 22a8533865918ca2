/*
 * Qt Test cases for BNResizer that use FakeResizable objects in place of real windows. Each case
 * builds its own reference and controls, calls Init with the reference and a mode before
 * registering controls through add, then changes the reference's rectangle by assignment and calls
 * Resize, Rollback or Reacquire. Results are read back from the fakes' rectangles and write logs,
 * from each entry's lastSaved state and from RollingBack(). Failures are staged through the fakes'
 * refuse, throwOnRefusal and afterWrite hooks, and afterWrite also lets a case call Resize from
 * inside a write, as a host's resize notification would.
 */
#include "FakeResizable.h"
#include "layout/BNControl.h"
#include "layout/BNLayoutError.h"
#include "layout/BNResizer.h"

#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// Registers control with flags written as words: sr, tr (stretch right), sd, td, cx, cy.
BNControl &add(BNResizer &resizer, FakeResizable &control, const QString &flags)
{
    // SkipEmptyParts makes an empty or space-padded string yield no flags, so "" registers an
    // entry that neither slides nor stretches.
    const QStringList f = flags.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto entry = std::make_unique<BNControl>();
    entry->Init(&control, f.contains(QLatin1String("sr")), f.contains(QLatin1String("tr")),
                f.contains(QLatin1String("sd")), f.contains(QLatin1String("td")));
    // As the slideAndStretch rows show, cx makes a slide right also take the change off the width,
    // so the right edge stays put: 800 + 1700 = 2500, the same as 500 + 2000.
    entry->ConstrainSlide(f.contains(QStringLiteral("cx")), f.contains(QStringLiteral("cy")));
    // The resizer takes the entry over; the returned reference lets a case set PercentRef, factors
    // or flags after registration.
    return resizer.Add(std::move(entry));
}

// lastSaved is a LayoutRect; copying it into a QRectF lets QCOMPARE set it against the fake's
// rect.
QRectF savedOf(const BNControl &entry)
{
    const LayoutRect r = entry.lastSaved();
    return QRectF(r.left, r.top, r.width, r.height);
}

} // namespace

// Each private slot is one case; a slot ending in _data supplies the rows that QFETCH reads in the
// slot of the same name.
class TestBNResizer : public QObject
{
    Q_OBJECT

private slots:
    void slideAndStretch_data();
    void slideAndStretch();
    void percentOverrides();
    void exclusiveMode();
    void namesAreUniqueWithoutRegardToCase();
    void oneShotOffsets_data();
    void oneShotOffsets();
    void refusedWriteRollsEveryControlBack_data();
    void refusedWriteRollsEveryControlBack();
    void aFaultIsNoRefusalAndReachesTheCaller();
    void rollbackAfterInitRestoresEverything();
    void rollbackCarriesOnPastARefusal();
    void rollbackReturnsToTheReacquiredState();
    void reentrantResize_data();
    void reentrantResize();
};

void TestBNResizer::slideAndStretch_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QRectF>("refBefore");
    QTest::addColumn<QRectF>("refAfter");
    QTest::addColumn<QRectF>("expected");

    // Modes go in an int column so that a row can also pass a value that is neither constant, as
    // the last row does with 2.
    const int size = BNResizer::FollowSize;
    const int position = BNResizer::FollowPosition;
    const QRectF ref(1000, 2000, 6000, 4000);
    // The control starts at (500, 700) and is 2000 x 1500.
    QTest::newRow("size: wider, slide right")
        << size << "sr" << ref << QRectF(1000, 2000, 6300, 4000) << QRectF(800, 700, 2000, 1500);
    QTest::newRow("size: wider, stretch right")
        << size << "tr" << ref << QRectF(1000, 2000, 6300, 4000) << QRectF(500, 700, 2300, 1500);
    QTest::newRow("size: wider, slide right keeping the right edge")
        << size << "sr cx" << ref << QRectF(1000, 2000, 6300, 4000) << QRectF(800, 700, 1700, 1500);
    QTest::newRow("size: wider, no flag")
        << size << "" << ref << QRectF(1000, 2000, 6300, 4000) << QRectF(500, 700, 2000, 1500);
    QTest::newRow("size: taller, slide down")
        << size << "sd" << ref << QRectF(1000, 2000, 6000, 4200) << QRectF(500, 900, 2000, 1500);
    QTest::newRow("size: taller, stretch down")
        << size << "td" << ref << QRectF(1000, 2000, 6000, 4200) << QRectF(500, 700, 2000, 1700);
    QTest::newRow("size: taller, slide down keeping the bottom edge")
        << size << "sd cy" << ref << QRectF(1000, 2000, 6000, 4200) << QRectF(500, 900, 2000, 1300);
    // Width shrinks by 1000 and height by 500, so left 500 − 1000 = −500, width 2000 − 1000 =
    // 1000, top 700 − 500 = 200 and height 1500 − 500 = 1000; nothing refuses the negative left.
    QTest::newRow("size: smaller both ways, all four")
        << size << "sr tr sd td" << ref << QRectF(1000, 2000, 5000, 3500) << QRectF(-500, 200, 1000, 1000);
    QTest::newRow("size: a move of the reference is no change")
        << size << "sr tr sd td" << ref << QRectF(1500, 2500, 6000, 4000) << QRectF(500, 700, 2000, 1500);
    QTest::newRow("position: right, slide right")
        << position << "sr" << ref << QRectF(1450, 2000, 6000, 4000) << QRectF(950, 700, 2000, 1500);
    QTest::newRow("position: right, stretch right")
        << position << "tr" << ref << QRectF(1450, 2000, 6000, 4000) << QRectF(500, 700, 2450, 1500);
    // The reference rises 300, so the top goes 700 → 400 and the height 1500 → 1800, keeping the
    // bottom at 2200.
    QTest::newRow("position: up, slide down keeping the bottom edge")
        << position << "sd cy" << ref << QRectF(1000, 1700, 6000, 4000) << QRectF(500, 400, 2000, 1800);
    QTest::newRow("position: a resize of the reference is no change")
        << position << "sr tr sd td" << ref << QRectF(1000, 2000, 7000, 5000) << QRectF(500, 700, 2000, 1500);
    // 6001.5 records as 6002 and 6302.5 measures as 6302: a change of 300, not 301.
    QTest::newRow("halves round to the even neighbour")
        << size << "sr" << QRectF(1000, 2000, 6001.5, 4000) << QRectF(1000, 2000, 6302.5, 4000)
        << QRectF(800, 700, 2000, 1500);
    // With 2 as the mode, Resize is expected to move nothing, whatever the reference did.
    QTest::newRow("an unknown mode moves nothing")
        << 2 << "sr tr sd td" << ref << QRectF(1450, 2300, 7000, 5000) << QRectF(500, 700, 2000, 1500);
}

void TestBNResizer::slideAndStretch()
{
    QFETCH(int, mode);
    QFETCH(QString, flags);
    QFETCH(QRectF, refBefore);
    QFETCH(QRectF, refAfter);
    QFETCH(QRectF, expected);

    FakeResizable reference(QStringLiteral("imgSplitter"), refBefore.x(), refBefore.y(), refBefore.width(),
                            refBefore.height());
    FakeResizable control(QStringLiteral("sftAuctions"), 500, 700, 2000, 1500);
    BNResizer resizer;
    resizer.Init(&reference, mode);
    BNControl &entry = add(resizer, control, flags);

    // Assignment changes the reference without a write, so nothing is logged and no hook runs;
    // only Resize measures the change.
    reference.rect = refAfter;
    resizer.Resize();
    QCOMPARE(control.rect, expected);
    // The entry's saved state equals what Resize wrote, which is the baseline the next call
    // compares against.
    QCOMPARE(savedOf(entry), expected);

    // The baseline advanced: the same reference again is no change.
    resizer.Resize();
    QCOMPARE(control.rect, expected);
}

void TestBNResizer::percentOverrides()
{
    FakeResizable window(QStringLiteral("frmAuction"), 0, 0, 6000, 4000);
    FakeResizable browser(QStringLiteral("WB"), 0, 0, 9000, 3000);
    FakeResizable pane(QStringLiteral("fraFavorites"), 100, 100, 1000, 1000);
    FakeResizable plain(QStringLiteral("sftFavorites"), 100, 100, 1000, 1000);
    BNResizer resizer;
    resizer.Init(&window, BNResizer::FollowSize);
    BNControl &entry = add(resizer, pane, QStringLiteral("tr td"));
    // Factors are applied to PercentRef's dimensions: width 9000 × 0.33f and height 3000 × 0.5 =
    // 1500, regardless of the window's own change of 200 and 100.
    entry.PercentRef = &browser;
    entry.PercentXOverride = 0.33f;
    entry.PercentYOverride = 0.5f;
    add(resizer, plain, QStringLiteral("tr td"));

    window.rect.setSize(QSizeF(6200, 4100));
    resizer.Resize();
    // The factors replace the change for their own entry only.
    QCOMPARE(pane.rect.width(), 9000 * double(0.33f));
    QCOMPARE(pane.rect.height(), 1500.0);
    // The entry without factors takes the window's plain change: 1000 + 200 and 1000 + 100.
    QCOMPARE(plain.rect, QRectF(100, 100, 1200, 1100));
}

void TestBNResizer::exclusiveMode()
{
    FakeResizable splitter(QStringLiteral("imgSplitterY"), 0, 3000, 6000, 60);
    FakeResizable a(QStringLiteral("a"), 0, 0, 100, 100), b(QStringLiteral("b"), 0, 0, 100, 100),
        c(QStringLiteral("c"), 0, 0, 100, 100), d(QStringLiteral("d"), 0, 0, 100, 100),
        e(QStringLiteral("e"), 0, 0, 100, 100);
    BNResizer resizer;
    resizer.Init(&splitter, BNResizer::FollowPosition);
    for (FakeResizable *control : {&a, &b, &c, &d, &e})
        add(resizer, *control, QStringLiteral("sd"));

    // Only b and d follow the splitter's 300 move; a, c and e stay where they stand.
    resizer.ExclusiveControls({&b, &d});
    c.rect.moveTop(50); // moved by other code: the exclusive pass records it as it is
    splitter.rect.moveTop(3300);
    resizer.Resize();
    QCOMPARE(a.rect.top(), 0.0);
    QCOMPARE(b.rect.top(), 300.0);
    QCOMPARE(c.rect.top(), 50.0);
    QCOMPARE(d.rect.top(), 300.0);
    QCOMPARE(e.rect.top(), 0.0);
    // Rollback after a successful pass changes nothing here: b stays at 300 and c at 50, so what
    // the pass saved already includes c's outside move.
    resizer.Rollback();
    QCOMPARE(c.rect.top(), 50.0);
    QCOMPARE(b.rect.top(), 300.0);

    resizer.ExclusiveControls(QList<IResizable *>()); // an empty list changes nothing
    splitter.rect.moveTop(3400);
    resizer.Resize();
    QCOMPARE(a.rect.top(), 0.0);
    // b goes 300 → 400, a change of only 100, so the splitter's baseline advanced to 3300 in the
    // earlier pass.
    QCOMPARE(b.rect.top(), 400.0);

    resizer.ExclusiveControls(); // everyone again
    // After the reset the empty list still marks nothing, so all five follow; a goes 0 → 100
    // because the splitter's baseline reached 3400 even though a did not move in that pass.
    resizer.ExclusiveControls(QList<IResizable *>());
    splitter.rect.moveTop(3500);
    resizer.Resize();
    QCOMPARE(a.rect.top(), 100.0);
    QCOMPARE(b.rect.top(), 500.0);
    for (const auto &entry : resizer.colBNControls())
        QVERIFY(!entry->Exclusive);

    // An unregistered control fails; those before it stay marked.
    FakeResizable stranger(QStringLiteral("stranger"), 0, 0, 1, 1);
    try {
        // Entries are marked in list order; the failure at stranger does not undo a's mark, and e
        // is never reached.
        resizer.ExclusiveControls({&a, &stranger, &e});
        QFAIL("no error for an unregistered control");
    } catch (const BNLayoutError &error) {
        QCOMPARE(error.number(), BNLayoutError::UnknownName);
    }
    QVERIFY(resizer.Item(QStringLiteral("a"))->Exclusive);
    QVERIFY(!resizer.Item(QStringLiteral("e"))->Exclusive);
}

void TestBNResizer::namesAreUniqueWithoutRegardToCase()
{
    FakeResizable window(QStringLiteral("frmAuction"), 0, 0, 6000, 4000);
    FakeResizable grid(QStringLiteral("sftAuctions"), 0, 0, 100, 100),
        same(QStringLiteral("SFTAUCTIONS"), 0, 0, 100, 100);
    BNResizer resizer;
    resizer.Init(&window, BNResizer::FollowSize);
    add(resizer, grid, QStringLiteral("tr"));
    // The failed add leaves the collection at one entry, and Item ignores case too, so any
    // spelling finds the first grid.
    QVERIFY_THROWS_EXCEPTION(BNLayoutError, add(resizer, same, QStringLiteral("tr")));
    QCOMPARE(resizer.colBNControls().size(), size_t(1));
    QCOMPARE(resizer.Item(QStringLiteral("SftAuctions"))->Control(), &grid);
}

void TestBNResizer::oneShotOffsets_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("xOverride");
    QTest::addColumn<int>("yOverride");
    QTest::addColumn<QPointF>("referenceChange"); // of the size or the position, by mode
    QTest::addColumn<QPointF>("expectedMove");

    QTest::newRow("x, size mode, reference unchanged")
        << int(BNResizer::FollowSize) << -1200 << 0 << QPointF() << QPointF(-1200, 0);
    QTest::newRow("y, size mode, reference unchanged")
        << int(BNResizer::FollowSize) << 0 << -1200 << QPointF() << QPointF(0, -1200);
    QTest::newRow("y, position mode, reference unchanged")
        << int(BNResizer::FollowPosition) << 0 << 800 << QPointF() << QPointF(0, 800);
    // The other axis is still measured; the overridden one ignores the measured change.
    QTest::newRow("y overrides a measured change, x measured")
        << int(BNResizer::FollowPosition) << 0 << -1200 << QPointF(300, 450) << QPointF(300, -1200);
}

void TestBNResizer::oneShotOffsets()
{
    QFETCH(int, mode);
    QFETCH(int, xOverride);
    QFETCH(int, yOverride);
    QFETCH(QPointF, referenceChange);
    QFETCH(QPointF, expectedMove);

    FakeResizable reference(QStringLiteral("imgSplitterY"), 1000, 3000, 6000, 4000);
    FakeResizable control(QStringLiteral("WB"), 2000, 5000, 3000, 2000);
    BNResizer resizer;
    resizer.Init(&reference, mode);
    add(resizer, control, QStringLiteral("sr sd"));

    resizer.XOffsetOverride = xOverride;
    resizer.YOffsetOverride = yOverride;
    // Size mode measures a change of size, position mode a change of position, so the same column
    // feeds whichever one the mode reads.
    if (mode == BNResizer::FollowSize)
        reference.rect.setSize(reference.rect.size() + QSizeF(referenceChange.x(), referenceChange.y()));
    else
        reference.rect.translate(referenceChange);
    resizer.Resize();
    QCOMPARE(control.rect.topLeft(), QPointF(2000, 5000) + expectedMove);
    // Resize resets both overrides to 0 once it has used them, so they act for a single call.
    QCOMPARE(resizer.XOffsetOverride, 0);
    QCOMPARE(resizer.YOffsetOverride, 0);

    // Consumed, and the reference as it is now is the baseline.
    resizer.Resize();
    QCOMPARE(control.rect.topLeft(), QPointF(2000, 5000) + expectedMove);
}

void TestBNResizer::refusedWriteRollsEveryControlBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a negative width refused") << "refuse";
    QTest::newRow("a negative width thrown") << "throw";
    QTest::newRow("a percentage without its reference") << "percent";
}

void TestBNResizer::refusedWriteRollsEveryControlBack()
{
    QFETCH(QString, how);

    FakeResizable window(QStringLiteral("frmAuction"), 0, 0, 6000, 4000);
    // e3 is 400 wide, so a shrink of 500 would take it to −100.
    FakeResizable e1(QStringLiteral("e1"), 0, 0, 2000, 500), e2(QStringLiteral("e2"), 2000, 0, 2000, 500),
        e3(QStringLiteral("e3"), 4000, 0, 400, 500), e4(QStringLiteral("e4"), 0, 600, 2000, 500),
        e5(QStringLiteral("e5"), 0, 1200, 2000, 500);
    // e3 sits in the middle of the registration order.
    BNResizer ordered;
    ordered.Init(&window, BNResizer::FollowSize);
    add(ordered, e1, QStringLiteral("tr"));
    add(ordered, e2, QStringLiteral("sr tr"));
    BNControl &middle = add(ordered, e3, QStringLiteral("tr"));
    add(ordered, e4, QStringLiteral("tr"));
    add(ordered, e5, QStringLiteral("tr"));
    if (how == QStringLiteral("percent")) {
        // A percentage factor with no PercentRef set is the third way the pass can fail at e3.
        middle.PercentXOverride = 0.5f;
    } else {
        e3.refuse = [](char property, double value) { return property == 'W' && value < 0; };
        e3.throwOnRefusal = how == QStringLiteral("throw");
    }
    QList<bool> rollingBackSeen;
    // Resize changes the window only by assignment here, so every write this hook logs comes from
    // the rollback.
    window.afterWrite = [&](char) { rollingBackSeen << ordered.RollingBack(); };

    window.rect.setWidth(5500); // e3 would become -100 wide
    // Neither a false return nor the BNLayoutError thrown by e3 leaves Resize; both end in a
    // rollback.
    ordered.Resize();           // no error reaches the caller

    QCOMPARE(window.rect, QRectF(0, 0, 6000, 4000));
    QCOMPARE(e1.rect, QRectF(0, 0, 2000, 500));
    QCOMPARE(e2.rect, QRectF(2000, 0, 2000, 500));
    QCOMPARE(e3.rect, QRectF(4000, 0, 400, 500));
    QCOMPARE(e4.rect, QRectF(0, 600, 2000, 500));
    // Only what had changed is written back; those after the failure were never touched.
    QCOMPARE(e1.writes, QStringList({QStringLiteral("W=1500"), QStringLiteral("W=2000")}));
    QCOMPARE(e2.writes, QStringList({QStringLiteral("L=1500"), QStringLiteral("W=1500"), QStringLiteral("L=2000"),
                                     QStringLiteral("W=2000")}));
    QVERIFY(e4.writes.isEmpty());
    QVERIFY(e5.writes.isEmpty());
    // The window gets four writes, each while RollingBack() is true, and the flag is false again
    // once Resize returns.
    QCOMPARE(rollingBackSeen, QList<bool>({true, true, true, true}));
    QVERIFY(!ordered.RollingBack());

    // The baseline stayed as recorded: the next change is measured from 6000.
    e3.refuse = nullptr;
    // Clearing both the factor and the refusal lets e3 take the next change.
    middle.PercentXOverride = 0;
    window.rect.setWidth(6100);
    ordered.Resize();
    // e1 grows by 100, from the window's restored 6000 to 6100: 2000 + 100.
    QCOMPARE(e1.rect.width(), 2100.0);
}

// A setter that breaks (not a refusal) is not taken for a refusal: the controls still go back as
// far as they can, and the caller hears of it.
void TestBNResizer::aFaultIsNoRefusalAndReachesTheCaller()
{
    FakeResizable window(QStringLiteral("frmAuction"), 0, 0, 6000, 4000);
    FakeResizable e1(QStringLiteral("e1"), 0, 0, 2000, 500), e2(QStringLiteral("e2"), 2000, 0, 400, 500),
        e3(QStringLiteral("e3"), 0, 600, 2000, 500);
    BNResizer resizer;
    resizer.Init(&window, BNResizer::FollowSize);
    add(resizer, e1, QStringLiteral("tr"));
    add(resizer, e2, QStringLiteral("tr"));
    add(resizer, e3, QStringLiteral("tr"));
    // Breaks on every width, the rollback's own write included.
    e2.afterWrite = [](char property) {
        if (property == 'W')
            throw std::logic_error("broken control");
    };

    window.rect.setWidth(6500);
    // A logic_error is not a refusal, so it leaves Resize, but only after the window and e1 are
    // restored; e3 is never written.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, resizer.Resize());
    QCOMPARE(window.rect, QRectF(0, 0, 6000, 4000));
    QCOMPARE(e1.rect, QRectF(0, 0, 2000, 500));
    QVERIFY(e3.writes.isEmpty());
    // RollingBack() is cleared even though an exception left Resize.
    QVERIFY(!resizer.RollingBack());

    // tryWrite lets the logic_error through rather than reporting it as a refused write.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, tryWrite(&e2, &IResizable::setWidth, 100));
}

void TestBNResizer::rollbackAfterInitRestoresEverything()
{
    FakeResizable window(QStringLiteral("frmAuction"), 0, 0, 6000, 4000);
    FakeResizable grid(QStringLiteral("sftAuctions"), 100, 200, 3000, 1500),
        tree(QStringLiteral("sftFolders"), 0, 200, 100, 1500);
    BNResizer resizer;
    resizer.Init(&window, BNResizer::FollowSize);
    add(resizer, grid, QStringLiteral("tr td"));
    add(resizer, tree, QStringLiteral(""));

    // All three are changed by assignment; Rollback returns them to what Init and add recorded,
    // including the reference's position and tree, which has no flags.
    window.rect = QRectF(10, 20, 7000, 5000);
    grid.rect = QRectF(150, 250, 3500, 1900);
    tree.rect.setHeight(1900);
    resizer.Rollback();
    QCOMPARE(window.rect, QRectF(0, 0, 6000, 4000));
    QCOMPARE(grid.rect, QRectF(100, 200, 3000, 1500));
    QCOMPARE(tree.rect, QRectF(0, 200, 100, 1500));
}

void TestBNResizer::rollbackCarriesOnPastARefusal()
{
    FakeResizable window(QStringLiteral("frmAuction"), 0, 0, 6000, 4000);
    FakeResizable stuck(QStringLiteral("stuck"), 0, 0, 1000, 1000), free(QStringLiteral("free"), 0, 0, 1000, 1000);
    BNResizer resizer;
    resizer.Init(&window, BNResizer::FollowSize);
    add(resizer, stuck, QStringLiteral("sr tr"));
    add(resizer, free, QStringLiteral("sr tr"));
    window.rect.setWidth(6200);
    // Both controls now slide to 200 and grow to 1200, and that state is saved, with the window at
    // 6200.
    resizer.Resize();

    window.rect.setWidth(9000);
    stuck.rect = QRectF(700, 0, 1700, 1000);
    free.rect = QRectF(900, 0, 1900, 1000);
    // stuck refuses every width, so the rollback can restore only its left.
    stuck.refuse = [](char property, double) { return property == 'W'; };
    resizer.Rollback();
    QCOMPARE(window.rect.width(), 6200.0);
    QCOMPARE(stuck.rect, QRectF(200, 0, 1700, 1000));
    // The rollback goes on past stuck's refused width: free and the window are fully restored, and
    // stuck keeps 1700 with left back at 200.
    QCOMPARE(free.rect, QRectF(200, 0, 1200, 1000));
    QVERIFY(!resizer.RollingBack()); // a host's resize handling is not left switched off

    stuck.refuse = nullptr;
    window.rect.setWidth(6300);
    resizer.Resize();
    // The window's +100 from 6200 is added to the 1700 that stuck kept, giving 1800, and moves its
    // left 200 → 300.
    QCOMPARE(stuck.rect, QRectF(300, 0, 1800, 1000));
    QCOMPARE(free.rect, QRectF(300, 0, 1300, 1000));
}

void TestBNResizer::rollbackReturnsToTheReacquiredState()
{
    FakeResizable window(QStringLiteral("frmAuction"), 0, 0, 6000, 4000);
    FakeResizable grid(QStringLiteral("sftAuctions"), 2060, 0, 3000, 2000);
    BNResizer resizer;
    resizer.Init(&window, BNResizer::FollowSize);
    add(resizer, grid, QStringLiteral("tr"));
    grid.refuse = [](char property, double value) { return property == 'W' && value < 0; };

    // A splitter drag moved the grid; the window's resizer takes that as its new state.
    grid.rect = QRectF(2560, 0, 2500, 2000);
    // Reacquire takes the current rects as the saved state, so the grid's state becomes 2560 and
    // 2500.
    resizer.Reacquire();
    window.rect.setWidth(3000);
    // A shrink of 3000 would make the grid 2500 − 3000 = −500 wide; the refusal rolls back to the
    // reacquired rect, not to 2060 and 3000, and the window to 6000.
    resizer.Resize();
    QCOMPARE(grid.rect, QRectF(2560, 0, 2500, 2000));
    QCOMPARE(window.rect.width(), 6000.0);
}

void TestBNResizer::reentrantResize_data()
{
    QTest::addColumn<bool>("notify");
    QTest::addColumn<double>("refuseGridBelow");
    QTest::addColumn<double>("expectedWindowWidth");
    QTest::addColumn<double>("expectedTackLeft");
    QTest::addColumn<double>("expectedGridWidth");

    QTest::newRow("raised to the minimum, no notification") << false << 0.0 << 5000.0 << 3000.0 << 2000.0;
    QTest::newRow("raised to the minimum, moved once by the notification") << true << 0.0 << 5000.0 << 3000.0 << 2000.0;
    // The grid's 2000 is below 2500, so the refusal returns the window, tack and grid to their
    // starting values.
    QTest::newRow("a failure inside the notification rolls back once") << true << 2500.0 << 6000.0 << 4000.0 << 3000.0;
}

void TestBNResizer::reentrantResize()
{
    QFETCH(bool, notify);
    QFETCH(double, refuseGridBelow);
    QFETCH(double, expectedWindowWidth);
    QFETCH(double, expectedTackLeft);
    QFETCH(double, expectedGridWidth);

    FakeResizable window(QStringLiteral("frmAuction"), 0, 0, 6000, 4000);
    FakeResizable tack(QStringLiteral("tbrViewTack"), 4000, 0, 300, 300),
        grid(QStringLiteral("sftAuctions"), 0, 0, 3000, 2000);
    BNResizer resizer;
    resizer.Init(&window, BNResizer::FollowSize);
    // A shrink to 4000 is raised to 5000, so the change is −1000: tack slides 4000 → 3000 and the
    // grid shrinks 3000 → 2000.
    resizer.SetRefMinWidth(5000);
    add(resizer, tack, QStringLiteral("sr"));
    add(resizer, grid, QStringLiteral("tr"));
    grid.refuse = [=](char property, double value) { return property == 'W' && value < refuseGridBelow; };
    int depth = 0, deepest = 0;
    if (notify) {
        // The window's own resize notification, which skips its resizing during a rollback.
        window.afterWrite = [&](char property) {
            // The handler starts a Resize on each width or height write; without the RollingBack()
            // check, each rollback write to the window would start another one.
            if ((property != 'W' && property != 'H') || resizer.RollingBack())
                return;
            // depth counts nested calls; a deepest of 1 means the write raising the window to its
            // minimum starts exactly one nested Resize.
            deepest = qMax(deepest, ++depth);
            resizer.Resize();
            --depth;
        };
    }

    window.rect.setWidth(4000); // the user shrinks it below the minimum
    resizer.Resize();
    QCOMPARE(window.rect.width(), expectedWindowWidth);
    QCOMPARE(tack.rect.left(), expectedTackLeft);
    QCOMPARE(grid.rect.width(), expectedGridWidth);
    QCOMPARE(deepest, notify ? 1 : 0);

    // The window already has its final width, so this call finds no change to apply.
    resizer.Resize(); // nothing left to apply
    QCOMPARE(tack.rect.left(), expectedTackLeft);
    QCOMPARE(grid.rect.width(), expectedGridWidth);
}

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication, which is all the fakes need.
QTEST_GUILESS_MAIN(TestBNResizer)
#include "TestBNResizer.moc"
