#include "MXPreview.h"

MXPreview::MXPreview(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Preview"));
    resize(480, 360);
}

void MXPreview::loadWindow()
{
    show();
    raise();
}

void MXPreview::setURL(const QString &url)
{
    m_url = url;
    setWindowTitle(url);
}
