#pragma once

#include "MXThemeObject.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QTextCharFormat>

#include <memory>
#include <optional>

// The look every timeline list draws with: bubble colours, borders,
// gradients, shadow, avatar size and the text styles. Made from the built-in
// base file with the user's chosen file laid over it; it does not change
// afterwards (a theme change makes a new object).
class MXTheme : public MXThemeObject
{
public:
    // Offset (0, -2) is in y-up units: the shadow falls 2 points below.
    struct Shadow {
        QColor color;
        double blur = 0.0;
        QPointF offset;
    };

    static constexpr double kShadowOffsetY = -2.0;

    // The base theme with the given dictionary laid over it; nothing gives
    // the base theme alone.
    explicit MXTheme(const std::optional<QVariantMap> &overlay = std::nullopt);
    static std::shared_ptr<MXTheme> builtIn();
    // The hub's current theme; the built-in look when no hub runs (a row or
    // a view made on its own).
    static std::shared_ptr<MXTheme> current();

    void loadTheme(const QVariantMap &dictionary) override;

    QString title() const { return m_title; }
    QString creator() const { return m_creator; }

    int imageSize() const { return m_imageSize; }
    int imageRounding() const { return m_imageRounding; }

    QColor borderColor() const { return m_borderColor; }
    float borderWidth() const { return m_borderWidth; }
    int borderRounding() const { return m_borderRounding; }
    QColor navTopBorder() const { return m_navTopBorder; }
    QColor navBotBorder() const { return m_navBotBorder; }

    QColor tableBGColor() const { return m_tableBGColor; }
    QColor tweetBGColor() const { return m_tweetBGColor; }
    // Read from the files but drawn by nothing yet.
    QColor commentBGColor() const { return m_commentBGColor; }
    QColor selectedBGColor() const { return m_selectedBGColor; }
    QColor focusedBGColor() const { return m_focusedBGColor; }

    const std::optional<Shadow> &shadow() const { return m_shadow; }
    QColor shadowColor() const { return m_shadowColor; }
    double shadowBlur() const { return m_shadowBlur; }

    const std::optional<DoubleGradient> &gradients() const { return m_gradients; }
    const std::optional<Gradient> &navGradient() const { return m_navGradient; }

    QTextCharFormat mainAttributes() const { return m_mainAttributes; }
    QTextCharFormat usernameAttributes() const { return m_usernameAttributes; }
    QTextCharFormat dateAttributes() const { return m_dateAttributes; }
    QTextCharFormat replyAttributes() const { return m_replyAttributes; }
    QTextCharFormat hashAttributes() const { return m_hashAttributes; }
    QTextCharFormat linkAttributes() const { return m_linkAttributes; }
    QTextCharFormat sourceAttributes() const { return m_sourceAttributes; }
    // Colour only: the user's own posts.
    QTextCharFormat mainAttributesSelf() const { return m_mainAttributesSelf; }
    QTextCharFormat usernameAttributesSelf() const { return m_usernameAttributesSelf; }
    QTextCharFormat dateAttributesSelf() const { return m_dateAttributesSelf; }
    // Font only: comment rows.
    QTextCharFormat commentMainAttributes() const { return m_commentMainAttributes; }
    QTextCharFormat commentUsernameAttributes() const { return m_commentUsernameAttributes; }
    QTextCharFormat commentDateAttributes() const { return m_commentDateAttributes; }
    // The main text colour with its "alpha", for the composer.
    QColor mainColor() const { return m_mainColor; }

    // Defaults of the selected and hovered rows when a file names no colour.
    static QColor defaultSelectedColor();
    static QColor defaultFocusedColor();

private:
    void loadNames(const QVariantMap &dictionary);
    void loadImage(const QVariantMap &image);
    void loadBorder(const QVariantMap &border);
    void loadNavBorder(const QVariantMap &navBorder);
    void loadBackground(const QVariantMap &background);
    void loadShadow(const std::optional<QVariantMap> &shadow);
    void loadGradients(const std::optional<QVariantMap> &gradients);
    void loadText(const QVariantMap &text);

    QString m_title;
    QString m_creator;
    int m_imageSize = 0;
    int m_imageRounding = 0;
    QColor m_borderColor = Qt::black;
    float m_borderWidth = 0.0f;
    int m_borderRounding = 0;
    QColor m_navTopBorder = Qt::black;
    QColor m_navBotBorder = Qt::black;
    QColor m_tableBGColor = Qt::black;
    QColor m_tweetBGColor = Qt::black;
    QColor m_commentBGColor = Qt::black;
    QColor m_selectedBGColor = defaultSelectedColor();
    QColor m_focusedBGColor = defaultFocusedColor();
    std::optional<Shadow> m_shadow;
    QColor m_shadowColor;
    double m_shadowBlur = 0.0;
    std::optional<DoubleGradient> m_gradients;
    std::optional<Gradient> m_navGradient;
    QTextCharFormat m_mainAttributes;
    QTextCharFormat m_usernameAttributes;
    QTextCharFormat m_dateAttributes;
    QTextCharFormat m_replyAttributes;
    QTextCharFormat m_hashAttributes;
    QTextCharFormat m_linkAttributes;
    QTextCharFormat m_sourceAttributes;
    QTextCharFormat m_mainAttributesSelf;
    QTextCharFormat m_usernameAttributesSelf;
    QTextCharFormat m_dateAttributesSelf;
    QTextCharFormat m_commentMainAttributes;
    QTextCharFormat m_commentUsernameAttributes;
    QTextCharFormat m_commentDateAttributes;
    QColor m_mainColor = Qt::black;
};
