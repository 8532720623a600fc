#pragma once

#include "controls/MXWrappingLabel.h"
#include "net/MXFacebookDelegate.h"
#include "net/MXURLConnectionDelegate.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariantMap>

class MXFBAlbumItem;
class MXFBAVItem;
class MXFBGridModel;
class MXFBImageItem;
class MXFacebookEngine;
class MXFacebookRequest;
class MXImageView;
class MXURLConnection;
class QAbstractButton;
class QJsonArray;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

// One social-network user's photo albums in a window of their own: a grid of
// albums, a grid of the chosen album's photos and the chosen photo at full
// size with its caption and number of comments. It asks the social-network
// engine for albums, photos and comments in a fixed chain and downloads the
// pictures itself. Each opening makes a new viewer, which owns itself until
// its window closes; nothing is shared between two viewers.
class MXAlbumViewer : public QObject, public MXFacebookDelegate, public MXURLConnectionDelegate
{
    Q_OBJECT
public:
    static constexpr QSize kMinimumAlbumTileSize{190, 75};
    static constexpr QSize kMaximumAlbumTileSize{1000, 75};
    static constexpr int kMaximumAlbumColumns = 10;
    static constexpr int kAlbumRowsShown = 2;
    static constexpr QSize kPhotoTileSize{112, 96};
    static constexpr int kPictureTimeoutMs = 15000;
    // Titles and comments typed into the viewer's fields are cut to this.
    static constexpr int kMaximumFieldLength = 140;
    static constexpr QSize kDefaultWindowSize{920, 680};
    static constexpr int kPhotoGridWidth = 380;
    // A caption takes at most these lines under its photo, the rest cut.
    static constexpr int kCaptionLines = 3;
    // The thumbnails of an answer's first entries, a page of the service's,
    // are fetched at once; those of an answer of thousands beyond them when
    // their tiles are first drawn.
    static constexpr qsizetype kThumbnailsFetchedAtOnce = 200;
    // The status of a request that failed; its log line says why.
    static inline const QString kErrorText = QStringLiteral("Error - see log");

    // Requests go to the engine; without one nothing is asked for.
    explicit MXAlbumViewer(MXFacebookEngine *engine, QObject *parent = nullptr);
    ~MXAlbumViewer() override;

    QString userID() const { return m_userID; }
    void setUserID(const QString &userID) { m_userID = userID; }
    // An album id, or a text found in the album's link, to show first.
    QString targetAlbum() const { return m_targetAlbum; }
    void setTargetAlbum(const QString &targetAlbum) { m_targetAlbum = targetAlbum; }
    // The albums in the service's order.
    const QList<MXFBAlbumItem *> &albums() const { return m_albumArray; }

    // Builds the window ("AlbumViewer") and starts asking for the albums.
    // The opener then titles, places and shows window().
    void loadWindow();
    QWidget *window() const { return m_window; }

    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request) override;
    // The engine gave a request up and logged why: nothing is retrieved,
    // and the status says so.
    void requestDropped(const std::shared_ptr<MXFacebookRequest> &request) override;
    // The service refused the account: the status says so.
    bool requestRefused(const std::shared_ptr<MXFacebookRequest> &request) override;

    // Shows the text under the grids; the small spinner beside it runs while
    // there is text.
    void status(const QString &text);
    // Shows why nothing more comes, with the spinner stopped.
    void failed(const QString &text);

    // The steps of the chain: ask for the albums; show the chosen album's
    // photos, asking for them the first time; show the chosen photo,
    // fetching its picture and comments the first time.
    void getAlbums();
    void albumClicked();
    void imageClicked();

    // A grid reports that the user clicked one of its tiles.
    void observeValueForKeyPath(const QString &keyPath, QObject *object, const QVariantMap &change,
                                const QString &context);

    // The sizing button: on fits the photo to the view, off shows it at its
    // own size.
    void toggleSizing(QAbstractButton *sender);
    // The user's photos page of the social-network web site, in the browser.
    void viewInBrowser();
    // A field the viewer looks after holds at most 140 characters.
    void textDidChange(QLineEdit *field);
    // The window is closing: the viewer lets go of itself.
    void windowWillClose();

    // The album tiles fill the grid's width: as many columns as fit at the
    // smallest width, at most ten, widened up to the largest.
    static QSize albumTileSize(int availableWidth);

    QListView *albumCollection() const { return m_albumCollection; }
    QListView *imageCollection() const { return m_imageCollection; }
    MXImageView *currentImage() const { return m_currentImage; }
    QPushButton *commentButton() const { return m_commentButton; }
    QLabel *caption() const { return m_caption; }
    QProgressBar *progress() const { return m_progress; }
    QProgressBar *brProgress() const { return m_brProgress; }
    QLabel *statusText() const { return m_statusText; }
    QToolButton *sizingButton() const { return m_sizingButton; }
    QPushButton *browserButton() const { return m_browserButton; }

    // Tests shorten the picture time-out; the program keeps the constant.
    static void setPictureTimeoutMs(int ms);

    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(MXURLConnection *connection) override;
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildPhotoPanel(QWidget *parent);
    QWidget *buildStatusBar(QWidget *parent);
    void awakeFromNib();
    void sendRequest(int type, const QString &targetID);

    void albumsReceived(const QJsonArray &entries);
    void albumRowsReceived(const QJsonArray &rows);
    void photosReceived(const QJsonArray &entries, bool graph, const QString &albumID);
    void commentsReceived(const QJsonArray &comments, const QString &photoID);

    MXFBAlbumItem *profilePicturesAlbum() const;
    MXFBAlbumItem *selectedAlbum() const;
    MXFBImageItem *selectedPhoto() const;
    void showPhotosOf(const MXFBAlbumItem *album);
    void loadPicture(MXFBImageItem *photo);
    void showCommentCount(qsizetype count);
    void fitAlbumTiles();

    QPointer<MXFacebookEngine> m_engine;
    QString m_userID;
    QString m_targetAlbum;
    QList<MXFBAlbumItem *> m_albumArray;
    // Album items under their Graph id and, once known, their REST id; a
    // photo item under its id while its full-size picture is on its way.
    // Items may go while an answer is out; the pointers notice.
    QHash<QString, QPointer<MXFBAVItem>> m_cache;
    // The Graph id of the album the service marks as the profile pictures.
    QString m_profileAlbumID;
    QList<QPointer<MXURLConnection>> m_pictureDownloads;

    QPointer<QWidget> m_window;
    QListView *m_albumCollection = nullptr;
    QWidget *m_albumViewport = nullptr;
    QListView *m_imageCollection = nullptr;
    MXFBGridModel *m_albumModel = nullptr;
    MXFBGridModel *m_imageModel = nullptr;
    MXImageView *m_currentImage = nullptr;
    QPushButton *m_commentButton = nullptr;
    MXWrappingLabel *m_caption = nullptr;
    QProgressBar *m_progress = nullptr;
    QProgressBar *m_brProgress = nullptr;
    QLabel *m_statusText = nullptr;
    QToolButton *m_sizingButton = nullptr;
    QPushButton *m_browserButton = nullptr;
};
