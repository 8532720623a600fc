#include "MXStatusBarController.h"

#include "MXStatusIconEngine.h"
#include "MXWindowController.h"
#include "core/MXImageController.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "platform/MXUserDefaults.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabContentView.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace {

const QString kShowStatusBarKey = QStringLiteral("showStatusBar");
const QString kStatusTypeKey = QStringLiteral("statusType");
constexpr int kCountItems = 3;

QString title(MXStatusBarController::Tag tag, int count)
{
    switch (tag) {
    case MXStatusBarController::TweetsItem: return QStringLiteral("Unread Tweets: %1").arg(count);
    case MXStatusBarController::MessagesItem: return QStringLiteral("Direct Messages: %1").arg(count);
    case MXStatusBarController::PostsItem: break;
    }
    return QStringLiteral("Facebook Posts: %1").arg(count);
}

// Converts a bottom edge given upwards from the composed picture's foot into
// the painter's downward y.
qreal topFor(qreal bottom, qreal height)
{
    return MXStatusBarController::kComposedHeight - bottom - height;
}

} // namespace

MXStatusBarController::MXStatusBarController(QObject *parent)
    : QObject(parent)
    // The icon set's pictures, taken once.
    , m_twIcon(MXImageController::interfaceImage(QStringLiteral("twIcon")))
    , m_dmIcon(MXImageController::interfaceImage(QStringLiteral("dmIcon")))
    , m_fbIcon(MXImageController::interfaceImage(QStringLiteral("fbIcon")))
    , m_plainIcon(MXImageController::interfaceImage(QStringLiteral("statusbarIcon")))
{
    m_font = QApplication::font("QMenuBar");
    m_font.setPixelSize(kFontPixelSize);
    readSettings();
    connect(MXUserDefaults::standard(), &MXUserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == kShowStatusBarKey || key == kStatusTypeKey)
            reload();
    });
    setPlainPicture();
    load();
}

MXStatusBarController::~MXStatusBarController()
{
    // The tray lets go of the icon before what the icon draws with goes.
    m_statusItem.reset();
    m_menu.reset();
}

void MXStatusBarController::readSettings()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    m_showStatus = defaults->integerForKey(kShowStatusBarKey) == 1;
    m_imageStatus = defaults->integerForKey(kStatusTypeKey) != 0;
}

void MXStatusBarController::load()
{
    if (m_showStatus && !m_statusItem)
        makeItem();
}

void MXStatusBarController::reload()
{
    readSettings();
    if (m_showStatus && !m_statusItem)
        makeItem();
    else if (!m_showStatus && m_statusItem)
        removeItem();
    updateCountItems();
}

void MXStatusBarController::makeItem()
{
    m_menu = std::make_unique<QMenu>();
    for (const Tag tag : {TweetsItem, MessagesItem, PostsItem}) {
        QAction *item = m_menu->addAction(title(tag, 0));
        item->setData(int(tag));
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, tag] { itemChosen(tag); });
    }
    m_menu->addSeparator();

    m_statusItem = std::make_unique<QSystemTrayIcon>();
    m_statusItem->setIcon(m_icon);
    m_statusItem->setContextMenu(m_menu.get());
    // A click opens the menu, as the item has nothing else to do.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger && m_menu)
            m_menu->popup(QCursor::pos());
    });
    m_statusItem->show();
}

void MXStatusBarController::removeItem()
{
    m_statusItem->hide();
    m_statusItem.reset();
    m_menu.reset();
}

MXWindowController *MXStatusBarController::presentWindow()
{
    // The main window may have been rebuilt since the menu was made.
    MXMurmex *hub = murmex();
    MXWindowController *window = hub ? hub->mainController() : nullptr;
    // It may be hidden (the close key hides it), minimised or behind others:
    // whatever an item opens is seen.
    if (window)
        hub->applicationDidBecomeActive();
    return window;
}

void MXStatusBarController::itemChosen(Tag tag)
{
    MXWindowController *window = presentWindow();
    if (!window)
        return;
    if (tag == PostsItem) {
        window->showFacebook();
        return;
    }
    window->showTwitter();
    if (tag == MessagesItem) {
        MXTab *main = window->twitterTab();
        // As if its segment were clicked: the header names the list shown.
        if (MXTabContentView *content = main ? main->contentView() : nullptr)
            content->setActive(MessagesItem);
        else if (main)
            main->setActiveArray(MessagesItem);
    }
}

