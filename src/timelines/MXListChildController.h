#pragma once

#include "MXListView.h"
#include "platform/MXAttributedText.h"

#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTextCharFormat>

class MXAvatarView;
class MXTextFieldCell;
class MXTextView;

// One comment under a social-network post: a small indented row with the
// commenter's name and picture, the relative time and the comment's text.
// The post's item makes it and owns it; the list sizes it and stacks it
// under its post. Comments never count as unread.
class MXListChildController : public QObject
{
    Q_OBJECT
public:
    // The numbers a comment row is laid out from (y-up, in points).
    struct Metrics
    {
        float borderWidth = 0.0f;   // the theme's, now
        int themeImageSize = 0;     // the theme's avatar size
        int imageSize = 0;          // the comment's avatar size
        float rowBorderWidth = 0.0f;   // the theme's when the row was made
        float textXOrigin = 0.0f;
        float avaXOrigin = 0.0f;
        float textWidthModifier = 0.0f;
        qint64 offsetMode = 0;
    };
    struct Frames
    {
        float textHeight = 0.0f;   // the name line's
        QRectF text;
        QRectF name;
        QRectF date;
        QRectF avatar;
        float minHeight = 0.0f;
    };
    // Where the controls of a row that size stand; every frame integral.
    static Frames layout(const QSizeF &row, const Metrics &metrics, const QSizeF &nameSize, const QSizeF &dateSize,
                         const QSizeF &avatarSize);
    // The row's height for a comment text that measured textHeight.
    static float rowHeight(float minHeight, float textHeight, float measured, float rowBorderWidth);

    // A comment's avatar is this share of the theme's.
    static constexpr double kAvatarScale = 0.75;
    static constexpr double kIndent = 30.0;
    static constexpr double kTextBottom = 5.0;
    static constexpr double kTextWidthAllowance = 45.0;
    static constexpr double kTextHeightBase = 12.0;
    static constexpr double kBorderShare = 2.5;
    static constexpr double kNameGap = 1.0;
    static constexpr double kDateGap = 15.0;
    static constexpr double kDateRightBase = 24.0;
    static constexpr double kDateWidthAllowance = 17.0;
    static constexpr double kAvatarTopGap = 5.0;
    static constexpr double kAvatarNameGap = 1.0;
    static constexpr double kMinimumHeightBase = 10.0;

    explicit MXListChildController(QObject *parent = nullptr);
    ~MXListChildController() override;

    // Makes the row's widgets the first time and prepares them; the list
    // does it when it first places the row, until then the row is data.
    void loadView();
    MXListView *view() const { return m_view; }
    // Prepares the row for the current theme; running it again makes
    // nothing twice.
    void awakeFromNib();
    // Takes the current theme in place: its sizes and styles, then the row.
    void updateTheme();
    // Fills the row from one comment: "fromid", "text", "time".
    void loadDict(const QJsonObject &comment);

    void setAttributes();
    void setMainAttributesWithString(const QString &text);
    // The relative time of the comment, again.
    void setDate();
    static QString fancyDate(const QDateTime &date);
    // The commenter's picture through the image cache.
    void handleImage(const QString &url);
    // A null picture (no picture in the download) leaves the avatar empty.
    void gotImage(const QImage &picture);

    // Lays the controls out for the row's size now.
    void setPositioning();
    // Sets the row's height from the measured height of its text.
    void rowHeightForWidth(float measured);

    // The list's filter: highlights where the text is and dims a row
    // without it, until restoreAttributes().
    bool containsText(const QString &text);
    void restoreText();
    void restoreAlpha();
    void restoreAttributes();
    bool isDimmed() const { return m_dimmed; }

    const MXAttributedText &textContent() const { return m_storage; }
    // What a screen reader says for the row.
    QString content() const;
    // Lets go of the text, the details and the widgets before the row goes.
    void prepRelease();

    QString userID() const { return m_userID; }
    QString name() const { return m_name; }
    QString dateText() const { return m_dateText; }
    QDateTime date() const { return m_date; }
    QJsonObject details() const { return m_details; }
    bool isSelf() const { return m_isSelf; }
    float borderWidth() const { return m_borderWidth; }
    int imageSize() const { return m_imageSize; }
    float textHeight() const { return m_textHeight; }
    float minHeight() const { return m_minHeight; }
    float rowHeight() const { return m_rowHeight; }
    void setRowHeight(float height) { m_rowHeight = height; }
    bool read() const { return m_read; }
    void setRead(bool read) { m_read = read; }
    bool inView() const { return m_inView; }
    void setInView(bool inView) { m_inView = inView; }
    QObject *object() { return this; }

    MXTextFieldCell *userField() const { return m_userField; }
    MXTextFieldCell *dateField() const { return m_dateField; }
    MXTextView *mainTextView() const { return m_mainTextView; }
    MXAvatarView *avatar() const { return m_avatar; }

private:
    // The border and the avatar size the row is made with, from the theme.
    void readThemeSizes();
    Metrics metrics() const;
    QSizeF nameSize() const;
    QSizeF dateSize() const;
    void measureNameLine();
    static double lineHeight(const QTextCharFormat &attributes);
    void fadeTo(double opacity);

    QPointer<MXListView> m_view;
    MXTextFieldCell *m_userField = nullptr;
    MXTextFieldCell *m_dateField = nullptr;
    MXTextView *m_mainTextView = nullptr;
    MXAvatarView *m_avatar = nullptr;
    MXAttributedText m_storage;
    QJsonObject m_details;
    QDateTime m_date;
    QString m_userID;
    QString m_name;
    QString m_dateText;
    QImage m_avatarImage;
    float m_borderWidth = 0.0f;
    int m_imageSize = 0;
    float m_textHeight = 0.0f;
    float m_minHeight = 0.0f;
    float m_rowHeight = 0.0f;
    bool m_read = true;
    bool m_inView = false;
    bool m_isSelf = false;
    bool m_dimmed = false;
    // The filter in force on the row; empty when none.
    QString m_filterText;
    QTextCharFormat m_nameAttributes;
    QTextCharFormat m_dateAttributes;
};
