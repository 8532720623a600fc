// A body of the microblogging service as the engine reads it for one
// request type: the first byte picks the type, the rest is the body. The
// engine must bound what a compressed body unpacks to, decode no list past
// the largest page, say why a body it cannot read is no answer, and hand
// each type the shape its callback expects.

#include "FuzzSupport.h"

#include "net/MXAnswerPage.h"
#include "net/MXTwitterAnswer.h"
#include "net/MXTwitterEngine.h"

#include <QJsonArray>

#include <iterator>

namespace {

// Every type the engine sends, in the order of the request table.
constexpr qint32 kTypes[] = {
    MXTwitterEngine::HomeTimeline,     MXTwitterEngine::DirectMessages,     MXTwitterEngine::UserTimeline,
    MXTwitterEngine::Favorites,        MXTwitterEngine::Mentions,           MXTwitterEngine::ListStatuses,
    MXTwitterEngine::FriendshipExists, MXTwitterEngine::Search,             MXTwitterEngine::UserMentionsSearch,
    MXTwitterEngine::UserFavorites,    MXTwitterEngine::UserRecentStatuses, MXTwitterEngine::PostStatus,
    MXTwitterEngine::SendDirectMessage, MXTwitterEngine::Follow,            MXTwitterEngine::Unfollow,
    MXTwitterEngine::Favorite,         MXTwitterEngine::Unfavorite,         MXTwitterEngine::SaveSearch,
    MXTwitterEngine::Repost,           MXTwitterEngine::SubscribedLists,    MXTwitterEngine::OwnLists,
    MXTwitterEngine::SavedSearches,
};

bool handsOverAnArray(qint32 type)
{
    return type == MXTwitterEngine::Search || type == MXTwitterEngine::UserMentionsSearch
        || type == MXTwitterEngine::SubscribedLists || type == MXTwitterEngine::OwnLists;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MXFuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qint32 type = kTypes[data[0] % std::size(kTypes)];
    const MXTwitterAnswer::Text answer =
        MXTwitterAnswer::text(MXFuzz::bytes(data + 1, size - 1), MXAnswerPage::kTwitterMaximum);
    if (answer.tooLarge) {
        if (!answer.text.isNull())
            MXFuzz::fail("an answer past the size bound still has text");
        return 0;
    }
    if (answer.text.size() > MXTwitterAnswer::kMaxUnpackedBytes)
        MXFuzz::fail("an answer past the size bound was read");
    if (type == MXTwitterEngine::FriendshipExists)
        return 0;
    QString whyNot;
    const QJsonValue decoded = MXTwitterAnswer::decoded(answer.text, type, &whyNot);
    if (handsOverAnArray(type) && !decoded.isArray() && !decoded.isUndefined())
        MXFuzz::fail("a search or list answer is not handed over as an array");
    if (decoded.isUndefined() && whyNot.isEmpty())
        MXFuzz::fail("an answer that is no JSON has no reason why");
    // Searches and list indexes carry their list inside; the engine cuts
    // that one once decoded.
    if (!handsOverAnArray(type) && decoded.toArray().size() > MXAnswerPage::kTwitterMaximum)
        MXFuzz::fail("a list past the largest page was decoded whole", QString::number(decoded.toArray().size()));
    return 0;
}
