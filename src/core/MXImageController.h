#pragma once

#include <QObject>

// The shared cache of downloaded pictures and the interface icons.
class MXImageController : public QObject
{
    Q_OBJECT
public:
    explicit MXImageController(QObject *parent = nullptr);

    void updateImages();
    // Forgets every downloaded picture: later lookups download again.
    void emptyCache();
};
