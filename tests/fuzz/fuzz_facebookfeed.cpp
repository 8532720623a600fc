// What the social network answers a timeline, as it may come: the first
// byte picks the reader (a wall tab's feed multiquery, or a comments tab's
// list of comments), the rest is the answer text. Nothing may crash; an
// answer that is not a list leaves the rows as they were, and no post
// shows more comment rows than its answer held comments.

#include "FuzzSupport.h"

#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "platform/MXUserDefaults.h"
#include "timelines/MXFacebookExpandItemTab.h"
#include "timelines/MXFacebookTab.h"
#include "timelines/MXListChildController.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>

#include <memory>

namespace {

MXFacebookTab *wall = nullptr;
MXFacebookExpandItemTab *comments = nullptr;

QStringList ids(const MXListController *list)
{
    QStringList out;
    for (const MXListObjectController *item : list->controllerArray())
        out.append(item->objectID());
    return out;
}

std::shared_ptr<MXFacebookRequest> request(qint32 type, const QString &parameters)
{
    auto made = std::make_shared<MXFacebookRequest>();
    made->setType(type);
    made->setParameters(parameters);
    return made;
}

// A post never shows more comment rows than its answer held comments.
void checkPosts(const MXListController *list)
{
    for (const MXListObjectController *item : list->controllerArray()) {
        const QJsonValue given = item->details().value(QLatin1String("comments")).toObject().value(
            QLatin1String("comment_list"));
        if (item->children().size() > given.toArray().size() && given.isArray())
            MXFuzz::fail("more comment rows than comments", item->objectID());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MXFuzz::startApplication();
    MXFuzz::scratchHome();
    // Pictures and icons named in the input go to a proxy where nobody
    // listens.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
    MXEndpoints::setAllHosts(QStringLiteral("http://127.0.0.1:9"));
    MXUserDefaults::standard()->setObject(QStringLiteral("displayFBImages"), true);
    wall = new MXFacebookTab(QStringLiteral("4242"), 0);
    comments = new MXFacebookExpandItemTab(QStringLiteral("1_2"), 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = MXFuzz::bytes(data + 1, size - 1);
    const QString text = QString::fromUtf8(rest);
    // Decided on the text the tab is handed, as the engine hands it: bytes
    // that are no UTF-8 reach the tab only as their lossy text.
    const bool list = QJsonDocument::fromJson(text.toUtf8()).isArray();
    if (data[0] % 2 == 0) {
        const QStringList before = ids(wall->list());
        wall->requestSucceeded(text, request(MXFacebookEngine::MultiQuery, QStringLiteral("{\"user_stream\":\"\"}")));
        if (!list && ids(wall->list()) != before)
            MXFuzz::fail("an answer that is no list changed the rows", text.left(200));
        checkPosts(wall->list());
        // The next round reads a fresh wall: the list stays small.
        if (wall->list()->count() > 30)
            wall->forceReload();
    } else {
        if (!comments->list()->itemAt(0)) {
            MXListObjectController post(wall->list(), QJsonObject{{"post_id", "1_2"}, {"actor_id", 1}});
            comments->setExpandedItem(&post);
        }
        MXListObjectController *post = comments->list()->itemAt(0);
        const qsizetype before = post->children().size();
        comments->requestSucceeded(text, request(MXFacebookEngine::StreamComments, QString()));
        if (!list && post->children().size() != before)
            MXFuzz::fail("an answer that is no list changed the comments", text.left(200));
        checkPosts(comments->list());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
