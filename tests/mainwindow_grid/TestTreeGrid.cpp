/*
 * Qt Test cases for QtTreeGrid wrapped around a QTreeWidget or TreeGridWidget. Each slot builds
 * its own widget and grid, drives it through grid calls or synthesized mouse and help events, then
 * checks both the grid's answers and the widget underneath. Bulk updates are checked as a nesting
 * depth that keeps widget updates off until the outermost off. fitColumn is checked against every
 * row's size hint, the header caption and a half-width cap. Header clicks, tooltips, drag start
 * and column styles are checked through signals, tooltip text and hit tests.
 */
#include "ShownToolTip.h"
#include "platform_gui/Pictures.h"
#include "platform_gui/QtTreeGrid.h"
#include "platform_gui/TreeGridWidget.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

// The tree-grid over Qt's tree widget: rows added while the grid is being filled, fitting a
// column to every row, and the events it reports.
class TestTreeGrid : public QObject
{
    Q_OBJECT

private slots:
    // Pictures are registered once before any slot runs, so names such as picScheduled resolve to
    // real icons, which the check on icon(0) relies on.
    void initTestCase() { registerProgramPictures(); }
    void rowsAddedDuringBulkUpdate();
    void clearWhileFilling();
    void fitColumnCoversEveryRow();
    void headerClicksOnlyForFlaggedColumns();
    void headerToolTip();
    void elidedCellToolTipShowsText_data();
    void elidedCellToolTipShowsText();
    void dragStartFromTheMouse();
    void columnStyleAlignsCells();
};

void TestTreeGrid::rowsAddedDuringBulkUpdate()
{
    QTreeWidget widget;
    QtTreeGrid grid(&widget);
    grid.setColumnCount(3);
    grid.addRow(QStringLiteral("first"));
    grid.setBulkUpdate(true);
    grid.setBulkUpdate(true); // nested: only the outer off ends it
    for (int i = 0; i < 5; ++i) {
        const qint32 row = grid.addRow(QStringLiteral("row %1").arg(i));
        // Row numbers are zero-based and "first" already holds row 0, so the loop's rows come back
        // as i + 1.
        QCOMPARE(row, i + 1);
        grid.setRowKey(row, 100 + i);
        grid.setCellText(row, 2, QString::number(i));
        grid.setCellPicture(row, 0, QStringLiteral("picScheduled"));
        grid.setCellColor(row, 1, 255);
    }
    QCOMPARE(grid.rowCount(), 6);
    // Key 103 was set when i was 3, which went to row 4. Text "4" in column 2 came from i equal to
    // 4, which is row 5. Both lookups must see rows added during the bulk update.
    QCOMPARE(grid.findRowByKey(103), 4);
    QCOMPARE(grid.findRowByText(QStringLiteral("4"), 2), 5);
    QCOMPARE(grid.cellText(3, 0), QStringLiteral("row 2"));
    grid.setBulkUpdate(false);
    // Two ons were made, so one off leaves updates disabled. Only the second off, which brings the
    // depth back to zero, turns them on again.
    QVERIFY(!widget.updatesEnabled());
    grid.setBulkUpdate(false);
    QVERIFY(widget.updatesEnabled());
    grid.setBulkUpdate(false); // an unmatched off changes nothing
    QVERIFY(widget.updatesEnabled());

    // Everything reached the widget, in order.
    QCOMPARE(widget.topLevelItemCount(), 6);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(widget.topLevelItem(i + 1)->text(0), QStringLiteral("row %1").arg(i));
        QCOMPARE(grid.rowKey(i + 1), 100 + i);
        QCOMPARE(grid.cellPicture(i + 1, 0), QStringLiteral("picScheduled"));
        QVERIFY(!widget.topLevelItem(i + 1)->icon(0).isNull());
        QCOMPARE(grid.cellColor(i + 1, 1), 255);
    }

    // Selecting a row while filling puts the rows in first.
    grid.setBulkUpdate(true);
    grid.addRow(QStringLiteral("late"));
    // Row 6 is the "late" row just added inside a bulk update. The selection and current row must
    // already point at it before the bulk update ends.
    grid.selectRow(6);
    QCOMPARE(grid.currentRow(), 6);
    QCOMPARE(grid.selectedRows(), QList<qint32>{6});
    grid.setBulkUpdate(false);
    QCOMPARE(widget.topLevelItemCount(), 7);
}

