#pragma once

#include <QLineEdit>
#include <QPointer>

// The filter bar's text field. It keeps the keyboard focus while the bar is
// shown: a click elsewhere or Tab hands the focus straight back, and only
// Return or Enter, or hiding the bar, lets it go. Switching windows and
// opening menus are left alone.
class MXFilterField : public QLineEdit
{
    Q_OBJECT
public:
    explicit MXFilterField(QWidget *parent = nullptr);

    // The bar whose visibility decides; the parent widget when not set.
    void setFilterBar(QWidget *bar) { m_bar = bar; }
    QWidget *filterBar() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool holdsFocus() const;

    QPointer<QWidget> m_bar;
    bool m_releasing = false;
};
