#pragma once

#include <QObject>
#include <QString>

// Collects the links, pictures, videos, mentions and tags that pass through
// the timelines.
class MXMinerController : public QObject
{
    Q_OBJECT
public:
    explicit MXMinerController(QObject *parent = nullptr);

    // The long address behind a short link, or the link itself when none is
    // known.
    QString bigSize(const QString &link) const;
};
