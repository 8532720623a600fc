#pragma once

#include "MXBookmark.h"
#include "net/KPTwitterEngineDelegate.h"
#include "net/MXFacebookDelegate.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <optional>


// What the user collects and who is signed in: the bookmarks (kept in
// "bookmarks.xml" in the support folder and edited in the Collections
// window), the signed-in account's lists and saved searches, the signed-in
// microblogging screen name and social-network user id, and the social
// network's profiles met so far.
//
// A bookmarks file that cannot be read is never overwritten: it is moved
// aside and the bookmarks start empty.
class MXCollectionController : public QObject, public KPTwitterEngineDelegate, public MXFacebookDelegate
{
    Q_OBJECT
public:
    // Index requests the main microblogging tab sends with this controller
    // as delegate.
    static constexpr qint32 kListSubscriptionsType = 501;
    static constexpr qint32 kOwnListsType = 502;
    static constexpr qint32 kSavedSearchesType = 503;

    explicit MXCollectionController(QObject *parent = nullptr);
    ~MXCollectionController() override;

    // The bookmarks in menu order. The main window appends to the list
    // directly and then calls saveBookmarks().
    const QList<MXBookmark> &bookmarks() const { return m_bookmarks; }
    QList<MXBookmark> &bookmarks() { return m_bookmarks; }
    // Replaces the bookmarks and saves them.
    void setBookmarks(const QList<MXBookmark> &bookmarks);

    // Reads "bookmarks.xml", first writing the default bookmark when there is
    // no file, and saves what it read (which completes missing services).
    void loadBookmarks();
    // Writes the file, rebuilds the bookmarks menu and tells the Collections
    // window.
    void saveBookmarks();
    // Only writes the file (a save tried again after a failure); true when
    // the bookmarks are on disk.
    bool writeBookmarks();
    // A bookmarks file that could not be read at loading (empty when it
    // read well), and where it was put aside (empty when it stays in place,
    // and the bookmarks are then not saved at all).
    QString unreadableFile() const { return m_unreadableFile; }
    QString unreadableFileKeptAs() const { return m_unreadableFileKeptAs; }

    // The Collections window changed a bookmark's kind.
    void bookmarkRequestChange();

    // The signed-in account's own lists followed by the lists it follows.
    QJsonArray lists() const;
    QJsonArray searches() const { return m_searches; }

    QString TWSN() const { return m_twsn; }
    void setTWSN(const QString &name) { m_twsn = name; }
    QString FBUID() const { return m_fbuid; }
    void setFBUID(const QString &uid) { m_fbuid = uid; }

    // Social-network profiles {"id", "name", "pic_square"} by user id.
    const QHash<QString, QJsonObject> &profiles() const { return m_profiles; }
    void addProfile(const QString &uid, const QJsonObject &profile) { m_profiles.insert(uid, profile); }

    // The default bookmark of a new bookmarks file.
    static MXBookmark defaultBookmark();

    // Microblogging engine: lists and saved searches; the rest is ignored.
    void indexReceived(const QJsonValue &index, qint32 type) override;
    void requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request) override;
    void requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error) override;
    void statusesReceived(const QJsonValue &statuses, const std::shared_ptr<MXTwitterRequest> &request) override;
    // Social-network engine: nothing is asked of it from here.
    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request) override;

Q_SIGNALS:
    // For the main window's lists and searches menus.
    void listsChanged(const QJsonArray &lists);
    void searchesChanged(const QJsonArray &searches);
    // The bookmarks were saved: the Collections window shows them again.
    void bookmarksChanged();
    // Writing the bookmarks file failed; the file on disk is the old one.
    void saveFailed(const QString &error);
    // The bookmarks as held are on disk.
    void saved();

private:
    bool writeDefaultFile(const QString &file);
    std::optional<QList<MXBookmark>> readFile(const QString &file) const;
    void putUnreadableFileAside(const QString &file);
    void showBookmarks();

    QList<MXBookmark> m_bookmarks;
    QJsonArray m_ownLists;
    QJsonArray m_subscribedLists;
    QJsonArray m_searches;
    QString m_twsn;
    QString m_fbuid;
    QHash<QString, QJsonObject> m_profiles;
    // Set when an unreadable file could not be moved aside: it stays, so
    // nothing may be written over it.
    bool m_fileIsKept = false;
    QString m_unreadableFile;
    QString m_unreadableFileKeptAs;
    // The last write failed: the system log was told already.
    bool m_saveFailing = false;
};
