#pragma once

#include "MXThreePartImage.h"

#include <QObject>
#include <QTextCharFormat>

#include <functional>
#include <memory>

class MXAttributedText;
class MXTheme;

// Row metrics shared by every list: the text styles of the name, date and
// post text taken from the current theme, the height of the name line, what
// a row adds around its text, and the measuring of post texts at the current
// row width. A text is measured in its own laid-out document, which its row
// then draws: a row is laid out once per width. Numbers are single precision.
class MXSharedListController : public QObject
{
    Q_OBJECT
public:
    // The theme's styles of a post's text, looked up once per theme.
    struct TextStyles
    {
        QTextCharFormat main;
        QTextCharFormat mainSelf;
        QTextCharFormat link;
        QTextCharFormat reply;
        QTextCharFormat hash;
        QTextCharFormat source;
        // link, reply and hash with the anchor and cursor of a live link.
        QTextCharFormat linkAnchor;
        QTextCharFormat replyAnchor;
        QTextCharFormat hashAnchor;
    };

    // The room a list gives its vertical scroller.
    static constexpr float kScrollerWidth = 17.0f;
    // No text measures less than this.
    static constexpr float kMinimumTextHeight = 30.0f;
    static constexpr float kCommentIndent = 30.0f;

    // Replaces the text measurement; tests give fixed heights so that they
    // do not depend on the fonts installed. Width is the measuring width.
    using Measure = std::function<float(const MXAttributedText &text, float width)>;

    explicit MXSharedListController(QObject *parent = nullptr);
    ~MXSharedListController() override;

    // Recomputes every number.
    void doInitialSetup();
    // Layout numbers, styles and the name-line height from the theme.
    void redoMaths();
    // Widths from the main window's list area.
    void noteSizeChanged();
    // Draws the bubble template of the current theme at the row width and
    // cuts its three slices; kept while theme, width and look stay the same.
    void createNewThreePartImage();
    const MXThreePartImage &threePartImage() const { return m_threePartImage; }
    QImage startCap() const { return m_threePartImage.startCap(); }
    QImage centerFill() const { return m_threePartImage.centerFill(); }
    QImage endCap() const { return m_threePartImage.endCap(); }

    // Height of an item's text, and of a comment's text, at the current
    // widths; never below kMinimumTextHeight.
    float heightForAttributedString(const MXAttributedText &text);
    float commentHeightForAttributedString(const MXAttributedText &text);
    void setMeasure(Measure measure) { m_measure = std::move(measure); }

    const TextStyles &textStyles() const { return m_textStyles; }
    QTextCharFormat nameAttributes() const { return m_nameAttributes; }
    QTextCharFormat dateAttributes() const { return m_dateAttributes; }
    QTextCharFormat nameAttributesSelf() const { return m_nameAttributesSelf; }
    QTextCharFormat dateAttributesSelf() const { return m_dateAttributesSelf; }

    float textHeight() const { return m_textHeight; }
    float viewBottomMargin() const { return m_viewBottomMargin; }
    float viewAvaXOrigin() const { return m_viewAvaXOrigin; }
    float viewTextXOrigin() const { return m_viewTextXOrigin; }
    float viewTextWidthModifier() const { return m_viewTextWidthModifier; }
    float viewTextHeightModifier() const { return m_viewTextHeightModifier; }
    float viewFinalHeightModifier() const { return m_viewFinalHeightModifier; }
    float currentWidth() const { return m_currentWidth; }
    float sizingWidth() const { return m_sizingWidth; }

private:
    std::shared_ptr<MXTheme> theme() const;
    void computeStyles(const MXTheme &theme);
    float measure(const MXAttributedText &text, float width);

    Measure m_measure;
    TextStyles m_textStyles;
    QTextCharFormat m_nameAttributes;
    QTextCharFormat m_dateAttributes;
    QTextCharFormat m_nameAttributesSelf;
    QTextCharFormat m_dateAttributesSelf;
    float m_currentWidth = 0.0f;
    float m_sizingWidth = 0.0f;
    float m_viewDifferential = 0.0f;
    float m_viewBottomMargin = 0.0f;
    float m_viewAvaXOrigin = 0.0f;
    float m_viewTextXOrigin = 0.0f;
    float m_viewTextWidthModifier = 0.0f;
    float m_viewTextHeightModifier = 0.0f;
    float m_viewFinalHeightModifier = 0.0f;
    float m_textHeight = 0.0f;
    MXThreePartImage m_threePartImage;
    // What the slices were drawn for.
    std::weak_ptr<const MXTheme> m_imageTheme;
    float m_imageWidth = 0.0f;
    qint64 m_imageMode = 0;
    qreal m_imageRatio = 0.0;
};
