#pragma once

#include <QColor>
#include <QWidget>

// A line of text with a one-point shadow above or below it, so that it
// looks pressed into the bar it stands on; text and shadow take solid
// colours of their own.
class MXInsetTextField : public QWidget
{
    Q_OBJECT
public:
    explicit MXInsetTextField(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &color);
    // The shadow under the text; otherwise above it.
    bool shadowBelow() const { return m_shadowBelow; }
    void setShadowBelow(bool below);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    QColor m_textColor = Qt::black;
    QColor m_shadowColor = Qt::white;
    bool m_shadowBelow = true;
};
