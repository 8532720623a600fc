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

void MXPostWindow::loadWindow()
{
    show();
    raise();
    activateWindow();
}

void MXPostWindow::setType(int type)
{
    setPostType(type);
}

void MXPostWindow::setReplyID(const QString &replyID)
{
    m_replyID = replyID;
}

void MXPostWindow::setUser(const QString &user)
{
    m_user = user;
}

void MXPostWindow::setUserID(const QString &userID)
{
    m_userID = userID;
}

void MXPostWindow::addToEditField(const QString &text)
{
    m_text->moveCursor(QTextCursor::End);
    m_text->insertPlainText(text);
}

QString MXPostWindow::text() const
{
    return m_text->toPlainText();
}
