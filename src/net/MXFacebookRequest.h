#pragma once

#include "MXRequest.h"

// A request to the social-network engine. Only the type, parameters and ids
// shape the web call; the other fields travel with the request for its
// delegate.
class MXFacebookRequest : public MXRequest
{
public:
    QString parameters() const { return m_parameters; }
    void setParameters(const QString &parameters) { m_parameters = parameters; }
    QString method() const { return m_method; }
    void setMethod(const QString &method) { m_method = method; }
    QString targetID() const { return m_targetID; }
    void setTargetID(const QString &targetID) { m_targetID = targetID; }
    QString objectID() const { return m_objectID; }
    void setObjectID(const QString &objectID) { m_objectID = objectID; }
    QString updateID() const { return m_updateID; }
    void setUpdateID(const QString &updateID) { m_updateID = updateID; }
    bool update() const { return m_update; }
    void setUpdate(bool update) { m_update = update; }
    qint32 page() const { return m_page; }
    void setPage(qint32 page) { m_page = page; }
    qint32 type() const { return m_type; }
    void setType(qint32 type) { m_type = type; }

private:
    QString m_parameters;
    QString m_method;
    QString m_targetID;
    QString m_objectID;
    QString m_updateID;
    bool m_update = false;
    qint32 m_page = 0;
    qint32 m_type = 0;
};
