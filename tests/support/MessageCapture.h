#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records every Qt message (qDebug, qWarning, qCWarning and the like) while it
// lives, with its category, and still lets each through to the previous
// handler. One at a time.
class MessageCapture
{
public:
    struct Message
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    MessageCapture();
    ~MessageCapture();

    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QList<Message> messages() const;
    // The texts of the category's messages, in order.
    QStringList texts(const QString &category) const;
    // Every text, of every category.
    QStringList allTexts() const;
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QtMessageHandler m_previous;
};
