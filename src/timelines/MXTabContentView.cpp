/*
 * Builds and drives the widget a tab shows: a header chosen by layoutFor from the layout name
 * (gradient box, name and text fields, segments, paging, follow and drawer buttons), a notice bar,
 * and a scroll area whose document widget holds the list's view. setSubview puts a list in place
 * at once when none is there; otherwise startSlide shows pictures of the old and new content
 * sliding and growing, animationDidEnd puts the real list in, and adjustSizes sizes the document
 * and drops the pictures. While a slide runs, the two single-shot retry timers put off setSubview
 * and adjustSizes. Theme and scroller notifications restyle the header and scroller; profile data
 * fills the header and drawer, and the follow button asks the engine as a request delegate.
 * close() undoes all of this.
 */
#include "MXTabContentView.h"

#include "MXComposerRequest.h"
#include "MXCustomScroller.h"
#include "MXListController.h"
#include "MXListEnclosingView.h"
#include "MXTab.h"
#include "MXTabHost.h"
#include "controls/MXGradientBox.h"
#include "controls/MXHyperlinkButton.h"
#include "controls/MXInsetTextField.h"
#include "controls/MXNoticeBar.h"
#include "controls/MXSegmentedControl.h"
#include "controls/MXView.h"
#include "controls/MXWrappingLabel.h"
#include "core/MXBuiltInImages.h"
#include "core/MXImageController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXStringValue.h"
#include "net/MXTwitterEngine.h"
#include "net/MXTwitterRequest.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSequentialAnimationGroup>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

using TwitterType = MXTwitterEngine::RequestType;

// Notification names observed in the constructor; close() removes the observers.
const QString kThemeChanged = QStringLiteral("General theme changed");
const QString kScrollerChanged = QStringLiteral("Scroller theme changed");
// The setting setScroller reads: a value of 1 selects the themed scroller.
const QString kCustomScrollerKey = QStringLiteral("customScroller");
// The button text doubles as the follow state: toggleFollowing and userInfoReceived compare it
// with kUnfollow.
const QString kFollow = QStringLiteral("Follow");
const QString kUnfollow = QStringLiteral("Unfollow");
// The composer request type writeOnWall sends.
constexpr int kWallPost = 22;
// Compared with the tab's service to pick labels, account and paging behaviour.
constexpr qint32 kSocialNetwork = 1;
// The avatar label's side in logical pixels; gotImage scales pictures to it.
constexpr int kAvatarSide = 48;
// The drawer's fixed width, also the width placeDrawer asks its height for.
constexpr int kDrawerWidth = 240;
// A profile's bio and location are a few lines at the services.
constexpr int kBioLines = 8;
constexpr int kLocationLines = 2;
constexpr int kHeaderMargin = 8;
// Header heights by what the layout holds.
constexpr int kTallHeader = 64;
constexpr int kNamedHeader = 50;
constexpr int kTextHeader = 30;
// A social-network avatar is the Graph host's picture of the profile.
const QString kPicturePath = QStringLiteral("/picture?access_token=");
// The service's larger avatar: "_normal" before the extension becomes
// "_bigger", the same seven characters.
constexpr qsizetype kSizeSuffixLength = 7;
const QString kBiggerSuffix = QStringLiteral("_bigger");

double brightness(const QColor &c)
{
    // Plain mean of the three channels, from 0 to 1: mid grey gives 0.5.
    return (c.redF() + c.greenF() + c.blueF()) / 3.0;
}

QColor mapColor(const QColor &c, double (*f)(double))
{
    // Applies the function to each channel on its own; alpha is always opaque.
    return QColor::fromRgbF(float(f(c.redF())), float(f(c.greenF())), float(f(c.blueF())), 1.0f);
}

// The colour of the gradient's stops at a position between 0 and 1.
QColor colorAt(const QGradientStops &stops, double position)
{
    if (stops.isEmpty())
        return Qt::black;
    // Positions before the first stop take its colour unchanged.
    if (position <= stops.first().first)
        return stops.first().second;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const auto &[at, colour] = stops.at(i);
        // Looks for the first stop at or past the position, then blends with the stop before it.
        if (position > at)
            continue;
        const auto &[before, previous] = stops.at(i - 1);
        // Two stops at the same position give the earlier colour. With white at 0 and black at 1,
        // position 0.5 gives t 0.5 and every channel 0.5, mid grey.
        const double t = at > before ? (position - before) / (at - before) : 0.0;
        return QColor::fromRgbF(float(previous.redF() + t * (colour.redF() - previous.redF())),
                                float(previous.greenF() + t * (colour.greenF() - previous.greenF())),
                                float(previous.blueF() + t * (colour.blueF() - previous.blueF())), 1.0f);
    }
    // Positions past the last stop take its colour.
    return stops.last().second;
}

MXTwitterEngine *twitterEngine()
{
    MXMurmex *hub = murmex();
    // A missing hub or network controller gives null; every caller checks for it.
    MXNetworkController *network = hub ? hub->networkController() : nullptr;
    return network ? network->twitterEngine() : nullptr;
}

MXFacebookEngine *facebookEngine()
{
    MXMurmex *hub = murmex();
    MXNetworkController *network = hub ? hub->networkController() : nullptr;
    return network ? network->facebookEngine() : nullptr;
}

QFont boldFont(int size)
{
    // Starts from the application font, so only the size and weight change.
    QFont font = QGuiApplication::font();
    font.setPointSize(size);
    font.setBold(true);
    return font;
}

QString jsonText(const QJsonObject &object, const char *key)
{
    // A null or missing value is empty text.
    return stringValue(object.value(QLatin1String(key)));
}

// The part of a widget's picture within the rectangle, in logical size.
QImage snapshot(QWidget *widget, const QRect &part)
{
    // startSlide reads the picture's device pixel ratio to cut it into halves in device pixels.
    return widget->grab(part).toImage();
}

} // namespace

// ---- Pure rules ----

