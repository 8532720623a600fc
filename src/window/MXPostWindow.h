#pragma once

#include "core/MXAccountRecord.h"
#include "net/KPTwitterEngineDelegate.h"
#include "net/MXFacebookDelegate.h"
#include "net/MXURLConnectionDelegate.h"
#include "platform/MXURLRequest.h"
#include "window/MXPostStyling.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class MXDragImageView;
class MXElidingComboBox;
class MXPostHighlighter;
class MXProgressIndicator;
class MXTheme;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QTextEdit;
class QToolBar;
class QToolButton;

// The composer ("PostWindow"): a window in which the user writes a status, a
// reply, a direct message, a social-network status, a comment or a wall post,
// watches the length counter and sends the text through the engine of the
// right service. It can also shorten a long URL and upload a picture, and
// colours the tags, links and mentions of the text while the user writes.
//
// A new composer is made for every post. The opener calls loadWindow(), then
// sets the target (setUser(), setUserID(), setReplyID()), may append text
// with addToEditField(), and calls setType() last. The window owns itself
// from loadWindow() until it is closed.
class MXPostWindow : public QWidget,
                     public KPTwitterEngineDelegate,
                     public MXFacebookDelegate,
                     public MXURLConnectionDelegate
{
    Q_OBJECT
public:
    // The post types: the tags of the type menu's items. A tag of
    // kFirstFacebookType or more belongs to the social network.
    enum PostType {
        StatusUpdate = 10,
        Reply = 11,
        DirectMessage = 12,
        FacebookStatus = 20,
        Comment = 21,
        WallPost = 22,
    };
    static constexpr int kFirstFacebookType = 19;
    static constexpr int kNoService = -1;
    static constexpr int kTwitterService = 0;
    static constexpr int kFacebookService = 1;

    static constexpr int kTwitterLimit = 140;
    static constexpr int kFacebookLimit = 420;
    // The limit of a type item tagged 101, which the menu does not have.
    static constexpr int kLongFacebookLimit = 1000;
    static constexpr int kLongFacebookTag = 101;

    // The styling waits for a pause in the typing.
    static constexpr int kRestyleDelayMs = 500;
    // Long enough to read "Sent!".
    static constexpr int kCloseDelayMs = 1500;
    static constexpr int kShortenTimeoutMs = 15000;
    static constexpr int kUploadTimeoutMs = 10000;
    // The largest picture file sent to an image host.
    static constexpr qint64 kMaxPictureBytes = 5 * 1024 * 1024;
    static constexpr int kPictureWellWidth = 96;
    static constexpr int kPictureWellHeight = 72;

    static inline const QByteArray kBoundary = QByteArrayLiteral("----Boundary+AaB03x");
    static inline const QString kImageIdentifier = QStringLiteral("Image");
    static inline const QString kSentTitle = QStringLiteral("Sent!");
    static inline const QString kSendingText = QStringLiteral("Sending...");
    static inline const QString kErrorText = QStringLiteral("Error - see log");
    static inline const QString kEmptyMessage = QStringLiteral("You have not entered any text.");
    static inline const QString kTooLongMessage = QStringLiteral(
        "The text you have entered is too long. Please refer to the status field in the upper right corner of the "
        "window to determine the maximum allowed characters for this type of post.");
    // What the drawers say when a shortening or an upload fails: "Error - "
    // and the reason, the service's own message where it gives one.
    static inline const QString kUploadErrorText = QStringLiteral("Error");
    static inline const QString kTimedOutText = QStringLiteral("Error - timed out, trying again");
    static inline const QString kNoPictureAddressText = QStringLiteral("Error - the answer holds no picture address");
    static inline const QString kNotALinkText = QStringLiteral("Error - the answer is not a link");
    // The longest service message shown in a drawer.
    static constexpr int kMaxServiceMessageLength = 160;
    static inline const QString kNotPictureText = QStringLiteral("Error - not a picture");
    static inline const QString kUnreadableText = QStringLiteral("Error - the file cannot be read");
    static inline const QString kTooLargeText = QStringLiteral("Error - the picture is too large");
    static inline const QString kDropPrompt = QStringLiteral("Drop a picture here");
    static inline const QString kDiscardQuestion = QStringLiteral("Discard this post?");

    // Where one image host takes uploads and what goes before the file.
    struct UploadTarget
    {
        QString uploadAddress;
        // The address the image host asks to verify the account (OAuth Echo).
        QString providerAddress;
        // The developer key of the host, sent as the "key" part.
        std::optional<QString> key;
        // Whether the caption goes along as the "message" part.
        bool message = false;
    };

    explicit MXPostWindow(QWidget *parent = nullptr);
    ~MXPostWindow() override;

    // Builds the window once, then shows it centred and in front.
    void loadWindow();

    // ---- Type, target and counter ----
    void setType(int tag);
    int type() const { return m_type; }
    int service() const { return m_service; }
    void setReplyID(const QString &replyID) { m_replyID = replyID; }
    QString replyID() const { return m_replyID; }
    void setUser(const QString &user) { m_user = user; }
    QString user() const { return m_user; }
    void setUserID(const QString &userID) { m_userID = userID; }
    QString userID() const { return m_userID; }

    // Appends the text at the end of the editor and recounts.
    void addToEditField(const QString &text);
    // Titles and enables the reply, message, comment and wall items of the
    // type menu for the service and target.
    void validate();
    // The limit of the selected type: 140 for the microblogging service, 420
    // for the social network.
    int lengthLimit() const;

    // Posts that have been sent and answered close the window this long later.
    void requestSuccessful();

    // Whether the editor holds text the user typed, which closing would
    // lose: not empty and not only what the program put there (a reply's
    // "@name ", a repost, a shortened link added before any typing).
    bool holdsUserText() const;
    // The question closing asks while the editor holds the user's text.
    QMessageBox *discardQuestion() const;
    // Closes the window as part of quitting: false while it stays open to
    // ask first, in which case its Discard goes on with the quit.
    bool closeForQuit();

    // ---- Shortening and upload ----
    // The request address of the selected shortener for a long URL; invalid
    // when no shortener is selected.
    QUrl makeURL(const QString &longURL) const;
    void enableGoButton();

    // The caption a dropped file suggests: its name up to the first ".".
    static QString captionFor(const QString &path);
    // Where the image host of that index takes uploads; nothing for an index
    // that names no host.
    static std::optional<UploadTarget> uploadTarget(int index);
    // The multipart body of an upload, byte for byte as the hosts expect it.
    static QByteArray uploadBody(const UploadTarget &target, const QString &caption, const QString &fileName,
                                 const QByteArray &bytes);


    // ---- Outlets of the layout ----
    MXElidingComboBox *typeMenu() const { return m_typeMenu; }
    QTextEdit *editTextView() const { return m_editTextView; }
    QLabel *lengthText() const { return m_lengthText; }
    QLabel *statusText() const { return m_statusText; }
    QWidget *toolbarView() const { return m_toolbarView; }
    QToolBar *toolbar() const { return m_toolbar; }
    MXProgressIndicator *spinner() const { return m_spinner; }
    QPushButton *postButton() const { return m_postButton; }
    QToolButton *shortenButton() const { return m_shortenButton; }
    QToolButton *uploadButton() const { return m_uploadButton; }
    QWidget *shortDrawer() const { return m_shortDrawer; }
    QWidget *picDrawer() const { return m_picDrawer; }
    QLineEdit *shortenField() const { return m_shortenField; }
    QComboBox *shortenService() const { return m_shortenService; }
    QComboBox *imageService() const { return m_imageService; }
    QComboBox *imageUser() const { return m_imageUser; }
    MXDragImageView *imageDrop() const { return m_imageDrop; }
    QLineEdit *captionField() const { return m_captionField; }
    QPushButton *imgUploadButton() const { return m_imgUploadButton; }
    QLabel *dragAndFeedbackText() const { return m_dragAndFeedbackText; }
    QLabel *shortenFeedbackText() const { return m_shortenFeedbackText; }

    // What a failed answer says in words: the service's own message (a
    // JSON "error" or "error_msg", an XML "msg" attribute, or a short line of
    // plain text), as one plain line of at most kMaxServiceMessageLength
    // characters; empty when it says nothing a user could read.
    static QString serviceMessage(const QByteArray &answer);
    // The drawer's text for a failure: "Error - " and the service's message,
    // or the fallback when it gave none.
    static QString failureText(const QByteArray &answer, const QString &fallback);

    // ---- Answers of the engines and connections ----
    void requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request) override;
    void requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error) override;
    void statusesReceived(const QJsonValue &statuses, const std::shared_ptr<MXTwitterRequest> &request) override;
    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request) override;
    void requestDropped(const std::shared_ptr<MXFacebookRequest> &request) override;

    void connectionDidReceiveResponse(MXURLConnection *connection, QNetworkReply *reply) override;
    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(MXURLConnection *connection) override;
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override;

