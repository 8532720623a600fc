/*
 * Binds one list item to the widgets of its timeline row. loadView() builds the widgets once, then
 * awakeFromNib() binds the theme, the buttons for the item's service, the text, the avatar and the
 * layout, in that order. setPositioning() places the root at the item's y-up frame. It then lays
 * out every child through MXRowLayout, converting each frame against the row's height. Button
 * clicks, link clicks and menu choices are passed to the item. prepRelease() detaches the image
 * strip, disconnects the signals, schedules the view's deletion and clears every pointer, after
 * which most methods return early.
 */
#include "MXListViewController.h"

#include "MXAvatarView.h"
#include "MXImagesView.h"
#include "MXListController.h"
#include "MXListEnclosingView.h"
#include "MXListMetrics.h"
#include "MXListObjectController.h"
#include "MXListView.h"
#include "MXRowButton.h"
#include "MXSharedListController.h"
#include "MXTab.h"
#include "controls/MXAnimatedButton.h"
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "core/MXImageController.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "net/MXStringValue.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"

#include <QAction>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QUrl>

namespace {

// The same preference key the row view reads for its tail width.
const QString kOffsetModeKey = QStringLiteral("offsetMode");
// Service value for microblogging rows; serviceOf() also returns it when the item has no list or
// tab.
constexpr qint32 kMicroblogging = 0;
constexpr int kIndicatorSize = 16;

MXSharedListController *sharedList()
{
    MXMurmex *hub = murmex();
    return hub ? hub->sharedListController() : nullptr;
}

qint64 offsetMode()
{
    return MXUserDefaults::standard()->integerForKey(kOffsetModeKey);
}

// The row's own key for an action: Ctrl with the digit, as the platform
// writes it.
QString rowKey(Qt::Key digit)
{
    // Used only in tooltips: digit 1 for reply or comment, digit 3 for like or favourite.
    return QKeySequence(Qt::ControlModifier | digit).toString(QKeySequence::NativeText);
}

qint32 serviceOf(const MXListObjectController *item)
{
    const MXListController *list = item ? item->parentList() : nullptr;
    const MXTab *tab = list ? list->tab() : nullptr;
    // A missing item, list or tab at any step gives the microblogging service.
    return tab ? tab->service() : kMicroblogging;
}

} // namespace

MXListViewController::MXListViewController(QObject *parent)
    : QObject(parent)
{
}

MXListViewController::~MXListViewController()
{
    // The menu has no parent, so it is deleted here. The view is deleted only if it still exists;
    // after prepRelease() the pointer is null and the delete does nothing.
    delete m_menu;
    delete m_view.data();
}

MXListObjectController *MXListViewController::object() const
{
    return m_object;
}

void MXListViewController::setObject(MXListObjectController *object)
{
    m_object = object;
}

bool MXListViewController::isViewLoaded() const
{
    return m_view != nullptr;
}

MXListView *MXListViewController::view() const
{
    return m_view;
}

QMenu *MXListViewController::menu()
{
    // Built once. Each action carries its tag as data, which the triggered handler passes to the
    // item.
    if (!m_menu) {
        // The row's actions, by the tags the item reads; the item titles the
        // favourite and delete items.
        m_menu = new QMenu;
        const std::pair<int, QString> items[] = {
            {MXListObjectController::ReplyTag, tr("Reply")},
            {MXListObjectController::RetweetTag, tr("Retweet")},
            {MXListObjectController::QuoteTag, tr("Quote Tweet")},
            {MXListObjectController::DirectMessageTag, tr("Direct Message")},
            {MXListObjectController::FavoriteTag, tr("Mark as Favorite")},
            {MXListObjectController::FollowTag, tr("Follow")},
            {MXListObjectController::ProfileTag, tr("View Profile")},
        };
        for (const auto &[tag, title] : items)
            m_menu->addAction(title)->setData(tag);
        m_menu->addSeparator();
        m_menu->addAction(tr("Delete"))->setData(int(MXListObjectController::DeleteTag));
        connect(m_menu, &QMenu::triggered, this, [this](QAction *item) {
            if (m_object)
                m_object->actionMenu(item);
        });
        // The item titles the menu only when it is built, so a menu made while no item is set is
        // never titled.
        if (m_object)
            m_object->titleMenu(m_menu);
    }
    return m_menu;
}

