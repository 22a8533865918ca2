#pragma once

#include <QObject>
#include <QString>

class QAbstractItemView;

// A tooltip that shows text as it is. Qt takes a tooltip whose start looks like a tag for HTML
// (a site's title "<h1>..." would be a heading, "<img src=...>" would load a file): such a text
// is escaped; any other comes back unchanged, as Qt shows it plain already.
QString plainTextToolTip(const QString &text);

// Shows a cell's whole text as its tooltip when the cell is too narrow for it (a long log line,
// a title cut by its column), whatever model the view shows. Cells with a tooltip of their own
// keep it.
class ElidedTextToolTip : public QObject
{
public:
    // Once per view; a second call does nothing.
    static void install(QAbstractItemView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ElidedTextToolTip(QAbstractItemView *view);
    QAbstractItemView *m_view;
};
