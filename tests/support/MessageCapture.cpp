/*
 * Records Qt messages through a static handler, so the list and the previous handler live in
 * globals rather than in the instance. The constructor empties the list and installs the handler,
 * and the destructor puts the previous handler back.
 */
#include "MessageCapture.h"

#include <QList>

namespace {

QList<MessageCapture::Message> g_messages;
QtMessageHandler g_previous = nullptr;

} // namespace

MessageCapture::MessageCapture()
{
    g_messages.clear();
    m_previous = qInstallMessageHandler(&MessageCapture::handle);
    g_previous = m_previous;
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
    g_previous = nullptr;
}

void MessageCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Each message is kept first and then passed on, so it is still printed or handled as it was
    // before the capture.
    g_messages.append({type, QString::fromUtf8(context.category), text});
    if (g_previous)
        g_previous(type, context, text);
}

QList<MessageCapture::Message> MessageCapture::messages() const
{
    return g_messages;
}

QStringList MessageCapture::texts(const QString &category) const
{
    QStringList found;
    for (const Message &message : std::as_const(g_messages)) {
        if (message.category == category)
            found.append(message.text);
    }
    return found;
}

QStringList MessageCapture::allTexts() const
{
    QStringList found;
    for (const Message &message : std::as_const(g_messages))
        found.append(message.text);
    return found;
}

void MessageCapture::clear()
{
    g_messages.clear();
}