void MXListViewController::loadView()
{
    // Widgets are made only once, while every call rebinds them.
    if (!m_view)
        makeWidgets();
    awakeFromNib();
}

void MXListViewController::makeWidgets()
{
    // The view has no parent until the list takes it. Every control is its child and is deleted
    // with it.
    m_view = new MXListView;
    m_userField = new MXTextFieldCell(m_view);
    m_dateField = new MXTextFieldCell(m_view);
    m_extraField = new MXTextFieldCell(m_view);
    m_mainTextView = new MXTextView(m_view);
    m_avatar = new MXAvatarView(m_view);
    m_specialIndicator = new QLabel(m_view);
    // The indicator's size is fixed at 16×16 and never changes with its content.
    m_specialIndicator->resize(kIndicatorSize, kIndicatorSize);
    m_newTweet = new MXRowButton(m_view);
    m_replyButton = new MXRowButton(m_view);
    m_likeButton = new MXAnimatedButton(m_view);
    m_actionMenu = new MXRowButton(m_view);
    m_favoriteButton = new MXRowButton(m_view);
    // Named as the row's outlets, for finding them from outside the row.
    const std::pair<QWidget *, const char *> outlets[] = {
        {m_userField, "userField"},
        {m_dateField, "dateField"},
        {m_extraField, "extraField"},
        {m_mainTextView, "mainTextView"},
        {m_avatar, "avatar"},
        {m_specialIndicator, "specialIndicator"},
        {m_newTweet, "newTweet"},
        {m_replyButton, "replyButton"},
        {m_likeButton, "likeButton"},
        {m_actionMenu, "actionMenu"},
        {m_favoriteButton, "favoriteButton"},
    };
    for (const auto &[widget, name] : outlets)
        widget->setObjectName(QLatin1String(name));
    m_newTweet->setToolTip(tr("Mark as read"));
    m_actionMenu->setToolTip(tr("More actions (or right-click the post)"));
    // The buttons act on the item.
    connect(m_newTweet, &QAbstractButton::clicked, this, [this] {
        if (m_object)
            m_object->markRead(m_newTweet);
    });
    connect(m_replyButton, &QAbstractButton::clicked, this, [this] {
        if (m_object)
            m_object->reply(m_replyButton);
    });
    connect(m_likeButton, &QAbstractButton::clicked, this, [this] {
        if (m_object)
            m_object->like(m_likeButton);
    });
    connect(m_actionMenu, &QAbstractButton::clicked, this, &MXListViewController::actionMenu);
    connect(m_favoriteButton, &QAbstractButton::clicked, this, [this] {
        if (m_object)
            m_object->toggleFavorite();
    });
    // A right click goes to showContextMenu(), which shows a menu only after
    // setActionMenuShown(true).
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &MXListViewController::showContextMenu);
    connect(m_mainTextView, &MXTextView::linkClicked, this, &MXListViewController::followLink);
    connect(m_view, &MXListView::entered, this, &MXListViewController::entered);
    connect(m_view, &MXListView::left, this, &MXListViewController::exited);
}

void MXListViewController::awakeFromNib()
{
    // Does nothing before loadView() or after prepRelease().
    if (!m_view)
        return;
    const std::shared_ptr<MXTheme> theme = MXTheme::current();
    // The item becomes the row's event target, so clicks and keys on the row reach it.
    m_view->setController(m_object);
    m_view->setTargetTheme(theme);
    // The target theme is set before resetColors(), so the bubble values come from the same theme
    // as the colours below.
    m_view->resetColors();
    m_imageSize = theme->imageSize();
    // bindColors() empties the three fields before bindButtons() and bindContent() fill them. A
    // like summary set by setLikes() is replaced when the item's extra text is non-empty.
    bindColors(*theme);
    bindButtons(serviceOf(m_object));
    m_dateField->setAlignment(Qt::AlignRight);
    setTrackingRect();
    bindContent();
    bindAvatar();
    // Layout comes last, because fitted sizes depend on the text just bound.
    setPositioning();
}

