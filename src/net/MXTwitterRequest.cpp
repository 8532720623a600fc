/*
 * Builds two text forms of a request: a one-line log label chosen by type code, some labels
 * carrying one identifying field, and a dump of every field for debugging.
 */
#include "MXTwitterRequest.h"

QString MXTwitterRequest::logString() const
{
    // Codes that no case names, such as 20, 51, 52, 54, 110 or 111, fall to the default and log as
    // Unknown.
    switch (m_type) {
    case 1:
    // Both timeline codes carry the user ID, so a user ID of "42" with type 1 or type 4 gives
    // "[Twitter Timeline (42)]".
    case 4: return QStringLiteral("[Twitter Timeline (%1)]").arg(m_userID);
    case 3: return QStringLiteral("[Twitter Messages]");
    case 6: return QStringLiteral("[Twitter Mentions (Self)]");
    // The list label takes its value from the user ID field.
    case 10: return QStringLiteral("[Twitter List (%1)]").arg(m_userID);
    case 50: return QStringLiteral("[Twitter Search (%1)]").arg(m_query);
    // The missing bracket is how this label has always looked in the log.
    case 100: return QStringLiteral("[Twitter Post (Tweet)");
    case 101: return QStringLiteral("[Twitter Post (Message)]");
    case 102: return QStringLiteral("[Twitter Follow (%1)]").arg(m_targetID);
    case 103: return QStringLiteral("[Twitter UnFollow (%1)]").arg(m_targetID);
    case 104: return QStringLiteral("[Twitter Favorite (%1)]").arg(m_tweetID);
    case 105: return QStringLiteral("[Twitter De-Favorite (%1)]").arg(m_tweetID);
    case 106: return QStringLiteral("[Twitter Delete (%1)]").arg(m_tweetID);
    case 500: return QStringLiteral("[Twitter User (Self)]");
    case 501: return QStringLiteral("[Twitter Index (Subscribed Lists)]");
    case 502: return QStringLiteral("[Twitter Index (Own Lists)]");
    case 503: return QStringLiteral("[Twitter Index (Saved Searches)]");
    default: return QStringLiteral("[Twitter Unknown]");
    }
}

// Each field ends with a comma and a newline, and the update flag prints as 1 or 0.
QString MXTwitterRequest::description() const
{
    // Filled piece by piece so that a "%" inside a field is never taken for a
    // placeholder of a later one.
    return QStringLiteral("Query: ") + m_query + QStringLiteral(",\nUser ID: ") + m_userID
           + QStringLiteral(",\nTarget ID: ") + m_targetID + QStringLiteral(",\nUpdate ID: ") + m_updateID
           + QStringLiteral(",\nTweet ID: ") + m_tweetID + QStringLiteral(",\nPage: ") + QString::number(m_page)
           + QStringLiteral(",\nUpdate:") + QString::number(m_update ? 1 : 0) + QStringLiteral(",\nType: ")
           + QString::number(m_type);
}
