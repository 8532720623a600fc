/*
 * Builds, fills and lays out one comment row. loadDict fills the text storage, name, date and
 * avatar from a comment's JSON and the shared profile collection. loadView creates the four child
 * widgets once, and awakeFromNib restyles them from the current theme. The static layout works
 * from Metrics taken from the theme, the user defaults and the shared list controller, so the name
 * line's height and the minimum height are known before any widget exists and are applied to
 * widgets in setPositioning. The filter state lives in m_filterText and m_dimmed, so a theme
 * change or a late-made view can apply it again.
 */
#include "MXListChildController.h"

#include "MXAvatarView.h"
#include "MXListObjectController.h"
#include "MXListView.h"
#include "MXRelativeTime.h"
#include "MXRowLayout.h"
#include "MXSharedListController.h"
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "core/MXCollectionController.h"
#include "core/MXImageController.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "net/MXStringValue.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPlainText.h"
#include "platform/MXUserDefaults.h"

#include <QApplication>

#include <cmath>

namespace {

// User-defaults key for the layout mode: 0 shifts the text left by what the avatar shrank, 1 pins
// the avatar near the row's top, and any other value sets the avatar against the name line without
// shifting the text.
const QString kOffsetModeKey = QStringLiteral("offsetMode");
// One colour marks both the match in the text and the name or date field whose text matched.
const QColor kHighlight = Qt::yellow;

// Null without a hub, so every caller checks the result.
MXSharedListController *sharedList()
{
    MXMurmex *hub = murmex();
    return hub ? hub->sharedListController() : nullptr;
}

MXCollectionController *collection()
{
    MXMurmex *hub = murmex();
    return hub ? hub->collectionController() : nullptr;
}

// Works on a copy of base; with QTextCharFormat::merge, properties set in over replace those in
// base.
QTextCharFormat laidOver(QTextCharFormat base, const QTextCharFormat &over)
{
    base.merge(over);
    return base;
}

} // namespace

MXListChildController::MXListChildController(QObject *parent)
    : QObject(parent)
{
    // Border width and avatar size must be set before any height is measured, because minHeight
    // depends on both.
    readThemeSizes();
}

void MXListChildController::readThemeSizes()
{
    const std::shared_ptr<MXTheme> theme = MXTheme::current();
    m_borderWidth = theme->borderWidth();
    // A theme avatar of 48 gives floor(0.75 × 48) = 36; one of 50 gives floor(37.5) = 37.
    m_imageSize = int(std::floor(kAvatarScale * theme->imageSize()));
}

void MXListChildController::updateTheme()
{
    // Sizes come first, and setAttributes runs before the text is restyled because it decides
    // m_isSelf, which setMainAttributesWithString reads. The name line is measured with the new
    // fonts before awakeFromNib places the widgets.
    readThemeSizes();
    setAttributes();
    setMainAttributesWithString(m_storage.string());
    measureNameLine();
    awakeFromNib();
    // The restyled text lost the filter's highlight.
    if (!m_filterText.isEmpty())
        containsText(m_filterText);
}

MXListChildController::~MXListChildController()
{
    // The view's children (fields, text view, avatar) go with it; if the QPointer already went
    // null, this deletes nothing.
    delete m_view.data();
}

// ---- Geometry ----

