#pragma once

#include "MXFBAVItem.h"

#include <QJsonArray>

#include <optional>

// One photo of an album: its thumbnail, its full-size picture once the user
// has opened it, its caption and, once asked for, its comments.
class MXFBImageItem : public MXFBAVItem
{
    Q_OBJECT
public:
    using MXFBAVItem::MXFBAVItem;

    // Null until the full-size picture has arrived.
    QImage bigImage() const { return m_bigImage; }
    void setBigImage(const QImage &image) { m_bigImage = image; }
    QString fid() const { return m_fid; }
    void setFid(const QString &fid) { m_fid = fid; }
    QString link() const { return m_link; }
    void setLink(const QString &link) { m_link = link; }
    // The full-size picture's address.
    QString large() const { return m_large; }
    void setLarge(const QString &large) { m_large = large; }
    // The caption.
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    // Nothing until the comments are known; an empty list is a photo nobody
    // commented on.
    std::optional<QJsonArray> comments() const { return m_comments; }
    void setComments(const QJsonArray &comments) { m_comments = comments; }

private:
    QImage m_bigImage;
    QString m_fid;
    QString m_link;
    QString m_large;
    QString m_description;
    std::optional<QJsonArray> m_comments;
};
