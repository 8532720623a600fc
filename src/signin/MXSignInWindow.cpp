#include "MXSignInWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QShortcut>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

namespace {

// A page that keeps its console to itself: sign-in pages may print the
// tokens they hand over.
class SilentPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

} // namespace

MXSignInWindow::MXSignInWindow()
    // A profile without a storage name is off the record.
    : m_profile(new QWebEngineProfile)
{
    setWindowTitle(tr("Sign In"));
    resize(kWidth, kHeight);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_page = new SilentPage(m_profile);
    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(m_view, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // Escape closes the window, whatever in it has the keyboard.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &MXSignInWindow::closeRequested);
    connect(m_cancel, &QPushButton::clicked, this, &MXSignInWindow::cancelPressed);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) { Q_EMIT loadFinished(m_page->url()); });
    connect(m_page, &QWebEnginePage::urlChanged, this, &MXSignInWindow::urlChanged);
    connect(m_page, &QWebEnginePage::titleChanged, this, &MXSignInWindow::titleChanged);
}

MXSignInWindow::~MXSignInWindow()
{
    m_page->disconnect(this);
    delete m_view;
    delete m_page;
    delete m_profile;
}

void MXSignInWindow::load(const QUrl &url)
{
    m_page->load(url);
}

void MXSignInWindow::setHtml(const QString &html)
{
    m_page->setHtml(html, QUrl(QStringLiteral("about:blank")));
}

void MXSignInWindow::showOver(quintptr parentWindow, const QRect &parentFrame)
{
    if (parentFrame.isValid())
        move(parentFrame.center() - rect().center());
    // Another program's window can be a parent on X11 only.
    if (parentWindow != 0 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        winId();
        if (QWindow *parent = QWindow::fromWinId(WId(parentWindow))) {
            static_cast<QObject *>(parent)->setParent(this);
            windowHandle()->setTransientParent(parent);
        }
    }
    show();
    raise();
    activateWindow();
    // The page has the keyboard, so that the user can type at once.
    m_view->setFocus();
}

void MXSignInWindow::closeEvent(QCloseEvent *event)
{
    // Murmex ends the window when it has heard of it.
    event->ignore();
    Q_EMIT closeRequested();
}

