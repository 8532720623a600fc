#pragma once

#include "net/MXURLConnectionDelegate.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

class MXURLConnection;

// One picture fetched by the object that shows it (an album tile, a
// notification entry): a GET of a web address that takes nothing from a
// local cache, asked again at once after each time-out for as long as its
// owner lives, and closed with its owner, so that an address carrying the
// access token is never kept for nothing. The picture is decoded within the
// budget of a small picture.
class MXPictureDownload : public QObject, public MXURLConnectionDelegate
{
    Q_OBJECT
public:
    explicit MXPictureDownload(QObject *parent = nullptr);
    ~MXPictureDownload() override;

    // Starts fetching the address, dropping a download still running. An
    // address that is not a web address is not fetched.
    void start(const QUrl &url, int timeoutMs);
    // Drops the download still running, if any: nothing arrives from it.
    void stop();
    bool isRunning() const { return !m_connection.isNull(); }

    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(MXURLConnection *connection) override;
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override;

Q_SIGNALS:
    // The answer arrived; the picture is null when it was not one, or not
    // one within the budget.
    void finished(const QImage &picture);
    // Every failure, time-outs included, before a time-out is asked again.
    void failed(const MXError &error, const QUrl &url);

private:
    static void notPicture(const QUrl &url, const QString &why);
    // Closes a connection that ended, forgetting it when it is the current one.
    void closeConnection(MXURLConnection *connection);

    QPointer<MXURLConnection> m_connection;
};