// A clear during a bulk update must also drop rows not yet shown. Numbering restarts at 0, and the
// widget ends up holding only "b".
void TestTreeGrid::clearWhileFilling()
{
    QTreeWidget widget;
    QtTreeGrid grid(&widget);
    grid.setBulkUpdate(true);
    grid.addRow(QStringLiteral("a"));
    grid.clear();
    QCOMPARE(grid.rowCount(), 0);
    QCOMPARE(grid.addRow(QStringLiteral("b")), 0);
    grid.setBulkUpdate(false);
    QCOMPARE(widget.topLevelItemCount(), 1);
    QCOMPARE(widget.topLevelItem(0)->text(0), QStringLiteral("b"));
}

void TestTreeGrid::fitColumnCoversEveryRow()
{
    QTreeWidget widget;
    widget.resize(1000, 300); // wide enough for every cell: the cap is seen below
    QtTreeGrid grid(&widget);
    grid.setColumnCount(2);
    grid.setColumnCaption(0, QStringLiteral("Auctions"));
    grid.setBulkUpdate(true);
    // Odd rows carry a picture, so column 0's width depends on both text and icon across all 1500
    // rows.
    for (int i = 0; i < 1500; ++i) {
        grid.addRow(QStringLiteral("Lot %1").arg(i));
        grid.setCellText(i, 1, QStringLiteral("$%1.00").arg(i));
        if (i % 2)
            grid.setCellPicture(i, 0, QStringLiteral("picClosed"));
    }
    // Far down the list, beyond any sample of rows, and in another script.
    grid.setCellText(1200, 0, QStringLiteral("A much longer title than any other row has, to be seen"));
    // Text in several scripts checks that the width comes from each cell's own measured size
    // rather than from a character count.
    grid.setCellText(1300, 1, QStringLiteral("Ünïcödé ταμείο дом €100 ✓"));
    grid.setBulkUpdate(false);

    for (int col = 0; col < 2; ++col) {
        grid.fitColumn(col);
        int widest = 0;
        // The widest hint is taken over every row. A fit that looked at only some rows would miss
        // rows 1200 and 1300 and come out narrower.
        for (int r = 0; r < widget.topLevelItemCount(); ++r)
            widest = qMax(widest, widget.sizeHintForIndex(widget.model()->index(r, col)).width());
        const int fitted = widget.columnWidth(col);
        // Up to 4 pixels beyond the widest cell are allowed for the column's padding. A narrower
        // width fails at once.
        QVERIFY2(fitted >= widest && fitted <= widest + 4,
                 qPrintable(QStringLiteral("column %1: %2 for cells up to %3").arg(col).arg(fitted).arg(widest)));
    }
    // The header's caption counts too.
    grid.setColumnCaption(1, QStringLiteral("A caption wider than every cell of its column"));
    grid.fitColumn(1);
    // Once the caption is the widest thing in column 1, the fitted width equals the header's own
    // size hint for that section.
    QCOMPARE(widget.columnWidth(1), widget.header()->sectionSizeHint(1));
    // One endless title takes half the grid, not thousands of pixels.
    grid.setCellText(7, 0, QStringLiteral("endless ").repeated(500));
    grid.fitColumn(0);
    // The widget was resized to 1000 pixels wide, so the capped width expected here is 500.
    QCOMPARE(widget.columnWidth(0), widget.width() / 2);
}

