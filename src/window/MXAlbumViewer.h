#pragma once

#include <QWidget>

// Browses the social network's photo albums of one user. Owns itself while
// open.
class MXAlbumViewer : public QWidget
{
    Q_OBJECT
public:
    explicit MXAlbumViewer(QWidget *parent = nullptr);

    QString userID() const { return m_userID; }
    void setUserID(const QString &userID) { m_userID = userID; }
    // The album to open first.
    QString targetAlbum() const { return m_targetAlbum; }
    void setTargetAlbum(const QString &album) { m_targetAlbum = album; }

private:
    QString m_userID;
    QString m_targetAlbum;
};
