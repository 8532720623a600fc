#pragma once

#include <QString>

// A saved timeline or search: what the bookmarks menu lists and opens.
//
// Renaming a loaded bookmark or changing its query saves every bookmark at
// once through the hub's collection controller; a bookmark is not loaded
// while its fields are being read from the file, so loading saves nothing.
// Its kind and service only store: the Collections window saves after a
// kind change itself.
class MXBookmark
{
public:
    // The tab kind of a user's timeline, the kind a new bookmark opens.
    static constexpr int kTimelineRequest = 4;
    // The other kinds a bookmark opens.
    static constexpr int kPlainRequest = 0;
    static constexpr int kSearchRequest = 50;
    static constexpr int kMentionsRequest = 51;
    static constexpr int kFavoritesRequest = 52;

    // Whether a bookmark of this kind opens a tab: the kinds the main window
    // writes. The file is the user's to edit; other kinds open nothing.
    static bool opensTab(int request);

    // "Untitled Bookmark" on the user timeline of "Empty", loaded.
    MXBookmark() = default;
    MXBookmark(const QString &title, const QString &query, int request, int service);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int request() const { return m_request; }
    void setRequest(int request) { m_request = request; }
    int service() const { return m_service; }
    void setService(int service) { m_service = service; }
    bool loaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }

    bool operator==(const MXBookmark &other) const = default;

private:
    void saveIfLoaded() const;

    QString m_title = QStringLiteral("Untitled Bookmark");
    QString m_query = QStringLiteral("Empty");
    int m_request = kTimelineRequest;
    int m_service = 0;
    bool m_loaded = true;
};
