#pragma once

#include <QWidget>

// The preview window of a picture on one of the three image hosts. Owns
// itself while open.
class MXPreview : public QWidget
{
    Q_OBJECT
public:
    explicit MXPreview(QWidget *parent = nullptr);

    // 0, 1 or 2: the first, second or third image host.
    int service() const { return m_service; }
    void setService(int service) { m_service = service; }
    void loadWindow();
    // The picture's id on its host, or its address on the second host.
    QString URL() const { return m_url; }
    void setURL(const QString &url);

private:
    QString m_url;
    int m_service = 0;
};