void MXStatusBarController::updateCountItems()
{
    if (!m_showStatus)
        return;
    MXMurmex *hub = murmex();
    const int tw = hub ? hub->twCount() : 0;
    const int dm = hub ? hub->dmCount() : 0;
    const int fb = hub ? hub->fbCount() : 0;
    QStringList tip;
    if (m_menu) {
        const QList<QAction *> items = m_menu->actions();
        const int counts[kCountItems] = {tw, dm, fb};
        for (int i = 0; i < kCountItems && i < items.size(); ++i) {
            items.at(i)->setText(title(Tag(i), counts[i]));
            tip << items.at(i)->text();
        }
    }
    if (!m_imageStatus || (tw <= 0 && dm <= 0 && fb <= 0))
        setPlainPicture();
    else
        setBadgePicture(tw, dm, fb);
    if (m_statusItem) {
        m_statusItem->setIcon(m_icon);
        m_statusItem->setToolTip(tip.join(QLatin1Char('\n')));
    }
}

void MXStatusBarController::setPlainPicture()
{
    const QIcon plain = m_plainIcon;
    m_pictureSize = QSize(kPlainIconSize, kPlainIconSize);
    m_icon = QIcon(new MXStatusIconEngine(QSizeF(kPlainIconSize, kPlainIconSize), m_pictureSize,
                                          [plain](QPainter &painter) {
                                              plain.paint(&painter, QRect(0, 0, kPlainIconSize, kPlainIconSize));
                                          }));
}

void MXStatusBarController::setBadgePicture(int tw, int dm, int fb)
{
    QString digits;
    int shown = 0;
    for (const int count : {tw, dm, fb}) {
        if (count > 0) {
            digits += QString::number(count);
            ++shown;
        }
    }
    const int textWidth = int(QFontMetricsF(m_font).horizontalAdvance(digits));
    int width = textWidth + kBadgeWidth * shown - kBadgeTrim;
    width += width % 2;
    m_pictureSize = QSize(width / 2, kComposedHeight / 2);
    // Copies of the icon may outlive the controller; they then draw nothing.
    const QPointer<const MXStatusBarController> self(this);
    m_icon = QIcon(new MXStatusIconEngine(QSizeF(width, kComposedHeight), m_pictureSize,
                                          [self, tw, dm, fb](QPainter &painter) {
                                              if (self)
                                                  self->drawBadges(tw, dm, fb, painter);
                                          }));
}

void MXStatusBarController::drawBadges(int tw, int dm, int fb, QPainter &painter) const
{
    float x = kFirstBadgeLeft;
    const std::pair<int, const QIcon *> badges[] = {{tw, &m_twIcon}, {dm, &m_dmIcon}, {fb, &m_fbIcon}};
    for (const auto &[count, icon] : badges) {
        if (count > 0)
            x = float(int(drawNumber(count, *icon, x, painter)));
    }
}

float MXStatusBarController::drawNumber(int count, const QIcon &image, float startLoc, QPainter &painter) const
{
    const QString text = QString::number(count);
    const QFontMetricsF metrics(m_font);
    const qreal lineHeight = metrics.height();
    const qreal textWidth = metrics.horizontalAdvance(text);

    painter.save();
    painter.setOpacity(kFeedIconOpacity);
    image.paint(&painter, QRectF(startLoc, topFor(kFeedIconBottom, kFeedIconSize), kFeedIconSize, kFeedIconSize)
                              .toAlignedRect());
    painter.setOpacity(1.0);
    painter.setFont(m_font);
    const auto drawCount = [&](qreal bottom, const QColor &colour) {
        painter.setPen(colour);
        painter.drawText(QRectF(startLoc + kCountLeft, topFor(bottom, lineHeight), textWidth + 1, lineHeight),
                         Qt::AlignLeft | Qt::AlignTop, text);
    };
    drawCount(kEngravingBottom, QColor::fromRgbF(kEngravingWhite, kEngravingWhite, kEngravingWhite));
    drawCount(kCountBottom, Qt::black);
    painter.restore();
    return float(startLoc + textWidth + kBadgeIconWidth + kBadgeGap);
}

void MXStatusBarController::addMenuItems(const QList<QAction *> &items)
{
    if (!m_menu)
        return;
    const QList<QAction *> held = m_menu->actions();
    for (qsizetype i = kCountItems; i < held.size(); ++i) {
        m_menu->removeAction(held.at(i));
        if (held.at(i)->parent() == m_menu.get())
            delete held.at(i);
    }
    m_menu->addSeparator();
    for (QAction *item : items) {
        if (!item)
            continue;
        // A copy that does what the original does, for as long as it exists,
        // in the main window brought before the user like every tray item.
        QAction *copy = m_menu->addAction(item->icon(), item->text());
        copy->setData(item->data());
        copy->setEnabled(item->isEnabled());
        copy->setToolTip(item->toolTip());
        QPointer<QAction> original(item);
        connect(copy, &QAction::triggered, this, [this, original] {
            presentWindow();
            if (original)
                original->trigger();
        });
    }
}

QImage MXStatusBarController::picture(qreal devicePixelRatio) const
{
    const QSize pixels = (QSizeF(m_pictureSize) * devicePixelRatio).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    m_icon.paint(&painter, QRect(QPoint(0, 0), pixels));
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}