MXTabContentView::Layout MXTabContentView::layoutFor(const QString &layoutName)
{
    Layout layout;
    // Names are matched exactly; any unknown name gets a header holding only the info string.
    if (layoutName == QLatin1String("MXTwitterMainTab")) {
        layout.segments = {QStringLiteral("Timeline"), QStringLiteral("Direct Messages"), QStringLiteral("Mentions")};
        layout.name = layout.selectedText = true;
    } else if (layoutName == QLatin1String("MXTwitterUserTab")) {
        layout.segments = {QStringLiteral("Timeline"), QStringLiteral("Mentions"), QStringLiteral("Favorites")};
        layout.name = layout.selectedText = layout.avatar = layout.followToggle = layout.drawer = true;
    } else if (layoutName == QLatin1String("MXFacebookMainTab")) {
        layout.segments = {QStringLiteral("News Feed"), QStringLiteral("Status Updates"), QStringLiteral("Groups/Pages"),
                           QStringLiteral("Photo Albums")};
        layout.name = layout.selectedText = layout.infoString = layout.pagination = true;
    } else if (layoutName == QLatin1String("MXFacebookWallTab")) {
        layout.name = layout.avatar = layout.infoString = layout.pagination = layout.wallButtons = true;
    } else {
        // The fallback: a single line of text, no segments or buttons.
        layout.infoString = true;
    }
    return layout;
}

MXTabContentView::HeaderColors MXTabContentView::headerColors(const MXTheme &theme)
{
    // Without a header gradient the bar counts as black.
    const QColor middle = theme.navGradient() ? colorAt(theme.navGradient()->stops, 0.5).toRgb() : QColor(Qt::black);
    HeaderColors colors;
    // Bright headers get dark text and dark headers light text: a middle of 0.8 grey gives text
    // 0.36; a middle of 0.2 gives 0.2 + 0.85 × 0.8 = 0.88.
    if (brightness(middle) >= 0.6)
        colors.text = mapColor(middle, [](double c) { return c * 0.45; });
    else
        colors.text = mapColor(middle, [](double c) { return c + 0.85 * (1.0 - c); });
    // Dark text gets a lighter shadow below it, light text a darker one above: text 0.36 gives
    // shadow 0.84 below, text 0.88 gives shadow about 0.29 with shadowBelow false.
    colors.shadowBelow = brightness(colors.text) < 0.8;
    if (colors.shadowBelow)
        colors.shadow = mapColor(colors.text, [](double c) { return c + 0.75 * (1.0 - c); });
    else
        colors.shadow = mapColor(colors.text, [](double c) { return c / 3.0; });
    return colors;
}

QString MXTabContentView::segmentLabel(qint32 service, bool mainTab, int segment)
{
    static const QStringList mainLabels = {QStringLiteral("Timeline"), QStringLiteral("Direct Messages"),
                                           QStringLiteral("Mentions"), QStringLiteral("Photo Albums")};
    static const QStringList userLabels = {QStringLiteral("Timeline"), QStringLiteral("Mentions"),
                                           QStringLiteral("Favorites"), QStringLiteral("Photo Albums")};
    static const QStringList socialLabels = {QStringLiteral("News Feed"), QStringLiteral("Status Updates"),
                                             QStringLiteral("Groups/Pages"), QStringLiteral("Photo Albums")};
    // A service equal to kSocialNetwork takes the social labels whether or not the tab is a main
    // tab.
    const QStringList &labels = service == kSocialNetwork ? socialLabels : mainTab ? mainLabels : userLabels;
    // A segment outside the list gives an empty label, since value() answers an empty string out
    // of range.
    return labels.value(segment);
}

QString MXTabContentView::biggerAvatarURL(const QString &url)
{
    // For a file name "abc_normal.png" the name part before the dot is 10 characters, enough, so
    // the seven before the dot become "_bigger": "abc_bigger.png". A last dot before the last
    // slash leaves the URL as it is.
    const qsizetype dot = url.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    // Only a file name with room for the size suffix before its extension.
    if (dot < 0 || dot - slash - 1 < kSizeSuffixLength)
        return url;
    // Whatever seven characters stand before the extension are replaced, not only "_normal".
    return url.left(dot - kSizeSuffixLength) + kBiggerSuffix + url.mid(dot);
}

// ---- Set-up ----

MXTabContentView::MXTabContentView(const QString &layoutName, QObject *parent)
    : QObject(parent)
    , m_layoutName(layoutName)
    , m_layout(layoutFor(layoutName))
{
    // Single shot: each start gives one retry, and a new start before it fires pushes it back.
    m_setSubviewRetry.setSingleShot(true);
    m_adjustRetry.setSingleShot(true);
    connect(&m_setSubviewRetry, &QTimer::timeout, this, [this] {
        // Fires only if a list is still waiting; setSubview may defer it again if a slide is still
        // running.
        if (m_pendingSubview)
            setSubview(m_pendingSubview);
    });
    connect(&m_adjustRetry, &QTimer::timeout, this, &MXTabContentView::adjustSizes);
    // The widgets are built before setScroller and setGradient, which style them.
    buildView();
    // What loading the layout does.
    m_inTransition = false;
    setScroller();
    setGradient();
    MXNotificationCenter *center = MXNotificationCenter::defaultCenter();
    // The scroller and the header colours are redone whenever those notifications arrive.
    center->observe(kScrollerChanged, this, [this](const QVariant &) { setScroller(); });
    center->observe(kThemeChanged, this, [this](const QVariant &) { setGradient(); });
    // Paging starts at page 1; updatePage sets the paging control and info text only where paging
    // exists.
    m_page = 1;
    if (m_pagination)
        updatePage();
}

MXTabContentView::~MXTabContentView()
{
    // close() first takes lists out of the document, so deleting the widget tree below does not
    // delete them.
    close();
    // m_view has no parent, so the content view deletes it itself.
    delete m_view.data();
}

