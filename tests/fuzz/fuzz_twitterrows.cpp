// Answers of the microblogging service as the program reads them, from the
// body all the way to rows: the first byte picks the request (the home
// timeline, the mentions or the direct messages of a main tab, a user's
// timeline, a search), the rest is the body, which the engine reads as the
// end of a call hands it over. Nothing may crash; one answer never adds
// more items than the service's largest page, every item of a shown list
// has its row, and no row shows a direction override of someone's text.

#include "FuzzSupport.h"

#include "net/MXAnswerPage.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "net/MXTwitterRequest.h"
#include "platform/MXPlainText.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXTwitterTab.h"

#include <QCoreApplication>
#include <QNetworkProxy>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

struct Kind
{
    qint32 type;
    // The tab's code: the main tab, or a tab of the request's own kind.
    qint32 tab;
};

constexpr Kind kKinds[] = {
    {MXTwitterEngine::HomeTimeline, MXTwitterTab::kMainTabCode},
    {MXTwitterEngine::Mentions, MXTwitterTab::kMainTabCode},
    {MXTwitterEngine::DirectMessages, MXTwitterTab::kMainTabCode},
    {MXTwitterEngine::UserTimeline, MXTwitterEngine::UserTimeline},
    {MXTwitterEngine::Search, MXTwitterEngine::Search},
};
// A list past this is started afresh, so that runs stay short.
constexpr qsizetype kListLimit = 300;

// Made once, kept to the end of the process, as the other targets keep
// theirs.
MXTwitterEngine *engine = nullptr;
MXTwitterTab *tabs[std::size(kKinds)] = {};

MXListController *targetOf(MXTwitterTab *tab, qint32 type)
{
    switch (type) {
    case MXTwitterEngine::Mentions: return tab->otherTimeline();
    case MXTwitterEngine::DirectMessages: return tab->messageTimeline();
    default: return tab->mainTimeline();
    }
}

MXTwitterTab *tabFor(size_t kind)
{
    MXTwitterTab *&tab = tabs[kind];
    MXListController *list = tab ? targetOf(tab, kKinds[kind].type) : nullptr;
    if (!tab || !list || list->count() > kListLimit) {
        delete tab;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tab = new MXTwitterTab(QStringLiteral("fuzzer"), kKinds[kind].tab);
        // A main tab makes its three lists once an account is signed in.
        if (tab->mainTab())
            tab->userChanged();
    }
    return tab;
}

bool holdsDirectionControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), MXPlainText::isDirectionControl);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MXFuzz::startApplication();
    MXFuzz::scratchHome();
    // Pictures named in the input go to a proxy where nobody listens.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
    MXEndpoints::setAllHosts(QStringLiteral("http://127.0.0.1:9"));
    engine = new MXTwitterEngine(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t kind = data[0] % std::size(kKinds);
    MXTwitterTab *tab = tabFor(kind);
    MXListController *list = targetOf(tab, kKinds[kind].type);
    // Shown, as the window shows it: every new item gets its row at once.
    list->view();
    const qsizetype before = list->count();

    auto request = std::make_shared<MXTwitterRequest>();
    request->setType(kKinds[kind].type);
    request->setUserID(QStringLiteral("fuzzer"));
    request->setQuery(QStringLiteral("fuzzer"));
    request->setDelegate(tab);
    engine->deliverBody(request, MXFuzz::bytes(data + 1, size - 1));
    list->positionViews();

    if (list->count() - before > MXAnswerPage::kTwitterMaximum)
        MXFuzz::fail("one answer added more items than a page holds", QString::number(list->count() - before));
    for (const MXListObjectController *item : list->controllerArray()) {
        if (!item->view())
            MXFuzz::fail("an item of a shown list has no row", item->objectID());
        if (holdsDirectionControl(item->textContent().string()) || holdsDirectionControl(item->name())
            || holdsDirectionControl(item->other()))
            MXFuzz::fail("a row shows a direction override", item->objectID());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
