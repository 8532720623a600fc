/*
 * A tab that shows one Facebook post with its comments. The constructor builds the list and
 * content view, stores the post ID as the query and sets the header text after a delay.
 * setExpandedItem() adds a copy of the post to the list, then after a delay requests its comments
 * with this tab as delegate. requestSucceeded() gives the returned array to the list's first item
 * as its children, then schedules a redraw and a sizing pass.
 */
#include "MXFacebookExpandItemTab.h"

#include "MXListController.h"
#include "MXListObjectController.h"
#include "MXTabContentView.h"
#include "MXTabHost.h"
#include "core/MXLogController.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "platform/MXPlainText.h"

#include <QWidget>

MXFacebookExpandItemTab::MXFacebookExpandItemTab(const QString &postID, qint32 code, QObject *parent)
    : MXFacebookTab(Bare{}, parent)
{
    // Accepted, but it plays no part here.
    Q_UNUSED(code);
    setList(newList());
    setMainTab(false);
    auto content = std::make_unique<MXTabContentView>(QStringLiteral("MXTextTab"));
    content->setTab(this);
    content->setSubview(list()->view());
    setContentView(std::move(content));
    setListController(list());
    setQuery(postID);
    runLater(kHeaderTextDelayMs, [this] {
        // Deferred, and skipped if the content view is gone by the time it runs.
        if (contentView())
            contentView()->setString(QStringLiteral("Comments on %1").arg(MXPlainText::shownName(query())));
    });
}

MXFacebookExpandItemTab::~MXFacebookExpandItemTab() = default;

void MXFacebookExpandItemTab::setExpandedItem(MXListObjectController *item)
{
    if (!item || !list())
        return;
    // Made again for this tab's list, the post lists no comments of its own
    // and offers no more: the answer brings them all.
    list()->addViews({new MXListObjectController(list(), item->details())});
    const QString postID = item->objectID();
    runLater(kCommentsDelayMs, [this, postID] {
        auto request = std::make_shared<MXFacebookRequest>();
        request->setType(MXFacebookEngine::StreamComments);
        request->setObjectID(postID);
        request->setDelegate(this);
        if (MXFacebookEngine *social = engine())
            social->sendRequest(request);
    });
}

void MXFacebookExpandItemTab::forceReload()
{
    // Only sets the pass count; no request is sent here.
    setPasses(kPassesForcedReload);
}

void MXFacebookExpandItemTab::setActiveArray(qint32 index)
{
    MXTab::setActiveArray(index);
}

void MXFacebookExpandItemTab::requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request)
{
    // Drops answers to other request types and any answer that arrives after the tab closed.
    if (!request || request->type() != MXFacebookEngine::StreamComments || isClosed())
        return;
    const std::optional<QJsonDocument> answer = decode(text);
    // The first item is the copy setExpandedItem added; with an empty list, the comments are
    // dropped.
    MXListObjectController *post = list() ? list()->itemAt(0) : nullptr;
    // An error object of the service, or anything but a list of comments,
    // leaves the post with the comments it came with.
    if (!answer)
        return;
    if (!answer->isArray()) {
        MXLogController::writeError(QStringLiteral("**Unknown Facebook error."));
        return;
    }
    if (!post)
        return;
    post->setChildren(answer->array());
    // The redraw and then the sizing pass run later, each behind its own delay.
    runLater(kRedrawDelayMs, [this] {
        if (QWidget *shown = view())
            shown->update();
    });
    runLater(kDoneSizingDelayMs, [] {
        if (MXTabHost *host = MXTabHost::current())
            host->doneSizing();
    });
}
