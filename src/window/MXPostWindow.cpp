/*
 * A composer window that posts to the microblogging service or to the social network, with one
 * drawer that shortens a URL and one that uploads a picture to an image host, each adding the
 * resulting link to the text. loadWindow builds the widgets once. setType and validate then choose
 * the service and enable the menu items the known target allows. Each text change updates the
 * counter and, after a pause, restyles through the highlighter. post hands a request to the
 * service's engine, whose callbacks either close the window after a delay or leave the text to be
 * sent again. Shortenings and uploads run as URL connections tracked by identifier, with their
 * HTTP status kept per connection.
 */
#include "MXPostWindow.h"

#include "controls/MXDragImageView.h"
#include "controls/MXElidingComboBox.h"
#include "controls/MXProgressIndicator.h"
#include "controls/MXWindowPlacement.h"
#include "core/MXImageController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "net/MXAnswerPage.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "net/MXRedaction.h"
#include "net/MXTwitterEngine.h"
#include "net/MXTwitterRequest.h"
#include "net/MXURLConnection.h"
#include "net/MXURLEscaping.h"
#include "platform/MXNetworkAccess.h"
#include "platform/MXOAuthRequest.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "platform/MXWebAddress.h"
#include "window/MXPostHighlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcComposer, "murmex.composer")

constexpr int kWindowWidth = 560;
constexpr int kWindowHeight = 220;
// The counter keeps room for its widest text, so that it neither shifts the
// toolbar as it counts nor is clipped when the window is narrow.
constexpr int kReservedCount = 8888;
constexpr int kEditorInset = 10;
constexpr int kEditorPointSize = 12;
constexpr int kDrawerMargin = 8;
const QString kEditorFont = QStringLiteral("Helvetica");
// When this user default is 1, validate opens a reply with "@" and the target's id already typed.
const QString kAutoReplyTextKey = QStringLiteral("autoReplyText");
// uploadFinished takes the picture address from between the first such pair in an XML answer.
const QString kMediaURLOpen = QStringLiteral("<mediaurl>");
const QString kMediaURLClose = QStringLiteral("</mediaurl>");
// Every line of the multipart upload body ends with this pair.
const QByteArray kCRLF = QByteArrayLiteral("\r\n");

// Titles of the type menu's items. The reply, message, comment and wall items
// carry the target's name once one is known.
struct TypeItem
{
    // The tag is stored as the item's data, and findData looks items up by it. The separator
    // therefore never shifts a lookup.
    int tag;
    QString title;
};
const QList<TypeItem> &typeItems()
{
    // The order here is the menu's order. buildToolbar puts a separator before the FacebookStatus
    // item, splitting the two services' items.
    static const QList<TypeItem> items{
        {MXPostWindow::StatusUpdate, QStringLiteral("New Tweet")},
        {MXPostWindow::Reply, QStringLiteral("Reply to a Tweet")},
        {MXPostWindow::DirectMessage, QStringLiteral("Send Message to a User")},
        {MXPostWindow::FacebookStatus, QStringLiteral("New Facebook Status")},
        {MXPostWindow::Comment, QStringLiteral("Comment on a Post")},
        {MXPostWindow::WallPost, QStringLiteral("Write on a User's Wall")},
    };
    return items;
}

// Gives back the title without a target's name when validate resets an item; an unlisted tag gives
// an empty title.
QString genericTitle(int tag)
{
    for (const TypeItem &item : typeItems()) {
        if (item.tag == tag)
            return item.title;
    }
    return QString();
}

bool isSuccessStatus(int status)
{
    // Only 2xx counts. The 0 that connectionDidFinishLoading uses when no response was recorded
    // fails.
    return status >= 200 && status < 300;
}

// An address a service handed back: one http or https URL and nothing else.
bool isLink(const QString &text)
{
    // White space around the address is allowed, but any inside it is not, so a sentence or two
    // links in one answer is refused.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (const QChar c : trimmed) {
        if (c.isSpace())
            return false;
    }
    // Parsed strictly, so a malformed address does not pass by being repaired.
    return MXWebAddress::isWebAddress(QUrl(trimmed, QUrl::StrictMode));
}

// The image hosts ask the microblogging API to check the account, at the
// address the program itself uses: the build's (https by default), as it is.
QString providerAddress(const QString &path)
{
    return MXEndpoints::url(MXEndpoints::Api) + path;
}

QByteArray formDataHeader(const QByteArray &name)
{
    // Opens a part with its disposition line: for "key" that is Content-Disposition: form-data;
    // name="key".
    return QByteArrayLiteral("Content-Disposition: form-data; name=\"") + name + QByteArrayLiteral("\"");
}

QByteArray textPart(const QByteArray &name, const QString &value)
{
    // A whole text part: its header, a blank line, the value in UTF-8, then the boundary line that
    // opens the next part.
    return formDataHeader(name) + kCRLF + kCRLF + value.toUtf8() + kCRLF + "--" + MXPostWindow::kBoundary + kCRLF;
}

// A quote, a line break or a non-ASCII letter in a file name would break the
// part's header line; escaped, the name stays one quoted word.
QByteArray escapedFileName(const QString &name)
{
    // Characters in the second argument stay as they are; everything else outside the unreserved
    // set is escaped. So my "cat".png becomes my%20%22cat%22.png.
    return QUrl::toPercentEncoding(name, "!$&'()*+,;=:@");
}

// The social network reports a failed call in the answer itself.
std::optional<QString> facebookError(const QString &answer)
{
    // Anything but a JSON object, a bare value or text that is no JSON included, counts as no
    // error here.
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // The message is taken from error.message first, then from error itself when it is a string.
    // Otherwise the whole answer stands as the message: {"error":{"message":"x"}} gives x.
    if (object.contains(QLatin1String("error"))) {
        const QJsonValue error = object.value(QLatin1String("error"));
        const QString message = error.toObject().value(QLatin1String("message")).toString();
        if (!message.isEmpty())
            return message;
        if (error.isString())
            return error.toString();
        return answer;
    }
    // The other form of failure carries error_code, with its text in error_msg when there is any.
    if (object.contains(QLatin1String("error_code"))) {
        const QString message = object.value(QLatin1String("error_msg")).toString();
        return message.isEmpty() ? answer : message;
    }
    return std::nullopt;
}

// Why an answer is no JSON value; nothing when it is one. The service
// answers some calls with a bare "true", which a document cannot hold alone.
std::optional<QString> whyNotJson(const QString &answer)
{
    QJsonParseError error;
    QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError)
        return std::nullopt;
    QJsonParseError asValue;
    // Wrapped in brackets, a bare true, number or string parses as an array element. A blank
    // answer would parse as an empty array, hence the trimmed check: an empty answer still counts
    // as unreadable.
    QJsonDocument::fromJson('[' + answer.toUtf8() + ']', &asValue);
    if (asValue.error == QJsonParseError::NoError && !answer.trimmed().isEmpty())
        return std::nullopt;
    // The reason given is the one for the answer as it came, not for its wrapped form.
    return MXAnswerPage::whyNotJson(answer, error);
}

} // namespace

