#pragma once

#include "MXBubbleGeometry.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class MXTheme;
class QPropertyAnimation;

// The root view of every timeline row: it paints the row's background and the
// speech bubble behind the row's controls, and passes clicks and keys to its
// controller. Item rows stand on the shared bubble slices of the current
// theme; comment-type rows and the preferences' sample row draw a bubble of
// their own, rendered once per size and theme.
class MXListView : public QWidget
{
    Q_OBJECT
public:
    explicit MXListView(QWidget *parent = nullptr);
    ~MXListView() override;

    // Receives the row's mouse and key events (as Qt events); none ignores
    // them.
    QObject *controller() const { return m_controller; }
    void setController(QObject *controller) { m_controller = controller; }

    std::shared_ptr<MXTheme> targetTheme() const { return m_targetTheme; }
    void setTargetTheme(std::shared_ptr<MXTheme> theme) { m_targetTheme = std::move(theme); }
    // Reads the border, tail, shadow and gradient values of the target theme
    // and drops the bubble rendered before, so the row repaints whole.
    void resetColors();

    bool comment() const { return m_comment; }
    void setComment(bool comment) { m_comment = comment; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // A row that never has a tail and is indented further (more comments).
    bool noOffset() const { return m_noOffset; }
    void setNoOffset(bool noOffset);
    // The preferences' sample row draws its own bubble.
    bool isPreview() const { return m_preview; }
    void setPreview(bool preview) { m_preview = preview; }

    // Background over the theme's table colour, while the pointer is over
    // the row; an invalid colour removes it.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    float borderWidth() const { return m_borderWidth; }
    double xOffset() const { return m_xOffset; }
    int angle() const { return m_angle; }
    bool hasShadow() const { return m_hasShadow; }
    bool hasGradients() const { return m_grad; }

    // Fades the whole row to the opacity, from wherever the last fade
    // stopped (a filtered-out row is dimmed, and brought back).
    void fadeTo(double opacity);
    double rowOpacity() const;
    static constexpr int kFadeMs = 250;

    // The row's own bubble (y-up paths) for the rectangle.
    void recalcPaths(const QRectF &rect);
    const MXBubbleGeometry::Paths &paths() const { return m_paths; }
    QRectF oldBounds() const { return m_oldBounds; }
    // Renders the row's own bubble into cached().
    void cacheRect();
    QImage cached() const { return m_cached; }
    // The insets and tail step of this row's own bubble.
    MXBubbleGeometry::Input bubbleInput(const QRectF &rect) const;

    static constexpr double kCommentLeftInset = 30.0;
    static constexpr double kMoreCommentsLeftInset = 110.0;
    static constexpr double kCommentRightInset = 5.0;
    static constexpr double kPreviewLeftInset = 3.0;
    static constexpr double kPreviewRightInset = 2.0;
    // A comment row whose tail is exactly this wide draws it flat.
    static constexpr double kFlatTailWidth = 42.0;

Q_SIGNALS:
    // The pointer entered or left the row.
    void entered();
    void left();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool drawsOwnBubble() const;
    std::shared_ptr<MXTheme> theme() const;
    void forward(QEvent *event);

    QPointer<QObject> m_controller;
    QPointer<QPropertyAnimation> m_fade;
    std::shared_ptr<MXTheme> m_targetTheme;
    MXBubbleGeometry::Paths m_paths;
    QRectF m_oldBounds;
    QColor m_backgroundColor;
    QImage m_cached;
    float m_borderWidth = 0.0f;
    double m_xOffset = 0.0;
    int m_angle = 0;
    bool m_selected = false;
    bool m_hasShadow = false;
    bool m_grad = false;
    bool m_comment = false;
    bool m_noOffset = false;
    bool m_preview = false;
};
