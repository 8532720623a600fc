#pragma once

#include "MXReadingPosition.h"
#include "net/KPTwitterEngineDelegate.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <optional>

class MXGradientBox;
class MXHyperlinkButton;
class MXInsetTextField;
class MXListController;
class MXListEnclosingView;
class MXNoticeBar;
class MXSegmentedControl;
class MXTab;
class MXTheme;
class MXView;
class QKeyEvent;
class QLabel;
class QParallelAnimationGroup;
class QPushButton;
class QScrollArea;

// What one tab shows: a header (as far as the tab kind's layout has them:
// the theme's gradient bar, the account or user name, the chosen segment's
// label, a line of text, an avatar, the segments, paging, a follow toggle,
// wall buttons and a drawer of profile details) over a scroll view whose
// document holds the list the tab shows now. It slides one list in for
// another and stands a still picture in for the list while the window is
// being resized. The tab owns it.
class MXTabContentView : public QObject, public KPTwitterEngineDelegate
{
    Q_OBJECT
public:
    // Which controls a layout has.
    struct Layout
    {
        QStringList segments;   // labels of the segmented control; none without one
        bool name = false;
        bool selectedText = false;
        bool infoString = false;
        bool avatar = false;
        bool pagination = false;
        bool followToggle = false;
        bool drawer = false;
        bool wallButtons = false;
    };
    static Layout layoutFor(const QString &layoutName);

    // The header's text and shadow colours for a theme.
    struct HeaderColors
    {
        QColor text;
        QColor shadow;
        bool shadowBelow = false;
    };
    static HeaderColors headerColors(const MXTheme &theme);
    // The label shown for a segment of a tab.
    static QString segmentLabel(qint32 service, bool mainTab, int segment);
    // The service's larger avatar beside the one a profile names.
    static QString biggerAvatarURL(const QString &url);

    // A switch requested while another runs, or a fitting during one, is
    // tried again this much later.
    static constexpr int kRetryDelayMs = 500;
    static constexpr int kSlideMs = 200;
    // The new list starts growing when the halves are this far apart.
    static constexpr double kGrowStart = 0.6;
    // The new list's picture starts at this share of the area.
    static constexpr double kPopScale = 0.95;
    static constexpr int kNameFontSize = 18;
    static constexpr int kProfileNameFontSize = 14;

    explicit MXTabContentView(const QString &layoutName, QObject *parent = nullptr);
    ~MXTabContentView() override;

    // The layout the tab kind asked for ("MXTwitterMainTab", "MXTextTab", ...).
    QString layoutName() const { return m_layoutName; }
    // The whole content: header and scroll view.
    QWidget *view() const { return m_view; }
    QScrollArea *scrollView() const { return m_scrollView; }
    QWidget *documentView() const { return m_document; }

    MXTab *tab() const;
    void setTab(MXTab *tab);

    // The header's line of text.
    QString string() const;
    void setString(const QString &text);

    // What went wrong with the tab's feed and what the user can do, shown
    // between the header and the list; an empty text hides it.
    QString notice() const;
    void setNotice(const QString &text);
    MXNoticeBar *noticeBar() const { return m_notice; }

    // The profile of a secondary microblogging tab's user. Unless told not
    // to, it asks whether the account follows the user, for Follow.
    QJsonObject information() const { return m_information; }
    void setInformation(const QJsonObject &user, bool askFollowing = true);
    // Why the profile's details are missing, shown atop them in plain text;
    // an empty text hides it. A new profile takes it away.
    QString profileNote() const;
    void setProfileNote(const QString &text);
    // The profile of a social-network wall's owner (its "self" row).
    void setFBInformation(const QJsonObject &row);

    // The page the tab fetches; 1 after loading.
    qint32 page() const { return m_page; }
    void setPage(qint32 page) { m_page = page; }
    // The time bound of the current page of a social-network feed.
    QString pageString() const;
    void updatePage();

