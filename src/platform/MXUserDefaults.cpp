/*
 * Keeps settings in two maps: m_values mirrors the property-list file, and m_seeds answers for
 * keys the file lacks. reload() replaces m_values from disk and signals every key that differs.
 * Setters normalize values through MXPropertyList and signal only real changes. No setter writes
 * anything: synchronize() writes at once, synchronizeLater() coalesces requests through a
 * single-shot timer, and writePending() or the destructor flushes that timer. An unreadable file
 * sets m_unreadable, which blocks writes until a reload succeeds.
 */
#include "MXUserDefaults.h"

#include "BuildSettings.h"
#include "platform/MXNumber.h"
#include "platform/MXPropertyList.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <limits>
#include <utility>

namespace {

// Has no parent; only resetStandard() deletes it.
MXUserDefaults *s_standard = nullptr;

// Lenient integer reading: an unhandled type, or text that is not a number, gives 0.
qint64 integerFrom(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const quint64 number = value.toULongLong();
        // Unsigned values above the qint64 range clamp to its maximum instead of wrapping
        // negative.
        return number > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                     : qint64(number);
    }
    case QMetaType::Double:
        return MXNumber::saturated<qint64>(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // Integer text is tried first, so "9007199254740993" keeps every digit; only text such as
        // "4.7" goes through a double.
        const qint64 number = text.toLongLong(&ok);
        if (ok)
            return number;
        const double real = text.toDouble(&ok);
        return ok ? MXNumber::saturated<qint64>(real) : 0;
    }
    default:
        return 0;
    }
}

// Like integerFrom(): booleans give 1.0 or 0.0, numeric text gives its value, anything else gives
// 0.0.
double doubleFrom(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? number : 0.0;
    }
    default:
        return 0.0;
    }
}

} // namespace

MXUserDefaults *MXUserDefaults::standard()
{
    if (!s_standard)
        s_standard = new MXUserDefaults(standardFilePath());
    return s_standard;
}

void MXUserDefaults::resetStandard()
{
    delete s_standard;
    s_standard = nullptr;
}

MXUserDefaults::MXUserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    // A zero-interval single-shot timer fires at the next pass of the event loop, so many
    // synchronizeLater() calls made in one pass collapse into one write.
    m_writeLater.setSingleShot(true);
    m_writeLater.setInterval(0);
    connect(&m_writeLater, &QTimer::timeout, this, &MXUserDefaults::synchronize);
    // This first read emits valueChanged for every loaded key, but nothing can be connected yet.
    reload();
}

MXUserDefaults::~MXUserDefaults()
{
    // Only a write asked for with synchronizeLater() is made here; a change nobody asked to save
    // is not written.
    writePending();
}

QString MXUserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QLatin1Char('/')
        + QStringLiteral(MURMEX_BUNDLE_ID) + QLatin1String(".plist");
}

bool MXUserDefaults::reload()
{
    QVariantMap loaded;
    // A missing file is not an error: it loads as an empty map, and every key held before is then
    // reported as changed.
    if (QFileInfo::exists(m_filePath)) {
        const auto result = MXPropertyList::readFile(m_filePath);
        if (!result.ok() || result.value.typeId() != QMetaType::QVariantMap) {
            QString reason = result.ok() ? QStringLiteral("its top level is not a dictionary") : result.error;
            const QString prefix = m_filePath + QLatin1String(": ");
            // The warning already names the file, so a reason beginning with "path: " is shortened
            // to what follows.
            if (reason.startsWith(prefix))
                reason.remove(0, prefix.size());
            // Overwriting it would throw away whatever the user had; leave it
            // for them to repair and run on what is in memory.
            qWarning("Cannot read the settings file %s (%s); it is left as it is and settings will not be saved.",
                     qPrintable(m_filePath), qPrintable(reason));
            m_unreadable = true;
            m_unreadableReason = reason;
            // Returning here leaves m_values as it was.
            return false;
        }
        loaded = result.value.toMap();
    }
    m_unreadable = false;
    m_unreadableReason.clear();

    // Example: with {a:1,b:2,d:5} held and {a:1,b:3,c:4} in the file, b and c are emitted, then d,
    // while a stays silent.
    const QVariantMap previous = std::exchange(m_values, loaded);
    QStringList changed;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        const auto old = previous.constFind(it.key());
        if (old == previous.cend() || !MXPropertyList::sameValue(*old, it.value()))
            changed.append(it.key());
    }
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        if (!m_values.contains(it.key()))
            changed.append(it.key());
    }
    for (const QString &key : std::as_const(changed))
        Q_EMIT valueChanged(key);
    return true;
}

