#pragma once

#include <QLabel>

// A strip across a view that tells the user something went wrong and what
// to do about it. It shows its text as plain text, wraps it, and hides
// while it has none.
class MXNoticeBar : public QLabel
{
    Q_OBJECT
public:
    explicit MXNoticeBar(QWidget *parent = nullptr);

    void setNotice(const QString &text);
};