    // The list view now shown.
    QWidget *currentView() const;
    void setCurrentView(QWidget *view);
    // Shows a list's view: at once into an empty document, else by the
    // slide of one list into the other.
    void setSubview(QWidget *listView);
    bool inTransition() const { return m_inTransition; }
    // The part of the shown list inside the scroll view, in the list's terms.
    QRect visiblePartOfList() const;
    // Fits the document to the list after every layout.
    void adjustSizes();
    // Home, End, Page Up, Page Down and Space (Shift-Space up) scroll the
    // list as any scroll area does; false for any other key.
    bool scrollByKey(const QKeyEvent *event);
    // A live resize starts: a picture stands in for the list.
    void prepResize();
    bool isShowingSnapshot() const;
    // Where the user was reading in a list the tab has just dropped, for the
    // list that takes its place; taken once.
    void setCarriedReadingPosition(const MXReadingPosition &position) { m_carriedReading = position; }
    MXReadingPosition takeCarriedReadingPosition();

    void closeDrawer();
    bool isDrawerOpen() const;
    // Lets go of the tab, the controls and the lists.
    void close();

    // Controls' actions.
    void setActive(int segment);
    void paginate(int segment);
    void toggleFollowing();
    void writeOnWall();
    void launchAlbums();
    void viewInBrowser();
    void setGradient();
    void setScroller();
    void gotImage(const QImage &image);

    // Controls, for the window and tests; null when the layout has none.
    MXGradientBox *gradientBox() const { return m_gradientBox; }
    MXSegmentedControl *segmentedControl() const { return m_segmentedControl; }
    MXSegmentedControl *pagination() const { return m_pagination; }
    MXInsetTextField *nameField() const { return m_name; }
    MXInsetTextField *selectedText() const { return m_selectedText; }
    MXInsetTextField *infoString() const { return m_infoString; }
    QLabel *avatar() const { return m_avatar; }
    QPushButton *followToggle() const { return m_followToggle; }
    QWidget *drawer() const { return m_drawer; }
    QLabel *drawerField(const QString &name) const;
    MXHyperlinkButton *website() const { return m_website; }

    // Answers to the friendship check and to follow and unfollow.
    void requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request) override;
    void requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error) override;
    void statusesReceived(const QJsonValue &statuses, const std::shared_ptr<MXTwitterRequest> &request) override;
    void userInfoReceived(const QJsonValue &user, const std::shared_ptr<MXTwitterRequest> &request) override;
    void stringReceived(const QString &string) override;

Q_SIGNALS:
    void stringChanged(const QString &text);

private:
    void buildView();
    QWidget *buildHeader();
    void buildDrawer();
    void placeDrawer();
    bool eventFilter(QObject *watched, QEvent *event) override;
    QList<QWidget *> documentSubviews() const;
    MXListController *listOf(QWidget *view) const;
    QRect visibleRect() const;
    void startSlide(QWidget *next);
    void animationDidEnd();
    void setFollowState(bool following);
    void showAvatar(const QString &url);
    void sendFriendshipRequest(qint32 type, const QString &user, bool logged);

    QString m_layoutName;
    Layout m_layout;
    QPointer<MXTab> m_tab;
    QPointer<QWidget> m_view;
    QScrollArea *m_scrollView = nullptr;
    MXNoticeBar *m_notice = nullptr;
    QWidget *m_document = nullptr;
    QPointer<QWidget> m_currentView;
    QPointer<MXView> m_popView;
    QPointer<MXView> m_leftAnimatingView;
    QPointer<MXView> m_rightAnimatingView;
    QPointer<MXView> m_resizingView;
    MXReadingPosition m_carriedReading;
    QPointer<QParallelAnimationGroup> m_slide;
    MXGradientBox *m_gradientBox = nullptr;
    MXSegmentedControl *m_segmentedControl = nullptr;
    MXSegmentedControl *m_pagination = nullptr;
    MXInsetTextField *m_name = nullptr;
    MXInsetTextField *m_selectedText = nullptr;
    MXInsetTextField *m_infoString = nullptr;
    QLabel *m_avatar = nullptr;
    QPushButton *m_followToggle = nullptr;
    QPushButton *m_drawerButton = nullptr;
    QWidget *m_drawer = nullptr;
    QHash<QString, QLabel *> m_drawerFields;
    QLabel *m_profileNote = nullptr;
    MXHyperlinkButton *m_website = nullptr;
    QJsonObject m_information;
    QString m_avatarURL;
    // Page number as text -> the oldest post time of the page before it.
    std::optional<QHash<QString, QString>> m_pageTabs;
    QTimer m_setSubviewRetry;
    QPointer<QWidget> m_pendingSubview;
    QTimer m_adjustRetry;
    qint32 m_page = 1;
    bool m_inTransition = false;
};
