/*
 * Builds one sample status row drawn with the previewed theme. loadView creates the child widgets
 * once; awakeFromNib can be rerun and reapplies icons, colours, the avatar, field styles,
 * positions and the status content, in that order. The avatar starts as a drawn initial and is
 * replaced when the image controller's callback delivers the picture. Layout is split in two: the
 * static layout() turns a Geometry of theme values and fitted sizes into y-up frames, and
 * setPositioning gathers that Geometry and places the widgets. rowHeightForWidth reuses
 * m_differential and m_textHeight stored by setPositioning, so it only gives meaningful heights
 * after a positioning pass.
 */
#include "MXListPreviewController.h"

#include "MXAvatarView.h"
#include "MXLinkifier.h"
#include "MXListMetrics.h"
#include "MXListView.h"
#include "MXListViewController.h"
#include "MXRelativeTime.h"
#include "MXRowButton.h"
#include "MXTwitterDate.h"
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "core/MXImageController.h"
#include "core/MXMinerFeed.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "net/MXEndpoints.h"
#include "net/MXStringValue.h"
#include "platform/MXUserDefaults.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace {

// User-defaults key whose integer, compared with MXListMetrics::kTailMode, chooses between the
// tail and normal layout offsets.
const QString kOffsetModeKey = QStringLiteral("offsetMode");
// The opening of a source anchor is followed by its text after the first
// ">" and closed by "</a>".
constexpr qsizetype kClosingAnchorLength = 4;

QString text(const QJsonObject &object, QLatin1String key)
{
    return stringValue(object.value(key));
}

bool isNull(const QJsonValue &value)
{
    // A key holding JSON null and an absent key are treated alike, so reply detection ignores
    // either.
    return value.isNull() || value.isUndefined();
}

// What a client's "source" shows: the text of its anchor, or the source as
// it came when it is no well-formed anchor.
QString sourceText(const QString &source)
{
    if (!source.contains(QLatin1String("a href")))
        return source;
    // Example: for an anchor like <a href="u">App</a>, the text after the first '>' is "App</a>"
    // and chopping 4 leaves "App". Fewer than 4 characters after '>' returns the source unchanged,
    // so chopped never gets more than the string holds.
    const qsizetype close = source.indexOf(QLatin1Char('>'));
    if (close < 0 || source.size() - (close + 1) < kClosingAnchorLength)
        return source;
    return source.mid(close + 1).chopped(kClosingAnchorLength);
}

// The picture the row shows until the avatar arrives: the author's initial.
QImage placeholderAvatar(const QString &name)
{
    // A square of the avatar view's size with the initial at half that size in pixels; an empty
    // name leaves only the grey fill.
    QImage picture(MXAvatarView::kViewSize, MXAvatarView::kViewSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0xb8, 0xc2, 0xcc));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPixelSize(MXAvatarView::kViewSize / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, name.left(1).toUpper());
    return picture;
}

} // namespace

MXListPreviewController::MXListPreviewController(QObject *parent, const QJsonObject &status)
    : m_details(status)
    , m_parent(parent)
{
}

MXListPreviewController::~MXListPreviewController()
{
    // m_view is a QPointer, so a view already destroyed elsewhere gives null and the delete does
    // nothing; the controls are its children and go with it.
    delete m_view.data();
}

std::shared_ptr<MXTheme> MXListPreviewController::theme() const
{
    MXMurmex *hub = murmex();
    // The hub's preview theme wins; without a hub or preview theme, one built-in theme is made on
    // the first call and shared by every instance afterwards.
    if (std::shared_ptr<MXTheme> previewed = hub ? hub->previewTheme() : nullptr)
        return previewed;
    static const std::shared_ptr<MXTheme> builtIn = MXTheme::builtIn();
    return builtIn;
}

MXListView *MXListPreviewController::view() const
{
    return m_view;
}

void MXListPreviewController::loadView()
{
    // Widgets are created only once; later calls only repeat the setup.
    if (!m_view)
        makeWidgets();
    awakeFromNib();
}

