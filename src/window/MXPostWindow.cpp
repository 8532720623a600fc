#include "MXPostWindow.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

MXPostWindow::MXPostWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_text(new QPlainTextEdit(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PostWindow"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_text);
    resize(420, 180);
}

void MXPostWindow::setPostType(int type)
{
    m_postType = type;
    setWindowTitle(type == 10 ? tr("New Tweet") : tr("Compose"));
}