void MXListViewController::bindColors(const MXTheme &theme)
{
    // Running again clears old text, so rebinding does not keep stale values.
    for (MXTextFieldCell *field : {m_userField, m_dateField, m_extraField}) {
        field->setDrawsBackground(true);
        field->setBackgroundColor(theme.tweetBGColor());
        field->setText(QString());
    }
    m_mainTextView->setBackgroundColor(theme.tweetBGColor());
}

void MXListViewController::bindButtons(qint32 service)
{
    m_newTweet->setImage(MXImageController::interfaceImage(QStringLiteral("SVUnreadButton")));
    // Microblogging rows show the actions menu and the favourite star and hide the like button.
    // Other services hide both and show the comment and thumbs-up buttons; setLikes() may hide the
    // like button again.
    if (service == kMicroblogging) {
        m_extraField->setAlignment(Qt::AlignLeft);
        m_actionMenu->setImage(MXImageController::interfaceImage(QStringLiteral("SVActionsButton")));
        m_actionMenu->show();
        m_replyButton->setImage(MXImageController::interfaceImage(QStringLiteral("SVReplyButton")));
        m_replyButton->setToolTip(tr("Reply (%1); Shift-click to quote, Ctrl-click to retweet").arg(rowKey(Qt::Key_1)));
        m_likeButton->hide();
        m_favoriteButton->setImage(MXImageController::interfaceImage(QStringLiteral("SVFavoriteButton")));
        showFavorite();
        return;
    }
    m_extraField->setAlignment(Qt::AlignRight);
    m_actionMenu->hide();
    m_favoriteButton->hide();
    m_replyButton->setImage(MXImageController::interfaceImage(QStringLiteral("SVCommentButton")));
    m_replyButton->setToolTip(tr("Comment (%1)").arg(rowKey(Qt::Key_1)));
    m_likeButton->setImage(MXImageController::interfaceImage(QStringLiteral("SVThumbsUpButton")));
    m_likeButton->setToolTip(tr("Like or unlike (%1)").arg(rowKey(Qt::Key_3)));
    m_likeButton->show();
    setLikes();
}

// A microblogging post shows whether it is a favourite: the star at full
// strength, or faint. Direct messages cannot be favourites.
void MXListViewController::showFavorite()
{
    // Has no effect before the widgets exist, without an item, or for other services.
    if (!m_favoriteButton || !m_object || serviceOf(m_object) != kMicroblogging)
        return;
    const bool favorite = m_object->alreadyFav();
    // Direct messages hide the star.
    m_favoriteButton->setVisible(!m_object->message());
    // A favourite is shown at 1.0, otherwise at 0.4.
    m_favoriteButton->setOpacity(favorite ? kLikedOpacity : kNotLikedOpacity);
    m_favoriteButton->setToolTip((favorite ? tr("Remove as Favorite (%1)") : tr("Mark as Favorite (%1)"))
                                     .arg(rowKey(Qt::Key_3)));
}

void MXListViewController::bindContent()
{
    if (!m_object)
        return;
    m_userField->setAttributes(m_object->nameAttributes());
    m_dateField->setAttributes(m_object->dateAttributes());
    m_extraField->setAttributes(m_object->otherAttributes());
    // An empty value leaves the field as it was, for example with the like summary or with the
    // empty text from bindColors().
    if (!m_object->name().isEmpty())
        m_userField->setText(m_object->name());
    if (!m_object->date().isEmpty())
        m_dateField->setText(m_object->date());
    if (!m_object->other().isEmpty())
        m_extraField->setText(m_object->other());
    m_mainTextView->setText(m_object->textContent());
    // Without an image from the item, the default retweet indicator is shown at 16 pixels.
    if (m_object->indicatorImage().isNull())
        m_specialIndicator->setPixmap(MXImageController::interfaceImage(QStringLiteral("retweetIndicator"))
                                          .pixmap(kIndicatorSize, kIndicatorSize));
    else
        showIndicator(m_object->indicatorImage());
    m_specialIndicator->setVisible(!m_object->hideSpecial());
    if (MXImagesView *strip = m_object->imagesView()) {
        // The item's image strip is moved into this row for as long as the row shows the item.
        strip->setParent(m_view);
        strip->show();
    }
}