MXPostWindow::MXPostWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // The window is deleted once a close is accepted; the destructor then closes the connections
    // still running.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PostWindow"));
    setWindowTitle(tr("Compose"));
    // Single-shot, and restarted on each text change, so a restyle runs once typing pauses.
    m_restyleTimer.setSingleShot(true);
    connect(&m_restyleTimer, &QTimer::timeout, this, &MXPostWindow::updateLayout);
    // Started once a post has gone through; closing then meets no discard question because m_sent
    // is set.
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::close);
}

MXPostWindow::~MXPostWindow()
{
    // A shortening or upload still running has nobody to answer any more.
    for (const QPointer<MXURLConnection> &connection : std::as_const(m_connections)) {
        if (connection)
            connection->close();
    }
}

// ---------------------------------------------------------------------------
// Window set-up

void MXPostWindow::loadWindow()
{
    // The widgets are built on the first call only. Later calls just bring the window forward and
    // give the editor the keyboard.
    if (!m_loaded) {
        m_loaded = true;
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        buildToolbar();
        column->addWidget(m_toolbar);
        m_editTextView = new QTextEdit(this);
        m_editTextView->setObjectName(QStringLiteral("editTextView"));
        m_editTextView->setAcceptRichText(false);
        m_editTextView->setFrameShape(QFrame::NoFrame);
        // The editor takes all extra height; the toolbar and drawers keep their own.
        column->addWidget(m_editTextView, 1);
        m_shortDrawer = buildShortDrawer();
        column->addWidget(m_shortDrawer);
        m_picDrawer = buildPicDrawer();
        column->addWidget(m_picDrawer);
        resize(kWindowWidth, kWindowHeight);
        // Runs last, because it sets up the editor, the drawer buttons' icons and the account
        // list, all built above.
        awakeFromNib();
    }
    // Runs on every call, so asking for a composer that is already open shows it again.
    MXWindowPlacement::present(this);
    m_editTextView->setFocus();
}

