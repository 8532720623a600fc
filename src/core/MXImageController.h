#pragma once

#include <QObject>

// The shared cache of downloaded pictures and the interface icons.
class MXImageController : public QObject
{
    Q_OBJECT
public:
    explicit MXImageController(QObject *parent = nullptr);

    void updateImages();
};
