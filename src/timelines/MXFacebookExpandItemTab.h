#pragma once

#include "MXFacebookTab.h"

class MXListObjectController;

// One social-network post with all of its comments, in a tab of its own. The
// window opens it from the post's more-comments row and hands it the post;
// the tab shows the post on top and asks once for every comment. It has no
// timer and does not follow account changes.
class MXFacebookExpandItemTab : public MXFacebookTab
{
    Q_OBJECT
public:
    static constexpr int kHeaderTextDelayMs = 100;
    static constexpr int kCommentsDelayMs = 500;
    static constexpr int kRedrawDelayMs = 1500;
    static constexpr int kDoneSizingDelayMs = 1000;

    // postID is the post whose comments are shown; the code is not read.
    MXFacebookExpandItemTab(const QString &postID, qint32 code, QObject *parent = nullptr);
    ~MXFacebookExpandItemTab() override;

    // The post as another tab shows it: it is shown again here, and its
    // comments are asked for a moment later.
    void setExpandedItem(MXListObjectController *item);

    // The tab fetches once: a reload only starts the next refresh's rebuild,
    // and no refresh ever comes.
    void updateTimeline() override {}
    void forceReload() override;
    void setActiveArray(qint32 index) override;

    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request) override;
};