void MXListPreviewController::makeWidgets()
{
    m_view = new MXListView;
    m_view->setPreview(true);
    m_view->setObjectName(QStringLiteral("previewRow"));
    m_userField = new MXTextFieldCell(m_view);
    m_dateField = new MXTextFieldCell(m_view);
    m_extraField = new MXTextFieldCell(m_view);
    m_mainTextView = new MXTextView(m_view);
    m_avatar = new MXAvatarView(m_view);
    m_specialIndicator = new QLabel(m_view);
    m_specialIndicator->resize(kIndicatorSize, kIndicatorSize);
    m_newTweet = new MXRowButton(m_view);
    m_replyButton = new MXRowButton(m_view);
    m_likeButton = new MXRowButton(m_view);
    m_actionMenu = new MXRowButton(m_view);
    connect(m_mainTextView, &MXTextView::linkClicked, this, &MXListPreviewController::textViewClickedOnLink);
    connect(m_newTweet, &QAbstractButton::clicked, this, &MXListPreviewController::markRead);
    connect(m_replyButton, &QAbstractButton::clicked, this, &MXListPreviewController::reply);
    connect(m_actionMenu, &QAbstractButton::clicked, this, &MXListPreviewController::actionMenu);
}

bool MXListPreviewController::textViewClickedOnLink(const QString &)
{
    return true;
}

void MXListPreviewController::awakeFromNib()
{
    // Before loadView there are no widgets to set up. m_alreadyLoaded stays false until
    // setPositioning completes.
    if (!m_view)
        return;
    m_alreadyLoaded = false;
    const std::shared_ptr<MXTheme> previewed = theme();
    bindIcons();
    m_view->setController(this);
    m_view->setTargetTheme(previewed);
    m_view->resetColors();
    // The avatar address comes from the outer status's user, even for a retweet.
    handleImage(text(m_details.value(QLatin1String("user")).toObject(), QLatin1String("profile_image_url")));
    bindFields(*previewed);
    setPositioning();
    loadAsTwitter(m_details);
}

void MXListPreviewController::bindIcons()
{
    // The icon set's pictures, as the timeline rows show them.
    m_actionMenu->setImage(MXImageController::interfaceImage(QStringLiteral("SVActionsButton")));
    m_newTweet->setImage(MXImageController::interfaceImage(QStringLiteral("SVUnreadButton")));
    m_replyButton->setImage(MXImageController::interfaceImage(QStringLiteral("SVReplyButton")));
    m_specialIndicator->setPixmap(
        MXImageController::interfaceImage(QStringLiteral("retweetIndicator")).pixmap(kIndicatorSize, kIndicatorSize));
    // The sample row has no like button at all.
    delete m_likeButton;
    // Nulling it makes the delete on the next awakeFromNib a no-op and lets likeButton() report
    // that there is none.
    m_likeButton = nullptr;
}

void MXListPreviewController::bindFields(const MXTheme &theme)
{
    m_mainTextView->setBackgroundColor(theme.tweetBGColor());
    // On the first run m_storage is still empty; the fields are blanked here and refilled by
    // loadAsTwitter at the end of awakeFromNib.
    m_mainTextView->setText(m_storage);
    for (MXTextFieldCell *field : {m_userField, m_dateField, m_extraField}) {
        field->setDrawsBackground(true);
        field->setBackgroundColor(theme.tweetBGColor());
        field->setText(QString());
    }
    m_userField->setAttributes(theme.usernameAttributes());
    m_dateField->setAttributes(theme.dateAttributes());
    m_extraField->setAttributes(theme.sourceAttributes());
    m_dateField->setAlignment(Qt::AlignRight);
}

void MXListPreviewController::handleImage(const QString &url)
{
    // Once a picture has arrived, later setups reuse it instead of fetching again.
    if (!m_avatarImage.isNull()) {
        // Prepared again for the theme now previewed.
        gotImage(m_avatarImage);
        return;
    }
    const QJsonObject author = m_details.value(QLatin1String("user")).toObject();
    m_avatar->setImage(placeholderAvatar(text(author, QLatin1String("name"))));
    // The placeholder stays for an empty address, and a request already in flight for the same
    // address is not repeated.
    if (url.isEmpty() || url == m_fetchingURL)
        return;
    m_fetchingURL = url;
    MXMurmex *hub = murmex();
    if (MXImageController *images = hub ? hub->imageController() : nullptr) {
        images->requestImage(url, this, [this](const QImage &picture) {
            // Cleared on every reply so a later call can ask again; a null picture leaves the
            // placeholder.
            m_fetchingURL.clear();
            if (!picture.isNull())
                gotImage(picture);
        });
    }
}