void MXTabContentView::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName(m_layoutName);
    auto *column = new QVBoxLayout(m_view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    m_notice = new MXNoticeBar(m_view);
    m_notice->setObjectName(QStringLiteral("notice"));
    column->addWidget(m_notice);
    m_scrollView = new QScrollArea(m_view);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    // The scroll area does not size the document: adjustSizes and startSlide set its size.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Rows are the list area less 17 points wide: no sideways scrolling.
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_document = new QWidget;
    m_document->setObjectName(QStringLiteral("documentView"));
    // Filled with the Window colour, which setGradient sets to the theme's table colour.
    m_document->setAutoFillBackground(true);
    m_scrollView->setWidget(m_document);
    m_scrollView->viewport()->setAutoFillBackground(true);
    column->addWidget(m_scrollView, 1);
    // Built after the header, because the drawer connects to m_drawerButton, which the header
    // creates.
    if (m_layout.drawer)
        buildDrawer();
    // The filter sees m_view's resizes, to place the drawer, and the scroll area's key presses.
    m_view->installEventFilter(this);
    m_scrollView->installEventFilter(this);
}

QWidget *MXTabContentView::buildHeader()
{
    m_gradientBox = new MXGradientBox(m_view);
    m_gradientBox->setObjectName(QStringLiteral("gradientBox"));
    m_gradientBox->setHasGradient(true);
    // A name over two lines of text needs the tall header, as an avatar does.
    const bool threeLines = m_layout.name && m_layout.selectedText && m_layout.infoString;
    // The Facebook main layout (name, text and info) and any avatar give 64; a name without all
    // three lines gives 50; the fallback layout gives 30.
    const int height = m_layout.avatar || threeLines ? kTallHeader : m_layout.name ? kNamedHeader : kTextHeader;
    m_gradientBox->setFixedHeight(height);
    auto *row = new QHBoxLayout(m_gradientBox);
    row->setContentsMargins(kHeaderMargin, 2, kHeaderMargin, 2);
    if (m_layout.avatar) {
        m_avatar = new QLabel(m_gradientBox);
        m_avatar->setObjectName(QStringLiteral("avatar"));
        m_avatar->setFixedSize(kAvatarSide, kAvatarSide);
        row->addWidget(m_avatar);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // Fields the layout lacks stay null; every later use of m_name, m_selectedText and
    // m_infoString checks for that.
    auto addField = [&](bool wanted, const char *name) -> MXInsetTextField * {
        if (!wanted)
            return nullptr;
        auto *field = new MXInsetTextField(m_gradientBox);
        field->setObjectName(QLatin1String(name));
        texts->addWidget(field);
        return field;
    };
    m_name = addField(m_layout.name, "name");
    m_selectedText = addField(m_layout.selectedText, "selectedText");
    m_infoString = addField(m_layout.infoString, "infoString");
    // Keeps the fields at the top of the header.
    texts->addStretch(0);
    row->addLayout(texts, 1);
    // On the right: the segments and paging above, the buttons below.
    auto *controls = new QVBoxLayout;
    controls->setSpacing(2);
    auto *top = new QHBoxLayout;
    auto *bottom = new QHBoxLayout;
    top->addStretch(1);
    bottom->addStretch(1);
    controls->addLayout(top);
    controls->addLayout(bottom);
    row->addLayout(controls);
    if (!m_layout.segments.isEmpty()) {
        m_segmentedControl = new MXSegmentedControl(m_layout.segments, false, m_gradientBox);
        m_segmentedControl->setObjectName(QStringLiteral("segmentedControl"));
        m_segmentedControl->setAccessibleName(tr("Shown list"));
        // Starts on the first segment; setTab moves it to the tab's active array.
        m_segmentedControl->setSelectedSegment(0);
        connect(m_segmentedControl, &MXSegmentedControl::activated, this, &MXTabContentView::setActive);
        top->addWidget(m_segmentedControl);
    }
    if (m_layout.pagination) {
        // The segment order matters: paginate reads 0 as previous, 1 as first page and 2 as next.
        m_pagination = new MXSegmentedControl({QStringLiteral("◀"), QStringLiteral("1"), QStringLiteral("▶")}, true,
                                              m_gradientBox);
        m_pagination->setObjectName(QStringLiteral("pagination"));
        m_pagination->setAccessibleName(tr("Pages"));
        m_pagination->setSegmentNames({tr("Previous Page"), tr("First Page"), tr("Next Page")});
        connect(m_pagination, &MXSegmentedControl::activated, this, &MXTabContentView::paginate);
        top->addWidget(m_pagination);
    }
    if (m_layout.followToggle) {
        m_followToggle = new QPushButton(m_gradientBox);
        m_followToggle->setObjectName(QStringLiteral("followToggle"));
        m_followToggle->setText(kFollow);
        // Disabled until stringReceived brings the answer about following.
        m_followToggle->setEnabled(false);
        connect(m_followToggle, &QPushButton::clicked, this, &MXTabContentView::toggleFollowing);
        bottom->addWidget(m_followToggle);
    }
    if (m_layout.drawer) {
        m_drawerButton = new QPushButton(tr("Info"), m_gradientBox);
        m_drawerButton->setObjectName(QStringLiteral("drawerButton"));
        // Checkable: its toggled state opens and closes the drawer.
        m_drawerButton->setCheckable(true);
        bottom->addWidget(m_drawerButton);
    }
    if (m_layout.wallButtons) {
        // Each title is paired with the member function its button calls.
        const std::pair<QString, void (MXTabContentView::*)()> buttons[] = {
            {tr("Write on Wall"), &MXTabContentView::writeOnWall},
            {tr("Photos"), &MXTabContentView::launchAlbums},
            {tr("View Profile"), &MXTabContentView::viewInBrowser},
        };
        for (const auto &[title, action] : buttons) {
            auto *button = new QPushButton(title, m_gradientBox);
            connect(button, &QPushButton::clicked, this, action);
            bottom->addWidget(button);
        }
    }
    return m_gradientBox;
}

// The profile details slide over the list's right side, below the header.
void MXTabContentView::buildDrawer()
{
    auto *frame = new QFrame(m_view);
    frame->setFrameShape(QFrame::StyledPanel);
    m_drawer = frame;
    m_drawer->setObjectName(QStringLiteral("drawer"));
    m_drawer->setAutoFillBackground(true);
    m_drawer->setFixedWidth(kDrawerWidth);
    auto *form = new QFormLayout(m_drawer);
    m_profileNote = new QLabel(m_drawer);
    m_profileNote->setObjectName(QStringLiteral("profileNote"));
    m_profileNote->setWordWrap(true);
    m_profileNote->setTextFormat(Qt::PlainText);
    m_profileNote->hide();
    // Hidden until setProfileNote is given some text.
    form->addRow(m_profileNote);
    // The profile's own words, however long and whatever their words, wrap
    // within the drawer and end with "…" past the lines each may take.
    const struct
    {
        const char *name;
        QString title;
        int lines;
    } fields[] = {
        {"description", tr("Bio"), kBioLines},  {"location", tr("Location"), kLocationLines},
        {"totalTweets", tr("Tweets"), 1},       {"following", tr("Following"), 1},
        {"followers", tr("Followers"), 1},      {"favorites", tr("Favorites"), 1},
    };
    for (const auto &[name, title, lines] : fields) {
        auto *field = new MXWrappingLabel(m_drawer);
        field->setObjectName(QLatin1String(name));
        field->setMaximumLineCount(lines);
        // Kept under its object name; setInformation looks fields up by these names.
        m_drawerFields.insert(QLatin1String(name), field);
        form->addRow(title, field);
    }
    m_website = new MXHyperlinkButton(m_drawer);
    m_website->setObjectName(QStringLiteral("website"));
    form->addRow(tr("Web"), m_website);
    m_drawer->hide();
    // The drawer is placed before it is shown, so it opens at the current size of the view.
    connect(m_drawerButton, &QPushButton::toggled, m_drawer, [this](bool open) {
        placeDrawer();
        m_drawer->setVisible(open);
        // Raised because the drawer is a child of m_view laid over the scroll area.
        m_drawer->raise();
    });
}

void MXTabContentView::placeDrawer()
{
    if (!m_drawer || !m_view)
        return;
    // The drawer starts just below the header.
    const int top = m_gradientBox ? m_gradientBox->height() : 0;
    // The fields wrap at the drawer's width: its height follows from it.
    const int wanted = m_drawer->hasHeightForWidth() ? m_drawer->heightForWidth(kDrawerWidth)
                                                     : m_drawer->sizeHint().height();
    // Capped at the room below the header; qMax keeps the height at 0 when the view is shorter
    // than the header.
    const int height = qMin(wanted, m_view->height() - top);
    // Sits against the view's right edge.
    m_drawer->setGeometry(m_view->width() - kDrawerWidth, top, kDrawerWidth, qMax(0, height));
}

bool MXTabContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        placeDrawer();
    // Keys turned into scrolling are consumed; every other event goes on as usual.
    if (watched == m_scrollView && event->type() == QEvent::KeyPress && scrollByKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

// The keys a scroll area answers on the desktop; they reach the scroll view
// when the post row holding the keyboard leaves them.
bool MXTabContentView::scrollByKey(const QKeyEvent *event)
{
    if (!m_scrollView)
        return false;
    QScrollBar *bar = m_scrollView->verticalScrollBar();
    // The keypad flag is dropped, so keypad Home, End and page keys count as unmodified.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Home:
            action = QAbstractSlider::SliderToMinimum;
            break;
        case Qt::Key_End:
            action = QAbstractSlider::SliderToMaximum;
            break;
        case Qt::Key_PageUp:
            action = QAbstractSlider::SliderPageStepSub;
            break;
        case Qt::Key_PageDown:
        // Space pages down, and Shift+Space pages up below.
        case Qt::Key_Space:
            action = QAbstractSlider::SliderPageStepAdd;
            break;
        default:
            break;
        }
    } else if (modifiers == Qt::ShiftModifier && event->key() == Qt::Key_Space) {
        action = QAbstractSlider::SliderPageStepSub;
    }
    if (action == QAbstractSlider::SliderNoAction)
        return false;
    // The scroll bar does the move with its own page step and bounds.
    bar->triggerAction(action);
    return true;
}

