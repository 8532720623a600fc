#pragma once

#include <QObject>
#include <QUrl>

class MXSignInProcess;
class QWidget;

// The sheet in which a service's own sign-in pages are shown: a window with
// a web view and a close control, shown over the preferences window. The
// window runs in a sign-in program of its own (MXSignInProcess), started
// with the sheet and ended with it. The sheet reports every page once (see
// pageLoaded) and how it was closed; what follows is the preferences
// window controller's business.
class MXWebSheet : public QObject
{
    Q_OBJECT
public:
    // The tag of the sheet's close control, the code the sheet ends with
    // when the user presses it.
    static constexpr int kCloseControlTag = 0;

    explicit MXWebSheet(QObject *parent = nullptr);
    ~MXWebSheet() override;

    // Starts the sheet's window program; false, with the reason, when it
    // cannot run.
    bool start(QString *error);
    MXSignInProcess *process() const { return m_process; }

    // Loads one of the application's resource pages ("blank", "denied").
    void loadResourcePage(const QString &name);
    void load(const QUrl &url);
    // Shows the sheet over the window.
    void open(QWidget *over);
    // Ends the sheet's window; nothing more is reported.
    void end();
    bool isVisible() const;

    // The address of the page shown last.
    QUrl lastAddress() const { return m_lastAddress; }
    // The title of the page shown (never to be logged: a landing page may
    // carry a token in it).
    QString title() const;

Q_SIGNALS:
    // A page has loaded or the address has changed: once per address, so
    // that a load's change of address and its end count as one.
    void pageLoaded(const QUrl &address);
    // The user closed the window itself (or pressed Escape).
    void windowWillClose();
    // A control of the sheet was pressed; its tag.
    void controlPressed(int tag);

private:
    void addressSeen(const QUrl &address);

    MXSignInProcess *m_process = nullptr;
    QUrl m_lastAddress;
};