MXListChildController::Frames MXListChildController::layout(const QSizeF &row, const Metrics &m,
                                                           const QSizeF &nameSize, const QSizeF &dateSize,
                                                           const QSizeF &avatarSize)
{
    // Frames are y-up: the text sits a border plus kTextBottom above the row's bottom, the name
    // line above the text, the date centred on the name line's height, and the avatar below or
    // beside it.
    const double W = row.width();
    const double H = row.height();
    const double b = m.borderWidth;
    const double S = m.themeImageSize;
    const double s = m.imageSize;
    Frames f;
    // The name line is the taller of the two fields plus one: a name 16 high and a date 14 high
    // give 17.
    f.textHeight = float((nameSize.height() > dateSize.height() ? nameSize.height() : dateSize.height()) + 1.0);

    double textX = m.textXOrigin + kIndent;
    // Mode 0: text at origin 10 with S = 48 and s = 36 starts at 10 + 30 − 12 = 28.
    if (m.offsetMode == 0)
        textX -= S - s;
    // The text box takes what is left of the row: with H = 80, a name line of 17 and a row border
    // of 1, that is 80 − 17 − (2.5 + 12) = 48.5 before rounding.
    const double textHeight =
        H - double(f.textHeight) - (kBorderShare * double(m.rowBorderWidth) + kTextHeightBase);
    f.text = MXRowLayout::integral({textX, b + kTextBottom, W - s - double(m.textWidthModifier) - kTextWidthAllowance,
                                    textHeight});

    const double nameY = f.text.y() + f.text.height() + kNameGap;
    f.name = MXRowLayout::integral(
        {f.text.x(), nameY, (W - f.text.x()) - (dateSize.width() + kDateGap), nameSize.height()});

    // The date is right-aligned from the row's width; a wider date moves its left edge further
    // left.
    const double dateX = W - std::floor(b + kDateRightBase) - (dateSize.width() - kDateWidthAllowance);
    const double dateY = f.name.y() + f.name.height() / 2.0 - dateSize.height() / 2.0;
    f.date = MXRowLayout::integral({dateX, dateY, dateSize.width(), dateSize.height()});

    const double avatarX = m.avaXOrigin - (S - s) + kIndent;
    // Mode 1 hangs the avatar a fixed gap below the row's top; otherwise its top lines up just
    // under the name line's top.
    const double avatarY = m.offsetMode == 1 ? std::floor(H) - s - kAvatarTopGap
                                             : f.name.y() + f.name.height() - s - kAvatarNameGap;
    f.avatar = MXRowLayout::integral({avatarX, avatarY, avatarSize.width(), avatarSize.height()});

    // s = 36 with a row border of 1 gives 36 + 10 + 2 = 48.
    f.minHeight = float(s + kMinimumHeightBase + 2.0 * double(m.rowBorderWidth));
    return f;
}

float MXListChildController::rowHeight(float minHeight, float textHeight, float measured, float rowBorderWidth)
{
    // Example: minHeight 48, textHeight 17, measured 20, border 1: 20 + 12 + 2.5 = 34.5, the
    // larger is 48, plus 17 gives 65. With measured 40: 54.5 + 17 = 71.5, floored to 71.
    const float text = measured + float(kTextHeightBase) + float(kBorderShare) * rowBorderWidth;
    return std::floor((minHeight > text ? minHeight : text) + textHeight);
}

MXListChildController::Metrics MXListChildController::metrics() const
{
    const std::shared_ptr<MXTheme> theme = MXTheme::current();
    Metrics m;
    // The border is the theme's current one, while rowBorderWidth stays the width saved by
    // readThemeSizes.
    m.borderWidth = theme->borderWidth();
    m.themeImageSize = theme->imageSize();
    m.imageSize = m_imageSize;
    m.rowBorderWidth = m_borderWidth;
    m.offsetMode = MXUserDefaults::standard()->integerForKey(kOffsetModeKey);
    // Without the shared list controller the three origins and the modifier stay zero.
    if (const MXSharedListController *shared = sharedList()) {
        m.textXOrigin = shared->viewTextXOrigin();
        m.avaXOrigin = shared->viewAvaXOrigin();
        m.textWidthModifier = shared->viewTextWidthModifier();
    }
    return m;
}

// Before the row has its widgets, the fields' heights come from the fonts
// they will draw with; only the heights matter until the row is placed.
QSizeF MXListChildController::nameSize() const
{
    return m_userField ? QSizeF(m_userField->fittedSize()) : QSizeF(0.0, lineHeight(m_nameAttributes));
}

