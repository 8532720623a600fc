/*
 * Wraps the separate sign-in program in a QObject, passing each call on to MXSignInProcess. The
 * process's load-finished and address-change reports both go through addressSeen, so pageLoaded
 * fires once per distinct address. Closing the window and pressing Cancel come back as
 * windowWillClose and as controlPressed with the close control's tag.
 */
#include "MXWebSheet.h"

#include "core/MXBuiltInResources.h"
#include "platform/MXSignInProcess.h"

#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcWebSheet, "murmex.websheet")

MXWebSheet::MXWebSheet(QObject *parent)
    : QObject(parent)
    , m_process(new MXSignInProcess(this))
{
    connect(m_process, &MXSignInProcess::loadFinished, this, &MXWebSheet::addressSeen);
    connect(m_process, &MXSignInProcess::urlChanged, this, &MXWebSheet::addressSeen);
    connect(m_process, &MXSignInProcess::windowClosed, this, &MXWebSheet::windowWillClose);
    // Cancel is reported as the close control, so the controller sees the same tag for both.
    connect(m_process, &MXSignInProcess::cancelPressed, this, [this] { Q_EMIT controlPressed(kCloseControlTag); });
}

MXWebSheet::~MXWebSheet()
{
    // Destroying the sheet also ends its sign-in program.
    end();
}

bool MXWebSheet::start(QString *error)
{
    return m_process->start(error);
}

void MXWebSheet::loadResourcePage(const QString &name)
{
    QFile page(MXBuiltInResources::path(QStringLiteral("pages/%1.html").arg(name)));
    if (!page.open(QIODevice::ReadOnly)) {
        qCWarning(lcWebSheet, "The page \"%s\" cannot be read.", qPrintable(name));
        return;
    }
    m_process->setHtml(QString::fromUtf8(page.readAll()));
}

void MXWebSheet::load(const QUrl &url)
{
    m_process->load(url);
}

void MXWebSheet::open(QWidget *over)
{
    // Only X11 lets one program's window be kept above another's.
    const bool parentable = over && QGuiApplication::platformName() == QLatin1String("xcb");
    // Off X11 the window id passed is 0; the frame is still passed, for placement.
    m_process->show(parentable ? quintptr(over->window()->winId()) : 0,
                    over ? over->window()->frameGeometry() : QRect());
}

void MXWebSheet::end()
{
    m_process->end();
}

bool MXWebSheet::isVisible() const
{
    return m_process->isShown();
}

QString MXWebSheet::title() const
{
    return m_process->title();
}

void MXWebSheet::addressSeen(const QUrl &address)
{
    // A load usually reports its address twice, once when it changes and once when it ends, so a
    // repeat of the last address is dropped. A different address in between resets this: A, B, A
    // reports three times.
    if (address == m_lastAddress)
        return;
    m_lastAddress = address;
    Q_EMIT pageLoaded(address);
}
