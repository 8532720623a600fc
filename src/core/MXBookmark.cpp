/*
 * Holds one bookmark's fields. Once the bookmark is marked loaded, each title or query change
 * saves the whole bookmark list through the hub's collection controller.
 */
#include "MXBookmark.h"

#include "MXCollectionController.h"
#include "MXMurmex.h"
#include "MXSharedMurmex.h"

MXBookmark::MXBookmark(const QString &title, const QString &query, int request, int service)
    : m_title(title)
    , m_query(query)
    , m_request(request)
    , m_service(service)
{
}

void MXBookmark::setTitle(const QString &title)
{
    m_title = title;
    saveIfLoaded();
}

void MXBookmark::setQuery(const QString &query)
{
    m_query = query;
    saveIfLoaded();
}

void MXBookmark::saveIfLoaded() const
{
    if (!m_loaded)
        return;
    // With no hub or no collection controller yet, the change stays in memory only.
    if (MXMurmex *hub = murmex()) {
        if (MXCollectionController *collections = hub->collectionController())
            collections->saveBookmarks();
    }
}

bool MXBookmark::opensTab(int request)
{
    switch (request) {
    case kPlainRequest:
    case kTimelineRequest:
    case kSearchRequest:
    case kMentionsRequest:
    case kFavoritesRequest:
        return true;
    default:
        return false;
    }
}