QVariant MXUserDefaults::objectForKey(const QString &key) const
{
    const auto stored = m_values.constFind(key);
    if (stored != m_values.cend())
        return *stored;
    // A stored key hides its seed, and the seed answers only while the key is absent; an unknown
    // key gives an invalid QVariant.
    return m_seeds.value(key);
}

QString MXUserDefaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // Numbers are turned into text; booleans, dates, data and containers give an empty string.
        return value.toString();
    default:
        return {};
    }
}

qint64 MXUserDefaults::integerForKey(const QString &key) const
{
    return integerFrom(objectForKey(key));
}

bool MXUserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    // Text "yes" or "true" in any case is true. Other text is read as a number, so "2" is true and
    // "no" or "0" is false.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return doubleFrom(value) != 0.0;
}

double MXUserDefaults::doubleForKey(const QString &key) const
{
    return doubleFrom(objectForKey(key));
}

QDateTime MXUserDefaults::dateForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    // Anything not stored as a date gives an invalid QDateTime; dates come back in UTC.
    if (value.typeId() != QMetaType::QDateTime)
        return {};
    return value.toDateTime().toUTC();
}

bool MXUserDefaults::contains(const QString &key) const
{
    // Seeds do not count.
    return m_values.contains(key);
}

void MXUserDefaults::setObject(const QString &key, const QVariant &value)
{
    // An invalid QVariant means removal.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // Held exactly as the file will give it back, so that a value read from
    // disk compares equal to the one that was set.
    QString error;
    const QVariant stored = MXPropertyList::normalized(value, &error);
    // When the property list cannot hold the value, the old value is kept and no signal is
    // emitted.
    if (!stored.isValid()) {
        qWarning("Setting \"%s\" is not stored: %s", qPrintable(key), qPrintable(error));
        return;
    }
    const auto existing = m_values.constFind(key);
    if (existing != m_values.cend() && MXPropertyList::sameValue(*existing, stored))
        return;
    // The change exists only in memory until synchronize() or synchronizeLater() writes it.
    m_values.insert(key, stored);
    Q_EMIT valueChanged(key);
}

void MXUserDefaults::setDate(const QString &key, const QDateTime &date)
{
    if (!date.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // Stored in UTC, the form in which dateForKey() returns it.
    setObject(key, date.toUTC());
}

void MXUserDefaults::removeObjectForKey(const QString &key)
{
    if (m_values.remove(key) > 0)
        Q_EMIT valueChanged(key);
}

void MXUserDefaults::registerDefaults(const QVariantMap &seeds)
{
    // Registering a key again replaces its seed. Seeds never emit valueChanged and never reach the
    // file.
    for (auto it = seeds.cbegin(); it != seeds.cend(); ++it) {
        QString error;
        const QVariant seed = MXPropertyList::normalized(it.value(), &error);
        if (!seed.isValid()) {
            qWarning("Default for \"%s\" is ignored: %s", qPrintable(it.key()), qPrintable(error));
            continue;
        }
        m_seeds.insert(it.key(), seed);
    }
}

bool MXUserDefaults::synchronize()
{
    // This write holds whatever a pending one would have written.
    m_writeLater.stop();
    // A file that could not be read is left untouched, and this refusal emits no saveFailed.
    if (m_unreadable)
        return false;
    QString error;
    if (!MXPropertyList::writeFile(m_filePath, m_values, &error)) {
        // A full disk fails every save for as long as it lasts.
        if (!std::exchange(m_saveFailing, true))
            qWarning("Cannot save the settings: %s", qPrintable(error));
        Q_EMIT saveFailed(error);
        return false;
    }
    // Clearing this lets the next failure be logged again. Three failing saves in a row warn once
    // but emit saveFailed three times.
    m_saveFailing = false;
    Q_EMIT saved();
    return true;
}

void MXUserDefaults::synchronizeLater()
{
    // An active timer already covers this request, so it is not restarted.
    if (!m_writeLater.isActive())
        m_writeLater.start();
}

bool MXUserDefaults::writePending()
{
    // True when nothing is pending; otherwise the result of writing now.
    return !m_writeLater.isActive() || synchronize();
}
