#pragma once

#include "MXRowLayout.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class MXAnimatedButton;
class MXAvatarView;
class MXListObjectController;
class MXListView;
class MXRowButton;
class MXTextFieldCell;
class MXTextView;
class MXTheme;
class QLabel;
class QMenu;

// The row of one post: name, relative time, text with live links, extra
// line, avatar, indicator, unread marker and the reply, like and actions
// buttons, filled from the item and laid out from the shared list metrics
// whenever the row changes size. The item owns this controller; the
// controller owns the row's widgets and refers to the item without owning it.
class MXListViewController : public QObject
{
    Q_OBJECT
public:
    explicit MXListViewController(QObject *parent = nullptr);
    ~MXListViewController() override;

    MXListObjectController *object() const;
    void setObject(MXListObjectController *object);

    // Makes the row's widgets the first time, then binds them to the item.
    void loadView();
    bool isViewLoaded() const;
    MXListView *view() const;

    // Binds the controls to the item and the current theme; running it again
    // (after a theme change) makes nothing twice.
    void awakeFromNib();
    // Places the row at the item's frame and lays out every control.
    void setPositioning();
    // Shows the like summary of a social-network post.
    void setLikes();
    // Shows whether a microblogging post is a favourite.
    void showFavorite();
    void setTrackingRect();
    void clearTrackingRect();
    bool isTracking() const { return m_tracking; }
    // Shows the picture at the avatar's corner (an application's icon).
    void showIndicator(const QImage &picture);
    // Removes a filter's highlight from the row.
    void restoreText();
    // Lets go of the item and the widgets before the row is discarded.
    void prepRelease();

    QString content() const;
    QWidget *window() const;
    // The actions button was pressed: the item's actions menu opens.
    void actionMenu();
    // The actions menu becomes the row's menu on a right click and behind
    // the actions button; it is made when first shown.
    void setActionMenuShown(bool shown) { m_actionMenuShown = shown; }
    QMenu *contextMenu();
    // Fades the whole row to the opacity (a filtered-out row is dimmed).
    void fadeTo(double opacity);
    double rowOpacity() const;

    int imageSize() const { return m_imageSize; }
    MXTextFieldCell *userField() const { return m_userField; }
    MXTextFieldCell *dateField() const { return m_dateField; }
    MXTextFieldCell *extraField() const { return m_extraField; }
    MXTextView *mainTextView() const { return m_mainTextView; }
    MXAvatarView *avatar() const { return m_avatar; }
    QLabel *specialIndicator() const { return m_specialIndicator; }
    MXRowButton *newTweet() const { return m_newTweet; }
    MXRowButton *replyButton() const { return m_replyButton; }
    MXAnimatedButton *likeButton() const { return m_likeButton; }
    MXRowButton *actionMenuButton() const { return m_actionMenu; }
    MXRowButton *favoriteButton() const { return m_favoriteButton; }
    // The actions menu, made when first asked for (the item titles it).
    QMenu *menu();
    QMenu *existingMenu() const { return m_menu; }

    // The frames setPositioning() gives, y-up, for the row's size now.
    MXRowLayout::Frames layoutFrames() const;
    // The wrap width of the post text: the width its height is measured at.
    double textWrapWidth() const;

    // The like summary for a "likes" dictionary, empty when none is shown;
    // sets liked to whether the user likes the post.
    static QString likeSummary(const QVariantMap &likes, bool *liked, bool *canLike);

    static constexpr double kLikedOpacity = 1.0;
    static constexpr double kNotLikedOpacity = 0.4;

Q_SIGNALS:
    // The pointer entered or left the row while it is tracked.
    void mouseEntered();
    void mouseExited();

private:
    void makeWidgets();
    void bindColors(const MXTheme &theme);
    void bindButtons(qint32 service);
    void bindContent();
    void bindAvatar();
    void placeRoot();
    MXRowLayout::Metrics metrics() const;
    MXRowLayout::Sizes fittedSizes() const;
    double wrapWidth(const MXRowLayout::Metrics &metrics) const;
    void place(QWidget *widget, const QRectF &frame) const;
    void followLink(const QString &target);
    void entered();
    void exited();
    void showContextMenu(const QPoint &position);

    QPointer<MXListObjectController> m_object;
    QPointer<MXListView> m_view;
    MXTextFieldCell *m_userField = nullptr;
    MXTextFieldCell *m_dateField = nullptr;
    MXTextFieldCell *m_extraField = nullptr;
    MXTextView *m_mainTextView = nullptr;
    MXAvatarView *m_avatar = nullptr;
    QLabel *m_specialIndicator = nullptr;
    MXRowButton *m_newTweet = nullptr;
    MXRowButton *m_replyButton = nullptr;
    MXAnimatedButton *m_likeButton = nullptr;
    MXRowButton *m_actionMenu = nullptr;
    MXRowButton *m_favoriteButton = nullptr;
    QMenu *m_menu = nullptr;
    int m_imageSize = 0;
    bool m_tracking = false;
    bool m_actionMenuShown = false;
};
