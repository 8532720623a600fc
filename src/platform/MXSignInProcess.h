#pragma once

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QProcess;

// The sign-in window, run as a small program of its own (murmex-signin):
// the web engine it needs is heavy and cannot be unloaded, so it lives and
// dies with one sign-in instead of staying in the program. This object
// starts that program, asks it to load pages and show its window, and
// reports what happens there. The addresses it reports can carry tokens:
// they come over the pipe only, and are never written anywhere from here.
class MXSignInProcess : public QObject
{
    Q_OBJECT
public:
    // The program's file name, without folder.
    static const char *const kProgramName;
    // How long an ended sign-in program may take to go before it is killed.
    static constexpr int kEndTimeoutMs = 3000;

    explicit MXSignInProcess(QObject *parent = nullptr);
    ~MXSignInProcess() override;

    // Where the program is looked for, in this order: where an installation
    // puts it beside this program, then the build's own folder.
    static QStringList searchPaths();
    // Replaces those folders (tests look for it where it is not); an empty
    // list goes back to the usual ones.
    static void setSearchPaths(const QStringList &folders);

    // Starts the program; false, with the reason, when none was found or it
    // did not start.
    bool start(QString *error);
    void load(const QUrl &url);
    // Shows the text as a page loaded from a blank address.
    void setHtml(const QString &html);
    // Shows the window centred over the frame, above the given native window
    // where the display allows it (0: none).
    void show(quintptr parentWindow, const QRect &parentFrame);
    // Ends the program; nothing more is reported.
    void end();

    bool isRunning() const;
    bool isShown() const { return m_shown && isRunning(); }
    qint64 processId() const;
    // The address and title of the page shown last (never to be logged).
    QUrl url() const { return m_url; }
    QString title() const { return m_title; }

Q_SIGNALS:
    // A page has finished loading, with the main frame's address.
    void loadFinished(const QUrl &address);
    // The main frame's address has changed, also when only its fragment has.
    void urlChanged(const QUrl &address);
    void titleChanged(const QString &title);
    // The window's Cancel button.
    void cancelPressed();
    // The user closed the window, or the program ended by itself.
    void windowClosed();

private:
    void send(const QByteArray &line);
    void readReports();
    void report(const QByteArray &line);
    void ended();

    QPointer<QProcess> m_process;
    QUrl m_url;
    QString m_title;
    bool m_shown = false;
    bool m_closedReported = false;
};
