#pragma once

#include "MXTwitterTab.h"

#include <QJsonArray>

// The recent exchange between two microblogging users: the replies each
// addressed to the other among their latest statuses, merged oldest first.
// It fetches once, when it is made: the first user's statuses, then the
// second's. It has no timers and does not follow account changes.
class MXTwitterConversationTab : public MXTwitterTab
{
    Q_OBJECT
public:
    // The query is the two screen names joined by "/" (from a reply line:
    // the user replied to, then the author of the reply); the code is not
    // read.
    MXTwitterConversationTab(const QString &query, qint32 code, QObject *parent = nullptr);

    QString firstUser() const { return m_firstUser; }
    QString secondUser() const { return m_secondUser; }
    qint32 stage() const { return m_stage; }

    // Fetches the statuses of the user of the current stage.
    void updateTimeline() override;
    // Nothing to fire: the exchange is fetched once.
    void forceReload() override;
    // The replies of each user to the other, oldest first, into the list.
    void processConvo();

    void requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request) override;
    void requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error) override;
    void statusesReceived(const QJsonValue &statuses, const std::shared_ptr<MXTwitterRequest> &request) override;

private:
    QString m_firstUser;
    QString m_secondUser;
    QJsonArray m_firstStream;
    QJsonArray m_secondStream;
    qint32 m_stage = 0;
};
