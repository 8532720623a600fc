#include "MXWebSheet.h"

#include "core/MXBuiltInResources.h"
#include "platform/MXWebView.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcWebSheet, "murmex.websheet")

MXWebSheet::MXWebSheet(std::unique_ptr<MXWebView> webView, QWidget *parent)
    : QDialog(parent)
    , m_webView(std::move(webView))
{
    setWindowTitle(tr("Sign In"));
    setWindowModality(Qt::WindowModal);
    resize(kWidth, kHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    if (m_webView && m_webView->widget()) {
        m_webView->widget()->setParent(this);
        layout->addWidget(m_webView->widget(), 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    m_closeControl = new QPushButton(tr("Cancel"), this);
    m_closeControl->setProperty("tag", kCloseControlTag);
    m_closeControl->setAutoDefault(false);
    buttons->addWidget(m_closeControl);
    layout->addLayout(buttons);
    connect(m_closeControl, &QPushButton::clicked, this, [this] { Q_EMIT controlPressed(kCloseControlTag); });
    if (m_webView) {
        m_webView->setLoadFinishedHandler([this](const QUrl &address) { addressSeen(address); });
        m_webView->setUrlChangedHandler([this](const QUrl &address) { addressSeen(address); });
    }
}

MXWebSheet::~MXWebSheet()
{
    // The view's page must go before the widgets it draws into.
    m_webView.reset();
}

void MXWebSheet::loadResourcePage(const QString &name)
{
    QFile page(MXBuiltInResources::path(QStringLiteral("pages/%1.html").arg(name)));
    if (!page.open(QIODevice::ReadOnly)) {
        qCWarning(lcWebSheet, "The page \"%s\" cannot be read.", qPrintable(name));
        return;
    }
    if (m_webView)
        m_webView->setHtml(QString::fromUtf8(page.readAll()));
}

void MXWebSheet::load(const QUrl &url)
{
    if (m_webView)
        m_webView->load(url);
}

void MXWebSheet::addressSeen(const QUrl &address)
{
    if (address == m_lastAddress)
        return;
    m_lastAddress = address;
    Q_EMIT pageLoaded(address);
}

void MXWebSheet::closeEvent(QCloseEvent *event)
{
    // The controller decides when the sheet goes; it stays until told.
    event->ignore();
    Q_EMIT windowWillClose();
}

void MXWebSheet::reject()
{
    Q_EMIT windowWillClose();
}