void MXPostWindow::buildToolbar()
{
    m_toolbarView = new QWidget;
    m_toolbarView->setObjectName(QStringLiteral("toolbarView"));
    auto *row = new QHBoxLayout(m_toolbarView);
    row->setContentsMargins(4, 2, 4, 2);

    // The titles carry the target's name, however long it is: the menu
    // cuts what does not fit rather than widening the window.
    m_typeMenu = new MXElidingComboBox(m_toolbarView);
    m_typeMenu->setObjectName(QStringLiteral("typeMenu"));
    for (const TypeItem &item : typeItems()) {
        // The separator takes an index of its own; items are always found by their tag, never by
        // position.
        if (item.tag == FacebookStatus)
            m_typeMenu->insertSeparator(m_typeMenu->count());
        m_typeMenu->addItem(item.title, item.tag);
    }
    // Until a target is known there is nobody to answer or write to.
    for (const int tag : {Reply, DirectMessage, Comment, WallPost})
        setTypeEnabled(tag, false);
    // activated comes only from the user's choice, so setType's own setCurrentIndex does not call
    // back here.
    connect(m_typeMenu, &QComboBox::activated, this, &MXPostWindow::typeMenuChanged);
    row->addWidget(m_typeMenu);

    auto drawerButton = [this](const QString &name, const QString &tip) {
        auto *button = new QToolButton(m_toolbarView);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolTip(tip);
        button->setIconSize(QSize(20, 20));
        // Clicking has already flipped the check; toggleDrawer sets both buttons' checks to the
        // drawers' new state.
        connect(button, &QToolButton::clicked, this, [this, button] { toggleDrawer(button); });
        return button;
    };
    m_shortenButton = drawerButton(QStringLiteral("shortenButton"), tr("Shorten a URL"));
    m_uploadButton = drawerButton(QStringLiteral("uploadButton"), tr("Upload a picture"));
    row->addWidget(m_shortenButton);
    row->addWidget(m_uploadButton);
    row->addStretch(1);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_statusText = new QLabel(m_toolbarView);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_lengthText = new QLabel(m_toolbarView);
    m_lengthText->setObjectName(QStringLiteral("lengthText"));
    for (QLabel *label : {m_statusText, m_lengthText}) {
        // In the toolbar a label would draw with the button text colour,
        // which the counter's red does not change.
        label->setForegroundRole(QPalette::WindowText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont small = label->font();
        // 90 percent of the label's font.
        small.setPointSizeF(small.pointSizeF() * 0.9);
        label->setFont(small);
        texts->addWidget(label);
    }
    // Measured after the smaller font is set, so the width fits the counter as drawn.
    m_lengthText->setMinimumWidth(widestCounterText());
    row->addLayout(texts);

    m_spinner = new MXProgressIndicator(m_toolbarView);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    row->addWidget(m_spinner);
    m_postButton = new QPushButton(tr("Send"), m_toolbarView);
    m_postButton->setObjectName(QStringLiteral("postButton"));
    m_postButton->setDefault(true);
    connect(m_postButton, &QPushButton::clicked, this, &MXPostWindow::post);
    row->addWidget(m_postButton);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("postToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Measured once every control is in the row.
    const int height = m_toolbarView->sizeHint().height();
    // No narrower than what it holds, so that nothing in it is clipped.
    m_toolbarView->setMinimumHeight(height);
    m_toolbarView->setMaximumSize(QWIDGETSIZE_MAX, height);
    m_toolbarView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QAction *item = m_toolbar->addWidget(m_toolbarView);
    item->setObjectName(QStringLiteral("PostItem"));
    item->setText(QStringLiteral(" "));
}

QWidget *MXPostWindow::buildShortDrawer()
{
    auto *drawer = new QFrame(this);
    drawer->setObjectName(QStringLiteral("shortDrawer"));
    drawer->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(drawer);
    column->setContentsMargins(kDrawerMargin, kDrawerMargin, kDrawerMargin, kDrawerMargin);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_shortenField = new QLineEdit(drawer);
    m_shortenField->setObjectName(QStringLiteral("shortenField"));
    m_shortenField->setPlaceholderText(tr("Long URL"));
    m_shortenService = new QComboBox(drawer);
    m_shortenService->setObjectName(QStringLiteral("shortenService"));
    // The order of these items is the index makeURL switches on: 0 for the first shortener, 1 for
    // the second.
    for (const MXEndpoints::Service service : {MXEndpoints::Shortener1Service, MXEndpoints::Shortener2Service})
        m_shortenService->addItem(MXEndpoints::serviceName(service));
    auto *go = new QPushButton(tr("Shorten"), drawer);
    go->setObjectName(QStringLiteral("shortenGoButton"));
    connect(go, &QPushButton::clicked, this, &MXPostWindow::shortenURL);
    connect(m_shortenField, &QLineEdit::returnPressed, this, &MXPostWindow::shortenURL);
    row->addWidget(m_shortenField, 1);
    row->addWidget(m_shortenService);
    row->addWidget(go);
    column->addLayout(row);
    // One line, always there, so the drawer keeps its height.
    m_shortenFeedbackText = new QLabel(drawer);
    m_shortenFeedbackText->setObjectName(QStringLiteral("shortenFeedbackText"));
    m_shortenFeedbackText->setTextFormat(Qt::PlainText);
    m_shortenFeedbackText->setMinimumHeight(m_shortenFeedbackText->fontMetrics().height());
    QPalette palette = m_shortenFeedbackText->palette();
    // Shortening feedback is only ever an error or empty, so it is always red.
    palette.setColor(QPalette::WindowText, Qt::red);
    m_shortenFeedbackText->setPalette(palette);
    column->addWidget(m_shortenFeedbackText);
    drawer->hide();
    return drawer;
}

QWidget *MXPostWindow::buildPicDrawer()
{
    auto *drawer = new QFrame(this);
    drawer->setObjectName(QStringLiteral("picDrawer"));
    drawer->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(drawer);
    row->setContentsMargins(kDrawerMargin, kDrawerMargin, kDrawerMargin, kDrawerMargin);

    m_imageDrop = new MXDragImageView(drawer);
    m_imageDrop->setObjectName(QStringLiteral("imageDrop"));
    // A dropped picture is scaled into this well's contents rectangle.
    m_imageDrop->setFixedSize(kPictureWellWidth, kPictureWellHeight);
    m_imageDrop->setAlignment(Qt::AlignCenter);
    m_imageDrop->setWordWrap(true);
    m_imageDrop->setFrameShape(QFrame::StyledPanel);
    m_imageDrop->setFrameShadow(QFrame::Sunken);
    m_imageDrop->setText(kDropPrompt);
    connect(m_imageDrop, &MXDragImageView::dropped, this, &MXPostWindow::imageDropped);
    row->addWidget(m_imageDrop);

    auto *fields = new QVBoxLayout;
    auto *choices = new QHBoxLayout;
    m_imageService = new QComboBox(drawer);
    m_imageService->setObjectName(QStringLiteral("imageService"));
    // The order here is the index uploadTarget switches on.
    for (const MXEndpoints::Service service :
         {MXEndpoints::Image1Service, MXEndpoints::Image2Service, MXEndpoints::Image3Service})
        m_imageService->addItem(MXEndpoints::serviceName(service));
    // fillImageUsers lists the accounts in the order twitterUsers gives them, and uploadImage uses
    // this menu's index into that same list.
    m_imageUser = new QComboBox(drawer);
    m_imageUser->setObjectName(QStringLiteral("imageUser"));
    choices->addWidget(m_imageService, 1);
    choices->addWidget(m_imageUser, 1);
    fields->addLayout(choices);
    m_captionField = new QLineEdit(drawer);
    m_captionField->setObjectName(QStringLiteral("captionField"));
    m_captionField->setPlaceholderText(tr("Caption"));
    fields->addWidget(m_captionField);
    auto *bottom = new QHBoxLayout;
    m_dragAndFeedbackText = new QLabel(drawer);
    m_dragAndFeedbackText->setObjectName(QStringLiteral("dragAndFeedbackText"));
    m_dragAndFeedbackText->setForegroundRole(QPalette::WindowText);
    // Service messages are outside text: never read as markup.
    m_dragAndFeedbackText->setTextFormat(Qt::PlainText);
    m_dragAndFeedbackText->setWordWrap(true);
    m_imgUploadButton = new QPushButton(tr("Upload"), drawer);
    m_imgUploadButton->setObjectName(QStringLiteral("imgUploadButton"));
    connect(m_imgUploadButton, &QPushButton::clicked, this, &MXPostWindow::uploadImage);
    bottom->addWidget(m_dragAndFeedbackText, 1);
    bottom->addWidget(m_imgUploadButton);
    fields->addLayout(bottom);
    row->addLayout(fields, 1);
    drawer->hide();
    return drawer;
}

void MXPostWindow::awakeFromNib()
{
    // With no service yet, the first setType keeps whatever target was set before it, since only a
    // switch between the two services clears one.
    m_service = kNoService;
    m_user.clear();
    m_replyID.clear();
    m_userID.clear();
    setUpEditor(*theme());
    m_uploadButton->setIcon(MXImageController::interfaceImage(QStringLiteral("uploadImageButton")));
    m_shortenButton->setIcon(MXImageController::interfaceImage(QStringLiteral("shortenURLButton")));
    fillImageUsers();
}

void MXPostWindow::setUpEditor(const MXTheme &theme)
{
    QPalette palette = m_editTextView->palette();
    palette.setColor(QPalette::Base, theme.tweetBGColor());
    palette.setColor(QPalette::Text, theme.mainColor());
    m_editTextView->setPalette(palette);
    m_editTextView->setFont(QFont(kEditorFont, kEditorPointSize));
    m_editTextView->document()->setDocumentMargin(kEditorInset);
    // The highlighter is made with the document as its parent, so the document owns it.
    m_highlighter = new MXPostHighlighter(m_editTextView->document());
    // Mouse tracking lets moves arrive without a button held, so the pointer can change over a
    // run.
    m_editTextView->viewport()->setMouseTracking(true);
    m_editTextView->viewport()->installEventFilter(this);
    // Program edits such as the reply prefix in validate emit this too, so the counter follows
    // them.
    connect(m_editTextView, &QTextEdit::textChanged, this, &MXPostWindow::textDidChange);
}

void MXPostWindow::fillImageUsers()
{
    m_imageUser->clear();
    const QList<MXAccountRecord> users = twitterUsers();
    for (const MXAccountRecord &user : users)
        m_imageUser->addItem(user.value(QStringLiteral("username")));
    // With no account the menu is disabled, and enableGoButton disables uploading as well.
    m_imageUser->setEnabled(!users.isEmpty());
    enableGoButton();
}

// ---------------------------------------------------------------------------
// Type, target and counter

void MXPostWindow::setType(int tag)
{
    // Tags from kFirstFacebookType up belong to the social network; every other tag belongs to the
    // microblogging service.
    const int service = tag >= kFirstFacebookType ? kFacebookService : kTwitterService;
    // A target of one service means nothing to the other; the user id stays.
    if ((m_service == kTwitterService || m_service == kFacebookService) && m_service != service) {
        setUser(QString());
        setReplyID(QString());
    }
    // Both fields are set before validate and the counter run, since both read them.
    m_service = service;
    m_type = tag;
    if (m_typeMenu) {
        // A tag the menu lacks leaves the shown choice as it was.
        const int index = m_typeMenu->findData(tag);
        if (index >= 0)
            m_typeMenu->setCurrentIndex(index);
    }
    validate();
    // The limit follows the service: the counter counts again.
    textDidChange();
}

void MXPostWindow::typeMenuChanged()
{
    // The item's data is its tag.
    setType(m_typeMenu->currentData().toInt());
}

void MXPostWindow::setTypeTitle(int tag, const QString &title)
{
    const int index = m_typeMenu->findData(tag);
    if (index >= 0)
        m_typeMenu->setItemText(index, title);
}

void MXPostWindow::setTypeEnabled(int tag, bool enabled)
{
    // Items can only be disabled through the combo box's standard item model; with any other model
    // the call does nothing.
    auto *model = qobject_cast<QStandardItemModel *>(m_typeMenu->model());
    const int index = m_typeMenu->findData(tag);
    if (model && index >= 0)
        model->item(index)->setEnabled(enabled);
}

void MXPostWindow::validate()
{
    // Before the window is built there is no menu to adjust.
    if (!m_typeMenu)
        return;
    if (m_service == kTwitterService) {
        // The social network's items make no sense for this service: their titles are reset and
        // they are disabled.
        for (const int tag : {Comment, WallPost}) {
            setTypeTitle(tag, genericTitle(tag));
            setTypeEnabled(tag, false);
        }
        // A name alone enables a direct message, and both titles name the target. Reply is enabled
        // only once a status id is known too.
        if (!m_user.isEmpty()) {
            const QString name = MXPlainText::shownName(m_user);
            setTypeTitle(DirectMessage, tr("Send Message to %1").arg(name));
            setTypeTitle(Reply, tr("Reply to %1").arg(name));
            setTypeEnabled(DirectMessage, true);
            // The prefix is written only into an empty editor, so it never replaces typed text. It
            // is recorded as the program's text, so closing the window right away asks nothing. A
            // user id abc gives "@abc ".
            if (!m_userID.isEmpty() && MXUserDefaults::standard()->integerForKey(kAutoReplyTextKey) == 1
                && m_editTextView->document()->isEmpty()) {
                m_editTextView->setPlainText(QStringLiteral("@%1 ").arg(m_userID));
                m_editTextView->moveCursor(QTextCursor::End);
                m_programText = m_editTextView->toPlainText();
            }
        }
        if (!m_replyID.isEmpty())
            setTypeEnabled(Reply, true);
    } else if (m_service == kFacebookService) {
        // The microblogging items are reset and disabled in the same way.
        for (const int tag : {DirectMessage, Reply}) {
            setTypeTitle(tag, genericTitle(tag));
            setTypeEnabled(tag, false);
        }
        // Writing on a wall needs both the name and the id. Commenting needs a post id, whatever
        // the titles say.
        if (!m_user.isEmpty() && !m_userID.isEmpty()) {
            const QString name = MXPlainText::shownName(m_user);
            setTypeTitle(Comment, tr("Comment on %1's Post").arg(name));
            setTypeTitle(WallPost, tr("Write on %1's Wall").arg(name));
            setTypeEnabled(WallPost, true);
        }
        if (!m_replyID.isEmpty())
            setTypeEnabled(Comment, true);
    }
}

int MXPostWindow::widestCounterText() const
{
    const QFontMetrics metrics = m_lengthText->fontMetrics();
    int widest = 0;
    // 8888 stands for the widest count; the sending and error texts may still be wider.
    for (const QString &text : {tr("%1 characters too long").arg(kReservedCount),
                                tr("%1 characters remaining").arg(kReservedCount), kSendingText, kErrorText})
        widest = qMax(widest, metrics.horizontalAdvance(text));
    return widest;
}

int MXPostWindow::lengthLimit() const
{
    if (m_service == kTwitterService)
        return kTwitterLimit;
    // The social network's limit depends on whether the type is kLongFacebookTag.
    return m_type == kLongFacebookTag ? kLongFacebookLimit : kFacebookLimit;
}

void MXPostWindow::addToEditField(const QString &text)
{
    if (!m_editTextView)
        return;
    // Added to what the program put there, it is the program's too; added
    // to what the user typed, it is part of the user's post.
    const bool untouched = m_editTextView->toPlainText() == m_programText;
    // The text always goes at the end, wherever the user's cursor is.
    QTextCursor end(m_editTextView->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    if (untouched)
        m_programText = m_editTextView->toPlainText();
    textDidChange();
}

void MXPostWindow::textDidChange()
{
    if (!m_editTextView)
        return;
    // Lengths are counted in UTF-16 code units, as the services count them.
    const QString text = m_editTextView->toPlainText();
    const int length = int(text.size());
    const int limit = lengthLimit();
    QString counter;
    QColor colour = Qt::black;
    // With a limit of 140, 150 units typed read "10 characters too long" in red. 140 read "0
    // characters remaining", and an empty editor shows no counter.
    if (length > limit) {
        counter = tr("%1 characters too long").arg(length - limit);
        colour = Qt::red;
    } else if (length > 0) {
        counter = tr("%1 characters remaining").arg(limit - length);
    }
    m_lengthText->setText(counter);
    QPalette palette = m_lengthText->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_lengthText->setPalette(palette);

    // "d name text" is the service's own way of writing a direct message,
    // which answers no status.
    if (length > 2 && text.startsWith(QLatin1String("d ")) && text.indexOf(QLatin1Char(' '), 2) >= 0)
        m_replyID.clear();

    m_restyleTimer.start(MXTimelineDelays::scaled(kRestyleDelayMs));
}

// ---------------------------------------------------------------------------
// Sending

void MXPostWindow::post()
{
    const QString text = m_editTextView->toPlainText();
    // The limit is checked again in the same UTF-16 units the counter uses, so what the counter
    // allows can be sent.
    if (text.isEmpty()) {
        showSheet(kEmptyMessage);
        return;
    }
    if (text.size() > lengthLimit()) {
        showSheet(kTooLongMessage);
        return;
    }
    // With neither service chosen, nothing is sent.
    if (m_service == kTwitterService)
        sendToTwitter(text);
    else if (m_service == kFacebookService)
        sendToFacebook(text);
}

void MXPostWindow::showSheet(const QString &message)
{
    // Window-modal and opened without blocking; it deletes itself once it is closed.
    auto *sheet = new QMessageBox(QMessageBox::Warning, tr("Error"), tr("Error"), QMessageBox::Ok, this);
    sheet->setObjectName(QStringLiteral("errorSheet"));
    sheet->setInformativeText(message);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void MXPostWindow::sendToTwitter(const QString &text)
{
    MXMurmex *hub = murmex();
    // The engine is null when the hub or its network controller is missing.
    MXTwitterEngine *engine = hub && hub->networkController() ? hub->networkController()->twitterEngine() : nullptr;
    auto request = std::make_shared<MXTwitterRequest>();
    // Answers come back through this window's request delegate methods.
    request->setDelegate(this);
    request->setQuery(text);
    switch (m_type) {
    case StatusUpdate:
        request->setType(MXTwitterEngine::PostStatus);
        break;
    // Both kinds carry whatever target the window knows. A reply is a status that names the status
    // it answers, a message goes to the user.
    case Reply:
    case DirectMessage:
        if (!m_userID.isEmpty())
            request->setTargetID(m_userID);
        if (!m_replyID.isEmpty())
            request->setTweetID(m_replyID);
        request->setType(m_type == Reply ? MXTwitterEngine::PostStatus : MXTwitterEngine::SendDirectMessage);
        break;
    // The social network's types are not sent through this engine.
    default:
        return;
    }
    // Fails when there is no engine or it refuses the request.
    if (!engine || !engine->sendRequest(request))
        reportPostFailure(QStringLiteral("**Error: The post could not be sent."));
}

void MXPostWindow::sendToFacebook(const QString &text)
{
    MXMurmex *hub = murmex();
    MXFacebookEngine *engine = hub && hub->networkController() ? hub->networkController()->facebookEngine() : nullptr;
    auto request = std::make_shared<MXFacebookRequest>();
    request->setDelegate(this);
    request->setParameters(text);
    switch (m_type) {
    case FacebookStatus:
        request->setType(MXFacebookEngine::WallPost);
        // A status is a post on the user's own wall, addressed as "me".
        request->setTargetID(QStringLiteral("me"));
        break;
    case Comment:
        if (!m_replyID.isEmpty())
            request->setObjectID(m_replyID);
        request->setType(MXFacebookEngine::Comment);
        break;
    case WallPost:
        if (!m_userID.isEmpty())
            request->setTargetID(m_userID);
        request->setType(MXFacebookEngine::WallPost);
        break;
    default:
        return;
    }
    if (!engine) {
        reportPostFailure(QStringLiteral("**Error: The post could not be sent."));
        return;
    }
    engine->sendRequest(request);
    m_statusText->setText(kSendingText);
    // The status now speaks of the post, so a later successful shortening leaves it alone.
    m_statusTellsShortening = false;
}

void MXPostWindow::reportPostFailure(const QString &consoleText)
{
    // An empty text logs nothing, for failures already logged elsewhere.
    if (!consoleText.isEmpty())
        MXLogController::writeError(consoleText);
    if (m_statusText)
        m_statusText->setText(kErrorText);
    m_statusTellsShortening = false;
}

void MXPostWindow::requestSucceeded(const std::shared_ptr<MXTwitterRequest> &)
{
    requestSuccessful();
}

void MXPostWindow::statusesReceived(const QJsonValue &, const std::shared_ptr<MXTwitterRequest> &)
{
    requestSuccessful();
}

void MXPostWindow::requestFailed(const std::shared_ptr<MXTwitterRequest> &, const MXError &error)
{
    // Queries are stripped and the rest redacted before anything is logged or shown.
    const QString description = MXRedaction::redact(MXRedaction::withoutUrlQueries(error.description));
    qCWarning(lcComposer).noquote() << QStringLiteral("Request Failed: %1").arg(description);
    // A line the engine wrote already is not written twice.
    reportPostFailure(error.told ? QString() : QStringLiteral("**Error: %1").arg(description));
}

void MXPostWindow::requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &)
{
    // An answer that names an error has posted nothing: the text stays.
    if (const std::optional<QString> error = facebookError(text)) {
        reportPostFailure(QStringLiteral("**Error: %1").arg(*error));
        return;
    }
    // The service answers a post with its id: an answer that cannot be read
    // says nothing of whether the post went, and the text stays.
    if (const std::optional<QString> why = whyNotJson(text)) {
        reportPostFailure(MXAnswerPage::unreadableLine(QStringLiteral("Facebook"), *why));
        return;
    }
    requestSuccessful();
}

// The engine gave the post up and logged why, or the service refused the
// account: the text stays to be sent again.
void MXPostWindow::requestDropped(const std::shared_ptr<MXFacebookRequest> &)
{
    reportPostFailure(QString());
}

void MXPostWindow::requestSuccessful()
{
    if (!m_postButton)
        return;
    // The button shows the post as sent on every success report, repeats included.
    m_postButton->setText(kSentTitle);
    m_postButton->setEnabled(false);
    // The microblogging engine reports one post twice; it closes once.
    if (m_sent)
        return;
    m_sent = true;
    // The delay is scaled like the program's other timeline delays.
    m_closeTimer.start(MXTimelineDelays::scaled(kCloseDelayMs));
}

bool MXPostWindow::holdsUserText() const
{
    if (!m_editTextView)
        return false;
    const QString text = m_editTextView->toPlainText();
    // Blank text, or text just as the program left it (a reply prefix, a link added to it), is no
    // loss. "@abc " put there by validate closes without asking.
    return !text.trimmed().isEmpty() && text != m_programText;
}

QMessageBox *MXPostWindow::discardQuestion() const
{
    return m_discardQuestion;
}

void MXPostWindow::closeEvent(QCloseEvent *event)
{
    // A sent post is on the service; its text is no loss.
    if (!m_sent && !m_discardConfirmed && holdsUserText()) {
        event->ignore();
        askToDiscard();
        return;
    }
    // Stopped so that no restyle or second close runs between this close and the deletion.
    m_restyleTimer.stop();
    m_closeTimer.stop();
    QWidget::closeEvent(event);
}

bool MXPostWindow::closeForQuit()
{
    // Marks this close as part of a quit. If the close is refused because the question opens, the
    // mark stays for the question's answer to find.
    m_quitWaits = true;
    const bool closed = close();
    if (closed)
        m_quitWaits = false;
    return closed;
}

void MXPostWindow::askToDiscard()
{
    // One question at a time: asking again only raises it.
    if (m_discardQuestion) {
        m_discardQuestion->raise();
        return;
    }
    auto *question = new QMessageBox(QMessageBox::Question, windowTitle(), kDiscardQuestion,
                                     QMessageBox::Discard | QMessageBox::Cancel, this);
    // Named as the question names them, whatever the desktop's theme calls
    // the standard buttons.
    question->button(QMessageBox::Discard)->setText(tr("Discard"));
    question->button(QMessageBox::Cancel)->setText(tr("Cancel"));
    question->setDefaultButton(QMessageBox::Cancel);
    question->setEscapeButton(QMessageBox::Cancel);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question] {
        // Read and cleared whatever the answer, so a Cancel also ends the waiting quit.
        const bool quitWaits = std::exchange(m_quitWaits, false);
        if (question->clickedButton() != question->button(QMessageBox::Discard))
            return;
        // Set before closing, so closeEvent lets the window go this time.
        m_discardConfirmed = true;
        close();
        // The user chose to lose the text in order to quit: the quit goes
        // on, and the next composer holding text may ask in turn.
        MXMurmex *hub = murmex();
        if (quitWaits && hub)
            hub->quit();
    });
    m_discardQuestion = question;
    question->open();
}

void MXPostWindow::keyPressEvent(QKeyEvent *event)
{
    // Both go through close and so through closeEvent, which may ask first.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Drawers

void MXPostWindow::toggleDrawer(QObject *sender)
{
    // Only one drawer is open at a time: the other is closed, then this one is toggled from its
    // current state.
    if (sender == m_uploadButton) {
        setDrawerOpen(m_shortDrawer, m_shortenButton, false);
        setDrawerOpen(m_picDrawer, m_uploadButton, m_picDrawer->isHidden());
    } else {
        setDrawerOpen(m_picDrawer, m_uploadButton, false);
        setDrawerOpen(m_shortDrawer, m_shortenButton, m_shortDrawer->isHidden());
    }
}

void MXPostWindow::setDrawerOpen(QWidget *drawer, QToolButton *button, bool open)
{
    // The button is set to the asked state even when the drawer already is in it.
    button->setChecked(open);
    // Returns when the drawer is already shown or hidden as asked, so the window does not grow or
    // shrink twice.
    if (drawer->isHidden() != open)
        return;
    // The window grows by the drawer, so the editor keeps its size.
    const int height = drawer->sizeHint().height();
    drawer->setVisible(open);
    resize(width(), this->height() + (open ? height : -height));
}

// ---------------------------------------------------------------------------
// Shortening

QUrl MXPostWindow::makeURL(const QString &longURL) const
{
    QString address;
    // The index follows the service menu built in buildShortDrawer. Without the menu, or with
    // nothing chosen, no address is made.
    switch (m_shortenService ? m_shortenService->currentIndex() : -1) {
    case 0:
        // The first shortener's query carries the login and API key. The long URL and both
        // credentials are escaped as query values.
        address = MXEndpoints::url(MXEndpoints::Shortener1Api) + QStringLiteral("/shorten?version=2.0.1&longUrl=")
                  + encodeQueryValue(longURL) + QStringLiteral("&login=")
                  + encodeQueryValue(MXEndpoints::credential(MXEndpoints::ShortenerLogin))
                  + QStringLiteral("&apiKey=")
                  + encodeQueryValue(MXEndpoints::credential(MXEndpoints::ShortenerApiKey))
                  + QStringLiteral("&format=text");
        break;
    case 1:
        address = MXEndpoints::url(MXEndpoints::Shortener2) + QStringLiteral("/api-create.php?url=")
                  + encodeQueryValue(longURL);
        break;
    default:
        return QUrl();
    }
    // Parsed strictly; an invalid address comes back empty, and shortenURL beeps.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

void MXPostWindow::shortenURL()
{
    QString longURL = m_shortenField->text();
    // Any scheme stays; "https://" too.
    if (!longURL.contains(QLatin1String("://")))
        longURL = QStringLiteral("http://%1").arg(longURL);
    const QUrl url = makeURL(longURL);
    if (url.isEmpty()) {
        QApplication::beep();
        return;
    }
    MXURLRequest request;
    request.request = QNetworkRequest(url);
    request.request.setTransferTimeout(MXTimelineDelays::scaled(kShortenTimeoutMs));
    // Feedback from an earlier attempt is cleared as this one starts.
    showShortenFeedback(QString());
    // Asked again while the same link is still being shortened (a slow
    // shortener, a time-out being tried again): one attempt goes on, so the
    // short link comes once.
    closeConnections(longURL);
    startConnection(request, longURL);
}

void MXPostWindow::shortenFinished(const QByteArray &answer, int status)
{
    // A non-2xx answer shows what the service said, or the status code when it said nothing
    // readable.
    if (!isSuccessStatus(status)) {
        showShortenError(failureText(answer, QStringLiteral("Error - the URL shortener answered with HTTP error %1").arg(status)),
                         QStringLiteral("**Error: The URL shortener answered with HTTP error %1.").arg(status));
        return;
    }
    const QString text = QString::fromUtf8(answer);
    // The whole body must be one web address.
    if (!isLink(text)) {
        showShortenError(kNotALinkText, QStringLiteral("**Error: The URL shortener's answer is not a link."));
        return;
    }
    showShortenFeedback(QString());
    // An error an earlier attempt showed no longer holds.
    if (m_statusTellsShortening && m_statusText->text() == kErrorText)
        m_statusText->clear();
    m_statusTellsShortening = false;
    addLink(text);
}

void MXPostWindow::addLink(const QString &link)
{
    const QString text = m_editTextView->toPlainText();
    // A space goes in when the text ends in anything but white space: "see" becomes "see " plus
    // the link, "see " gets none.
    const bool glued = !text.isEmpty() && !text.back().isSpace();
    addToEditField(glued ? QLatin1Char(' ') + link : link);
}

void MXPostWindow::showShortenFeedback(const QString &text)
{
    m_shortenFeedbackText->setText(text);
}

void MXPostWindow::showShortenError(const QString &feedback, const QString &consoleText)
{
    MXLogController::writeError(consoleText);
    m_statusText->setText(kErrorText);
    m_statusTellsShortening = true;
    showShortenFeedback(feedback);
}

// ---------------------------------------------------------------------------
// Picture upload

QString MXPostWindow::captionFor(const QString &path)
{
    // The caption is the file name up to its first dot: "/pics/cat.photo.jpg" gives "cat". A path
    // without a slash, or a name without a dot, gives none.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.left(dot);
}

std::optional<MXPostWindow::UploadTarget> MXPostWindow::uploadTarget(int index)
{
    // The index follows the image service menu built in buildPicDrawer; any other index has no
    // target.
    switch (index) {
    case 0:
        // The first host takes an API key and the caption, the second an API key only, the third
        // the caption only. Each is checked against the microblogging API's credentials page.
        return UploadTarget{
            .uploadAddress = MXEndpoints::url(MXEndpoints::Image1Upload) + QStringLiteral("/2/upload.json"),
            .providerAddress = providerAddress(QStringLiteral("/account/verify_credentials.json")),
            .key = MXEndpoints::credential(MXEndpoints::Image1ApiKey),
            .message = true,
        };
    case 1:
        return UploadTarget{
            .uploadAddress = MXEndpoints::url(MXEndpoints::Image2) + QStringLiteral("/api/xauth_upload"),
            .providerAddress = providerAddress(QStringLiteral("/account/verify_credentials.xml")),
            .key = MXEndpoints::credential(MXEndpoints::Image2ApiKey),
            .message = false,
        };
    case 2:
        return UploadTarget{
            .uploadAddress = MXEndpoints::url(MXEndpoints::Image3) + QStringLiteral("/api/2/upload.json"),
            .providerAddress = providerAddress(QStringLiteral("/account/verify_credentials.json")),
            .key = std::nullopt,
            .message = true,
        };
    default:
        return std::nullopt;
    }
}

QByteArray MXPostWindow::uploadBody(const UploadTarget &target, const QString &caption, const QString &fileName,
                                    const QByteArray &bytes)
{
    // The body opens with a boundary line. Each text part ends with the boundary line that opens
    // the next part, then the media part closes with the boundary followed by "--".
    QByteArray body = "--" + kBoundary + kCRLF;
    // The key and caption parts go in only for hosts whose target asks for them.
    if (target.key)
        body += textPart("key", *target.key);
    if (target.message)
        body += textPart("message", caption);
    body += formDataHeader("media") + "; filename=\"" + escapedFileName(fileName) + "\"" + kCRLF;
    body += "Content-Type: NULL" + kCRLF + kCRLF;
    body += bytes;
    body += kCRLF + "--" + kBoundary + "--" + kCRLF;
    return body;
}

std::optional<QByteArray> MXPostWindow::readPicture(const QString &path, QString *problem) const
{
    // A missing path, a directory or anything else that is not a regular file counts as
    // unreadable.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        *problem = kUnreadableText;
        return std::nullopt;
    }
    // The size on disk is checked before reading, so an oversized file is never read whole.
    if (info.size() > kMaxPictureBytes) {
        *problem = kTooLargeText;
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = kUnreadableText;
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *problem = kUnreadableText;
        return std::nullopt;
    }
    // Checked again on what was read: the file may have grown since its size was taken.
    if (bytes.size() > kMaxPictureBytes) {
        *problem = kTooLargeText;
        return std::nullopt;
    }
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The format is found from the bytes themselves, and the picture must decode in full.
    if (reader.read().isNull()) {
        *problem = kNotPictureText;
        return std::nullopt;
    }
    return bytes;
}

void MXPostWindow::imageDropped()
{
    const QString path = m_imageDrop->location();
    QString problem;
    const std::optional<QByteArray> bytes = readPicture(path, &problem);
    if (!bytes) {
        // The picture dropped before, if any, stays and can still be sent.
        showFeedback(problem, true);
        return;
    }
    // Only the path is kept. uploadImage reads the file again, so a file changed or removed since
    // the drop is checked anew.
    m_picturePath = path;
    const QImage picture = QImage::fromData(*bytes);
    m_imageDrop->setPixmap(QPixmap::fromImage(
        picture.scaled(m_imageDrop->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The caption field is replaced even when the name gives no caption.
    m_captionField->setText(captionFor(path));
    showFeedback(QString(), false);
    enableGoButton();
}

void MXPostWindow::enableGoButton()
{
    // Uploading needs a picture and at least one microblogging account.
    m_imgUploadButton->setEnabled(!m_picturePath.isEmpty() && !twitterUsers().isEmpty());
}

void MXPostWindow::uploadImage()
{
    const QList<MXAccountRecord> users = twitterUsers();
    const int account = m_imageUser->currentIndex();
    const std::optional<UploadTarget> target = uploadTarget(m_imageService->currentIndex());
    // The chosen account must be in the list twitterUsers gives now, and the chosen host must have
    // a target.
    if (m_picturePath.isEmpty() || account < 0 || account >= users.size() || !target) {
        QApplication::beep();
        return;
    }
    QString problem;
    const std::optional<QByteArray> bytes = readPicture(m_picturePath, &problem);
    if (!bytes) {
        showUploadError(problem, QStringLiteral("**Error: %1: %2").arg(problem, QFileInfo(m_picturePath).fileName()));
        return;
    }
    showFeedback(QString(), false);
    // Stopped again when the connection finishes or fails.
    m_spinner->startAnimation();

    // OAuth Echo: the image host checks the account by sending this signed
    // request to the provider itself; we only sign it.
    MXOAuthRequest echo(QUrl(target->providerAddress),
                        MXOAuthConsumer{MXEndpoints::credential(MXEndpoints::ConsumerKey),
                                        MXEndpoints::credential(MXEndpoints::ConsumerSecret)},
                        MXOAuthToken(users.at(account).value(QStringLiteral("key")),
                                     users.at(account).value(QStringLiteral("secret"))));
    // The provider is asked with a GET, so the signature covers a GET of the provider address with
    // the chosen account's key and secret.
    echo.setMethod("GET");
    echo.prepare();

    MXURLRequest request;
    request.request = QNetworkRequest(QUrl(target->uploadAddress, QUrl::StrictMode));
    request.request.setTransferTimeout(MXTimelineDelays::scaled(kUploadTimeoutMs));
    // The host calls this address with the copied authorization. It is the address that was
    // signed, so the signature matches the host's call.
    request.request.setRawHeader("X-Auth-Service-Provider", target->providerAddress.toUtf8());
    // Only the signed Authorization header is taken from the echo request; the upload itself is
    // not signed.
    request.request.setRawHeader("X-Verify-Credentials-Authorization",
                                 echo.urlRequest().request.rawHeader("Authorization"));
    request.request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + kBoundary);
    request.method = "POST";
    // lastIndexOf gives -1 for a path without a slash, so the whole path becomes the name.
    const QString fileName = m_picturePath.mid(m_picturePath.lastIndexOf(QLatin1Char('/')) + 1);
    request.body = uploadBody(*target, m_captionField->text(), fileName, *bytes);
    // A new upload takes the place of one still going: its address would
    // come as well.
    closeConnections(kImageIdentifier);
    startConnection(request, kImageIdentifier);
}

void MXPostWindow::uploadFinished(const QByteArray &answer, int status)
{
    if (!isSuccessStatus(status)) {
        showUploadError(failureText(answer, QStringLiteral("Error - the image host answered with HTTP error %1").arg(status)),
                        QStringLiteral("**Error: The image host answered with HTTP error %1.").arg(status));
        return;
    }
    const QString text = QString::fromUtf8(answer);
    QString address;
    // An answer holding "?xml" is read as XML. The address is what lies between the first opening
    // marker and the closing one after it; without both there is none.
    if (text.contains(QLatin1String("?xml"))) {
        const qsizetype open = text.indexOf(kMediaURLOpen);
        const qsizetype close = open < 0 ? -1 : text.indexOf(kMediaURLClose, open + kMediaURLOpen.size());
        if (close >= 0)
            address = text.mid(open + kMediaURLOpen.size(), close - open - kMediaURLOpen.size());
    } else {
        // Otherwise it is the url field of a JSON object; any other answer gives an empty address.
        address = QJsonDocument::fromJson(answer).object().value(QLatin1String("url")).toString();
    }
    const bool hasAddress = isLink(address);
    // The link is added before the error check, so an answer that holds both a link and an error
    // puts the link in the text and still shows the error.
    if (hasAddress)
        addLink(address);
    // Any occurrence of "error" in the answer counts, wherever it stands.
    if (text.contains(QLatin1String("error"))) {
        showUploadError(failureText(answer, kUploadErrorText),
                        QStringLiteral("**Error: The image host answered with an error: %1").arg(MXRedaction::excerpt(text)));
    } else if (!hasAddress) {
        showUploadError(kNoPictureAddressText, QStringLiteral("**Error: The image host's answer holds no picture address."));
    } else {
        showFeedback(QString(), false);
    }
}

QString MXPostWindow::serviceMessage(const QByteArray &answer)
{
    QString message;
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    // From a JSON object the message comes from error.message or a string error, then error_msg,
    // then status_txt, whichever is first not empty.
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue error = object.value(QLatin1String("error"));
        message = error.isObject() ? error.toObject().value(QLatin1String("message")).toString() : error.toString();
        if (message.isEmpty())
            message = object.value(QLatin1String("error_msg")).toString();
        if (message.isEmpty())
            message = object.value(QLatin1String("status_txt")).toString();
    } else if (answer.contains("<?xml")) {
        // From XML it is the msg attribute of the first err element.
        static const QRegularExpression attribute(QStringLiteral("<err\\b[^>]*\\bmsg=\"([^\"]*)\""));
        message = attribute.match(QString::fromUtf8(answer)).captured(1);
        // &amp; is decoded last, so "&amp;lt;" ends as the text "&lt;" rather than "<".
        for (const auto &[entity, character] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"},
                                                 {"&#39;", "'"}, {"&amp;", "&"}})
            message.replace(QLatin1String(entity), QLatin1String(character));
    } else {
        // A plain answer of one short line is the service speaking; a page
        // of markup is not.
        const QString text = QString::fromUtf8(answer).trimmed();
        if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('\n')) && text.size() <= kMaxServiceMessageLength)
            message = text;
    }
    // A service may echo what it was sent, credentials among it.
    message = MXRedaction::redact(message.simplified());
    // Spaces are collapsed and the message redacted before it is cut to the longest length shown.
    return MXPlainText::cutWithin(message, kMaxServiceMessageLength);
}

