#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QSpinBox;

// The General pane of the preferences: the behaviour switches, each control
// bound to its setting. A control shows the stored value when the pane is
// made and whenever the setting changes; a change by the user is written at
// once, in the setting's own type (a flag as a boolean or as 0/1, as the
// setting has always been kept).
class MXGeneralPane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaximumRefreshRate = 100;
    static constexpr int kMaximumUpdateFrequency = 1440;

    explicit MXGeneralPane(QWidget *parent = nullptr);

    // The control bound to a setting, by its key; null when there is none.
    QWidget *control(const QString &key) const;

Q_SIGNALS:
    // The user switched between the system scroller and the themed one.
    void scrollerChoiceChanged();

private:
    enum class Storage { Boolean, Integer };

    QCheckBox *addSwitch(const QString &key, const QString &title, Storage storage);
    // A stored value that is none of the choices shows as the fallback's.
    QComboBox *addChoice(const QString &key, const QString &title, const QList<QPair<QString, int>> &choices,
                         int fallback);
    QSpinBox *addNumber(const QString &key, const QString &title, const QString &suffix, int maximum);
    void showStored(const QString &key);
    // A setting that shapes the main window changed: a new one is made.
    void askForNewWindow();
    void addRow(const QString &title, QWidget *control);

    QHash<QString, QWidget *> m_controls;
    QHash<QString, Storage> m_storage;
};