void MXListViewController::showIndicator(const QImage &picture)
{
    if (!m_specialIndicator || picture.isNull())
        return;
    // The picture is scaled to 16 logical pixels keeping its aspect. At ratio 2, a 64×32 picture
    // becomes 32×16 device pixels, shown as 16×8.
    const qreal ratio = m_specialIndicator->devicePixelRatioF();
    QPixmap shown = QPixmap::fromImage(picture.scaled(QSize(kIndicatorSize, kIndicatorSize) * ratio,
                                                      Qt::KeepAspectRatio, Qt::SmoothTransformation));
    shown.setDevicePixelRatio(ratio);
    m_specialIndicator->setPixmap(shown);
}

void MXListViewController::bindAvatar()
{
    if (m_object)
        m_avatar->setImage(m_object->avatarImage());
}

MXRowLayout::Metrics MXListViewController::metrics() const
{
    const std::shared_ptr<MXTheme> theme = MXTheme::current();
    MXRowLayout::Metrics m;
    m.borderWidth = theme->borderWidth();
    m.imageSize = m_imageSize;
    m.offsetMode = offsetMode();
    // Values from the shared list controller are used when it exists.
    if (const MXSharedListController *shared = sharedList()) {
        m.textXOrigin = shared->viewTextXOrigin();
        m.avaXOrigin = shared->viewAvaXOrigin();
        m.bottomMargin = shared->viewBottomMargin();
        m.textWidthModifier = shared->viewTextWidthModifier();
        m.textHeightModifier = shared->viewTextHeightModifier();
        m.textHeight = shared->textHeight();
        return m;
    }
    // Without it, the values are worked out from the theme's border, the cached image size and the
    // offset mode.
    const MXListMetrics computed = MXListMetrics::compute(m.borderWidth, m_imageSize, m.offsetMode);
    m.textXOrigin = computed.viewTextXOrigin;
    m.avaXOrigin = computed.viewAvaXOrigin;
    m.bottomMargin = computed.viewBottomMargin;
    m.textWidthModifier = computed.viewTextWidthModifier;
    m.textHeightModifier = computed.viewTextHeightModifier;
    // The line height is the user field's fitted height, or 0 before the widgets exist.
    m.textHeight = m_userField ? float(m_userField->fittedSize().height()) : 0.0f;
    return m;
}

MXRowLayout::Sizes MXListViewController::fittedSizes() const
{
    MXRowLayout::Sizes sizes;
    // Requires the widgets to exist; the public caller checks the view first.
    sizes.name = QSizeF(m_userField->fittedSize());
    sizes.date = QSizeF(m_dateField->fittedSize());
    sizes.extra = QSizeF(m_extraField->fittedSize());
    // Fixed sizes, not the widgets' current ones: a frame made integral at a
    // fractional origin is a point wider, and would grow at every layout.
    sizes.unread = sizes.reply = sizes.like = sizes.actions = QSizeF(MXRowButton::kSize, MXRowButton::kSize);
    sizes.indicator = QSizeF(kIndicatorSize, kIndicatorSize);
    sizes.avatar = QSizeF(MXAvatarView::kViewSize, MXAvatarView::kViewSize);
    // The strip height is set only when the item has a strip.
    if (const MXImagesView *strip = m_object ? m_object->imagesView() : nullptr)
        sizes.stripHeight = strip->maxHeight();
    return sizes;
}

MXRowLayout::Frames MXListViewController::layoutFrames() const
{
    if (!m_view)
        return {};
    return MXRowLayout::layout(QSizeF(m_view->size()), metrics(), fittedSizes());
}

double MXListViewController::textWrapWidth() const
{
    return m_view ? wrapWidth(metrics()) : 0.0;
}

double MXListViewController::wrapWidth(const MXRowLayout::Metrics &m) const
{
    // The shared metrics measure post texts this much narrower than the
    // column, so the painted text always fits the measured height.
    const double width = MXRowLayout::textColumnWidth(m_view->width(), m) - MXListMetrics::kMeasureInset;
    // Never less than 1, even when the column is narrower than the measuring inset.
    return qMax(1.0, width);
}

