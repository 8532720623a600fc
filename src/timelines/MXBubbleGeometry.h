#pragma once

#include <QPainterPath>
#include <QTransform>

// The speech bubble behind a timeline row, in the row's y-up terms (origin at
// the bottom-left corner): its outline with an optional speech tail on the
// left, and the two rim bands under its top and above its bottom edge. The
// numbers are the ones every row type and the shared bubble template use;
// callers convert the paths once with toWidget() where they paint.
class MXBubbleGeometry
{
public:
    struct Input
    {
        double width = 0.0;
        double height = 0.0;
        float borderWidth = 0.0f;
        int cornerRadius = 0;
        // Width of the speech tail; 0 draws none.
        double tailWidth = 0.0;
        // How far the tail's point stands out; tailWidth / 5 unless the row
        // type says otherwise.
        double tailStep = 0.0;
        double leftInset = 0.0;
        double rightInset = 0.0;
        bool shadow = false;
    };

    // The outline's edges: left, right, bottom, top and its height.
    struct Edges
    {
        double left = 0.0;
        double right = 0.0;
        double bottom = 0.0;
        double top = 0.0;
        double height = 0.0;
    };

    struct Paths
    {
        QPainterPath main;
        QPainterPath top;
        QPainterPath bottom;
    };

    // The usual tail step for a tail of that width.
    static double tailStep(double tailWidth) { return tailWidth / kTailStepDivisor; }

    static Edges edges(const Input &input);
    static Paths paths(const Input &input);

    // Turns y-up paths of a view of that height into widget coordinates.
    static QTransform toWidget(double height);

    static constexpr double kTailStepDivisor = 5.0;

private:
    static QPainterPath outline(const Input &input, const Edges &e);
    static QPainterPath topBand(const Input &input, const Edges &e);
    static QPainterPath bottomBand(const Input &input, const Edges &e);
};
