#pragma once

#include "net/MXURLConnectionDelegate.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <QWidget>

class MXProgressIndicator;
class QLabel;
class QPushButton;

// The picture preview ("Preview"): a small window that opens in the middle of
// the screen with a spinner, fetches the full-size picture of a link to one
// of the image hosts, fits it into half the screen, grows to it and shows it.
// A button opens the picture's page in the user's browser. Every link opens
// a new window, which owns itself until it is closed.
//
// The opener calls setService(), loadWindow(), then setURL() with the
// picture's id (first and third host) or the whole link (second host).
class MXPreview : public QWidget, public MXURLConnectionDelegate
{
    Q_OBJECT
public:
    // Image host codes.
    enum Service { FirstImageHost = 0, SecondImageHost = 1, ThirdImageHost = 2 };

    static constexpr int kFetchTimeoutMs = 15000;
    static constexpr int kAnimationMs = 150;
    // The picture appears once the window has grown to it.
    static constexpr int kShowImageDelayMs = 300;
    // Room below the picture for the browser button.
    static constexpr int kButtonBarHeight = 45;
    static constexpr int kInitialWidth = 240;
    static constexpr int kInitialHeight = 180;
    static inline const QString kErrorTitle = QStringLiteral("Error loading image.");

    explicit MXPreview(QWidget *parent = nullptr);
    ~MXPreview() override;

    void setService(qint32 service) { m_service = service; }
    qint32 service() const { return m_service; }

    // Builds the window and starts the spinner; setURL() shows it.
    void loadWindow();
    // Shows the window in the middle of the screen and fetches the picture.
    void setURL(const QString &text);
    // The full-size picture of an id or link; invalid for an unknown host.
    QUrl makeURL(const QString &text) const;
    // The picture's web page.
    QUrl viewURL(const QString &text) const;
    // The page the browser button opens.
    QUrl shownPage() const { return m_viewURL; }

    void setImage(const QImage &image);

    QLabel *thumbnail() const { return m_thumbnail; }
    MXProgressIndicator *spinner() const { return m_spinner; }

    // The picture's size shrunk by tenths until it fits half the screen.
    static QSizeF fittedSize(const QSizeF &picture, const QSizeF &screen);
    // The window's frame for a fitted picture, with the origin at the bottom
    // left of the screen (y grows upward).
    static QRectF frameFor(const QSizeF &window, const QSizeF &fitted, const QSizeF &screen);

    void connectionDidReceiveResponse(MXURLConnection *connection, QNetworkReply *reply) override;
    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(MXURLConnection *connection) override;
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override;

public Q_SLOTS:
    void viewInBrowser();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void failed();
    static QSizeF screenSize();
    // A frame in the screen's y-up terms, placed on the screen.
    static QRect placed(const QRectF &frame, const QSizeF &screen);

    QLabel *m_thumbnail = nullptr;
    QByteArray m_connectionData;
    MXProgressIndicator *m_spinner = nullptr;
    qint32 m_service = FirstImageHost;
    QUrl m_viewURL;
    QPointer<MXURLConnection> m_connection;
    int m_status = 0;
    bool m_loaded = false;
};