void MXListPreviewController::gotImage(const QImage &image)
{
    // A null image never replaces a kept one. m_avatar is checked because this public method may
    // run before the widgets exist.
    if (image.isNull())
        return;
    m_avatarImage = image;
    if (m_avatar)
        m_avatar->setImage(image);
}

void MXListPreviewController::loadAsTwitter(const QJsonObject &status)
{
    // For a retweet the inner status supplies text and author while date and extra line come from
    // the outer one. A non-retweet with no "user" key is a message whose author is read from
    // "sender".
    m_retweet = status.contains(QLatin1String("retweeted_status"));
    m_specialIndicator->setVisible(m_retweet);
    const QJsonObject shown = m_retweet ? status.value(QLatin1String("retweeted_status")).toObject() : status;
    QJsonObject author = shown.value(QLatin1String("user")).toObject();
    m_message = !m_retweet && !status.contains(QLatin1String("user"));
    if (m_message)
        author = status.value(QLatin1String("sender")).toObject();

    const std::shared_ptr<MXTheme> previewed = theme();
    m_userField->setText(text(author, QLatin1String("name")));
    m_storage.setString(text(shown, QLatin1String("text")));
    // setString replaces the whole text, then the main style covers all of it; linkText adds link
    // styles on top.
    m_storage.addAttributes(previewed->mainAttributes());
    const QDateTime date = MXTwitterDate::createTwitterDate(text(status, QLatin1String("created_at")));
    m_dateField->setText(date.isValid() ? MXRelativeTime::fancyDate(date) : QString());
    m_extraField->setText(extraLine(status, shown));
    // Matches are found in the shown text, while the miner's context gets the outer status's raw
    // text.
    linkText(*previewed, text(author, QLatin1String("name")), text(status, QLatin1String("text")));
    m_mainTextView->setText(m_storage);
}

QString MXListPreviewController::extraLine(const QJsonObject &status, const QJsonObject &shown) const
{
    // First match wins: retweet, then reply, then source. A reply needs the screen-name key
    // present and both it and the status id non-null.
    if (m_retweet)
        return QStringLiteral("RT by %1").arg(text(status.value(QLatin1String("user")).toObject(), QLatin1String("name")));
    if (status.contains(QLatin1String("in_reply_to_screen_name"))
        && !isNull(status.value(QLatin1String("in_reply_to_status_id")))
        && !isNull(status.value(QLatin1String("in_reply_to_screen_name")))) {
        return QStringLiteral(" reply to %1").arg(text(status, QLatin1String("in_reply_to_screen_name")));
    }
    // For a non-retweet, status and shown are the same object, so this only checks for "source".
    if (status.contains(QLatin1String("source")) && shown.contains(QLatin1String("source")))
        return QStringLiteral(" (sent via %1)").arg(sourceText(text(status, QLatin1String("source"))));
    return QString();
}

