#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

class MXTheme;

// An author's picture in a row, clipped to a square with the theme's image
// corner radius and, in the avatar-beside-the-bubble look, set on a shadowed
// plate. The prepared picture is kept; the given one is not changed.
class MXAvatarView : public QWidget
{
    Q_OBJECT
public:
    // The view's side; a theme may ask for a smaller avatar, never a bigger one.
    static constexpr int kViewSize = 48;
    static constexpr int kMaximumSize = 48;
    static constexpr int kCanvasMargin = 4;
    static constexpr int kPictureX = 2;
    static constexpr int kPictureY = 4;
    static constexpr double kCommentScale = 0.75;
    // A view showing this little or less draws nothing.
    static constexpr int kHiddenHeight = 5;

    explicit MXAvatarView(QWidget *parent = nullptr);

    // Prepares the picture with the row's theme and shows it.
    void setImage(const QImage &picture);
    QImage image() const { return m_image; }
    // The avatar's side in points.
    int avatarSize() const { return m_size; }

    // The prepared canvas for a picture: (size + 4) square with the picture
    // at (2, 4) y-up, scaled to size x size. Exposed for tests.
    static QImage prepare(const QImage &picture, const MXTheme &theme, int size, bool plate, qreal ratio);
    // The same, shared by every row that shows the picture in that look.
    static QImage preparedShared(const QImage &picture, const MXTheme &theme, int size, bool plate, qreal ratio);
    // The drawn size for a theme in an item row or a comment row.
    static int sizeFor(const MXTheme &theme, bool comment);

    QSize sizeHint() const override { return {kViewSize, kViewSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<MXTheme> theme() const;

    QImage m_image;
    int m_size = kMaximumSize;
};
