#pragma once

#include <QObject>

// Collects the links, pictures, videos, mentions and tags that pass through
// the timelines.
class MXMinerController : public QObject
{
    Q_OBJECT
public:
    explicit MXMinerController(QObject *parent = nullptr);
};
