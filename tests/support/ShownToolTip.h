#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

// What a tool tip shows, read as a user reads it. Qt shows a tool tip's text
// as rich text when it looks like HTML: the characters on screen are then
// what the HTML renders to, not the text that was set.
namespace ShownToolTip {

// The characters a tip of that text shows.
inline QString rendered(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Whether a tip of that text would show a picture or a link.
inline bool showsPictureOrLink(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return false;
    QTextDocument document;
    document.setHtml(text);
    const QString html = document.toHtml();
    return html.contains(QLatin1String("<img")) || html.contains(QLatin1String("<a "));
}

// The tip's label while one shows; null otherwise.
inline QLabel *shownLabel()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *label = qobject_cast<QLabel *>(window);
        if (label && label->objectName() == QLatin1String("qtooltip_label") && label->isVisible())
            return label;
    }
    return nullptr;
}

// Hovers the point of the widget as long as a tip takes to come, and gives
// the text of the tip that came; null when none did.
inline QString at(QWidget *widget, const QPoint &point)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &help);
    const QLabel *label = shownLabel();
    return label ? label->text() : QString();
}

} // namespace ShownToolTip