QSizeF MXListChildController::dateSize() const
{
    return m_dateField ? QSizeF(m_dateField->fittedSize()) : QSizeF(0.0, lineHeight(m_dateAttributes));
}

double MXListChildController::lineHeight(const QTextCharFormat &attributes)
{
    const QFontMetricsF metrics(attributes.font().resolve(QApplication::font()));
    // The font's line height, rounded up, plus the cell's padding above and below.
    return std::ceil(metrics.height()) + 2 * MXTextFieldCell::kVerticalPadding;
}

// The name line's height comes from the fields' fonts, so it is known before
// the row is first placed.
void MXListChildController::measureNameLine()
{
    // Row and avatar sizes are empty because textHeight and minHeight depend only on the field
    // heights, the avatar size and the border.
    const Frames f = layout(QSizeF(), metrics(), nameSize(), dateSize(), QSizeF());
    m_textHeight = f.textHeight;
    m_minHeight = f.minHeight;
}

void MXListChildController::setPositioning()
{
    // Before loadView there are no widgets to place.
    if (!m_view)
        return;
    const QSizeF avatarSize(MXAvatarView::kViewSize, MXAvatarView::kViewSize);
    const Frames f = layout(QSizeF(m_view->size()), metrics(), nameSize(), dateSize(), avatarSize);
    m_textHeight = f.textHeight;
    m_minHeight = f.minHeight;
    // Each y-up frame is handed to MXRowLayout::toWidget together with the row's height.
    const double height = m_view->height();
    m_mainTextView->setGeometry(MXRowLayout::toWidget(f.text, height));
    // Painted at the width the text was measured at, so it always fits.
    const MXSharedListController *shared = sharedList();
    // Example: a sizing width of 260 and an indent of 30 give 230, which is used when the text
    // frame is at least 230 wide; otherwise, or below 1, the frame's width is used.
    const double measured = shared ? double(shared->sizingWidth()) - double(MXSharedListController::kCommentIndent) : 0.0;
    m_mainTextView->setWrapWidth(measured >= 1.0 && measured <= f.text.width() ? measured : f.text.width());
    m_userField->setGeometry(MXRowLayout::toWidget(f.name, height));
    m_dateField->setGeometry(MXRowLayout::toWidget(f.date, height));
    m_avatar->setGeometry(MXRowLayout::toWidget(f.avatar, height));
    // The screen-reader text is refreshed each time the row is placed.
    m_view->setAccessibleDescription(content());
}

void MXListChildController::rowHeightForWidth(float measured)
{
    // A row measured before its name line was known gets that line first.
    if (m_textHeight <= 0.0f)
        measureNameLine();
    m_rowHeight = rowHeight(m_minHeight, m_textHeight, measured, m_borderWidth);
}

// ---- The row ----

void MXListChildController::loadView()
{
    // Widgets are made only when the row has none, including after the QPointer cleared on a
    // destroyed view.
    if (!m_view) {
        m_view = new MXListView;
        m_view->setComment(true);
        // Clicks and the screen reader's text go to this row.
        m_view->setController(this);
        m_userField = new MXTextFieldCell(m_view);
        m_dateField = new MXTextFieldCell(m_view);
        m_mainTextView = new MXTextView(m_view);
        m_avatar = new MXAvatarView(m_view);
        m_userField->setObjectName(QStringLiteral("userField"));
        m_dateField->setObjectName(QStringLiteral("dateField"));
        m_mainTextView->setObjectName(QStringLiteral("mainTextView"));
        m_avatar->setObjectName(QStringLiteral("avatar"));
    }
    // Runs every call so a row shown again picks up the current theme.
    awakeFromNib();
}