// URLs, then mentions, then tags, each with the previewed theme's style.
// The links lead nowhere: clicks on them are taken and dropped. Each one is
// told to the miner as it is found, as a post's would be.
void MXListPreviewController::linkText(const MXTheme &theme, const QString &author, const QString &statusText)
{
    MXMurmex *hub = murmex();
    MXMinerFeed *miner = hub ? hub->minerFeed() : nullptr;
    const QString plain = m_storage.string();
    const QString shortener = MXEndpoints::domain(MXEndpoints::Shortener1);
    const QTextCharFormat link = MXAttributedText::linkStyle(theme.linkAttributes());
    for (const MXLinkifier::Match &match : MXLinkifier::findURLs(plain)) {
        m_storage.addLink(link, match.text, QString(), match.start, match.length);
        // Links are styled even when there is no hub or miner; only the reporting is skipped.
        if (!miner)
            continue;
        const QUrl address(match.text);
        miner->newDig(address, author, m_storage);
        // An empty domain is skipped because every string contains the empty string.
        if (!shortener.isEmpty() && match.text.contains(shortener))
            miner->newURL(address);
    }
    // A mention or a tag comes with the author and the post as plain text.
    const MXAttributedText context(QStringLiteral("%1\n%2").arg(author, statusText));
    const QTextCharFormat reply = MXAttributedText::linkStyle(theme.replyAttributes());
    for (const MXLinkifier::Match &match : MXLinkifier::findMentions(plain)) {
        // The match minus its leading character is used as both link text and target.
        const QString name = match.text.mid(1);
        m_storage.addLink(reply, name, name, match.start, match.length);
        if (miner)
            miner->otherDig(match.text, author, context);
    }
    const QTextCharFormat hash = MXAttributedText::linkStyle(theme.hashAttributes());
    for (const MXLinkifier::Match &match : MXLinkifier::findTags(plain)) {
        m_storage.addLink(hash, match.text, match.text, match.start, match.length);
        if (miner)
            miner->otherDig(match.text, author, context);
    }
}

// ---- Layout ----

float MXListPreviewController::textX(const Geometry &g)
{
    const float b = g.borderWidth;
    const float s = float(g.imageSize);
    // Example: border 2, image 48 gives 66, or 79 in tail mode. With textWidth the column always
    // ends at W - b - 3 in either mode.
    return g.offsetMode == MXListMetrics::kTailMode ? b + s + 29.0f : b + s + 16.0f;
}

float MXListPreviewController::textWidth(const Geometry &g)
{
    const float b = g.borderWidth;
    // Example: width 400, border 2, image 48 gives 400 - 48 - 23 = 329, or 316 in tail mode.
    const float modifier = g.offsetMode == MXListMetrics::kTailMode ? 2.0f * b + 32.0f : 2.0f * b + 19.0f;
    return g.width - float(g.imageSize) - modifier;
}

MXRowLayout::Frames MXListPreviewController::layout(const Geometry &g)
{
    const float b = g.borderWidth;
    const float s = float(g.imageSize);
    const float W = g.width;
    const float H = g.height;
    const bool tail = g.offsetMode == MXListMetrics::kTailMode;
    // Example: image 48 gives 6 in tail mode; border 2 gives 11 otherwise.
    const float avaX = tail ? 10.0f - (52.0f - s) : (10.0f + b / 2.0f) - (48.0f - s);
    const float x = textX(g);
    const float tw = textWidth(g);
    const float buttonY = std::floor(b + kButtonLine);
    auto frame = [](double fx, double fy, double fw, double fh) { return MXRowLayout::integral(QRectF(fx, fy, fw, fh)); };

    MXRowLayout::Frames f;
    // y-up, so this is the avatar's bottom edge. Example: H 100, border 2, avatar 48 gives 100 -
    // 55 = 45, top at 93, that is b + 5 below the row top; tail mode drops it 3 more.
    float avatarY = std::floor(H) - std::floor(b + float(g.avatar.height()) + kAvatarTopGap);
    if (tail)
        avatarY -= kTailAvatarDrop;
    f.avatar = frame(avaX, avatarY, g.avatar.width(), g.avatar.height());
    const float textHeight = H - (kBorderShare * b + kChromeHeight + g.textHeight);
    f.text = frame(x, b + kTextBottom, tw, textHeight);
    const float nameY = (b + kTextBottom) + textHeight + 1.0f;
    f.name = frame(x, nameY, W - x - (float(g.date.width()) + kDateGap), g.name.height());
    // Example: W 400, border 2, date width 60 gives 400 - 26 - 60 + 17 = 331. The date is centred
    // vertically on the name line.
    const float dateX = W - std::floor(b + kDateRight) - float(g.date.width()) + kDateAllowance;
    f.date = frame(dateX, f.name.y() + f.name.height() / 2.0 - g.date.height() / 2.0, g.date.width(), g.date.height());
    // The three buttons share the button line at fixed distances from the right edge; unread, for
    // instance, sits at 400 - 23 = 377.
    f.unread = frame(W - std::floor(b + kUnreadRight), buttonY, g.button.width(), g.button.height());
    f.reply = frame(W - std::floor(b + kReplyRight), buttonY, g.button.width(), g.button.height());
    f.actions = frame(W - std::floor(b + kActionsRight), buttonY, g.button.width(), g.button.height());
    // The extra line is centred on the button line and runs 68 narrower than the text column.
    f.extra = frame(x, buttonY + g.button.height() / 2.0 - g.extra.height() / 2.0, tw - kExtraNarrowing,
                    g.extra.height());
    // The indicator's right edge lines up with the right edge of the theme's image size.
    f.indicator = frame(avaX + s - float(g.indicator.width()), buttonY, g.indicator.width(), g.indicator.height());
    return f;
}