// The list gives frames in its y-up terms; they are converted here, once.
void MXListViewController::placeRoot()
{
    const QRectF frame = m_object ? m_object->frame() : QRectF();
    // An empty frame, including when there is no item, leaves the row where it is.
    if (frame.isEmpty())
        return;
    // An enclosing list places the row itself. Another parent gets the frame flipped against its
    // own height. With no parent, only the size is applied.
    if (auto *list = qobject_cast<MXListEnclosingView *>(m_view->parentWidget()))
        list->setRowFrame(m_view, frame);
    else if (QWidget *parent = m_view->parentWidget())
        m_view->setGeometry(MXRowLayout::toWidget(frame, parent->height()));
    else
        m_view->resize(frame.size().toSize());
    // The row is shown only once it has a parent.
    if (m_view->parentWidget() && m_view->isHidden())
        m_view->show();
}

void MXListViewController::place(QWidget *widget, const QRectF &frame) const
{
    // Frames are flipped against the row's current height, so the row must be resized first.
    widget->setGeometry(MXRowLayout::toWidget(frame, m_view->height()));
}

void MXListViewController::setPositioning()
{
    if (!m_view)
        return;
    // The root is placed first, so the layout below sees the row's new size.
    placeRoot();
    const MXRowLayout::Metrics m = metrics();
    const MXRowLayout::Frames f = MXRowLayout::layout(QSizeF(m_view->size()), m, fittedSizes());
    place(m_mainTextView, f.text);
    m_mainTextView->setWrapWidth(wrapWidth(m));
    place(m_userField, f.name);
    place(m_dateField, f.date);
    place(m_avatar, f.avatar);
    place(m_newTweet, f.unread);
    place(m_replyButton, f.reply);
    place(m_likeButton, f.like);
    place(m_actionMenu, f.actions);
    // Microblogging rows have no like button: the favourite star takes its place.
    place(m_favoriteButton, f.like);
    place(m_extraField, f.extra);
    place(m_specialIndicator, f.indicator);
    // The strip is placed only while this row holds it; another row may have taken it.
    if (MXImagesView *strip = m_object ? m_object->imagesView() : nullptr; strip && strip->parentWidget() == m_view)
        place(strip, f.strip);
    // The unread marker stands for the item's read state.
    m_newTweet->setVisible(m_object && !m_object->read());
    if (m_object)
        m_view->setAccessibleDescription(m_object->content());
}

QString MXListViewController::likeSummary(const QVariantMap &likes, bool *liked, bool *canLike)
{
    // A missing count counts as "0".
    const QString count = likes.contains(QStringLiteral("count")) ? stringValue(likes.value(QStringLiteral("count")))
                                                                  : QStringLiteral("0");
    const qint64 can = likes.value(QStringLiteral("can_like")).toLongLong();
    const qint64 user = likes.value(QStringLiteral("user_likes")).toLongLong();
    *canLike = can != 0;
    *liked = false;
    // When can_like is absent or zero, canLike is false, liked is false and no summary is given.
    if (!*canLike)
        return QString();
    if (user != 0) {
        *liked = true;
        // The count includes the user's own like.
        bool known = false;
        const qint64 total = count.toLongLong(&known);
        // Examples: a count of 3 gives "You and 2 others like this." A count of 2 gives "You and 1
        // other person like this." A count of 1, or one that cannot be parsed, gives "You like
        // this."
        if (!known || total < 2)
            return QStringLiteral("You like this.");
        const qint64 others = total - 1;
        if (others == 1)
            return QStringLiteral("You and 1 other person like this.");
        return QStringLiteral("You and %1 others like this.").arg(others);
    }
    // Without the user's like, the count is compared as text: "1" gives the singular form, "0"
    // gives nothing, and "5" gives "5 people like this."
    if (count == QLatin1String("1"))
        return QStringLiteral("1 person likes this.");
    if (count == QLatin1String("0"))
        return QString();
    return QStringLiteral("%1 people like this.").arg(count);
}

