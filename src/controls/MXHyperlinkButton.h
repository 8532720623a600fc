#pragma once

#include <QAbstractButton>

// A title drawn as a link; a click opens its address in the user's browser.
// Only web addresses (http, https) are opened: the address comes from a
// profile on the service.
class MXHyperlinkButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit MXHyperlinkButton(QWidget *parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString &title);
    QString urlString() const { return m_url; }
    void setURL(const QString &url);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void open();

    QString m_url;
};