QString MXPostWindow::failureText(const QByteArray &answer, const QString &fallback)
{
    const QString message = serviceMessage(answer);
    // An empty message means the service said nothing readable; the caller's text stands in.
    return message.isEmpty() ? fallback : QStringLiteral("Error - ") + message;
}

void MXPostWindow::showFeedback(const QString &text, bool error)
{
    m_dragAndFeedbackText->setText(text);
    QPalette palette = m_dragAndFeedbackText->palette();
    // Errors are red; otherwise the application palette's normal text colour is used.
    palette.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
    m_dragAndFeedbackText->setPalette(palette);
}

void MXPostWindow::showUploadError(const QString &feedback, const QString &consoleText)
{
    MXLogController::writeError(consoleText);
    showFeedback(feedback, true);
}

// ---------------------------------------------------------------------------
// Connections of shortening and upload

void MXPostWindow::startConnection(const MXURLRequest &request, const QString &identifier)
{
    // This window is the connection's delegate; the identifier tells shortenings (the long URL)
    // from uploads.
    m_connections.append(MXURLConnection::start(request, this, identifier));
}

void MXPostWindow::closeConnections(const QString &identifier)
{
    // A copy is walked because forgetConnection removes from the list.
    const QList<QPointer<MXURLConnection>> running = m_connections;
    for (const QPointer<MXURLConnection> &connection : running) {
        if (connection && connection->identifier() == identifier)
            forgetConnection(connection);
    }
}