MXListPreviewController::Geometry MXListPreviewController::geometry() const
{
    const std::shared_ptr<MXTheme> previewed = theme();
    Geometry g;
    // Reads the view's current size, so a view must exist; setPositioning checks this before
    // calling.
    g.width = float(m_view->width());
    g.height = float(m_view->height());
    g.borderWidth = previewed->borderWidth();
    g.imageSize = previewed->imageSize();
    g.offsetMode = MXUserDefaults::standard()->integerForKey(kOffsetModeKey);
    g.name = QSizeF(m_userField->fittedSize());
    g.date = QSizeF(m_dateField->fittedSize());
    g.extra = QSizeF(m_extraField->fittedSize());
    // Example: name 16 high, date 14 high gives 17.
    g.textHeight = float(qMax(g.name.height(), g.date.height())) + 1.0f;
    g.button = QSizeF(MXRowButton::kSize, MXRowButton::kSize);
    g.indicator = QSizeF(kIndicatorSize, kIndicatorSize);
    g.avatar = QSizeF(MXAvatarView::kViewSize, MXAvatarView::kViewSize);
    return g;
}

void MXListPreviewController::place(QWidget *widget, const QRectF &frame) const
{
    // A null widget is skipped. toWidget is given the view height to turn the y-up frame into the
    // widget's coordinates.
    if (widget)
        widget->setGeometry(MXRowLayout::toWidget(frame, m_view->height()));
}

void MXListPreviewController::setPositioning()
{
    if (!m_view)
        return;
    const Geometry g = geometry();
    m_textHeight = g.textHeight;
    const MXRowLayout::Frames f = layout(g);
    place(m_avatar, f.avatar);
    place(m_mainTextView, f.text);
    m_mainTextView->setWrapWidth(f.text.width());
    place(m_userField, f.name);
    place(m_dateField, f.date);
    place(m_newTweet, f.unread);
    place(m_replyButton, f.reply);
    place(m_actionMenu, f.actions);
    place(m_extraField, f.extra);
    place(m_specialIndicator, f.indicator);
    m_alreadyLoaded = true;
    // This equals image size + 2b + 19 (or + 32 in tail mode) whatever the width, e.g. 48 + 4 + 19
    // = 71, so rowHeightForWidth can derive the text width for any row width.
    m_differential = g.width - textWidth(g);
}

float MXListPreviewController::rowHeightForWidth(float width)
{
    // Without a view, the last kept height is returned: 0, or what setHeight stored.
    if (!m_view)
        return m_height;
    // The text is measured this much narrower than the view it is laid into.
    const float measured = width - m_differential - kMeasureNarrowing;
    // Example: width 400, differential 71 gives 400 - 71 - 14 = 315. The clamp to 1 keeps very
    // narrow widths from wrapping at zero or less.
    m_mainTextView->setWrapWidth(qMax(1.0f, measured));
    QTextDocument *document = m_mainTextView->document();
    document->documentLayout()->documentSize();
    // Example: a document 45.3 high gives 46; anything under 30 gives 30.
    const float textViewHeight = qMax(kMinimumTextHeight, float(std::ceil(document->size().height())));
    m_mainTextView->resize(int(std::ceil(qMax(1.0f, measured))), int(textViewHeight));
    const float b = theme()->borderWidth();
    m_height = (kBorderShare * b + kChromeHeight + textViewHeight) + m_textHeight;
    return m_height;
}
