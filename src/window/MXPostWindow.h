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

private:
    QPlainTextEdit *m_text;
    int m_postType = 0;
};