QLabel *MXTabContentView::drawerField(const QString &name) const
{
    // Null for an unknown name, and for every name when the layout has no drawer.
    return m_drawerFields.value(name);
}

void MXTabContentView::closeDrawer()
{
    // Unchecking the button hides the drawer through its toggled signal; the explicit hide also
    // covers a button that was already unchecked.
    if (m_drawerButton)
        m_drawerButton->setChecked(false);
    if (m_drawer)
        m_drawer->hide();
}

bool MXTabContentView::isDrawerOpen() const
{
    return m_drawer && m_drawer->isVisible();
}

// ---- Theme ----

void MXTabContentView::setGradient()
{
    const std::shared_ptr<MXTheme> theme = MXTheme::current();
    if (m_gradientBox) {
        // A missing or empty gradient keeps the fill colours as they were; the borders are still
        // updated.
        if (const auto &gradient = theme->navGradient(); gradient && !gradient->stops.isEmpty()) {
            m_gradientBox->setFillStartingColor(colorAt(gradient->stops, 0.0));
            m_gradientBox->setFillEndingColor(colorAt(gradient->stops, 1.0));
        }
        m_gradientBox->setTopBorderColor(theme->navTopBorder());
        m_gradientBox->setBottomBorderColor(theme->navBotBorder());
        // The background picture is redrawn after its colours change.
        m_gradientBox->recreateBGImage();
        m_gradientBox->update();
    }
    const HeaderColors colors = headerColors(*theme);
    // Each header field that exists takes the colours worked out from the gradient's middle.
    for (MXInsetTextField *field : {m_name, m_selectedText, m_infoString}) {
        if (!field)
            continue;
        field->setTextColor(colors.text);
        field->setShadowColor(colors.shadow);
        field->setShadowBelow(colors.shadowBelow);
    }
    // Beside and below a short list the list's own colour shows.
    for (QWidget *background : {m_document, m_scrollView ? m_scrollView->viewport() : nullptr}) {
        if (!background)
            continue;
        QPalette colours = background->palette();
        colours.setColor(QPalette::Window, theme->tableBGColor());
        background->setPalette(colours);
    }
}

