#pragma once

#include <QColor>
#include <QTextCharFormat>
#include <QWidget>

// A one-line text field that draws its text with exactly the text attributes
// it is given (font and colour), on an optional solid background. It is a
// light painted widget: timeline rows have three of them each.
class MXTextFieldCell : public QWidget
{
    Q_OBJECT
public:
    explicit MXTextFieldCell(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    // The attributes the text is drawn with; a format without a font or a
    // colour leaves the widget's own.
    QTextCharFormat attributes() const { return m_attributes; }
    void setAttributes(const QTextCharFormat &attributes);

    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // The size that just holds the text in its attributes.
    QSize fittedSize() const;
    void sizeToFit() { resize(fittedSize()); }
    QSize sizeHint() const override { return fittedSize(); }

    // The font and colour the text is drawn in.
    QFont textFont() const;
    QColor textColor() const;

    // Room left and right of the text, as the platform's text fields keep.
    static constexpr int kHorizontalPadding = 2;
    static constexpr int kVerticalPadding = 1;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Measured again only when the text, its attributes or the font change.
    mutable QSize m_fittedSize;
    QString m_text;
    QTextCharFormat m_attributes;
    QColor m_backgroundColor;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_drawsBackground = false;
};
