#pragma once

#include <QString>
#include <QTextDocument>

// What a reader sees of a tooltip: Qt renders one that looks like rich text as HTML (a
// "<h1>" becomes a heading and is gone as text, an "<img>" loads a picture).
inline QString shownToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}
