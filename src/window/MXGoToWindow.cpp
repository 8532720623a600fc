/*
 * Builds the Go To window. It holds a one-line field with a Go button beside it and a greyed help
 * line below. Return in the field clicks Go, so typing and clicking end in the same place.
 */
#include "MXGoToWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

MXGoToWindow::MXGoToWindow(QWidget *parent)
    : QWidget(parent, Qt::Dialog)
    , m_field(new QLineEdit(this))
    , m_help(new QLabel(helpText(), this))
    , m_go(new QPushButton(tr("Go"), this))
{
    setObjectName(QStringLiteral("goToWin"));
    setWindowTitle(tr("Go To"));
    m_field->setPlaceholderText(tr("@name, search words or an address"));
    m_field->setMinimumWidth(280);
    m_go->setDefault(true);
    // When disabled, the label is drawn greyed, as a hint rather than as a control.
    m_help->setEnabled(false);

    auto *row = new QHBoxLayout;
    row->addWidget(m_field, 1);
    row->addWidget(m_go);
    auto *column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(m_help);
    connect(m_field, &QLineEdit::returnPressed, m_go, &QPushButton::click);
}

// The last address stays at hand, selected, so that what is typed next
// replaces it rather than being added to it.
void MXGoToWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->selectAll();
    m_field->setFocus(Qt::OtherFocusReason);
}

QString MXGoToWindow::helpText()
{
    return QStringLiteral("(Type @ first to go to a user)");
}

QString MXGoToWindow::errorText()
{
    return QStringLiteral("Error - invalid text");
}