void MXTabContentView::setScroller()
{
    if (!m_scrollView)
        return;
    // The themed scroller when the settings ask for one, else the platform's.
    const bool themed = MXUserDefaults::standard()->integerForKey(kCustomScrollerKey) == 1;
    // The bar is replaced only when its kind differs from the setting; the scroll area deletes the
    // bar it replaces.
    if (themed != bool(qobject_cast<MXCustomScroller *>(m_scrollView->verticalScrollBar())))
        m_scrollView->setVerticalScrollBar(themed ? new MXCustomScroller : new QScrollBar(Qt::Vertical));
    // The scroller shows always, so the rows' width never changes with it.
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollView->verticalScrollBar()->setEnabled(true);
    m_scrollView->verticalScrollBar()->update();
    m_scrollView->update();
}

// ---- Tab, text and segments ----

MXTab *MXTabContentView::tab() const
{
    return m_tab;
}

void MXTabContentView::setTab(MXTab *tab)
{
    m_tab = tab;
    // A null tab is only forgotten; the header keeps what it showed.
    if (!tab)
        return;
    if (m_segmentedControl)
        m_segmentedControl->setSelectedSegment(tab->activeArray());
    if (m_selectedText)
        m_selectedText->setText(segmentLabel(tab->service(), tab->mainTab(), tab->activeArray()));
    if (!m_name)
        return;
    QString account;
    // A main tab of another service takes the name from the Twitter engine, a main social tab from
    // the Facebook engine; other tabs leave it empty.
    if (tab->mainTab() && tab->service() != kSocialNetwork) {
        if (MXTwitterEngine *engine = twitterEngine())
            account = engine->username();
    } else if (tab->mainTab()) {
        if (MXFacebookEngine *engine = facebookEngine())
            account = engine->username();
    }
    m_name->setFont(boldFont(kNameFontSize));
    // With no account name yet, the header says "Loading".
    m_name->setText(account.isEmpty() ? QStringLiteral("Loading") : MXPlainText::shownName(account));
}

QString MXTabContentView::string() const
{
    return m_infoString ? m_infoString->text() : QString();
}

QString MXTabContentView::notice() const
{
    return m_notice ? m_notice->text() : QString();
}

void MXTabContentView::setNotice(const QString &text)
{
    if (m_notice)
        m_notice->setNotice(text);
}

void MXTabContentView::setString(const QString &text)
{
    if (m_infoString)
        m_infoString->setText(text);
    // The signal goes out even when the layout has no info field.
    Q_EMIT stringChanged(text);
}

void MXTabContentView::setActive(int segment)
{
    if (m_tab) {
        // The tab's segment is set first, so the refresh below fetches for the new one.
        m_tab->setActiveArray(segment);
        // The other tabs refresh when their segment changes.
        if (m_tab->service() != kSocialNetwork && !m_tab->mainTab())
            m_tab->updateTimeline();
    }
    if (m_segmentedControl)
        m_segmentedControl->setSelectedSegment(segment);
    if (m_selectedText && m_tab)
        m_selectedText->setText(segmentLabel(m_tab->service(), m_tab->mainTab(), segment));
}

// ---- Pages ----

void MXTabContentView::paginate(int segment)
{
    // Page 3 with previous gives page 2 and a reload; page 1 with previous stays and reloads
    // nothing; first page always reloads, even on page 1.
    bool changed = true;
    if (segment == 0) {
        changed = m_page != 1;
        if (changed)
            --m_page;
    } else if (segment == 2) {
        ++m_page;
    } else {
        m_page = 1;
    }
    // updatePage clears the selection, so the paging segments act as buttons rather than staying
    // selected.
    updatePage();
    if (m_tab && m_tab->service() == kSocialNetwork) {
        if (!m_pageTabs)
            m_pageTabs.emplace();
        // Only going forward learns a page's bound: the oldest post of the
        // page just left. Going back keeps the bounds learnt on the way.
        MXListController *list = m_tab->listController();
        // Read before forceReload below, while the list still shows the page just left.
        const QString bound = list ? list->pageDate() : QString();
        if (segment == 2 && !bound.isEmpty())
            m_pageTabs->insert(QString::number(m_page), bound);
    }
    // The reload comes after the bound is stored, so pageString already answers for the new page.
    if (changed && m_tab)
        m_tab->forceReload();
}

QString MXTabContentView::pageString() const
{
    // Empty for page 1 and for any page whose bound was never learnt.
    return m_pageTabs ? m_pageTabs->value(QString::number(m_page)) : QString();
}

void MXTabContentView::updatePage()
{
    if (m_pagination) {
        m_pagination->setSelectedSegment(-1);
        // Previous and first page are disabled on page 1; next is always enabled.
        m_pagination->setSegmentEnabled(0, m_page != 1);
        m_pagination->setSegmentEnabled(1, m_page != 1);
        m_pagination->setSegmentEnabled(2, true);
    }
    if (m_infoString)
        m_infoString->setText(m_page == 1 ? QStringLiteral("First Page") : QStringLiteral("Page %1").arg(m_page));
}

// ---- Profiles ----

void MXTabContentView::setInformation(const QJsonObject &user, bool askFollowing)
{
    // Kept for toggleFollowing, which takes the screen name from it.
    m_information = user;
    // Any earlier note goes, which also hides its label.
    setProfileNote(QString());
    // The whole screen name is asked about; the header shows it as a name.
    const QString screenName = jsonText(user, "screen_name");
    const QString shownScreenName = MXPlainText::shownName(screenName);
    if (m_name) {
        m_name->setFont(boldFont(kProfileNameFontSize));
        // A user known only by the screen name (a protected one, whose
        // posts do not come) is named by it alone.
        const QString name = MXPlainText::shownName(jsonText(user, "name"));
        // With a name N and a screen name s the header reads "N (@s)"; without a name, "@s".
        m_name->setText(name.isEmpty() ? QStringLiteral("@%1").arg(shownScreenName)
                                       : QStringLiteral("%1 (@%2)").arg(name, shownScreenName));
        m_name->setToolTip(MXPlainText::toolTip(shownScreenName));
    }
    // Each pair is a drawer field name and the JSON key that fills it; a missing key gives empty
    // text.
    const std::pair<const char *, const char *> fields[] = {
        {"favorites", "favourites_count"}, {"totalTweets", "statuses_count"}, {"following", "friends_count"},
        {"followers", "followers_count"},  {"description", "description"},    {"location", "location"},
    };
    for (const auto &[field, key] : fields) {
        if (QLabel *label = drawerField(QLatin1String(field)))
            label->setText(MXPlainText::shownField(jsonText(user, key)));
    }
    if (m_website) {
        // The title shows the URL as a field is shown, while the link keeps the URL whole.
        m_website->setTitle(MXPlainText::shownField(jsonText(user, "url")));
        m_website->setURL(jsonText(user, "url"));
    }
    // New texts change how tall the wrapped fields are, so the drawer is placed again.
    placeDrawer();
    // The follow state is asked only when the caller wants it and the layout has the button, which
    // stays disabled until stringReceived.
    if (m_followToggle && askFollowing) {
        m_followToggle->setIcon(QIcon());
        m_followToggle->setText(QStringLiteral("Loading..."));
        m_followToggle->setEnabled(false);
        // The existence check is sent without being logged.
        sendFriendshipRequest(TwitterType::FriendshipExists, screenName, false);
    }
    const QString avatar = jsonText(user, "profile_image_url");
    // Without a picture URL the avatar label keeps whatever it showed.
    if (!avatar.isEmpty())
        showAvatar(biggerAvatarURL(avatar));
}