void TestTreeGrid::headerClicksOnlyForFlaggedColumns()
{
    QTreeWidget widget;
    QtTreeGrid grid(&widget);
    grid.setColumnCount(3);
    for (int c = 0; c < 3; ++c)
        grid.setColumnCaption(c, QStringLiteral("Column %1").arg(c));
    grid.setColumnHeaderFlag(1, true);
    widget.resize(600, 200);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy clicked(&grid, &QtTreeGrid::clicked);
    QHeaderView *header = widget.header();
    // The lambda gives the middle of a section in header-viewport coordinates, which is where the
    // clicks below must land.
    const auto centre = [&](int section) {
        return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                      header->height() / 2);
    };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre(0));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre(1));
    // Two clicks were made, but only column 1 carries the header flag, so exactly one clicked
    // signal is expected. It gives row -1, column 1 and the ColumnHeader area.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), -1);
    QCOMPARE(clicked.at(0).at(1).toInt(), 1);
    QCOMPARE(clicked.at(0).at(2).value<TreeGrid::ClickArea>(), TreeGrid::ClickArea::ColumnHeader);
}

void TestTreeGrid::headerToolTip()
{
    QTreeWidget widget;
    QtTreeGrid grid(&widget);
    grid.setColumnCount(2);
    grid.setColumnHeaderFlag(0, true);
    widget.resize(400, 200);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QList<int> asked;
    // The handler writes its reply through the pointer. Only flagged column 0 may ask for it;
    // unflagged column 1 must never reach the signal.
    connect(&grid, &QtTreeGrid::headerToolTipRequested, this, [&](qint32 column, QString *text) {
        asked << column;
        *text = QStringLiteral("Click Column Header to Sort");
    });
    QHeaderView *header = widget.header();
    for (int section : {0, 1}) {
        // The point sits 5 pixels into each section, so each help event hits its own section and
        // not the border between them.
        const QPoint pos(header->sectionViewportPosition(section) + 5, header->height() / 2);
        QHelpEvent help(QEvent::ToolTip, pos, header->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(header->viewport(), &help);
    }
    QCOMPARE(asked, QList<int>{0});
}

void TestTreeGrid::elidedCellToolTipShowsText_data()
{
    QTest::addColumn<QString>("title");
    // The rows cover a heading tag, an image tag, entities and plain text containing < and &. Each
    // one must come back unchanged.
    QTest::newRow("heading") << QStringLiteral("<h1>x</h1> Vintage lamp, the whole title runs on and on");
    QTest::newRow("local picture") << QStringLiteral("<img src=\"/etc/hostname\"> Vintage lamp, runs on and on");
    QTest::newRow("entity") << QStringLiteral("<b>&amp;</b> brass &lt;lamp&gt;, the whole title runs on and on");
    QTest::newRow("plain") << QStringLiteral("Vintage lamp 3 < 4 & more, the whole title runs on and on");
}

// A site's title cut by its column shows in full in the tooltip, as the text it is.
void TestTreeGrid::elidedCellToolTipShowsText()
{
    QFETCH(QString, title);
    QTreeWidget widget;
    QtTreeGrid grid(&widget);
    grid.setColumnCount(2);
    grid.addRow(title);
    // At 60 pixels, column 0 cuts every title, which is the case where a tooltip is expected.
    widget.setColumnWidth(0, 60);
    widget.resize(400, 200);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QRect cell = widget.visualItemRect(widget.topLevelItem(0));
    const QPoint pos(cell.left() + 10, cell.center().y());
    QHelpEvent help(QEvent::ToolTip, pos, widget.viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    // The shown text, passed through shownToolTip, must equal the title exactly, so any markup
    // counts as literal characters.
    QCOMPARE(shownToolTip(QToolTip::text()), title);
    // Hiding the tooltip keeps the next data row's QTRY_VERIFY from passing on this row's tooltip.
    QToolTip::hideText();
}

void TestTreeGrid::dragStartFromTheMouse()
{
    // Unlike the other slots, this grid wraps a TreeGridWidget, and the mouse events below are
    // sent to its viewport.
    TreeGridWidget widget;
    QtTreeGrid grid(&widget);
    grid.setColumnCount(2);
    grid.addRow(QStringLiteral("a"));
    grid.addRow(QStringLiteral("b"));
    widget.resize(400, 200);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy started(&grid, &QtTreeGrid::dragStartRequested);
    const QPoint start = widget.visualItemRect(widget.topLevelItem(0)).center();
    QTest::mousePress(widget.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(widget.viewport(), start + QPoint(20, 20));
    // The second move takes the pointer 40 pixels on each axis from the press, well past the usual
    // drag distance.
    QTest::mouseMove(widget.viewport(), start + QPoint(40, 40));
    QTest::mouseRelease(widget.viewport(), Qt::LeftButton, {}, start + QPoint(40, 40));
    // QTRY_COMPARE waits for delivery. The count must be exactly one, even though two moves were
    // made.
    QTRY_COMPARE(started.count(), 1);
    // The press on the first row also made it current before the drag began.
    QCOMPARE(grid.currentRow(), 0);

    // The drag itself names its source; it ends at once where no window system carries it.
    widget.setObjectName(QStringLiteral("sftAuctions"));
    grid.setDragPicture(QStringLiteral("imgDragIconAuction"));
    // Nothing is checked after beginDrag. The slot passes as long as the call returns.
    grid.beginDrag();
}

void TestTreeGrid::columnStyleAlignsCells()
{
    QTreeWidget widget;
    QtTreeGrid grid(&widget);
    grid.setColumnCount(3);
    grid.setColumnStyle(0, 8, 0);
    grid.setColumnStyle(1, 2, 1);
    grid.setColumnStyle(2, 1, 1);
    grid.addRow(QStringLiteral("title"));
    grid.setCellText(0, 1, QStringLiteral("$1.00"));
    grid.setCellPicture(0, 2, QStringLiteral("imgChecked"));
    widget.resize(600, 200);
    for (int c = 0; c < 3; ++c)
        widget.setColumnWidth(c, 150);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // columnStyle hands back the same pair that was given to setColumnStyle for that column.
    QCOMPARE(grid.columnStyle(1), (QPair<qint32, qint32>(2, 1)));
    // Only the horizontal bits are compared, so any vertical alignment in the header item is
    // ignored.
    QCOMPARE(widget.headerItem()->textAlignment(1) & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    QCOMPARE(widget.headerItem()->textAlignment(0) & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));
    // A lone check-box picture sits in the middle of its cell.
    const QRect cell = widget.visualRect(widget.model()->index(0, 2));
    const QRect picture = grid.pictureRect(0, 2);
    QVERIFY(!picture.isEmpty());
    // A difference of one pixel is allowed, because an even-width cell and an odd-width picture
    // cannot share an exact centre.
    QVERIFY(qAbs(picture.center().x() - cell.center().x()) <= 1);
    // The outputs start at values that differ from the expected results, so the checks prove that
    // hitTest wrote them.
    qint32 row = -1, column = -1;
    TreeGrid::ClickArea area = TreeGrid::ClickArea::Cell;
    grid.hitTest(picture.center(), &row, &column, &area);
    QCOMPARE(area, TreeGrid::ClickArea::CellPicture);
    // Three pixels inside the cell's left edge is clear of the centred picture, so the hit falls
    // on the cell itself, in column 2.
    grid.hitTest(QPoint(cell.left() + 3, cell.center().y()), &row, &column, &area);
    QCOMPARE(area, TreeGrid::ClickArea::Cell);
    QCOMPARE(column, 2);
    // The title's status picture stays at the left, by its text.
    QVERIFY(grid.pictureRect(0, 0).isEmpty());
}

// QTEST_MAIN provides main, creates the application object the widgets need, and runs every
// private slot in order.
QTEST_MAIN(TestTreeGrid)
#include "TestTreeGrid.moc"
