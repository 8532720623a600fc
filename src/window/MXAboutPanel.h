#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The about panel: icon, name, version and a link to the home page.
class MXAboutPanel : public QWidget
{
    Q_OBJECT
public:
    explicit MXAboutPanel(QWidget *parent = nullptr);

    QLabel *versionString() const { return m_version; }
    // Its tool tip holds the address it opens.
    QPushButton *homePageButton() const { return m_homePage; }

private:
    QLabel *m_version;
    QPushButton *m_homePage;
};