QString MXTabContentView::profileNote() const
{
    return m_profileNote ? m_profileNote->text() : QString();
}

void MXTabContentView::setProfileNote(const QString &text)
{
    if (!m_profileNote)
        return;
    m_profileNote->setText(text);
    m_profileNote->setHidden(text.isEmpty());
}

void MXTabContentView::setFBInformation(const QJsonObject &row)
{
    if (m_name) {
        m_name->setFont(boldFont(kProfileNameFontSize));
        m_name->setText(MXPlainText::shownName(jsonText(row, "name")));
    }
    const QString id = jsonText(row, "id");
    MXFacebookEngine *engine = facebookEngine();
    // Both an id and an engine are needed: the URL is the Graph host, "/", the id, the picture
    // path and the access token.
    if (!id.isEmpty() && engine)
        showAvatar(MXEndpoints::url(MXEndpoints::Graph) + QLatin1Char('/') + id + kPicturePath + engine->accessToken());
}

void MXTabContentView::showAvatar(const QString &url)
{
    m_avatarURL = url;
    MXMurmex *hub = murmex();
    // Nothing is requested without a hub or an image controller; the answer comes back to
    // gotImage.
    if (MXImageController *images = hub ? hub->imageController() : nullptr)
        images->requestImage(url, this, [this](const QImage &image) { gotImage(image); });
}

void MXTabContentView::gotImage(const QImage &image)
{
    // A null picture, or a layout without an avatar, changes nothing.
    if (image.isNull() || !m_avatar)
        return;
    // Scaled in device pixels, so at a ratio of 2 the picture is 96 by 96 pixels shown in 48
    // points.
    const qreal ratio = m_avatar->devicePixelRatioF();
    QPixmap picture = QPixmap::fromImage(
        image.scaled(QSize(kAvatarSide, kAvatarSide) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture.setDevicePixelRatio(ratio);
    m_avatar->setPixmap(picture);
}

// ---- Following ----

void MXTabContentView::sendFriendshipRequest(qint32 type, const QString &user, bool logged)
{
    // The request is shared with the engine; answers come back through this view's delegate
    // methods.
    auto request = std::make_shared<MXTwitterRequest>();
    request->setType(type);
    request->setDelegate(this);
    // The existence check names the user by userID, following and unfollowing by targetID.
    if (type == TwitterType::FriendshipExists)
        request->setUserID(user);
    else
        request->setTargetID(user);
    if (MXTwitterEngine *engine = twitterEngine())
        engine->sendRequest(request);
    // Only following and unfollowing are logged; the existence check passes false.
    if (logged)
        MXLogController::write(QStringLiteral("Sent: ") + request->logString());
}

void MXTabContentView::setFollowState(bool following)
{
    if (!m_followToggle)
        return;
    m_followToggle->setIcon(MXBuiltInImages::icon(following ? QStringLiteral("cancel") : QStringLiteral("plus")));
    m_followToggle->setText(following ? kUnfollow : kFollow);
}

void MXTabContentView::toggleFollowing()
{
    if (!m_followToggle || !m_name)
        return;
    // The current state is read back from the button's text.
    const bool following = m_followToggle->text() == kUnfollow;
    sendFriendshipRequest(following ? TwitterType::Unfollow : TwitterType::Follow,
                          jsonText(m_information, "screen_name"), true);
}

void MXTabContentView::stringReceived(const QString &string)
{
    // Any answer enables the button; only "true" and "false" change the shown state.
    if (!m_followToggle)
        return;
    m_followToggle->setEnabled(true);
    if (string == QLatin1String("false"))
        setFollowState(false);
    else if (string == QLatin1String("true"))
        setFollowState(true);
}

void MXTabContentView::userInfoReceived(const QJsonValue &user, const std::shared_ptr<MXTwitterRequest> &request)
{
    Q_UNUSED(user);
    Q_UNUSED(request);
    // After a follow or unfollow answer, the state shown flips from what the button text says now.
    if (m_followToggle)
        setFollowState(m_followToggle->text() != kUnfollow);
}

void MXTabContentView::requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request)
{
    Q_UNUSED(request);
}

void MXTabContentView::statusesReceived(const QJsonValue &statuses, const std::shared_ptr<MXTwitterRequest> &request)
{
    Q_UNUSED(statuses);
    Q_UNUSED(request);
}

void MXTabContentView::requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error)
{
    Q_UNUSED(request);
    // Errors not already told to the user are written to the log.
    if (!error.told)
        MXLogController::writeError(QStringLiteral("**Error: %1 ").arg(error.description));
}

// ---- Wall buttons ----

void MXTabContentView::writeOnWall()
{
    MXComposerRequest wallPost;
    // The wall post names the header's name and uses the tab's query as the user id.
    wallPost.user = m_name ? m_name->text() : QString();
    wallPost.userID = m_tab ? m_tab->query() : QString();
    wallPost.type = kWallPost;
    // Without a main window nothing opens.
    if (MXTabHost *host = MXTabHost::current())
        host->openComposer(wallPost);
}

