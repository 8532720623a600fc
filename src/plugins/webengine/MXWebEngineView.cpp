/*
 * Wraps a Qt WebEngine view behind MXWebView: each instance owns a profile of its own, a page on
 * it that drops console output, and a view of that page. It forwards the page's load and address
 * signals to handlers set from outside. Teardown clears the handlers, then deletes view, page and
 * profile.
 */
#include "MXWebEngineView.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// A page that keeps its console to itself.
class SilentPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

} // namespace

MXWebEngineView::MXWebEngineView(QWidget *parent)
    // A profile without a storage name is off the record.
    : m_profile(new QWebEngineProfile)
{
    // Cache in memory and session cookies only, so a sign-in leaves nothing on disk.
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_page = new SilentPage(m_profile);
    m_view = new QWebEngineView(parent);
    m_view->setPage(m_page);
    // Reported with the page's address whatever the outcome. The view is the connection's context,
    // so the connection ends with the view.
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view, [this](bool) {
        if (m_loadFinished)
            m_loadFinished(m_page->url());
    });
    QObject::connect(m_page, &QWebEnginePage::urlChanged, m_view, [this](const QUrl &address) {
        if (m_urlChanged)
            m_urlChanged(address);
    });
}

MXWebEngineView::~MXWebEngineView()
{
    // Cleared first, so a signal sent while tearing down calls no handler.
    m_loadFinished = nullptr;
    m_urlChanged = nullptr;
    delete m_view.data();
    delete m_page;
    delete m_profile;
}

QWidget *MXWebEngineView::widget() const
{
    return m_view;
}

void MXWebEngineView::load(const QUrl &url)
{
    m_page->load(url);
}

void MXWebEngineView::setHtml(const QString &html)
{
    m_page->setHtml(html, QUrl(QStringLiteral("about:blank")));
}

QUrl MXWebEngineView::url() const
{
    return m_page->url();
}

QString MXWebEngineView::title() const
{
    return m_page->title();
}

void MXWebEngineView::setLoadFinishedHandler(AddressHandler handler)
{
    m_loadFinished = std::move(handler);
}

void MXWebEngineView::setUrlChangedHandler(AddressHandler handler)
{
    m_urlChanged = std::move(handler);
}
