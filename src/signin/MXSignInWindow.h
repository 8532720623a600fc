#pragma once

#include <QWidget>

class QPushButton;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// The sign-in window: a service's sign-in pages in a web view of a fresh
// off-the-record profile, and a Cancel button. It decides nothing: it shows
// what Murmex asks it to and tells what happens (pages, titles, the user
// closing it); Murmex reads the addresses and ends it.
class MXSignInWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    MXSignInWindow();
    ~MXSignInWindow() override;

    void load(const QUrl &url);
    void setHtml(const QString &html);
    // Shows the window centred over Murmex's window (its frame on the
    // screen), and kept above it where the display lets one program's window
    // stand over another's.
    void showOver(quintptr parentWindow, const QRect &parentFrame);

Q_SIGNALS:
    void loadFinished(const QUrl &address);
    void urlChanged(const QUrl &address);
    void titleChanged(const QString &title);
    void cancelPressed();
    // The user closed the window, or pressed Escape.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The page goes before its profile.
    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    QPushButton *m_cancel = nullptr;
};