void MXTabContentView::launchAlbums()
{
    if (MXTabHost *host = MXTabHost::current(); host && m_tab)
        host->openAlbums(m_tab->query(), QString());
}

void MXTabContentView::viewInBrowser()
{
    // The profile page is the social web host's profile path with the tab's query as id.
    if (m_tab)
        QDesktopServices::openUrl(
            QUrl(MXEndpoints::url(MXEndpoints::SocialWeb) + QStringLiteral("/profile.php?id=") + m_tab->query()));
}

// ---- The list in the scroll view ----

QWidget *MXTabContentView::currentView() const
{
    return m_currentView;
}

void MXTabContentView::setCurrentView(QWidget *view)
{
    m_currentView = view;
}

QList<QWidget *> MXTabContentView::documentSubviews() const
{
    // Only direct children: the list's view and any pictures standing in for it.
    return m_document ? m_document->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly) : QList<QWidget *>();
}

MXListController *MXTabContentView::listOf(QWidget *view) const
{
    // Only an MXListEnclosingView counts as a list; pictures and other widgets give null.
    auto *document = qobject_cast<MXListEnclosingView *>(view);
    return document ? document->controller() : nullptr;
}

// The part of the document the scroll view shows, in document terms.
QRect MXTabContentView::visibleRect() const
{
    const QWidget *viewport = m_scrollView->viewport();
    // In document terms: the top is the scroll bar's value and the size is the viewport's.
    return QRect(0, m_scrollView->verticalScrollBar()->value(), viewport->width(), viewport->height());
}

void MXTabContentView::setSubview(QWidget *listView)
{
    if (!listView || !m_document)
        return;
    // While a slide runs or its picture is still up, the newest request waits for the retry timer.
    if (m_inTransition || m_popView) {
        // The last request wins, a moment after the running switch.
        m_pendingSubview = listView;
        m_setSubviewRetry.start(MXTimelineDelays::scaled(kRetryDelayMs));
        return;
    }
    const QList<QWidget *> subviews = documentSubviews();
    // Any list among the document's children means the switch slides; none means the list goes in
    // at once.
    const bool hasList = std::any_of(subviews.cbegin(), subviews.cend(), [this](QWidget *view) { return listOf(view); });
    if (!hasList) {
        // Leftover pictures go; the list stands in at once.
        for (QWidget *view : subviews) {
            // Only MXView pictures are deleted; any other widget stays.
            if (qobject_cast<MXView *>(view))
                delete view;
        }
        listView->setParent(m_document);
        listView->move(0, 0);
        listView->show();
        m_currentView = listView;
        adjustSizes();
        return;
    }
    // The list already first in the document is left as it is.
    if (subviews.first() == listView)
        return;
    startSlide(listView);
}

