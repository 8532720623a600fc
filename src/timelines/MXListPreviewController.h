#pragma once

#include "MXRowLayout.h"
#include "platform/MXAttributedText.h"

#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <memory>

class MXAvatarView;
class MXListView;
class MXRowButton;
class MXTextFieldCell;
class MXTextView;
class MXTheme;
class QLabel;

// The sample post of the preferences' appearance pane: one microblogging
// status drawn with the theme being previewed (the hub's previewTheme), so
// that the user sees its colours, fonts, border, avatar and gradients before
// applying it. It is item and row in one, with numbers of its own, and none
// of a timeline row's behaviour: no selection, no read state, no actions,
// links that lead nowhere and a time that is never refreshed.
class MXListPreviewController : public QObject
{
    Q_OBJECT
public:
    // Between the row's top edge and the bottom of its name line, the text,
    // and the buttons' line, in the row's own y-up terms (b is the border).
    static constexpr float kTextBottom = 28.0f;          // text at y = b + 28
    static constexpr float kChromeHeight = 36.0f;        // + 2.5 b + the name line
    static constexpr float kBorderShare = 2.5f;
    static constexpr float kButtonLine = 8.0f;           // buttons at y = floor(b + 8)
    static constexpr float kMinimumTextHeight = 30.0f;
    static constexpr float kMeasureNarrowing = 14.0f;
    static constexpr float kExtraNarrowing = 68.0f;
    static constexpr float kDateGap = 15.0f;
    static constexpr float kDateRight = 24.0f;
    static constexpr float kDateAllowance = 17.0f;
    static constexpr float kUnreadRight = 21.0f;
    static constexpr float kReplyRight = 39.0f;
    static constexpr float kActionsRight = 78.0f;
    static constexpr float kAvatarTopGap = 5.0f;
    static constexpr float kTailAvatarDrop = 3.0f;
    static constexpr int kIndicatorSize = 16;

    // The theme values and control sizes one layout pass reads.
    struct Geometry
    {
        float width = 0.0f;
        float height = 0.0f;
        float borderWidth = 0.0f;
        int imageSize = 0;
        qint64 offsetMode = 0;
        // The name line: the taller of the name and date fields, plus 1.
        float textHeight = 0.0f;
        QSizeF name;
        QSizeF date;
        QSizeF extra;
        QSizeF button;
        QSizeF indicator;
        QSizeF avatar;
    };
    // Where every control stands, y-up and on whole points (strip and like
    // stay empty: the sample row has neither).
    static MXRowLayout::Frames layout(const Geometry &geometry);
    // The width of the text column and where it starts.
    static float textWidth(const Geometry &geometry);
    static float textX(const Geometry &geometry);

    // Keeps a copy of the status; the parent is held weakly and not used.
    MXListPreviewController(QObject *parent, const QJsonObject &status);
    ~MXListPreviewController() override;

    // Makes the row's controls, then sets them up (awakeFromNib).
    void loadView();
    MXListView *view() const;

    // Sets everything up again from the kept status with the hub's preview
    // theme: run after each change of the previewed theme.
    void awakeFromNib();
    // Lays the controls out for the row's size now.
    void setPositioning();
    // Measures the text for a row of that width and keeps the row height.
    float rowHeightForWidth(float width);
    float height() const { return m_height; }
    void setHeight(float height) { m_height = height; }

    // Fills the name, date and extra line and the linked text.
    void loadAsTwitter(const QJsonObject &status);
    // The avatar at that address, through the same route as the rows'.
    void handleImage(const QString &url);
    void gotImage(const QImage &image);

    // The actions of the row's buttons: the sample row does nothing.
    void reply() {}
    void like() {}
    void markRead() {}
    void actionMenu() {}

    QJsonObject details() const { return m_details; }
    const MXAttributedText &storage() const { return m_storage; }
    bool retweet() const { return m_retweet; }
    bool message() const { return m_message; }
    bool alreadyLoaded() const { return m_alreadyLoaded; }
    float textHeight() const { return m_textHeight; }
    float differential() const { return m_differential; }
    std::shared_ptr<MXTheme> theme() const;

    MXTextFieldCell *userField() const { return m_userField; }
    MXTextFieldCell *dateField() const { return m_dateField; }
    MXTextFieldCell *extraField() const { return m_extraField; }
    MXTextView *mainTextView() const { return m_mainTextView; }
    MXAvatarView *avatar() const { return m_avatar; }
    QLabel *specialIndicator() const { return m_specialIndicator; }
    MXRowButton *newTweet() const { return m_newTweet; }
    MXRowButton *replyButton() const { return m_replyButton; }
    // The sample row has no like button: null once set up.
    MXRowButton *likeButton() const { return m_likeButton; }
    MXRowButton *actionMenuButton() const { return m_actionMenu; }

    // A link of the text was clicked: the click is taken and nothing happens.
    bool textViewClickedOnLink(const QString &link);

private:
    void makeWidgets();
    void bindIcons();
    void bindFields(const MXTheme &theme);
    QString extraLine(const QJsonObject &status, const QJsonObject &shown) const;
    void linkText(const MXTheme &theme, const QString &author, const QString &statusText);
    Geometry geometry() const;
    void place(QWidget *widget, const QRectF &frame) const;

    QJsonObject m_details;
    MXAttributedText m_storage;
    QPointer<QObject> m_parent;
    QPointer<MXListView> m_view;
    MXTextFieldCell *m_userField = nullptr;
    MXTextFieldCell *m_dateField = nullptr;
    MXTextFieldCell *m_extraField = nullptr;
    MXTextView *m_mainTextView = nullptr;
    MXAvatarView *m_avatar = nullptr;
    QLabel *m_specialIndicator = nullptr;
    MXRowButton *m_newTweet = nullptr;
    MXRowButton *m_replyButton = nullptr;
    MXRowButton *m_likeButton = nullptr;
    MXRowButton *m_actionMenu = nullptr;
    QImage m_avatarImage;
    QString m_fetchingURL;
    bool m_retweet = false;
    bool m_message = false;
    bool m_alreadyLoaded = false;
    float m_textHeight = 0.0f;
    float m_differential = 0.0f;
    float m_height = 0.0f;
};
