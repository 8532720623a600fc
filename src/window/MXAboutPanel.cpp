/*
 * Builds the about window as a widget with the dialog flag. It is a centred column of icon,
 * enlarged bold name, version label, word-wrapped description and flat home-page button. The
 * version label starts empty, and the button gets no click handler here. Both are reached through
 * the header's accessors, and the button's tool tip carries the address from MXEndpoints.
 */
#include "MXAboutPanel.h"

#include "net/MXEndpoints.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MXAboutPanel::MXAboutPanel(QWidget *parent)
    : QWidget(parent, Qt::Dialog)
    , m_version(new QLabel(this))
    , m_homePage(new QPushButton(tr("Murmex on the web"), this))
{
    setObjectName(QStringLiteral("aboutWin"));
    setWindowTitle(tr("About Murmex"));

    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/images/appIcon.svg")).pixmap(96, 96));
    icon->setAlignment(Qt::AlignCenter);
    auto *name = new QLabel(QStringLiteral("Murmex"), this);
    QFont big = name->font();
    // 1.6 times the label's default point size, bold.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    m_version->setAlignment(Qt::AlignCenter);
    auto *blurb = new QLabel(tr("A desktop client for your microblogging and social network accounts."), this);
    blurb->setWordWrap(true);
    blurb->setAlignment(Qt::AlignCenter);
    m_homePage->setFlat(true);
    m_homePage->setCursor(Qt::PointingHandCursor);
    m_homePage->setToolTip(MXEndpoints::url(MXEndpoints::HomePage));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 20);
    column->addWidget(icon);
    column->addWidget(name);
    column->addWidget(m_version);
    column->addSpacing(8);
    column->addWidget(blurb);
    column->addWidget(m_homePage, 0, Qt::AlignCenter);
    // The width is fixed at 320, so the wrapped description breaks within it and the height
    // follows the content.
    setFixedWidth(320);
}
