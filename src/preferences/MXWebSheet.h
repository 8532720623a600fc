#pragma once

#include <QDialog>
#include <QUrl>

#include <memory>

class MXWebView;
class QPushButton;

// The sheet in which a service's own sign-in pages are shown: a web view and
// a close control, as a window-modal dialog over the preferences window.
// It reports every page once (see pageLoaded) and how it was closed; what
// follows is the preferences window controller's business.
class MXWebSheet : public QDialog
{
    Q_OBJECT
public:
    // The tag of the sheet's close control, the code the sheet ends with
    // when the user presses it.
    static constexpr int kCloseControlTag = 0;
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    // Takes the web view (from the web plugin) and shows it.
    MXWebSheet(std::unique_ptr<MXWebView> webView, QWidget *parent);
    ~MXWebSheet() override;

    MXWebView *webView() const { return m_webView.get(); }
    QPushButton *closeControl() const { return m_closeControl; }

    // Loads one of the application's resource pages ("blank", "denied").
    void loadResourcePage(const QString &name);
    void load(const QUrl &url);

    // The address of the page shown last.
    QUrl lastAddress() const { return m_lastAddress; }

Q_SIGNALS:
    // A page has loaded or the address has changed: once per address, so
    // that a load's change of address and its end count as one.
    void pageLoaded(const QUrl &address);
    // The user closed the window itself (or pressed Escape).
    void windowWillClose();
    // A control of the sheet was pressed; its tag.
    void controlPressed(int tag);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void addressSeen(const QUrl &address);

    std::unique_ptr<MXWebView> m_webView;
    QPushButton *m_closeControl = nullptr;
    QUrl m_lastAddress;
};
