#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The small window in which the user types a screen name, a search word or an
// address to go to.
class MXGoToWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MXGoToWindow(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *help() const { return m_help; }
    QPushButton *goButton() const { return m_go; }

    static QString helpText();
    static QString errorText();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_field;
    QLabel *m_help;
    QPushButton *m_go;
};
