#include "MXAlbumViewer.h"

MXAlbumViewer::MXAlbumViewer(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("AlbumViewer"));
    resize(640, 480);
}