void MXTabContentView::startSlide(QWidget *next)
{
    const QRect visible = visibleRect();
    const int w = visible.width();
    const int h = visible.height();
    // Set before the slide, so animationDidEnd and adjustSizes know which view comes next.
    m_currentView = next;
    MXListController *nextList = listOf(next);

    // The new list: whole when it is shorter than the area, else the part it
    // was scrolled to.
    QImage incoming;
    // A view that is not a list, or a list shorter than the area, is pictured whole.
    if (!nextList || h > nextList->frameRect().height()) {
        incoming = snapshot(next, next->rect());
    } else {
        const QRectF part = nextList->scrollFrame();
        // The scroll frame is turned into a top edge: a list 1000 high with a frame at y 200 and
        // 300 high gives top 500.
        const int top = int(next->height() - (part.y() + part.height()));
        // A zero-height frame starts at the top; a negative top is held at 0.
        incoming = snapshot(next, QRect(0, qMax(0, part.height() > 0 ? top : 0), w, h));
    }
    // The old content, cut in two halves.
    const QImage outgoing = snapshot(m_document, visible);
    const qreal ratio = outgoing.devicePixelRatio();
    // Cut in device pixels; an odd width gives the right half the extra pixel, so 801 splits into
    // 400 and 401.
    QImage left = outgoing.copy(0, 0, int(w / 2 * ratio), int(h * ratio));
    QImage right = outgoing.copy(int(w / 2 * ratio), 0, int((w - w / 2) * ratio), int(h * ratio));
    left.setDevicePixelRatio(ratio);
    right.setDevicePixelRatio(ratio);
    // Set before the pictures go up, so setSubview and adjustSizes wait until animationDidEnd.
    m_inTransition = true;

    const int popWidth = int(std::floor(kPopScale * w));
    const int popHeight = int(std::floor(kPopScale * h));
    m_popView = new MXView(m_document);
    m_popView->setDisplayRep(incoming);
    m_popView->setScaled(true);
    // The incoming picture is centred only when it is shorter than the area.
    m_popView->setCentered(h > incoming.deviceIndependentSize().height());
    // 95 % of the area, centred across and touching the top.
    m_popView->setGeometry(int(std::floor((w - popWidth) / 2.0)), 0, popWidth, popHeight);
    m_leftAnimatingView = new MXView(m_document);
    m_leftAnimatingView->setDisplayRep(left);
    m_leftAnimatingView->setGeometry(0, 0, w / 2, h);
    m_rightAnimatingView = new MXView(m_document);
    m_rightAnimatingView->setDisplayRep(right);
    m_rightAnimatingView->setGeometry(w / 2, 0, w - w / 2, h);
    for (MXView *view : {m_popView.data(), m_leftAnimatingView.data(), m_rightAnimatingView.data()}) {
        view->show();
        view->raise();
    }
    // The document shrinks to the visible area, so the pictures placed from the top left cover
    // what is shown.
    m_document->resize(w, h);
    // The old list takes its rows out; its picture stands in its place.
    for (QWidget *view : documentSubviews()) {
        // Old lists take their rows out; only their pictures remain during the slide.
        if (MXListController *old = listOf(view); old && view != next)
            old->removeFromSuperview();
    }

    // Both the slide and the grow use this duration, scaled like the other delays.
    const int slide = MXTimelineDelays::scaled(kSlideMs);
    auto *group = new QParallelAnimationGroup(this);
    auto move = [&](QWidget *view, const QRect &to) {
        // Each animation belongs to the group and goes with it.
        auto *animation = new QPropertyAnimation(view, "geometry", group);
        animation->setDuration(slide);
        animation->setEasingCurve(QEasingCurve::Linear);
        animation->setEndValue(to);
        return animation;
    };
    // The halves slide off to the left and right edges.
    group->addAnimation(move(m_leftAnimatingView, QRect(-w / 2, 0, w / 2, h)));
    group->addAnimation(move(m_rightAnimatingView, QRect(w, 0, w - w / 2, h)));
    // The new list grows once the halves are well apart.
    auto *grow = new QSequentialAnimationGroup(group);
    // The grow waits kGrowStart of the slide's duration before starting.
    grow->addPause(int(slide * kGrowStart));
    grow->addAnimation(move(m_popView, QRect(0, 0, w, h)));
    group->addAnimation(grow);
    connect(group, &QAbstractAnimation::finished, this, &MXTabContentView::animationDidEnd);
    m_slide = group;
    // The group deletes itself when it stops; close() stops it if it is still running.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void MXTabContentView::animationDidEnd()
{
    // The view startSlide chose, unless a later call replaced it.
    QWidget *next = m_currentView;
    if (next && m_document) {
        next->setParent(m_document);
        // Placed where the growing picture ended, so it lines up beneath it.
        next->setGeometry(m_popView ? m_popView->geometry() : QRect(QPoint(0, 0), m_document->size()));
        next->show();
        // Under the picture until the fitting after its layout drops it.
        next->lower();
    }
    if (MXListController *list = m_tab ? m_tab->listController() : nullptr) {
        list->setNeedsAutoScroll(true);
        // The tab's list scrolls to its selected row again.
        list->setSelectedRow(list->selectedRow());
    }
    // The halves go now; the grown picture stays over the list until adjustSizes.
    delete m_leftAnimatingView.data();
    delete m_rightAnimatingView.data();
    // Cleared before the resize, so adjustSizes runs rather than retrying.
    m_inTransition = false;
    if (MXListController *list = listOf(next)) {
        list->setNeedsAutoScroll(true);
        MXTabHost *host = MXTabHost::current();
        // The main window's list area, or the scroll area's own rectangle without a window.
        list->resizeRect(host ? QRectF(host->superFrame()) : QRectF(m_scrollView->rect()));
    }
}

void MXTabContentView::adjustSizes()
{
    QWidget *list = m_currentView;
    // Only a view already inside the document is sized.
    if (!list || !m_document || list->parentWidget() != m_document)
        return;
    if (m_inTransition) {
        // During a slide the sizing is retried after kRetryDelayMs.
        m_adjustRetry.start(MXTimelineDelays::scaled(kRetryDelayMs));
        return;
    }
    MXListController *controller = listOf(list);
    if (!controller)
        return;
    const QRectF frame = controller->frameRect();
    const int width = int(frame.width());
    const int height = int(frame.height());
    const int visibleHeight = m_scrollView->viewport()->height();
    // The document first, so that a list growing at the top can keep what
    // is read in place.
    QRectF placed(0.0, 0.0, width, height);
    // With a viewport of 600, a list 1000 high makes the document 1000 and keeps the frame's top
    // at 0; a list 400 high makes it 600 and moves the frame's top to 200.
    if (height > visibleHeight) {
        m_document->resize(width, height);
    } else {
        // A short list hangs from the top; no scrolling.
        m_document->resize(width, visibleHeight);
        placed.moveTop(visibleHeight - height);
    }
    list->setGeometry(0, 0, width, height);
    list->show();
    m_document->update();
    // The controller is told where it sits after the document is sized.
    controller->setFrameRect(placed);
    // The slide's picture goes once the list is sized; with none there, deleting null does
    // nothing.
    delete m_popView.data();
    // A picture left by prepResize goes and the real list shows again.
    if (m_resizingView) {
        delete m_resizingView.data();
        list->show();
    }
}

QRect MXTabContentView::visiblePartOfList() const
{
    QWidget *list = m_currentView;
    // Nothing when no list is showing inside the viewport.
    if (!list || !m_scrollView || !m_scrollView->viewport()->isAncestorOf(list))
        return QRect();
    // Not the widget's visible region: its rows cover it and would be taken out.
    const QWidget *viewport = m_scrollView->viewport();
    // The viewport's area in the list's terms, cut to the list's own rectangle.
    return QRect(list->mapFrom(viewport, QPoint(0, 0)), viewport->size()) & list->rect();
}

void MXTabContentView::prepResize()
{
    QWidget *list = m_currentView;
    // Skipped when the list is hidden, a picture already stands in, or a slide runs.
    if (!list || list->isHidden() || m_resizingView || m_inTransition)
        return;
    const QRect visible = visiblePartOfList();
    if (visible.isEmpty())
        return;
    m_resizingView = new MXView(m_document);
    // A picture of the visible rows stands in, and the list hides, until adjustSizes drops the
    // picture.
    m_resizingView->setDisplayRep(snapshot(list, visible));
    m_resizingView->setGeometry(visible);
    m_resizingView->show();
    m_resizingView->raise();
    list->hide();
}

void MXTabContentView::close()
{
    // The learnt page bounds are forgotten.
    m_pageTabs.reset();
    closeDrawer();
    // No further theme or scroller notifications reach this view.
    MXNotificationCenter::defaultCenter()->removeObserver(this);
    m_setSubviewRetry.stop();
    m_adjustRetry.stop();
    if (m_slide)
        m_slide->stop();
    // Lists keep their rows; every picture goes.
    for (QWidget *view : documentSubviews()) {
        // Lists take their rows out and are kept; every other child is deleted.
        if (MXListController *list = listOf(view))
            list->removeFromSuperview();
        else
            delete view;
    }
    m_currentView = nullptr;
    m_tab = nullptr;
}

MXReadingPosition MXTabContentView::takeCarriedReadingPosition()
{
    // Hands over the carried position and leaves an empty one, so it can be taken only once.
    return std::exchange(m_carriedReading, MXReadingPosition());
}

bool MXTabContentView::isShowingSnapshot() const
{
    // True while prepResize's picture stands in for the list.
    return !m_resizingView.isNull();
}
