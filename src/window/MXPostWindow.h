#pragma once

#include <QWidget>

class QPlainTextEdit;

// The composer for posts, replies and messages. It owns itself while open.
class MXPostWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MXPostWindow(QWidget *parent = nullptr);

    int postType() const { return m_postType; }
    void setPostType(int type);

    // Shows the window; the opener then sets the target and the type.
    void loadWindow();
    // The post type (10 status, 11 reply, 12 direct message, 20 social
    // status, 21 comment, 22 wall post); set last by every opener.
    int type() const { return m_postType; }
    void setType(int type);
    // The status or post answered.
    QString replyID() const { return m_replyID; }
    void setReplyID(const QString &replyID);
    // The target user's display name and id.
    QString user() const { return m_user; }
    void setUser(const QString &user);
    QString userID() const { return m_userID; }
    void setUserID(const QString &userID);
    // Appends to the text being written.
    void addToEditField(const QString &text);
    QString text() const;

private:
    QPlainTextEdit *m_text;
    QString m_replyID;
    QString m_user;
    QString m_userID;
    int m_postType = 0;
};