void MXListChildController::awakeFromNib()
{
    if (!m_view)
        return;
    const std::shared_ptr<MXTheme> theme = MXTheme::current();
    m_view->setComment(true);
    m_view->setTargetTheme(theme);
    m_view->resetColors();
    m_mainTextView->setBackgroundColor(theme->tweetBGColor());
    m_mainTextView->setText(m_storage);
    // Field texts are cleared before the attributes are set, then refilled from the saved name and
    // date.
    for (MXTextFieldCell *field : {m_userField, m_dateField}) {
        field->setDrawsBackground(true);
        field->setBackgroundColor(theme->tweetBGColor());
        field->setText(QString());
    }
    m_dateField->setAlignment(Qt::AlignRight);
    // Set up again after a theme change, a filled row keeps what it shows.
    setAttributes();
    m_userField->setText(m_name);
    m_dateField->setText(m_dateText);
    // A picture that arrived before the widgets existed was kept in m_avatarImage.
    if (!m_avatarImage.isNull())
        m_avatar->setImage(m_avatarImage);
    // A row the filter dimmed before it was shown comes up dimmed.
    if (m_dimmed && m_view->rowOpacity() >= 1.0)
        m_view->fadeTo(MXListObjectController::kDimmedOpacity);
    setPositioning();
}

void MXListChildController::loadDict(const QJsonObject &comment)
{
    m_userID = stringValue(comment.value(QLatin1String("fromid")));
    // setAttributes must come first: it sets m_isSelf, which decides whether the self text style
    // is laid on.
    setAttributes();
    // Someone else's words and name: no direction override turns the row.
    setMainAttributesWithString(MXPlainText::withoutDirectionControls(stringValue(comment.value(QLatin1String("text")))));
    const QJsonValue time = comment.value(QLatin1String("time"));
    // Seconds since 1970, in 64 bits; anything else is no time at all.
    const qint64 seconds = time.toInteger(-1);
    m_date = seconds >= 0 ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC) : QDateTime();
    setDate();
    MXCollectionController *c = collection();
    // Without a collection, or with no profile for this ID, the name falls back to the user ID.
    const QJsonObject profile = c ? c->profiles().value(m_userID) : QJsonObject();
    const QString known = stringValue(profile.value(QLatin1String("name")));
    m_name = MXPlainText::shownName(known.isEmpty() ? m_userID : known);
    if (m_userField)
        m_userField->setText(m_name);
    const QString picture = stringValue(profile.value(QLatin1String("pic_square")));
    // An empty picture address sends no request, and the avatar stays empty.
    if (!picture.isEmpty())
        handleImage(picture);
    m_details = comment;
    // Measured again because the self styles may change the fields' fonts.
    measureNameLine();
    setPositioning();
}

void MXListChildController::setAttributes()
{
    MXCollectionController *c = collection();
    // With no own ID known, no row counts as self.
    m_isSelf = c && !c->FBUID().isEmpty() && c->FBUID() == m_userID;
    const std::shared_ptr<MXTheme> theme = MXTheme::current();
    // Comment formats are merged over the general ones; the self formats are merged last, so they
    // win.
    m_nameAttributes = laidOver(theme->usernameAttributes(), theme->commentUsernameAttributes());
    m_dateAttributes = laidOver(theme->dateAttributes(), theme->commentDateAttributes());
    if (m_isSelf) {
        m_nameAttributes.merge(theme->usernameAttributesSelf());
        m_dateAttributes.merge(theme->dateAttributesSelf());
    }
    // Without widgets only the formats are kept; awakeFromNib applies them later.
    if (!m_view)
        return;
    m_userField->setAttributes(m_nameAttributes);
    m_dateField->setAttributes(m_dateAttributes);
}

void MXListChildController::setMainAttributesWithString(const QString &text)
{
    const std::shared_ptr<MXTheme> theme = MXTheme::current();
    m_storage.setString(text);
    // The main style goes on first and the self style over it.
    m_storage.addAttributes(theme->mainAttributes());
    if (m_isSelf)
        m_storage.addAttributes(theme->mainAttributesSelf());
    if (m_mainTextView)
        m_mainTextView->setText(m_storage);
}

QString MXListChildController::fancyDate(const QDateTime &date)
{
    // An invalid date gives an empty text and never reaches MXRelativeTime.
    return date.isValid() ? MXRelativeTime::fancyDate(date) : QString();
}