public Q_SLOTS:
    // The type menu's action: the new type, then a recount for its limit.
    void typeMenuChanged();
    // Recounts, and restyles the text after a pause in the typing.
    void textDidChange();
    // The post button's action: checks the length and sends.
    void post();
    // Opens the drawer of the button that was pressed, closing the other.
    void toggleDrawer(QObject *sender);
    void shortenURL();
    void imageDropped();
    void uploadImage();
    // Colours the tags, links and mentions of the editor's text.
    void updateLayout();

protected:
    // Every way of closing comes here: with the user's text in the editor
    // it asks "Discard this post?" first, and closes only on Discard.
    void closeEvent(QCloseEvent *event) override;
    // Esc and the Close key close the window, asking as above.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void awakeFromNib();
    void buildToolbar();
    // The width of the counter's widest text, reserved for it.
    int widestCounterText() const;
    QWidget *buildShortDrawer();
    QWidget *buildPicDrawer();
    void setUpEditor(const MXTheme &theme);
    void fillImageUsers();
    void setDrawerOpen(QWidget *drawer, QToolButton *button, bool open);
    void setTypeTitle(int tag, const QString &title);
    void setTypeEnabled(int tag, bool enabled);

    void showSheet(const QString &message);
    void askToDiscard();
    void sendToTwitter(const QString &text);
    void sendToFacebook(const QString &text);
    // Shows the failure on the window, and writes its line when there is one.
    void reportPostFailure(const QString &consoleText);

    QList<MXAccountRecord> twitterUsers() const;
    std::shared_ptr<MXTheme> theme() const;

    void startConnection(const MXURLRequest &request, const QString &identifier);
    void forgetConnection(MXURLConnection *connection);
    // Stops the shortening of that long URL, or the upload, still going.
    void closeConnections(const QString &identifier);
    // A short link or a picture's address goes at the end of the post, apart
    // from the word before it.
    void addLink(const QString &link);
    void shortenFinished(const QByteArray &answer, int status);
    void uploadFinished(const QByteArray &answer, int status);
    void showFeedback(const QString &text, bool error);
    void showShortenFeedback(const QString &text);
    void showShortenError(const QString &feedback, const QString &consoleText);
    void showUploadError(const QString &feedback, const QString &consoleText);
    // The picture's bytes, or the feedback that tells why it cannot go.
    std::optional<QByteArray> readPicture(const QString &path, QString *problem) const;

    const MXPostStyling::Span *spanAt(const QPoint &viewportPoint) const;

    int m_service = kNoService;
    int m_type = 0;
    QString m_replyID;
    QString m_user;
    QString m_userID;
    bool m_loaded = false;
    bool m_sent = false;
    // What the editor held when the program last put text into it while
    // the user had not typed.
    QString m_programText;
    bool m_discardConfirmed = false;
    // A quit waits for the answer to the discard question.
    bool m_quitWaits = false;
    // The status field shows a shortening's error, not the post's.
    bool m_statusTellsShortening = false;
    QPointer<QMessageBox> m_discardQuestion;

    // The picture accepted by the last good drop; a bad drop keeps it.
    QString m_picturePath;

    // Styles the editor's document; knows where its runs are.
    MXPostHighlighter *m_highlighter = nullptr;

    QTimer m_restyleTimer;
    QTimer m_closeTimer;

    // Shortening and upload connections that are still running, with the
    // HTTP status each has answered with so far.
    QList<QPointer<MXURLConnection>> m_connections;
    QHash<MXURLConnection *, int> m_statuses;

    QToolBar *m_toolbar = nullptr;
    QWidget *m_toolbarView = nullptr;
    MXElidingComboBox *m_typeMenu = nullptr;
    QTextEdit *m_editTextView = nullptr;
    QLabel *m_lengthText = nullptr;
    QLabel *m_statusText = nullptr;
    MXProgressIndicator *m_spinner = nullptr;
    QPushButton *m_postButton = nullptr;
    QToolButton *m_shortenButton = nullptr;
    QToolButton *m_uploadButton = nullptr;
    QWidget *m_shortDrawer = nullptr;
    QWidget *m_picDrawer = nullptr;
    QLineEdit *m_shortenField = nullptr;
    QComboBox *m_shortenService = nullptr;
    QComboBox *m_imageService = nullptr;
    QComboBox *m_imageUser = nullptr;
    MXDragImageView *m_imageDrop = nullptr;
    QLineEdit *m_captionField = nullptr;
    QPushButton *m_imgUploadButton = nullptr;
    QLabel *m_dragAndFeedbackText = nullptr;
    QLabel *m_shortenFeedbackText = nullptr;
};
