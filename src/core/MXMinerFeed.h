#pragma once

#include "platform/MXAttributedText.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

// What the rest of the program hands the miner: every loaded post with its
// links, mentions and tags, the trends fetcher's topics, and the question
// which long link a short one stands for. The miner lives with the main
// window; the timelines and the trends fetcher reach it only through this
// interface (the hub's minerFeed()), so neither needs the window to be built.
class MXMinerFeed
{
public:
    virtual ~MXMinerFeed() = default;

    // One post: its poster's name, its text (an MXAttributedText or a plain
    // text), then its links (QUrl), mentions ("@...") and tags ("#...").
    virtual void addDigs(const QVariantList &digs) = 0;
    // Records a link once; it is filed a little later.
    virtual void newDig(const QUrl &url, const QString &name, const MXAttributedText &context) = 0;
    // A mention or a tag, filed at once.
    virtual void otherDig(const QString &word, const QString &name, const MXAttributedText &context) = 0;
    // Asks the shortener to expand one link.
    virtual void newURL(const QUrl &url) = 0;
    // The long form of a short link, or the link itself when none is known.
    virtual QUrl bigSize(const QUrl &url) const = 0;
    // Sorts the collection after a batch of new posts.
    virtual void sortContents() = 0;

    virtual void clearTrends() = 0;
    virtual void addCurrent(const QStringList &trends) = 0;
    virtual void addDaily(const QStringList &trends, const QString &key) = 0;
    virtual void addWeekly(const QStringList &trends, const QString &key) = 0;
};
