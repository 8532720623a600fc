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

private:
    QString m_userID;
};
