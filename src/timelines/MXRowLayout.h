#pragma once

#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where each control of a post's row stands, in the row's y-up terms (origin
// at the bottom-left corner), from the row's size, the shared list metrics
// and the controls' own fitted sizes. Every frame is integral. The row view
// controller converts the frames once with toWidget() when it places them.
class MXRowLayout
{
public:
    struct Metrics
    {
        float borderWidth = 0.0f;
        int imageSize = 0;
        float textXOrigin = 0.0f;
        float avaXOrigin = 0.0f;
        float bottomMargin = 0.0f;
        float textWidthModifier = 0.0f;
        float textHeightModifier = 0.0f;
        // Height of the name line.
        float textHeight = 0.0f;
        qint64 offsetMode = 0;
    };

    // The sizes the controls have (fitted to their text for the three lines).
    struct Sizes
    {
        QSizeF name;
        QSizeF date;
        QSizeF extra;
        QSizeF unread;
        QSizeF reply;
        QSizeF like;
        QSizeF actions;
        QSizeF indicator;
        QSizeF avatar;
        // The picture strip's height, when the post has one.
        std::optional<float> stripHeight;
    };

    struct Frames
    {
        QRectF text;
        QRectF name;
        QRectF date;
        QRectF avatar;
        QRectF strip;
        QRectF unread;
        QRectF reply;
        QRectF like;
        QRectF actions;
        QRectF extra;
        QRectF indicator;
    };

    static Frames layout(const QSizeF &row, const Metrics &metrics, const Sizes &sizes);
    // Width of the text column of a row that wide.
    static double textColumnWidth(double rowWidth, const Metrics &metrics);

    // The smallest rectangle with whole-point edges that holds the given one;
    // an empty rectangle gives the zero rectangle.
    static QRectF integral(const QRectF &rect);
    // A y-up frame inside a parent of that height, in widget coordinates.
    static QRect toWidget(const QRectF &frame, double parentHeight);

    static constexpr double kTextBottomBase = 28.0;
    static constexpr double kStripGap = 2.0;
    static constexpr double kNameGap = 1.0;
    static constexpr double kDateGap = 15.0;
    static constexpr double kDateRightBase = 24.0;
    static constexpr double kDateWidthAllowance = 17.0;
    static constexpr double kAvatarTopGap = 5.0;
    static constexpr double kAvatarNameGap = 2.0;
    static constexpr double kStripNarrowing = 10.0;
    static constexpr double kUnreadRight = 23.0;
    static constexpr double kReplyRight = 43.0;
    static constexpr double kLikeRight = 65.0;
    static constexpr double kActionsRight = 82.0;
    static constexpr double kExtraNarrowing = 82.0;
    static constexpr double kTextColumnGap = 5.0;
};
