/*
 * Computes the frames of a row's controls in y-up terms from the bottom-left corner. The text
 * column is placed first, then the name line just above it, the date centred on the name line at
 * the right, the avatar from the row's top or from the name line, and the four buttons along the
 * bottom margin, each measured leftward from the right edge. Every rectangle goes through
 * integral() as soon as it is made, so the frames built on it start from whole-point edges.
 */
#include "MXRowLayout.h"

#include "MXListMetrics.h"

#include <cmath>

QRectF MXRowLayout::integral(const QRectF &rect)
{
    // A zero or negative width or height gives the null rectangle (0, 0, 0, 0).
    if (rect.width() <= 0.0 || rect.height() <= 0.0)
        return QRectF();
    // Edges move outward: {1.3, 2.6, 4.5, 1.0} spans 1.3 to 5.8 across and 2.6 to 3.6 up, giving
    // {1, 2, 5, 2}.
    const double left = std::floor(rect.left());
    const double bottom = std::floor(rect.top());
    return QRectF(left, bottom, std::ceil(rect.left() + rect.width()) - left,
                  std::ceil(rect.top() + rect.height()) - bottom);
}

QRect MXRowLayout::toWidget(const QRectF &frame, double parentHeight)
{
    // Flips y: a frame at y 10 and 20 high, in a parent 100 high, has its widget top at 100 − 30 =
    // 70.
    return QRectF(frame.x(), parentHeight - (frame.y() + frame.height()), frame.width(), frame.height()).toRect();
}

double MXRowLayout::textColumnWidth(double rowWidth, const Metrics &m)
{
    return rowWidth - m.imageSize - double(m.textWidthModifier) - kTextColumnGap;
}

MXRowLayout::Frames MXRowLayout::layout(const QSizeF &row, const Metrics &m, const Sizes &sizes)
{
    const double W = row.width();
    const double H = row.height();
    const double b = m.borderWidth;
    const double s = m.imageSize;
    const double tx = m.textXOrigin;
    const double strip = sizes.stripHeight ? double(*sizes.stripHeight) : 0.0;
    const double tw = textColumnWidth(W, m);
    Frames f;

    // With a picture strip the text sits above the strip and its gap; the strip itself takes the
    // text's old base.
    const double textY = sizes.stripHeight ? b + kTextBottomBase + strip + kStripGap : b + kTextBottomBase;
    f.text = integral({tx, textY, tw, H - (double(m.textHeight) + double(m.textHeightModifier)) - strip});

    const double nameY = f.text.y() + f.text.height() + kNameGap;
    f.name = integral({tx, nameY, (W - tx) - (sizes.date.width() + kDateGap), sizes.name.height()});

    const double dateX = W - std::floor(b + kDateRightBase) - (sizes.date.width() - kDateWidthAllowance);
    const double dateY = f.name.y() + f.name.height() / 2.0 - sizes.date.height() / 2.0;
    f.date = integral({dateX, dateY, sizes.date.width(), sizes.date.height()});

    // In tail mode the avatar hangs from the row's top; otherwise its top lies two points under
    // the top of the name line.
    const double avatarY = m.offsetMode == MXListMetrics::kTailMode ? std::floor(H) - s - kAvatarTopGap
                                                                    : f.name.y() + f.name.height() - s - kAvatarNameGap;
    f.avatar = integral({double(m.avaXOrigin), avatarY, sizes.avatar.width(), sizes.avatar.height()});

    if (sizes.stripHeight)
        f.strip = integral({tx, b + kTextBottomBase, tw - kStripNarrowing, strip});

    const double y = m.bottomMargin;
    auto button = [&](const QSizeF &size, double fromRight) {
        // The border plus the button's distance is floored before being taken from the width, so
        // every button's left edge is a whole point.
        return integral({W - std::floor(b + fromRight), y, size.width(), size.height()});
    };
    f.unread = button(sizes.unread, kUnreadRight);
    f.reply = button(sizes.reply, kReplyRight);
    f.like = button(sizes.like, kLikeRight);
    f.actions = button(sizes.actions, kActionsRight);

    const double extraY = y + sizes.unread.height() / 2.0 - sizes.extra.height() / 2.0;
    f.extra = integral({tx, extraY, tw - kExtraNarrowing, sizes.extra.height()});

    f.indicator = integral({double(m.avaXOrigin) + s - sizes.indicator.width(), y, sizes.indicator.width(),
                            sizes.indicator.height()});
    return f;
}
