#pragma once

#include "MXRequest.h"

// A request to the microblogging engine. The type code selects the web call
// and the callback that receives the answer.
class MXTwitterRequest : public MXRequest
{
public:
    QString query() const { return m_query; }
    void setQuery(const QString &query) { m_query = query; }
    QString userID() const { return m_userID; }
    void setUserID(const QString &userID) { m_userID = userID; }
    QString targetID() const { return m_targetID; }
    void setTargetID(const QString &targetID) { m_targetID = targetID; }
    QString tweetID() const { return m_tweetID; }
    void setTweetID(const QString &tweetID) { m_tweetID = tweetID; }
    QString updateID() const { return m_updateID; }
    void setUpdateID(const QString &updateID) { m_updateID = updateID; }
    bool update() const { return m_update; }
    void setUpdate(bool update) { m_update = update; }
    qint32 page() const { return m_page; }
    void setPage(qint32 page) { m_page = page; }
    qint32 type() const { return m_type; }
    void setType(qint32 type) { m_type = type; }

    // The label a tab logs when it sends the request.
    QString logString() const override;
    // Every field, for debugging.
    QString description() const;

private:
    QString m_query;
    QString m_userID;
    QString m_targetID;
    QString m_tweetID;
    QString m_updateID;
    bool m_update = false;
    qint32 m_page = 0;
    qint32 m_type = 0;
};