void MXListChildController::setDate()
{
    m_dateText = fancyDate(m_date);
    if (m_dateField)
        m_dateField->setText(m_dateText);
}

void MXListChildController::handleImage(const QString &url)
{
    MXMurmex *hub = murmex();
    // Without a hub or image controller no request is made. The row is passed as the request's
    // owner alongside the callback.
    if (MXImageController *images = hub ? hub->imageController() : nullptr)
        images->requestImage(url, this, [this](const QImage &picture) { gotImage(picture); });
}

void MXListChildController::gotImage(const QImage &picture)
{
    // A null picture keeps whatever avatar was shown before.
    if (picture.isNull())
        return;
    m_avatarImage = picture;
    if (m_avatar)
        m_avatar->setImage(picture);
}

// ---- Filter ----

bool MXListChildController::containsText(const QString &text)
{
    // Kept so that updateTheme can apply the same filter again.
    m_filterText = text;
    // Earlier highlights are cleared first, so only this filter's match stays coloured.
    restoreText();
    const bool inText = m_storage.highlightFirst(text, kHighlight);
    if (inText && m_mainTextView)
        m_mainTextView->setText(m_storage);
    // Name and date are matched without regard to case.
    const bool inName = m_name.contains(text, Qt::CaseInsensitive);
    const bool inDate = m_dateText.contains(text, Qt::CaseInsensitive);
    if (inName && m_userField)
        m_userField->setBackgroundColor(kHighlight);
    if (inDate && m_dateField)
        m_dateField->setBackgroundColor(kHighlight);
    const bool found = inText || inName || inDate;
    // A matching row is brought back only if this filter dimmed it; an undimmed row is left alone.
    if (!found) {
        m_dimmed = true;
        fadeTo(MXListObjectController::kDimmedOpacity);
    } else if (m_dimmed) {
        restoreAlpha();
    }
    return found;
}

void MXListChildController::fadeTo(double opacity)
{
    // Without a view only m_dimmed records the state, and awakeFromNib applies it.
    if (m_view)
        m_view->fadeTo(opacity);
}

void MXListChildController::restoreText()
{
    // Field backgrounds go back to the theme's row colour, not to clear.
    m_storage.removeBackgrounds();
    if (m_mainTextView)
        m_mainTextView->setText(m_storage);
    const QColor row = MXTheme::current()->tweetBGColor();
    for (MXTextFieldCell *field : {m_userField, m_dateField}) {
        if (field)
            field->setBackgroundColor(row);
    }
}

void MXListChildController::restoreAlpha()
{
    m_dimmed = false;
    fadeTo(1.0);
}

void MXListChildController::restoreAttributes()
{
    // Cleared first so that a later theme change does not highlight again.
    m_filterText.clear();
    restoreText();
    restoreAlpha();
}

QString MXListChildController::content() const
{
    // The row says what it shows, not a text of megabytes at every layout.
    return QStringLiteral("Comment: %1, %2. %3.").arg(m_name, m_dateText, m_storage.shownPart().string());
}

void MXListChildController::prepRelease()
{
    // Drops the text, the ID and the JSON so the controller holds little after release.
    m_storage = MXAttributedText();
    m_userID.clear();
    m_details = QJsonObject();
    if (m_view) {
        // Detached from this controller so events still queued for the view reach nothing.
        m_view->setController(nullptr);
        // Unparented so the list view no longer holds or shows it.
        m_view->setParent(nullptr);
        // The row may be inside one of its own event handlers.
        m_view->deleteLater();
    }
    m_view = nullptr;
    // The child widgets are the view's children and go with it; only the pointers are cleared
    // here.
    m_userField = m_dateField = nullptr;
    m_mainTextView = nullptr;
    m_avatar = nullptr;
    // Picture arrivals for this row are no longer wanted.
    MXNotificationCenter::defaultCenter()->removeObserver(this);
}
