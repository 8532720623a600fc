#pragma once

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

class QSocketNotifier;

// The sign-in program's end of its pipes to Murmex: commands come in on
// standard input, one a line, and what the user does goes out on standard
// output. Nothing else is written there. When Murmex closes the pipe (or
// ends), the channel reports it and the program quits.
//
// Commands: "load URL", "html BASE64", "show WINDOW-ID X Y WIDTH HEIGHT" (the
// window to stand over, 0 for none, and its frame on the screen).
// Reports: "loaded URL", "address URL", "title BASE64", "cancel", "close".
class MXSignInChannel : public QObject
{
    Q_OBJECT
public:
    explicit MXSignInChannel(QObject *parent = nullptr);

    void reportLoaded(const QUrl &address);
    void reportAddress(const QUrl &address);
    void reportTitle(const QString &title);
    void reportCancel();
    void reportClose();

Q_SIGNALS:
    void loadRequested(const QUrl &url);
    void htmlRequested(const QString &html);
    void showRequested(quintptr parentWindow, const QRect &parentFrame);
    // Murmex has closed the pipe.
    void ended();

private:
    void readCommands();
    void command(const QByteArray &line);
    void send(const QByteArray &line);

    QSocketNotifier *m_input = nullptr;
    QByteArray m_buffer;
};
