#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the user's browser while it lives: every http and https
// address the program opens is recorded here instead, and so is any file:,
// smb:, javascript:, data: or ftp: address it would hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url);
};
