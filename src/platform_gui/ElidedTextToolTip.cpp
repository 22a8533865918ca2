/*
 * Shows the full display text of a view's cell as a tooltip when that text is wider than the cell,
 * by filtering tooltip events on the view's viewport, and escapes text Qt would otherwise render
 * as HTML.
 */
#include "platform_gui/ElidedTextToolTip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

namespace {
const char *const kName = "elidedTextToolTip";
}

QString plainTextToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

void ElidedTextToolTip::install(QAbstractItemView *view)
{
    // The filter is found by its object name among the view's direct children, so each view gets
    // at most one.
    if (view && !view->findChild<ElidedTextToolTip *>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
        new ElidedTextToolTip(view);
}

ElidedTextToolTip::ElidedTextToolTip(QAbstractItemView *view) : QObject(view), m_view(view)
{
    setObjectName(QLatin1String(kName));
    view->viewport()->installEventFilter(this);
}

bool ElidedTextToolTip::eventFilter(QObject *watched, QEvent *event)
{
    // Only tooltip events on this view's viewport are handled; cells whose model supplies a
    // tooltip are left to Qt.
    if (event->type() != QEvent::ToolTip || watched != m_view->viewport())
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = m_view->indexAt(help->pos());
    if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty())
        return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect cell = m_view->visualRect(index);
    // The text's own width against the cell's, less the margins and a picture's room.
    const int needed = m_view->fontMetrics().horizontalAdvance(text) +
                       2 * m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8 +
                       (index.data(Qt::DecorationRole).isNull() ? 0 : m_view->iconSize().width() + 4);
    // The event is consumed even when the text fits, so no stale tooltip stays up over a cell that
    // shows its whole text.
    if (text.isEmpty() || needed <= cell.width()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(help->globalPos(), plainTextToolTip(text), m_view->viewport(), cell);
    return true;
}
