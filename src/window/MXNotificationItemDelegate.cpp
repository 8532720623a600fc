/*
 * Measures and paints each notification item with one fixed arrangement: an icon square at the
 * left and up to three stacked text blocks to its right (the bold title, the body cut at
 * kMaximumBodyLines lines, and a one-line date). layoutFor measures each text through layText
 * without a painter and returns the rectangles. Both sizeHint and paint use it, so the height the
 * view reserves and the places texts are drawn come from the same arithmetic. sizeHint may run
 * before the view has a width, so itemWidth tries the option's rectangle, then the view's
 * viewport, then a fixed width. paint draws in item-relative coordinates after moving the painter
 * to the item's corner.
 */
#include "MXNotificationItemDelegate.h"

#include "MXNotificationObject.h"
#include "MXNotificationsModel.h"

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace {

// paint lays these fills over each other: the unread tint first, then the translucent hover fill,
// so a hovered unread item is darker than either alone.
const QColor kUnreadBackground(224, 235, 250);
const QColor kHoverBackground(0, 0, 0, 14);
const QColor kSeparator(0, 0, 0, 30);
const QColor kUnreadMarker(66, 120, 210);
const QColor kTitleColour(30, 30, 30);
const QColor kBodyColour(70, 70, 70);
const QColor kDateColour(120, 120, 120);
// Diameter of the unread dot in the left padding; paint draws it one pixel smaller, at 5 by 5.
constexpr int kUnreadMarkerSize = 6;
// Views that have not been laid out yet report no width; items are measured
// for this one until they have.
constexpr int kFallbackWidth = 300;

// layoutFor and paint both derive the bold font from the same option, so the measured and drawn
// title heights agree.
QFont titleFont(const QStyleOptionViewItem &option)
{
    QFont font = option.font;
    font.setBold(true);
    return font;
}

// One point smaller than the view's font but never under 6 points: 9 pt gives 8 pt, and 6.5 pt
// gives 6 pt. A font sized in pixels reports -1 here and so gets 6 points.
QFont dateFont(const QStyleOptionViewItem &option)
{
    QFont font = option.font;
    font.setPointSizeF(qMax(6.0, font.pointSizeF() - 1.0));
    return font;
}

// Lays the text out in lines of the width, breaking between words where it
// can and anywhere in a word too long for a line, and draws it at the origin
// when a painter is given. With a maximum, the last line kept ends in an
// ellipsis when text is left over. Returns the height of the lines kept.
int layText(QPainter *painter, const QFont &font, const QPoint &origin, int width, const QString &text,
            int maximumLines = 0)
{
    if (text.isEmpty())
        return 0;
    QString shown = text;
    // QTextLayout does not break at '\n', but it does break at QChar::LineSeparator, so each
    // newline in the text forces a new line.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    const QFontMetricsF metrics(font);
    qreal height = 0;
    int cutFrom = -1;
    layout.beginLayout();
    // With maximumLines at 0 or below, the loop runs until the layout has no text left; otherwise
    // it stops after maximumLines lines even when text remains.
    for (int lines = 0; maximumLines <= 0 || lines < maximumLines; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Lines are stacked at a fixed lineSpacing step rather than at each line's own height, so
        // three body lines always measure 3 × lineSpacing.
        line.setPosition(QPointF(0, height));
        height += metrics.lineSpacing();
        // Remembers where the last allowed line starts when text remains past it. For example,
        // with a maximum of 3, if the third line ends at character 120 of 200, cutFrom is that
        // line's start and the line is drawn elided below.
        if (lines == maximumLines - 1 && line.textStart() + line.textLength() < shown.size())
            cutFrom = line.textStart();
    }
    layout.endLayout();
    // Measuring only: layoutFor passes a null painter and gets the same height the drawing path
    // returns.
    if (!painter)
        return qCeil(height);
    // When a cut was recorded, the last laid-out line is left out here and drawn elided below
    // instead.
    const int whole = cutFrom < 0 ? layout.lineCount() : layout.lineCount() - 1;
    for (int index = 0; index < whole; ++index)
        layout.lineAt(index).draw(painter, origin);
    if (cutFrom >= 0) {
        QString rest = shown.mid(cutFrom);
        // Everything from the cut line's start is flattened onto one line and elided to the width,
        // so the last line shows as much as fits, ending in an ellipsis.
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        const QTextLine last = layout.lineAt(whole);
        painter->setFont(font);
        // drawText places text by its baseline, hence the line's top plus its ascent; the pen is
        // the one the caller set.
        painter->drawText(QPointF(origin.x(), origin.y() + last.y() + last.ascent()),
                          QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
    }
    return qCeil(height);
}

} // namespace

// The view's own rectangle is used first, then its viewport's width, then the fixed fallback; the
// delegate's parent is the grid it was made for.
int MXNotificationItemDelegate::itemWidth(const QStyleOptionViewItem &option) const
{
    if (option.rect.width() > 0)
        return option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(parent()); view && view->viewport()->width() > 0)
        return view->viewport()->width();
    return kFallbackWidth;
}