void MXPostWindow::forgetConnection(MXURLConnection *connection)
{
    // The connection is dropped from both records before it is closed.
    m_statuses.remove(connection);
    m_connections.removeAll(QPointer<MXURLConnection>(connection));
    connection->close();
}

void MXPostWindow::connectionDidReceiveResponse(MXURLConnection *connection, QNetworkReply *reply)
{
    // Kept until the connection finishes; one that finishes with no response recorded counts as
    // status 0.
    m_statuses.insert(connection, MXNetworkAccess::httpStatus(reply));
}

void MXPostWindow::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    connection->appendData(data);
}

void MXPostWindow::connectionDidFinishLoading(MXURLConnection *connection)
{
    // The spinner stops when any connection ends, a shortening too.
    m_spinner->stopAnimation();
    // The identifier, data and status are read before the connection is forgotten and closed.
    const bool upload = connection->identifier() == kImageIdentifier;
    const QByteArray answer = connection->data();
    const int status = m_statuses.value(connection, 0);
    forgetConnection(connection);
    if (upload)
        uploadFinished(answer, status);
    else
        shortenFinished(answer, status);
}

void MXPostWindow::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    m_spinner->stopAnimation();
    // The shortener's address carries its login and key: no address is logged
    // with its query.
    const QString description = MXRedaction::redact(MXRedaction::withoutUrlQueries(error.description));
    qCWarning(lcComposer).noquote() << QStringLiteral("%1 %2 | %3").arg(error.domain).arg(error.code).arg(description);
    const bool upload = connection->identifier() == kImageIdentifier;
    const QString consoleText = QStringLiteral("**Error: %1").arg(description);
    // A time-out shows its own text; other failures show their redacted description.
    const QString feedback = error.isTimeout() ? kTimedOutText : QStringLiteral("Error - ") + description;
    if (upload)
        showUploadError(feedback, consoleText);
    else
        showShortenError(feedback, consoleText);
    // A time-out shows its error but tries the same connection again. It stays in the list, and
    // its old status is dropped so the new answer brings its own. For uploads the spinner, stopped
    // above, runs again.
    if (error.isTimeout()) {
        m_statuses.remove(connection);
        connection->start();
        if (upload)
            m_spinner->startAnimation();
        return;
    }
    // Any other failure ends the connection.
    forgetConnection(connection);
}

