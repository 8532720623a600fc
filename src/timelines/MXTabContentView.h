#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class MXTab;
class QWidget;

// What a tab shows above and around its list: the header with its text and
// profile, the page number and the place where the list's view stands. This
// holds the state the tabs hand it; the header's widgets, the list switch
// animation and the profile drawer are built on top of it.
class MXTabContentView : public QObject
{
    Q_OBJECT
public:
    explicit MXTabContentView(const QString &layoutName, QObject *parent = nullptr);

    // The layout the tab kind asked for ("MXTwitterMainTab", "MXTextTab", ...).
    QString layoutName() const { return m_layoutName; }
    // The content's own view; none until the header widgets exist.
    QWidget *view() const { return nullptr; }

    MXTab *tab() const;
    void setTab(MXTab *tab);

    // The header's line of text.
    QString string() const { return m_string; }
    void setString(const QString &text);

    // The profile shown in the header of a secondary microblogging tab.
    QJsonObject information() const { return m_information; }
    void setInformation(const QJsonObject &user);

    // The page the tab fetches; 1 after loading.
    qint32 page() const { return m_page; }
    void setPage(qint32 page) { m_page = page; }

    // The list view now shown in the scroll area.
    QWidget *currentView() const;
    void setSubview(QWidget *listView);

    void adjustSizes() {}
    void closeDrawer() {}
    // Forgets the tab, the profile and the shown list.
    void close();

Q_SIGNALS:
    void stringChanged(const QString &text);

private:
    QString m_layoutName;
    QPointer<MXTab> m_tab;
    QString m_string;
    QJsonObject m_information;
    qint32 m_page = 1;
    QPointer<QWidget> m_currentView;
};
