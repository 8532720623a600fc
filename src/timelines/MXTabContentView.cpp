#include "MXTabContentView.h"

#include "MXTab.h"

#include <QWidget>

MXTabContentView::MXTabContentView(const QString &layoutName, QObject *parent)
    : QObject(parent)
    , m_layoutName(layoutName)
{
}

MXTab *MXTabContentView::tab() const
{
    return m_tab;
}

QWidget *MXTabContentView::currentView() const
{
    return m_currentView;
}

void MXTabContentView::setTab(MXTab *tab)
{
    m_tab = tab;
}

void MXTabContentView::setString(const QString &text)
{
    m_string = text;
    Q_EMIT stringChanged(text);
}

void MXTabContentView::setInformation(const QJsonObject &user)
{
    m_information = user;
}

void MXTabContentView::setSubview(QWidget *listView)
{
    m_currentView = listView;
}

void MXTabContentView::close()
{
    m_tab = nullptr;
    m_information = QJsonObject();
    m_currentView = nullptr;
}
