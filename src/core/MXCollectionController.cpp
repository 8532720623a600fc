/*
 * Keeps the bookmark list in step with a property-list file in the support folder, and passes list
 * and saved-search answers from the microblogging engine on to the menus. Loading writes a default
 * file when there is none, reads the file entry by entry, and saves what it read so that missing
 * keys are filled in. A file that does not parse is moved aside; if the move fails, the file is
 * marked kept and no later save writes over it. Each save rebuilds the hub's bookmarks menu and
 * signals the Collections window whether or not the write succeeded, while writeBookmarks only
 * writes.
 */
#include "MXCollectionController.h"

#include "MXLogController.h"
#include "MXMurmex.h"
#include "MXSharedMurmex.h"
#include "MXSupportFolder.h"
#include "net/MXEndpoints.h"
#include "platform/MXPropertyList.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <limits>
#include <utility>

Q_LOGGING_CATEGORY(lcCollections, "murmex.collections", QtInfoMsg)

namespace {

const QString kTitleKey = QStringLiteral("title");
const QString kQueryKey = QStringLiteral("query");
const QString kRequestKey = QStringLiteral("request");
const QString kServiceKey = QStringLiteral("service");
const QString kListsKey = QStringLiteral("lists");
const QString kDefaultTitle = QStringLiteral("Oskar Vell's Timeline");
const QString kSaveError = QStringLiteral("File system error while saving bookmarks");

// Whole numbers only: a text or a real in a user's file counts as missing.
std::optional<int> integerIn(const QVariantMap &dictionary, const QString &key)
{
    const QVariant value = dictionary.value(key);
    // Only a qint64 value is taken, so text such as "4" or a real such as 4.0 counts as missing.
    if (value.typeId() != QMetaType::LongLong)
        return std::nullopt;
    const qint64 number = value.toLongLong();
    // A value outside int's range, such as 3000000000, is dropped rather than truncated, and the
    // bookmark keeps its default.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

std::optional<QString> textIn(const QVariantMap &dictionary, const QString &key)
{
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

MXBookmark bookmarkFrom(const QVariantMap &dictionary)
{
    MXBookmark bookmark;
    bookmark.setLoaded(false);
    // A missing or mistyped key leaves the default constructor's value: an entry with only a title
    // opens the user timeline of "Empty" on service 0.
    if (const auto title = textIn(dictionary, kTitleKey))
        bookmark.setTitle(*title);
    if (const auto query = textIn(dictionary, kQueryKey))
        bookmark.setQuery(*query);
    if (const auto request = integerIn(dictionary, kRequestKey))
        bookmark.setRequest(*request);
    if (const auto service = integerIn(dictionary, kServiceKey))
        bookmark.setService(*service);
    // Marked loaded again before it is returned, so later edits from the Collections window do
    // save.
    bookmark.setLoaded(true);
    return bookmark;
}

QVariantList propertyList(const QList<MXBookmark> &bookmarks)
{
    QVariantList list;
    for (const MXBookmark &bookmark : bookmarks) {
        // Every bookmark is written with all four keys, so the first save after loading adds
        // "service" to entries that lacked it.
        list.append(QVariantMap{{kTitleKey, bookmark.title()},
                                {kRequestKey, bookmark.request()},
                                {kQueryKey, bookmark.query()},
                                {kServiceKey, bookmark.service()}});
    }
    return list;
}

// An index answer is a list, or an object holding it under "lists".
QJsonArray listsIn(const QJsonValue &index)
{
    if (index.isArray())
        return index.toArray();
    // Anything else, including an object without "lists", gives an empty array, which clears that
    // half of lists().
    return index.toObject().value(kListsKey).toArray();
}

} // namespace

MXCollectionController::MXCollectionController(QObject *parent)
    : QObject(parent)
{
}

MXCollectionController::~MXCollectionController() = default;

MXBookmark MXCollectionController::defaultBookmark()
{
    return MXBookmark(kDefaultTitle, MXEndpoints::credential(MXEndpoints::DefaultBookmarkName),
                      MXBookmark::kTimelineRequest, 0);
}

void MXCollectionController::setBookmarks(const QList<MXBookmark> &bookmarks)
{
    m_bookmarks = bookmarks;
    // Replacing always saves. loadBookmarks relies on this to rewrite the file in full form and to
    // rebuild the menu.
    saveBookmarks();
}

void MXCollectionController::loadBookmarks()
{
    const QString file = MXSupportFolder::bookmarksPath();
    if (!QFileInfo::exists(file)) {
        // On a first run the default file is written and then read back below like any other file,
        // so the default goes through the same parsing and save.
        if (!writeDefaultFile(file)) {
            // Held as the file would have given it, to be saved with the
            // next save that succeeds.
            m_bookmarks = {defaultBookmark()};
            showBookmarks();
            return;
        }
    }
    // A file holding an empty array reads as success with no bookmarks. Only a failed parse or a
    // top level that is not an array gives nullopt.
    if (const auto bookmarks = readFile(file)) {
        setBookmarks(*bookmarks);
        return;
    }
    if (QFileInfo::exists(file))
        putUnreadableFileAside(file);
    // No save follows here, so the file is written again only with the next save; showBookmarks
    // still empties the menu.
    m_bookmarks.clear();
    showBookmarks();
}

bool MXCollectionController::writeDefaultFile(const QString &file)
{
    // The new file's bookmark has no "service": it reads as the
    // microblogging service and gains the key with the loading save.
    const MXBookmark bookmark = defaultBookmark();
    const QVariantList list{QVariantMap{{kTitleKey, bookmark.title()},
                                        {kQueryKey, bookmark.query()},
                                        {kRequestKey, bookmark.request()}}};
    QString error;
    if (!MXPropertyList::writeFile(file, list, &error)) {
        // Sets the failing flag so that the next successful write clears it. This path warns and
        // logs without checking the flag first.
        m_saveFailing = true;
        qCWarning(lcCollections, "%s", qPrintable(error));
        Q_EMIT saveFailed(error);
        MXLogController::write(kSaveError);
        return false;
    }
    return true;
}

std::optional<QList<MXBookmark>> MXCollectionController::readFile(const QString &file) const
{
    const auto result = MXPropertyList::readFile(file);
    if (!result.ok() || result.value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<MXBookmark> bookmarks;
    const QVariantList entries = result.value.toList();
    // An entry that is not a dictionary is skipped rather than failing the whole read, so one bad
    // entry does not lose the rest.
    for (const QVariant &entry : entries) {
        if (entry.typeId() != QMetaType::QVariantMap) {
            qCWarning(lcCollections, "A bookmark in %s is not a dictionary; it is left out.", qPrintable(file));
            continue;
        }
        bookmarks.append(bookmarkFrom(entry.toMap()));
    }
    return bookmarks;
}

void MXCollectionController::putUnreadableFileAside(const QString &file)
{
    m_unreadableFile = file;
    m_unreadableFileKeptAs = MXSupportFolder::moveAside(file);
    // An empty result is treated as a failed move. m_fileIsKept then stops every later write from
    // replacing the user's file.
    if (m_unreadableFileKeptAs.isEmpty()) {
        m_fileIsKept = true;
        MXLogController::write(QStringLiteral("Bookmarks file %1 cannot be read; it is left as it is and bookmarks "
                                              "will not be saved").arg(file));
        return;
    }
    MXLogController::write(QStringLiteral("Bookmarks file cannot be read; it is kept as %1 and the bookmarks start empty")
                               .arg(m_unreadableFileKeptAs));
}

void MXCollectionController::saveBookmarks()
{
    // While the file is kept, each save only logs and tries no write; the menu is still rebuilt
    // from memory.
    if (m_fileIsKept)
        MXLogController::write(
            QStringLiteral("Bookmarks are not saved: %1 cannot be read").arg(MXSupportFolder::bookmarksPath()));
    else if (!writeBookmarks())
        MXLogController::write(kSaveError);
    showBookmarks();
}

bool MXCollectionController::writeBookmarks()
{
    if (m_fileIsKept)
        return false;
    QString error;
    if (!MXPropertyList::writeFile(MXSupportFolder::bookmarksPath(), propertyList(m_bookmarks), &error)) {
        // A full disk fails every save for as long as it lasts.
        if (!std::exchange(m_saveFailing, true))
            qCWarning(lcCollections, "%s", qPrintable(error));
        Q_EMIT saveFailed(error);
        return false;
    }
    // A success clears the flag so that the next failure warns again.
    m_saveFailing = false;
    Q_EMIT saved();
    return true;
}

void MXCollectionController::showBookmarks()
{
    // When murmex() gives null, only the signal goes out.
    if (MXMurmex *hub = murmex())
        hub->updateBookmarks();
    Q_EMIT bookmarksChanged();
}

void MXCollectionController::bookmarkRequestChange()
{
    // The changed kind is already in m_bookmarks; this writes it and refreshes the menu.
    saveBookmarks();
}

QJsonArray MXCollectionController::lists() const
{
    // Own lists come first, then subscribed ones. An update of either half emits the combined
    // list.
    QJsonArray all = m_ownLists;
    for (const QJsonValue &list : m_subscribedLists)
        all.append(list);
    return all;
}

void MXCollectionController::indexReceived(const QJsonValue &index, qint32 type)
{
    switch (type) {
    case kListSubscriptionsType:
        m_subscribedLists = listsIn(index);
        Q_EMIT listsChanged(lists());
        break;
    case kOwnListsType:
        m_ownLists = listsIn(index);
        Q_EMIT listsChanged(lists());
        break;
    case kSavedSearchesType:
        // Saved searches must arrive as a bare array; an object gives an empty list.
        m_searches = index.toArray();
        Q_EMIT searchesChanged(m_searches);
        break;
    default:
        // Any other type is ignored.
        break;
    }
}

void MXCollectionController::requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request)
{
    Q_UNUSED(request);
}

void MXCollectionController::requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error)
{
    Q_UNUSED(request);
    Q_UNUSED(error);
}

void MXCollectionController::statusesReceived(const QJsonValue &statuses,
                                              const std::shared_ptr<MXTwitterRequest> &request)
{
    Q_UNUSED(statuses);
    Q_UNUSED(request);
}

void MXCollectionController::requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request)
{
    Q_UNUSED(text);
    Q_UNUSED(request);
}