void MXListViewController::setLikes()
{
    if (!m_object || !m_view)
        return;
    const QJsonValue likes = m_object->details().value(QLatin1String("likes"));
    // An item without a "likes" entry leaves the button and the extra field as bindButtons() set
    // them.
    if (likes.isUndefined())
        return;
    bool liked = false;
    bool canLike = false;
    const QString summary = likeSummary(likes.toObject().toVariantMap(), &liked, &canLike);
    if (!canLike) {
        m_likeButton->hide();
        return;
    }
    // The button uses the same 1.0 and 0.4 values as the favourite star.
    m_likeButton->setValue(liked ? kLikedOpacity : kNotLikedOpacity, false);
    // The item is told whether the user likes the post.
    m_object->setAlreadyLike(liked);
    if (!summary.isEmpty())
        m_extraField->setText(summary);
}

void MXListViewController::setTrackingRect()
{
    clearTrackingRect();
    // Only a flag: entered() and exited() send their signals only while it is set, which requires
    // a view.
    m_tracking = m_view != nullptr;
}

void MXListViewController::clearTrackingRect()
{
    m_tracking = false;
}

void MXListViewController::entered()
{
    if (m_tracking)
        Q_EMIT mouseEntered();
}

void MXListViewController::exited()
{
    if (m_tracking)
        Q_EMIT mouseExited();
}

void MXListViewController::restoreText()
{
    if (!m_view)
        return;
    // Also resets the field backgrounds to the current theme's row colour.
    m_mainTextView->removeBackgroundHighlight();
    const QColor row = MXTheme::current()->tweetBGColor();
    for (MXTextFieldCell *field : {m_userField, m_dateField, m_extraField})
        field->setBackgroundColor(row);
}

void MXListViewController::followLink(const QString &target)
{
    if (m_object)
        m_object->textViewClickedOnLink(m_mainTextView, target);
}

void MXListViewController::actionMenu()
{
    // The menu opens under the button's bottom-left corner, in screen coordinates.
    if (QMenu *shown = m_actionMenu ? contextMenu() : nullptr)
        shown->popup(m_actionMenu->mapToGlobal(QPoint(0, m_actionMenu->height())));
}

QMenu *MXListViewController::contextMenu()
{
    // Forty rows keep forty menus only once each has been opened.
    return m_actionMenuShown ? menu() : nullptr;
}

void MXListViewController::showContextMenu(const QPoint &position)
{
    // The position comes in the row's coordinates and is mapped to the screen.
    if (QMenu *shown = m_view ? contextMenu() : nullptr)
        shown->popup(m_view->mapToGlobal(position));
}

double MXListViewController::rowOpacity() const
{
    return m_view ? m_view->rowOpacity() : 1.0;
}

void MXListViewController::fadeTo(double opacity)
{
    if (m_view)
        m_view->fadeTo(opacity);
}

void MXListViewController::prepRelease()
{
    // Stops the enter and leave signals first.
    clearTrackingRect();
    // The strip stays with the item, for the next row that shows it.
    if (MXImagesView *strip = m_object ? m_object->imagesView() : nullptr; strip && strip->parentWidget() == m_view)
        strip->setParent(nullptr);
    if (m_view) {
        // Disconnecting the text view and every button keeps late signals from reaching this
        // controller or the item.
        m_mainTextView->disconnect(this);
        for (QAbstractButton *button :
             {static_cast<QAbstractButton *>(m_newTweet), static_cast<QAbstractButton *>(m_replyButton),
              static_cast<QAbstractButton *>(m_likeButton), static_cast<QAbstractButton *>(m_actionMenu),
              static_cast<QAbstractButton *>(m_favoriteButton)})
            button->disconnect();
        // Without a controller, events still queued for the row are ignored.
        m_view->setController(nullptr);
        // Leaving the parent also hides the row at once, before its deletion is processed.
        m_view->setParent(nullptr);
        // The row may be inside one of its own event handlers.
        m_view->deleteLater();
    }
    // With every pointer cleared, later calls return early and the destructor has no view to
    // delete.
    m_view = nullptr;
    m_object = nullptr;
    m_userField = m_dateField = m_extraField = nullptr;
    m_mainTextView = nullptr;
    m_avatar = nullptr;
    m_specialIndicator = nullptr;
    m_newTweet = m_replyButton = m_actionMenu = m_favoriteButton = nullptr;
    m_likeButton = nullptr;
}

QString MXListViewController::content() const
{
    return m_object ? m_object->content() : QString();
}

QWidget *MXListViewController::window() const
{
    return m_view ? m_view->window() : nullptr;
}