// ---------------------------------------------------------------------------
// Styling

void MXPostWindow::updateLayout()
{
    // The runs take the editor's font, so styled text keeps the size of the rest.
    if (m_highlighter)
        m_highlighter->restyle(*theme(), m_editTextView->font());
}

const MXPostStyling::Span *MXPostWindow::spanAt(const QPoint &viewportPoint) const
{
    // Viewport points become document points by adding the scroll offsets: (10, 5) with the view
    // scrolled down 120 is (10, 125).
    const QPoint documentPoint =
        viewportPoint + QPoint(m_editTextView->horizontalScrollBar()->value(), m_editTextView->verticalScrollBar()->value());
    // Exact hits only: -1 away from any character, which gives no run.
    const int position = m_editTextView->document()->documentLayout()->hitTest(documentPoint, Qt::ExactHit);
    return position < 0 || !m_highlighter ? nullptr : m_highlighter->spanAt(position);
}

bool MXPostWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only the editor's viewport is filtered.
    if (!m_editTextView || watched != m_editTextView->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        // A pointing hand over any run, the text cursor elsewhere.
        m_editTextView->viewport()->setCursor(spanAt(move->position().toPoint()) ? Qt::PointingHandCursor
                                                                                 : Qt::IBeamCursor);
        break;
    }
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const MXPostStyling::Span *span = spanAt(help->pos());
        // Only runs with a tool tip, tags in practice, show one.
        if (span && !span->toolTip.isEmpty())
            QToolTip::showText(help->globalPos(), MXPlainText::toolTip(span->toolTip), m_editTextView->viewport());
        else
            QToolTip::hideText();
        // Consumed in every case, so the editor shows no tip of its own.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // A tag is a link to the site's search for it, as in any text.
        const auto *release = static_cast<QMouseEvent *>(event);
        const MXPostStyling::Span *span = spanAt(release->position().toPoint());
        // Only a left click on a run with a target opens it, and not while text is selected, so
        // selecting across a tag does not open it.
        if (release->button() == Qt::LeftButton && span && !span->target.isEmpty()
            && !m_editTextView->textCursor().hasSelection())
            QDesktopServices::openUrl(QUrl(span->target));
        break;
    }
    default:
        break;
    }
    // Moves and releases pass on, so the editor still handles them.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// What the hub provides

QList<MXAccountRecord> MXPostWindow::twitterUsers() const
{
    MXMurmex *hub = murmex();
    // Without a hub or its preferences there are no accounts.
    return hub && hub->preferencesController() ? hub->preferencesController()->twitterUsers()
                                               : QList<MXAccountRecord>();
}

std::shared_ptr<MXTheme> MXPostWindow::theme() const
{
    MXMurmex *hub = murmex();
    // Without a hub or a current theme the built-in one is used.
    if (hub && hub->currentTheme())
        return hub->currentTheme();
    return MXTheme::builtIn();
}
