#pragma once

#include <QFont>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class MXWindowController;
class QAction;
class QMenu;
class QPainter;
class QSystemTrayIcon;

// The status item: an icon in the desktop's tray with the unread counts of
// the three feeds (statuses, direct messages, social-network posts), drawn as
// one badge per feed with unread items, and a menu that states the counts in
// words and lists the current trends. The same menu stands in for the dock
// menu. Where the desktop has no tray the item is still kept up to date, so
// the program behaves the same.
class MXStatusBarController : public QObject
{
    Q_OBJECT
public:
    enum Tag { TweetsItem = 0, MessagesItem = 1, PostsItem = 2 };

    static constexpr int kPlainIconSize = 18;
    static constexpr int kFeedIconSize = 32;
    // The badge picture is composed at double size and shown at half.
    static constexpr int kComposedHeight = 44;
    static constexpr int kFontPixelSize = 26;
    static constexpr qreal kFeedIconOpacity = 0.8;
    static constexpr qreal kEngravingWhite = 0.65;
    // Where each part of a badge stands, measured upwards from the foot of
    // the composed picture.
    static constexpr int kFeedIconBottom = 4;
    static constexpr int kCountLeft = 38;
    static constexpr int kEngravingBottom = 1;
    static constexpr int kCountBottom = 3;
    static constexpr int kBadgeIconWidth = 32;
    static constexpr int kBadgeGap = 22;
    static constexpr int kBadgeWidth = 54;    // icon, gap and the space after a count
    static constexpr int kBadgeTrim = 14;
    static constexpr int kFirstBadgeLeft = 1;

    explicit MXStatusBarController(QObject *parent = nullptr);
    ~MXStatusBarController() override;

    // Makes the item and its menu when "showStatusBar" is 1.
    void load();
    // Follows the settings: makes or removes the item, then refreshes it.
    void reload();
    // Refreshes the menu titles and the picture from the hub's counts.
    void updateCountItems();
    // The item's menu; none while the item is off.
    QMenu *menu() const { return m_menu.get(); }
    // Replaces everything below the three count items by a separator and
    // copies of the given items.
    void addMenuItems(const QList<QAction *> &items);
    // Draws one feed's badge at x into the picture being composed and
    // answers where the next one starts.
    float drawNumber(int count, const QIcon &image, float startLoc, QPainter &painter) const;

    QSystemTrayIcon *statusItem() const { return m_statusItem.get(); }
    bool showStatus() const { return m_showStatus; }
    bool imageStatus() const { return m_imageStatus; }
    // The item's icon, drawn at whatever size and pixel ratio it is shown.
    QIcon icon() const { return m_icon; }
    // The size the icon is meant to be shown at: 18 by 18 plain, or half the
    // composed badge picture.
    QSize pictureSize() const { return m_pictureSize; }
    // The icon drawn at its own size and the pixel ratio given.
    QImage picture(qreal devicePixelRatio = 2.0) const;

private:
    void readSettings();
    void makeItem();
    void removeItem();
    void setPlainPicture();
    void setBadgePicture(int tw, int dm, int fb);
    // The badges of the feeds with unread items, left to right.
    void drawBadges(int tw, int dm, int fb, QPainter &painter) const;
    void itemChosen(Tag tag);
    // Shows, raises and un-minimises the main window; answers its controller.
    MXWindowController *presentWindow();

    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<QMenu> m_menu;
    QIcon m_twIcon;
    QIcon m_dmIcon;
    QIcon m_fbIcon;
    QIcon m_plainIcon;
    QIcon m_icon;
    QSize m_pictureSize;
    QFont m_font;
    bool m_showStatus = false;
    bool m_imageStatus = false;
};