MXNotificationItemDelegate::Layout MXNotificationItemDelegate::layoutFor(const QStyleOptionViewItem &option,
                                                                         const QModelIndex &index, int width) const
{
    Layout layout;
    // Text starts after the left padding, the icon and one more padding: 8 + 32 + 8 = 48. A
    // 300-pixel item leaves 300 - 48 - 8 = 244 for text; qMax keeps the width at 1 or more for
    // very narrow items.
    const int textX = kPadding * 2 + kIconSize;
    const int textWidth = qMax(1, width - textX - kPadding);
    int y = kPadding;
    const int titleHeight =
        layText(nullptr, titleFont(option), {}, textWidth, index.data(MXNotificationsModel::TitleRole).toString());
    layout.title = QRect(textX, y, textWidth, titleHeight);
    y += titleHeight;
    const int bodyHeight = layText(nullptr, option.font, {}, textWidth,
                                   index.data(MXNotificationsModel::BodyRole).toString(), kMaximumBodyLines);
    layout.body = QRect(textX, y, textWidth, bodyHeight);
    y += bodyHeight;
    const int dateHeight =
        layText(nullptr, dateFont(option), {}, textWidth, index.data(MXNotificationsModel::DateRole).toString(), 1);
    // A two-pixel gap sits above the date only when there is a date; an empty date adds nothing.
    layout.date = QRect(textX, y + (dateHeight > 0 ? 2 : 0), textWidth, dateHeight);
    y += dateHeight + (dateHeight > 0 ? 2 : 0);
    layout.icon = QRect(kPadding, kPadding, kIconSize, kIconSize);
    // The item is at least as tall as the icon's bottom (32 + 8 = 40) plus the bottom padding, so
    // 48 at least. For example, texts ending at y = 70 give 78.
    layout.height = qMax(y, kIconSize + kPadding) + kPadding;
    return layout;
}

QSize MXNotificationItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = itemWidth(option);
    return QSize(width, layoutFor(option, index, width).height);
}

void MXNotificationItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const QRect item = option.rect;
    // paint measures with the view's actual rectangle width, while sizeHint may have measured with
    // a fallback width.
    const Layout layout = layoutFor(option, index, item.width());
    const bool unread = !index.data(MXNotificationsModel::ReadRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (unread)
        painter->fillRect(item, kUnreadBackground);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(item, kHoverBackground);
    // item.bottom() is the rectangle's last row, so the separator sits inside the item rather than
    // on the next one.
    painter->fillRect(QRect(item.left(), item.bottom(), item.width(), 1), kSeparator);
    // From here on, coordinates are relative to the item, matching the rectangles layoutFor
    // returned.
    painter->translate(item.topLeft());

    QImage icon = index.data(MXNotificationsModel::IconRole).value<QImage>();
    if (icon.isNull())
        icon = MXNotificationObject::namedImage(QStringLiteral("notificationsIcon"));
    // The picture is scaled to fit the square and centred: a 64×32 image becomes 32×16, offset 8
    // pixels down.
    const QSize fitted = icon.size().scaled(layout.icon.size(), Qt::KeepAspectRatio);
    const QRect iconRect(layout.icon.topLeft() + QPoint((layout.icon.width() - fitted.width()) / 2,
                                                        (layout.icon.height() - fitted.height()) / 2),
                         fitted);
    painter->drawImage(iconRect, icon);
    if (unread) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kUnreadMarker);
        // The dot sits at x = 2 in the left padding, centred vertically on the icon.
        painter->drawEllipse(QRect(2, layout.icon.center().y() - kUnreadMarkerSize / 2 + 1, kUnreadMarkerSize - 1,
                                   kUnreadMarkerSize - 1));
    }

    painter->setPen(kTitleColour);
    layText(painter, titleFont(option), layout.title.topLeft(), layout.title.width(),
            index.data(MXNotificationsModel::TitleRole).toString());
    painter->setPen(kBodyColour);
    layText(painter, option.font, layout.body.topLeft(), layout.body.width(),
            index.data(MXNotificationsModel::BodyRole).toString(), kMaximumBodyLines);
    painter->setPen(kDateColour);
    const QFont small = dateFont(option);
    // The date is elided here and then laid out with a one-line maximum, so it never wraps.
    const QString date = QFontMetrics(small).elidedText(index.data(MXNotificationsModel::DateRole).toString(),
                                                        Qt::ElideRight, layout.date.width());
    layText(painter, small, layout.date.topLeft(), layout.date.width(), date, 1);
    // Undoes the translation, the render hints, the pen, the brush and the font set above.
    painter->restore();
}
