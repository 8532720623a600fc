/*
 * Shows one picture from one of three image hosts in its own window. setURL builds the window once
 * through loadWindow, centres it, starts fetching the picture's address and titles the window with
 * the address a browser would open. The connection callbacks collect the HTTP status and the
 * bytes. When loading finishes, the picture is decoded no larger than it will be shown, the window
 * grows to fit it, and the picture appears after a short delay. Any failure only sets the error
 * title, and closing the window stops a fetch that is still running.
 */
#include "MXPreview.h"

#include "controls/MXProgressIndicator.h"
#include "net/MXEndpoints.h"
#include "net/MXRedaction.h"
#include "net/MXURLConnection.h"
#include "platform/MXNetworkAccess.h"
#include "platform/MXPictureReader.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXWebAddress.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcPreview, "murmex.preview", QtInfoMsg)

namespace {

const QString kIdentifier = QStringLiteral("Preview");

} // namespace

MXPreview::MXPreview(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Preview"));
    // The window is released when it closes, and the controller with it.
    setAttribute(Qt::WA_DeleteOnClose);
}

MXPreview::~MXPreview()
{
    // Deleting the window without closing it also stops the fetch.
    if (m_connection)
        m_connection->close();
}

void MXPreview::loadWindow()
{
    // setURL calls this every time, so the widgets are built only on the first call.
    if (m_loaded)
        return;
    m_loaded = true;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_thumbnail = new QLabel(this);
    m_thumbnail->setObjectName(QStringLiteral("thumbnail"));
    m_thumbnail->setAlignment(Qt::AlignCenter);
    m_thumbnail->setMinimumSize(1, 1);
    // The spinner is a child of the thumbnail label, and the grid on the label keeps it centred
    // over the picture area.
    m_spinner = new MXProgressIndicator(m_thumbnail);
    auto *centre = new QGridLayout(m_thumbnail);
    centre->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
    column->addWidget(m_thumbnail, 1);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(kButtonBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->addStretch(1);
    auto *browser = new QPushButton(tr("View in Browser"), bar);
    browser->setObjectName(QStringLiteral("viewInBrowser"));
    connect(browser, &QPushButton::clicked, this, &MXPreview::viewInBrowser);
    row->addWidget(browser);
    row->addStretch(1);
    column->addWidget(bar);

    resize(kInitialWidth, kInitialHeight);
    m_spinner->startAnimation();
}

// With no image host selected this returns an invalid address, and setURL then goes straight to
// failed(). For example, the third host with "abc" gives the Image3 endpoint followed by
// "/show/large/abc".
QUrl MXPreview::makeURL(const QString &text) const
{
    QString address;
    switch (m_service) {
    case FirstImageHost:
        address = MXEndpoints::url(MXEndpoints::Image1) + QStringLiteral("/show/full/") + text;
        break;
    case SecondImageHost:
        address = text + QStringLiteral(":iphone");
        break;
    case ThirdImageHost:
        address = MXEndpoints::url(MXEndpoints::Image3) + QStringLiteral("/show/large/") + text;
        break;
    default:
        return QUrl();
    }
    // The second host's link is someone's text: only a web address is
    // fetched, whatever the link held.
    return MXWebAddress::fetchable(QUrl(address, QUrl::StrictMode));
}

QUrl MXPreview::viewURL(const QString &text) const
{
    QString address;
    switch (m_service) {
    case FirstImageHost:
        address = MXEndpoints::url(MXEndpoints::Image1) + QLatin1Char('/') + text;
        break;
    case SecondImageHost:
        address = text;
        break;
    case ThirdImageHost:
        address = MXEndpoints::url(MXEndpoints::Image3) + QLatin1Char('/') + text;
        break;
    default:
        return QUrl();
    }
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

void MXPreview::setURL(const QString &text)
{
    loadWindow();
    // Drops any bytes left over from an earlier picture.
    m_connectionData.clear();
    const QSizeF screen = screenSize();
    // Centres the window at its current size on the screen. placed() then converts this rectangle,
    // which counts y upward from the bottom, into widget coordinates.
    const QRectF middle((screen.width() - width()) / 2.0, (screen.height() - height()) / 2.0, width(), height());
    setGeometry(placed(middle, screen));
    show();
    raise();
    activateWindow();

    const QUrl picture = makeURL(text);
    if (picture.isValid()) {
        MXURLRequest request;
        request.request = QNetworkRequest(picture);
        request.request.setTransferTimeout(MXTimelineDelays::scaled(kFetchTimeoutMs));
        // The status is reset before each fetch so that an earlier answer's status cannot pass for
        // this one.
        m_status = 0;
        m_connection = MXURLConnection::start(request, this, kIdentifier);
    }
    m_viewURL = viewURL(text);
    setWindowTitle(m_viewURL.toString());
    // This runs after the title is set, so the error title replaces the view address.
    if (!picture.isValid())
        failed();
}

void MXPreview::viewInBrowser()
{
    if (m_viewURL.isValid())
        MXWebAddress::openInBrowser(m_viewURL);
}

void MXPreview::setImage(const QImage &image)
{
    m_thumbnail->setPixmap(QPixmap::fromImage(image));
}

// Shrinks both sides by a tenth per step, which keeps the aspect ratio, until each side is at most
// half the screen. For example, 2000x1000 on a 1920x1080 screen takes seven steps and ends near
// 957x478. An empty screen returns the size unchanged, because a positive size could never shrink
// to half of zero.
QSizeF MXPreview::fittedSize(const QSizeF &picture, const QSizeF &screen)
{
    if (screen.isEmpty())
        return picture;
    double w = picture.width();
    double h = picture.height();
    while (h > screen.height() / 2.0 || w > screen.width() / 2.0) {
        w -= w / 10.0;
        h -= h / 10.0;
    }
    return {w, h};
}

// The frame is never smaller than the current window, and its height adds the button bar below the
// picture.
QRectF MXPreview::frameFor(const QSizeF &window, const QSizeF &fitted, const QSizeF &screen)
{
    // The frame is placed by half the picture's size, not half its own.
    return {screen.width() / 2.0 - fitted.width() / 2.0, screen.height() / 2.0 - fitted.height() / 2.0,
            qMax(window.width(), fitted.width()), qMax(window.height(), fitted.height()) + kButtonBarHeight};
}

QSizeF MXPreview::screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? QSizeF(screen->geometry().size()) : QSizeF();
}

// For example, on a screen 1080 high, a frame at y 300 with height 400 gets a top of 1080 - 700 =
// 380.
QRect MXPreview::placed(const QRectF &frame, const QSizeF &screen)
{
    const double top = screen.height() - (frame.y() + frame.height());
    return QRectF(frame.x(), top, frame.width(), frame.height()).toRect();
}

void MXPreview::connectionDidReceiveResponse(MXURLConnection *, QNetworkReply *reply)
{
    // The status is only checked once loading has finished.
    m_status = MXNetworkAccess::httpStatus(reply);
}

void MXPreview::connectionDidReceiveData(MXURLConnection *, const QByteArray &data)
{
    m_connectionData.append(data);
}

void MXPreview::connectionDidFinishLoading(MXURLConnection *connection)
{
    connection->close();
    const QSizeF screen = screenSize();
    // The picture is read no larger than it is shown: the size from its
    // header is fitted first, and the picture decoded to that.
    const QSize original = MXPictureReader::size(m_connectionData);
    MXPictureReader::Budget budget = MXPictureReader::screen();
    // The decoding box is narrowed only when the header gives a size and a screen is known. It
    // never goes below 1x1 or above the reader's own budget.
    if (original.isValid() && !screen.isEmpty())
        budget.box = fittedSize(original, screen).toSize().expandedTo(QSize(1, 1)).boundedTo(budget.box);
    QString refusal;
    // A status outside 200–299 is treated as an error page and is never decoded.
    const QImage image = m_status >= 200 && m_status < 300
        ? MXPictureReader::read(m_connectionData, budget, &refusal)
        : QImage();
    m_connectionData.clear();
    // An error page or anything else that is no picture is a failed fetch.
    if (image.isNull()) {
        if (!refusal.isEmpty())
            qCWarning(lcPreview, "Not a picture (%s)", qPrintable(refusal));
        failed();
        return;
    }
    m_spinner->stopAnimation();
    // The header's size is preferred, so the window matches the real picture even when the decoded
    // picture was read smaller.
    const QSizeF fitted = fittedSize(original.isValid() ? QSizeF(original) : QSizeF(image.size()), screen);
    const QRect target = placed(frameFor(size(), fitted, screen), screen);
    // The animation belongs to the window and deletes itself when it stops.
    auto *grow = new QPropertyAnimation(this, "geometry", this);
    grow->setDuration(kAnimationMs);
    grow->setEasingCurve(QEasingCurve::Linear);
    grow->setEndValue(target);
    grow->start(QAbstractAnimation::DeleteWhenStopped);

    // The fitted size already keeps the aspect ratio, so ignoring it here only rounds. Each side
    // is kept at least 1 pixel.
    const QImage shown = image.scaled(qMax(1, qRound(fitted.width())), qMax(1, qRound(fitted.height())),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Because the window is the context object, the timer does not fire once the window is gone.
    // The visibility check skips a window that was hidden during the delay.
    QTimer::singleShot(MXTimelineDelays::scaled(kShowImageDelayMs), this, [this, shown] {
        if (isVisible())
            setImage(shown);
    });
}

void MXPreview::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    // The title tells that it failed, the system log why.
    if (error.isTooLarge())
        qCWarning(lcPreview, "Not a picture (%s)", qPrintable(error.description));
    else
        qCWarning(lcPreview).noquote() << MXRedaction::redact(MXRedaction::withoutUrlQueries(error.description));
    connection->close();
    m_connectionData.clear();
    failed();
}

void MXPreview::failed()
{
    // The spinner keeps turning; nothing is tried again.
    setWindowTitle(kErrorTitle);
}

void MXPreview::keyPressEvent(QKeyEvent *event)
{
    // Only Escape with no modifiers closes the window; every other key goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MXPreview::closeEvent(QCloseEvent *event)
{
    // Closing stops a fetch that is still running before the window is deleted on close.
    if (m_connection)
        m_connection->close();
    QWidget::closeEvent(event);
}
