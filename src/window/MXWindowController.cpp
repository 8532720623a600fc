#include "MXWindowController.h"

#include "platform/MXUserDefaults.h"
#include "timelines/MXTab.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
constexpr int kFrameSaveDelayMs = 400;   // window moves arrive in bursts
}

MXWindowController::MXWindowController(QObject *parent)
    : QObject(parent)
{
    m_frameSaveTimer.setSingleShot(true);
    m_frameSaveTimer.setInterval(kFrameSaveDelayMs);
    connect(&m_frameSaveTimer, &QTimer::timeout, this, &MXWindowController::saveFrame);
}

MXWindowController::~MXWindowController()
{
    qDeleteAll(m_tabArray);
    delete m_window;
}

QString MXWindowController::frameKey()
{
    return QStringLiteral("NSWindow Frame MainWindow");
}

void MXWindowController::loadWindow()
{
    if (m_window)
        return;
    m_window = new QMainWindow;
    m_window->setObjectName(QStringLiteral("MainWindow"));
    m_window->setWindowTitle(QStringLiteral("Murmex"));
    m_window->setWindowIcon(QIcon(QStringLiteral(":/images/appIcon.svg")));
    m_window->resize(600, 720);
    m_window->setMinimumSize(360, 320);

    auto *central = new QWidget(m_window);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabBar = new QTabBar(central);
    m_tabBar->setDocumentMode(true);
    m_tabBar->setExpanding(false);
    m_listArea = new QStackedWidget(central);
    auto *empty = new QLabel(tr("No timeline is open.\nSign in to an account in Preferences to see your timelines."),
                             m_listArea);
    empty->setObjectName(QStringLiteral("emptyState"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    empty->setEnabled(false);
    m_listArea->addWidget(empty);
    column->addWidget(m_tabBar);
    column->addWidget(m_listArea, 1);
    m_window->setCentralWidget(central);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_listArea->setCurrentIndex(index + 1);
    });

    restoreFrame();
    m_window->installEventFilter(this);
    updateEmptyState();
}

int MXWindowController::selectedTabIndex() const
{
    return m_tabBar ? m_tabBar->currentIndex() : -1;
}

void MXWindowController::addTab(MXTab *tab, bool select)
{
    if (!tab)
        return;
    tab->setParent(this);
    m_tabArray.append(tab);
    if (m_tabBar) {
        auto *page = new QLabel(tab->label(), m_listArea);
        page->setAlignment(Qt::AlignCenter);
        m_listArea->addWidget(page);
        m_tabBar->addTab(tab->label());
        if (select)
            m_tabBar->setCurrentIndex(m_tabBar->count() - 1);
    }
    updateEmptyState();
}

QRect MXWindowController::superFrame() const
{
    return m_listArea ? m_listArea->geometry() : QRect();
}

void MXWindowController::updateBookmarks(const QList<QAction *> &items, int index)
{
    if (index == 2)
        m_bookmarkItems = items;
}

void MXWindowController::previousTab()
{
    if (m_tabBar && m_tabBar->count() > 0)
        m_tabBar->setCurrentIndex((m_tabBar->currentIndex() - 1 + m_tabBar->count()) % m_tabBar->count());
}

void MXWindowController::nextTab()
{
    if (m_tabBar && m_tabBar->count() > 0)
        m_tabBar->setCurrentIndex((m_tabBar->currentIndex() + 1) % m_tabBar->count());
}

void MXWindowController::showTwitter()
{
    if (m_twitterTab && m_tabBar)
        m_tabBar->setCurrentIndex(int(m_tabArray.indexOf(m_twitterTab.data())));
}

void MXWindowController::showFacebook()
{
    if (m_facebookTab && m_tabBar)
        m_tabBar->setCurrentIndex(int(m_tabArray.indexOf(m_facebookTab.data())));
}

void MXWindowController::showTwitterFavorites()
{
}

void MXWindowController::toggleBottomBar()
{
}

void MXWindowController::bookmark()
{
}

void MXWindowController::closeTab()
{
}

void MXWindowController::fade()
{
}

void MXWindowController::markRead()
{
    for (MXTab *tab : std::as_const(m_tabArray))
        tab->markRead();
}

void MXWindowController::doSearch(const QString &text)
{
    addTab(new MXTab(text), true);
}

void MXWindowController::addUserTab(const QString &query, int request)
{
    Q_UNUSED(request);
    addTab(new MXTab(query), true);
}

void MXWindowController::linkClicked(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

bool MXWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        m_frameSaveTimer.start();
    return QObject::eventFilter(watched, event);
}

void MXWindowController::saveFrame()
{
    if (!m_window)
        return;
    const QRect g = m_window->geometry();
    MXUserDefaults::standard()->setObject(
        frameKey(), QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
}

void MXWindowController::restoreFrame()
{
    const QStringList parts = MXUserDefaults::standard()->stringForKey(frameKey()).split(QLatin1Char(' '));
    if (parts.size() != 4)
        return;
    bool ok[4] = {};
    const QRect g(parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]), parts[3].toInt(&ok[3]));
    if (ok[0] && ok[1] && ok[2] && ok[3] && g.width() > 0 && g.height() > 0)
        m_window->setGeometry(g);
}

void MXWindowController::updateEmptyState()
{
    if (m_listArea && m_tabArray.isEmpty())
        m_listArea->setCurrentIndex(0);
}
