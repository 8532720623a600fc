/*
 * Builds a form of controls, each bound to a settings key. Each add helper makes the control and
 * files it in m_controls, with its storage type in m_storage. It then adds the control's row and
 * connects a user change to a write followed by synchronize(). showStored() puts the stored value
 * back into a control at construction and on every valueChanged of the defaults, with the
 * control's signals blocked so that showing writes nothing back. The two main-tab switches also
 * bump windowType.
 */
#include "MXGeneralPane.h"

#include "platform/MXUserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

namespace {

constexpr int kMargin = 20;
constexpr int kSpacing = 6;
const QString kWindowTypeKey = QStringLiteral("windowType");

} // namespace

MXGeneralPane::MXGeneralPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("generalView"));
    auto *form = new QFormLayout(this);
    form->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    form->setVerticalSpacing(kSpacing);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);

    // Which main tabs there are is settled when the main window is made.
    for (QCheckBox *mainTab : {addSwitch(QStringLiteral("twitterTab"), tr("Show the main Twitter tab"), Storage::Boolean),
                               addSwitch(QStringLiteral("facebookTab"), tr("Show the main Facebook tab"), Storage::Boolean)})
        connect(mainTab, &QCheckBox::toggled, this, &MXGeneralPane::askForNewWindow);
    addNumber(QStringLiteral("refreshRate"), tr("Refresh intervals:"), tr(" × normal"), kMaximumRefreshRate);
    // Stored as 1 and 0; a stored value that is neither shows as the 0 item.
    addChoice(QStringLiteral("offsetMode"), tr("Avatars:"),
              {{tr("Beside the bubble"), 1}, {tr("Inside the bubble"), 0}}, 0);
    addSwitch(QStringLiteral("preferUsernames"), tr("Show user names instead of full names"), Storage::Integer);
    addSwitch(QStringLiteral("displaySource"), tr("Show which client sent a tweet"), Storage::Boolean);
    addSwitch(QStringLiteral("displayFBImages"), tr("Show pictures in Facebook posts"), Storage::Boolean);
    addSwitch(QStringLiteral("autoReplyText"), tr("Begin replies with the author's name"), Storage::Integer);
    QCheckBox *scroller = addSwitch(QStringLiteral("customScroller"), tr("Use the themed scroller"), Storage::Integer);
    connect(scroller, &QCheckBox::toggled, this, &MXGeneralPane::scrollerChoiceChanged);
    addSwitch(QStringLiteral("closeWindowShortcut"), tr("Closing a main tab hides the window"), Storage::Boolean);
    addSwitch(QStringLiteral("showStatusBar"), tr("Show the tray icon"), Storage::Integer);
    addChoice(QStringLiteral("statusType"), tr("Tray icon:"), {{tr("Plain"), 0}, {tr("With unread counts"), 1}}, 1);
    addSwitch(QStringLiteral("growlAlerts"), tr("Show desktop notifications"), Storage::Integer);
    addNumber(QStringLiteral("updateFrequency"), tr("Notify at most every"), tr(" min"), kMaximumUpdateFrequency);

    // Fires for any key; showStored ignores keys that have no control.
    connect(MXUserDefaults::standard(), &MXUserDefaults::valueChanged, this, &MXGeneralPane::showStored);
    for (const QString &key : m_controls.keys())
        showStored(key);
}

// The hub makes the main window anew whenever "windowType" changes; the value
// itself only has to differ from the one before.
void MXGeneralPane::askForNewWindow()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(kWindowTypeKey, defaults->integerForKey(kWindowTypeKey) + 1);
    defaults->synchronize();
}

QWidget *MXGeneralPane::control(const QString &key) const
{
    return m_controls.value(key);
}

void MXGeneralPane::addRow(const QString &title, QWidget *control)
{
    auto *form = static_cast<QFormLayout *>(layout());
    // Check boxes carry their own text, so they take the whole row untitled.
    if (title.isEmpty())
        form->addRow(control);
    else
        form->addRow(title, control);
}

QCheckBox *MXGeneralPane::addSwitch(const QString &key, const QString &title, Storage storage)
{
    auto *box = new QCheckBox(title, this);
    m_controls.insert(key, box);
    m_storage.insert(key, storage);
    addRow(QString(), box);
    connect(box, &QCheckBox::toggled, this, [key, storage](bool on) {
        MXUserDefaults *defaults = MXUserDefaults::standard();
        // Skipped only when the stored value already matches and the key exists. A key not yet
        // stored is written even when its read value agrees.
        if (defaults->boolForKey(key) == on && defaults->contains(key))
            return;
        // Kept in the setting's own type: true or false for Boolean, 0 or 1 for Integer.
        defaults->setObject(key, storage == Storage::Boolean ? QVariant(on) : QVariant(qint64(on ? 1 : 0)));
        defaults->synchronize();
    });
    return box;
}

QComboBox *MXGeneralPane::addChoice(const QString &key, const QString &title, const QList<QPair<QString, int>> &choices,
                                    int fallback)
{
    auto *menu = new QComboBox(this);
    // Read back by showStored when the stored value is none of the items.
    menu->setProperty("fallback", fallback);
    for (const auto &[text, value] : choices)
        menu->addItem(text, value);
    m_controls.insert(key, menu);
    m_storage.insert(key, Storage::Integer);
    addRow(title, menu);
    // activated comes only from the user, so this writes each choice, even one equal to the stored
    // value.
    connect(menu, &QComboBox::activated, this, [key, menu](int index) {
        MXUserDefaults *defaults = MXUserDefaults::standard();
        defaults->setObject(key, qint64(menu->itemData(index).toInt()));
        defaults->synchronize();
    });
    return menu;
}

QSpinBox *MXGeneralPane::addNumber(const QString &key, const QString &title, const QString &suffix, int maximum)
{
    auto *number = new QSpinBox(this);
    number->setRange(1, maximum);
    number->setSuffix(suffix);
    m_controls.insert(key, number);
    m_storage.insert(key, Storage::Integer);
    addRow(title, number);
    // Each change writes, unless it equals the stored value.
    connect(number, &QSpinBox::valueChanged, this, [key](int value) {
        MXUserDefaults *defaults = MXUserDefaults::standard();
        if (defaults->integerForKey(key) == value)
            return;
        defaults->setObject(key, qint64(value));
        defaults->synchronize();
    });
    return number;
}

void MXGeneralPane::showStored(const QString &key)
{
    QWidget *control = m_controls.value(key);
    if (!control)
        return;
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Without it, showing a value would fire the write handlers. A refresh rate stored as 0, shown
    // as 1, would then be stored as 1.
    const QSignalBlocker quiet(control);
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        // Read as an integer whatever the storage type; any nonzero value ticks the box.
        box->setChecked(defaults->integerForKey(key) != 0);
    } else if (auto *menu = qobject_cast<QComboBox *>(control)) {
        // For example, offsetMode stored as 7 matches no item and shows the fallback's item, the
        // one with data 0.
        int index = menu->findData(int(defaults->integerForKey(key)));
        if (index < 0)
            index = menu->findData(menu->property("fallback"));
        // Should the fallback be missing too, the first item shows.
        menu->setCurrentIndex(qMax(0, index));
    } else if (auto *number = qobject_cast<QSpinBox *>(control)) {
        // Rates below 1 read as 1 wherever they are used.
        number->setValue(int(qBound<qint64>(1, defaults->integerForKey(key), qint64(number->maximum()))));
    }
}
