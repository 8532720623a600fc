/*
 * Shows the replies that two microblogging users sent each other. The query "x/y" is split into
 * the two screen names. The tab fetches x's recent statuses in stage 0 and then y's in stage 1,
 * storing each answer. processConvo then keeps each status addressed to the other user, orders
 * them by date and then by id, and hands them to the main list. A timeout or 503 resends the same
 * request after a delay. Any other failure is logged and ends the busy state without a merge.
 */
#include "MXTwitterConversationTab.h"

#include "MXListController.h"
#include "MXListObjectController.h"
#include "MXTabContentView.h"
#include "MXTwitterDate.h"
#include "core/MXLogController.h"
#include "net/MXStringValue.h"
#include "net/MXTwitterEngine.h"
#include "net/MXTwitterRequest.h"
#include "platform/MXPlainText.h"

#include <QJsonObject>

#include <algorithm>

namespace {

// One reply, with its date and numeric id kept beside the status for sorting.
struct Reply
{
    QDateTime date;
    qint64 id = 0;
    QJsonObject status;
};

// The statuses of a stream that answer the other user (an exact match of
// the name), each with its date; statuses without a readable date are left
// out.
void collectReplies(const QJsonArray &stream, const QString &to, QList<Reply> &replies)
{
    for (const QJsonValue &value : stream) {
        const QJsonObject status = value.toObject();
        const QJsonValue repliedTo = status.value(QLatin1String("in_reply_to_screen_name"));
        if (!repliedTo.isString() || repliedTo.toString() != to)
            continue;
        const QDateTime date =
            MXTwitterDate::createTwitterDate(status.value(QLatin1String("created_at")).toString());
        if (!date.isValid())
            continue;
        // An id that does not read as a number becomes 0, which sorts first among replies of the
        // same date.
        replies.append({date, stringValue(status.value(QLatin1String("id"))).toLongLong(), status});
    }
}

} // namespace

MXTwitterConversationTab::MXTwitterConversationTab(const QString &query, qint32 code, QObject *parent)
    : MXTwitterTab(Bare{}, parent)
{
    Q_UNUSED(code);
    setActiveArray(0);
    setService(0);
    setQuery(query);
    setRequest(MXTwitterEngine::UserRecentStatuses);
    // With "x/y", the first user is x and the second is y. With no slash, the second name is
    // empty.
    m_firstUser = query.section(QLatin1Char('/'), 0, 0);
    m_secondUser = query.section(QLatin1Char('/'), 1, 1);
    setMainTimeline(newList());
    setMainTab(false);
    auto content = std::make_unique<MXTabContentView>(QStringLiteral("MXTextTab"));
    content->setTab(this);
    setContentView(std::move(content));
    setListController(mainTimeline());
    m_stage = 0;
    // The tab is busy from construction until the merge or a failure ends it.
    setIsProcessing(true);
    if (m_secondUser.isEmpty()) {
        // Without a second name there is nobody to talk to.
        MXLogController::writeError(QStringLiteral("**Error: \"%1\" names no second user.").arg(query));
        setIsProcessing(false);
    } else {
        updateTimeline();
    }
    // The header line is set after the delay even when the query named no second user.
    runLater(kHeaderTextDelayMs, [this] {
        if (contentView())
            contentView()->setString(
                QStringLiteral("Recent interaction between %1 & %2")
                    .arg(MXPlainText::shownName(m_firstUser), MXPlainText::shownName(m_secondUser)));
    });
}

void MXTwitterConversationTab::updateTimeline()
{
    auto request = std::make_shared<MXTwitterRequest>();
    request->setType(MXTwitterEngine::UserRecentStatuses);
    // m_stage alone decides whose statuses are asked for, so it must be set before each call.
    request->setUserID(m_stage == 0 ? m_firstUser : m_secondUser);
    request->setDelegate(this);
    newMXTRequest(request);
}

void MXTwitterConversationTab::forceReload()
{
    // Only the base reload runs; the inherited refetch of MXTwitterTab is skipped.
    MXTab::forceReload();
}

void MXTwitterConversationTab::statusesReceived(const QJsonValue &statuses,
                                                const std::shared_ptr<MXTwitterRequest> &request)
{
    Q_UNUSED(request);
    // An empty or unreadable answer is a stream without replies: the other
    // user's statuses are still asked for and the merge still runs.
    const QJsonArray answer = statuses.toArray();
    // The first answer moves the tab to stage 1 and starts the second fetch. The second answer
    // triggers the merge.
    if (m_stage == 0) {
        m_stage = 1;
        m_firstStream = answer;
        updateTimeline();
        return;
    }
    m_secondStream = answer;
    processConvo();
}

void MXTwitterConversationTab::processConvo()
{
    QList<Reply> replies;
    // Each stream is searched for replies to the other user; replies to third parties are dropped.
    collectReplies(m_firstStream, m_secondUser, replies);
    collectReplies(m_secondStream, m_firstUser, replies);
    // Two replies of the same second both stay, in the order of their ids.
    std::stable_sort(replies.begin(), replies.end(), [](const Reply &a, const Reply &b) {
        return a.date != b.date ? a.date < b.date : a.id < b.id;
    });
    MXListController *list = mainTimeline();
    QList<MXListObjectController *> items;
    for (const Reply &reply : std::as_const(replies))
        items.append(new MXListObjectController(list, reply.status));
    if (list)
        list->addViews(items);
    else
        qDeleteAll(items);
    setIsProcessing(false);
}

void MXTwitterConversationTab::requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request)
{
    // The tab stays busy until the merge.
    Q_UNUSED(request);
}

void MXTwitterConversationTab::requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error)
{
    const QString text = error.description;
    if (text.contains(QLatin1String("timed out")) || text.contains(QLatin1String("503"))) {
        MXLogController::write(QStringLiteral("Connection timed out. Retrying.."));
        // The same request object is sent again, and m_stage is unchanged, so the answer is stored
        // for the stage that failed.
        runLater(kRetryDelayMs, [this, request] { newMXTRequest(request); });
        return;
    }
    // An error marked as told is not logged again.
    if (!error.told)
        MXLogController::writeError(QStringLiteral("**Error: %1 ").arg(text));
    // Without the merge, the list stays empty.
    setIsProcessing(false);
}
