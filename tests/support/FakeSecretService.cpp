/*
 * Plays a Secret Service on a given bus, with one collection of items held in memory. Every call
 * on the object tree reaches handleMessage, which logs it, sends the reply built by answer, and
 * then completes prompts as a user would; answer routes by path and member to one helper per
 * method. Items live in an indexed list whose position gives the item path, and deleting an item
 * only empties its slot. A mutex guards all state, since tests change it while bus calls are being
 * handled.
 */
#include "FakeSecretService.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QMutexLocker>

namespace FakeSecretWire {

// A secret as the Secret Service sends it: (oayays).
struct Secret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Both operators must keep this field order, which is the wire signature of a secret.
QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

using Attributes = QMap<QString, QString>;
using Secrets = QMap<QDBusObjectPath, Secret>;

} // namespace FakeSecretWire

using namespace FakeSecretWire;

namespace {

// Every object this service offers lies under this root, registered as a subtree.
const QString kRoot = QStringLiteral("/org/freedesktop/secrets");
const QString kCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");
const QString kDefaultAlias = QStringLiteral("/org/freedesktop/secrets/aliases/default");
// Item paths are this prefix followed by the item's list index plus one.
const QString kItemPrefix = kCollection + QLatin1Char('/');
const QString kPromptPrefix = QStringLiteral("/org/freedesktop/secrets/prompt/p");
const QString kSessionPrefix = QStringLiteral("/org/freedesktop/secrets/session/s");
const QString kServiceName = QStringLiteral("org.freedesktop.secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// "/" as an object path means that no prompt is needed.
const QString kNoPrompt = QStringLiteral("/");

QList<QDBusObjectPath> objectPaths(const QStringList &paths)
{
    QList<QDBusObjectPath> list;
    for (const QString &path : paths)
        list.append(QDBusObjectPath(path));
    return list;
}

// Every wanted attribute must appear in the item with the same value, and extra item attributes do
// not matter, so an empty wanted map matches every item. A key the item lacks reads as a
// placeholder rather than an empty string, so wanting an empty value does not match an item
// without that key.
bool matches(const Attributes &have, const Attributes &wanted)
{
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (have.value(it.key(), QStringLiteral("\x01")) != it.value())
            return false;
    }
    return true;
}

} // namespace

FakeSecretService::FakeSecretService(const QByteArray &busAddress)
    : m_connection(QDBusConnection::connectToBus(QString::fromUtf8(busAddress), QStringLiteral("fake-secret-service")))
{
    // The marshalling types are registered before the connection check, so they exist even when
    // the bus cannot be reached.
    qDBusRegisterMetaType<Secret>();
    qDBusRegisterMetaType<Attributes>();
    qDBusRegisterMetaType<Secrets>();
    if (!m_connection.isConnected())
        return;
    // Registered while still in this thread: the bus gives the object a
    // child, which cannot be made across threads (and would leak). No one
    // calls it before the service name is taken, once it has moved.
    m_running = m_connection.registerVirtualObject(kRoot, this, QDBusConnection::SubPath);
    m_thread.start();
    moveToThread(&m_thread);
    // m_running is true only when both the object tree and the service name were taken.
    m_running = m_running && m_connection.registerService(kServiceName);
}

FakeSecretService::~FakeSecretService()
{
    // Drops the name and the objects before disconnecting, so no further call arrives, then stops
    // the worker thread.
    m_connection.unregisterService(kServiceName);
    m_connection.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-secret-service"));
    m_thread.quit();
    m_thread.wait();
}

void FakeSecretService::setLocked(bool locked)
{
    QMutexLocker lock(&m_mutex);
    m_locked = locked;
}

void FakeSecretService::setCreateAnswer(CreateAnswer answer)
{
    QMutexLocker lock(&m_mutex);
    m_createAnswer = answer;
}

void FakeSecretService::setRefusal(const QString &name, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_refusalName = name;
    m_refusalText = text;
}

void FakeSecretService::addItem(const Item &item)
{
    QMutexLocker lock(&m_mutex);
    m_items.append(item);
}

// Returns copies of the items still held; deleted slots are skipped, so positions here need not
// match item paths.
QList<FakeSecretService::Item> FakeSecretService::items() const
{
    QMutexLocker lock(&m_mutex);
    QList<Item> held;
    for (const std::optional<Item> &item : m_items) {
        if (item)
            held.append(*item);
    }
    return held;
}

bool FakeSecretService::promptIsOpen() const
{
    QMutexLocker lock(&m_mutex);
    // True while held prompts wait for releasePrompts.
    return !m_heldPrompts.isEmpty();
}

QStringList FakeSecretService::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QString FakeSecretService::introspect(const QString &) const
{
    return QString();
}

// Each call is logged as "member path". The reply is sent before the prompt's Completed signal, so
// a client sees its Prompt call answered first.
bool FakeSecretService::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(message.member() + QLatin1Char(' ') + message.path());
    QDBusConnection(connection).send(answer(message));
    // The user answers every prompt, at once unless prompts are held.
    if (message.interface() == kPromptInterface && message.member() == QLatin1String("Prompt")) {
        if (m_holdPrompts)
            m_heldPrompts.append(message.path());
        else
            answerPrompt(message.path());
    }
    return true;
}

// Called with the mutex held. A prompt tied to a pending item stores that item now and completes
// with dismissed false and the item's path. Any other prompt completes as dismissed, carrying the
// empty result recorded when it was made.
void FakeSecretService::answerPrompt(const QString &path)
{
    QDBusMessage completed = QDBusMessage::createSignal(path, kPromptInterface, QStringLiteral("Completed"));
    if (m_promptedItems.contains(path)) {
        const auto [item, replace] = m_promptedItems.take(path);
        completed << false << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(putItem(item, replace)))));
    } else {
        completed << true << QVariant::fromValue(QDBusVariant(m_prompts.value(path)));
    }
    m_connection.send(completed);
}

void FakeSecretService::setHoldPrompts(bool hold)
{
    QMutexLocker lock(&m_mutex);
    m_holdPrompts = hold;
}

// Answers the held prompts in the order they were opened.
void FakeSecretService::releasePrompts()
{
    QMutexLocker lock(&m_mutex);
    m_holdPrompts = false;
    for (const QString &path : std::as_const(m_heldPrompts))
        answerPrompt(path);
    m_heldPrompts.clear();
}

// Restores the defaults and empties the items and the call log; prompt and session paths already
// issued stay counted, so their numbering goes on.
void FakeSecretService::clear()
{
    QMutexLocker lock(&m_mutex);
    m_locked = false;
    m_createAnswer = CreateAnswer::Store;
    m_refusalName = kRefusalName;
    m_refusalText = kRefusalText;
    m_promptedItems.clear();
    m_holdPrompts = false;
    m_heldPrompts.clear();
    m_items.clear();
    m_calls.clear();
}

// Properties calls on any path go to answerProperties; other calls are routed by path and member,
// and anything unmatched gets an UnknownMethod error.
QDBusMessage FakeSecretService::answer(const QDBusMessage &message)
{
    const QString member = message.member();
    const QString path = message.path();
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties"))
        return answerProperties(message);
    if (path == kRoot && member == QLatin1String("OpenSession")) {
        // Only the plain algorithm: a client falls back to it.
        if (message.arguments().value(0).toString() != QLatin1String("plain"))
            return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                            QStringLiteral("Algorithm not supported"));
        // Sessions are numbered from 1 and never reused; on Close their paths are only checked by
        // prefix.
        const QString session = kSessionPrefix + QString::number(++m_sessions);
        return message.createReply(
            {QVariant::fromValue(QDBusVariant(QString())), QVariant::fromValue(QDBusObjectPath(session))});
    }
    // Any alias name resolves to the login collection.
    if (path == kRoot && member == QLatin1String("ReadAlias"))
        return message.createReply(QVariant::fromValue(QDBusObjectPath(kCollection)));
    if ((path == kRoot || isCollection(path)) && member == QLatin1String("SearchItems"))
        return searchItems(message);
    if (path == kRoot && member == QLatin1String("Unlock"))
        return unlock(message);
    if (path == kRoot && member == QLatin1String("GetSecrets"))
        return getSecrets(message);
    if (isCollection(path) && member == QLatin1String("CreateItem"))
        return createItem(message);
    // Delete is only routed for a live item, which lets deleteItem index without checking.
    if (itemIndex(path) >= 0 && member == QLatin1String("Delete"))
        return deleteItem(message);
    // Prompt and Dismiss only get an empty reply here; the Completed signal comes from
    // handleMessage.
    if (m_prompts.contains(path) && (member == QLatin1String("Prompt") || member == QLatin1String("Dismiss")))
        return message.createReply();
    if (path.startsWith(kSessionPrefix) && member == QLatin1String("Close"))
        return message.createReply();
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                    QStringLiteral("No %1 on %2").arg(member, path));
}

QDBusMessage FakeSecretService::answerProperties(const QDBusMessage &message)
{
    const QVariantMap properties = propertiesOf(message.path());
    if (message.member() == QLatin1String("GetAll"))
        return message.createReply(QVariant::fromValue(properties));
    // For Get, the property name is the second argument; the interface name before it is not
    // checked.
    const QString name = message.arguments().value(1).toString();
    if (message.member() == QLatin1String("Get") && properties.contains(name))
        return message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name))));
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                    QStringLiteral("No such property"));
}

QVariantMap FakeSecretService::propertiesOf(const QString &path) const
{
    // The collection reports the current time as both its creation and its modification time.
    const qulonglong now = qulonglong(QDateTime::currentSecsSinceEpoch());
    if (path == kRoot)
        return {{QStringLiteral("Collections"), QVariant::fromValue(objectPaths({kCollection}))}};
    if (isCollection(path)) {
        QStringList paths;
        for (int index = 0; index < m_items.size(); ++index) {
            if (m_items.at(index))
                paths.append(itemPath(index));
        }
        return {{QStringLiteral("Items"), QVariant::fromValue(objectPaths(paths))},
                {QStringLiteral("Label"), QStringLiteral("Login")},
                {QStringLiteral("Locked"), m_locked},
                {QStringLiteral("Created"), now},
                {QStringLiteral("Modified"), now}};
    }
    const int index = itemIndex(path);
    if (index < 0)
        return {};
    const Item &item = *m_items.at(index);
    // While locked, an item still shows its label but hides its attributes.
    return {{QStringLiteral("Locked"), m_locked},
            {QStringLiteral("Attributes"), QVariant::fromValue(m_locked ? Attributes() : item.attributes)},
            {QStringLiteral("Label"), item.label},
            {QStringLiteral("Created"), qulonglong(item.created)},
            {QStringLiteral("Modified"), qulonglong(item.created)}};
}

QDBusMessage FakeSecretService::searchItems(const QDBusMessage &message) const
{
    // While locked, every match goes into the second, locked list and none into the first, so the
    // client has to unlock.
    const Attributes wanted = qdbus_cast<Attributes>(message.arguments().value(0));
    QStringList found;
    for (int index = 0; index < m_items.size(); ++index) {
        if (m_items.at(index) && matches(m_items.at(index)->attributes, wanted))
            found.append(itemPath(index));
    }
    const QStringList none;
    return message.createReply({QVariant::fromValue(objectPaths(m_locked ? none : found)),
                                QVariant::fromValue(objectPaths(m_locked ? found : none))});
}

QDBusMessage FakeSecretService::unlock(const QDBusMessage &message)
{
    // Unlocked, the requested objects are echoed back as unlocked with no prompt. Locked, nothing
    // is unlocked, and a prompt is opened whose answer is dismissed with an empty list; the
    // collection stays locked.
    if (!m_locked)
        return message.createReply({message.arguments().value(0), QVariant::fromValue(QDBusObjectPath(kNoPrompt))});
    return message.createReply(
        {QVariant::fromValue(QList<QDBusObjectPath>()),
         QVariant::fromValue(QDBusObjectPath(newPrompt(QVariant::fromValue(QList<QDBusObjectPath>()))))});
}

// Maps each item path to its secret with empty parameters; paths that are not live items are left
// out, and all of them are left out while locked.
QDBusMessage FakeSecretService::getSecrets(const QDBusMessage &message) const
{
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(message.arguments().value(0));
    const QDBusObjectPath session = message.arguments().value(1).value<QDBusObjectPath>();
    Secrets secrets;
    for (const QDBusObjectPath &path : paths) {
        const int index = itemIndex(path.path());
        if (index >= 0 && !m_locked)
            secrets.insert(path, {session, QByteArray(), m_items.at(index)->secret, QStringLiteral("text/plain")});
    }
    return message.createReply(QVariant::fromValue(secrets));
}

// The create answer decides the outcome: Refuse replies with the set error; DismissedPrompt
// returns no item and a prompt that completes dismissed; AcceptedPrompt keeps the item aside until
// its prompt is answered; Store saves it at once.
QDBusMessage FakeSecretService::createItem(const QDBusMessage &message)
{
    if (m_createAnswer == CreateAnswer::Refuse)
        return message.createErrorReply(m_refusalName, m_refusalText);
    if (m_createAnswer == CreateAnswer::DismissedPrompt)
        return message.createReply(
            {QVariant::fromValue(QDBusObjectPath(kNoPrompt)),
             QVariant::fromValue(QDBusObjectPath(newPrompt(QVariant::fromValue(QDBusObjectPath(kNoPrompt)))))});
    const QVariantMap properties = qdbus_cast<QVariantMap>(message.arguments().value(0));
    const Secret secret = qdbus_cast<Secret>(message.arguments().value(1));
    const bool replace = message.arguments().value(2).toBool();
    Item item;
    const QVariant attributes = properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes"));
    item.attributes = qdbus_cast<Attributes>(attributes);
    item.label = properties.value(QStringLiteral("org.freedesktop.Secret.Item.Label")).toString();
    item.secret = secret.value;
    // The creation time is taken now, even for an item that a prompt stores later.
    item.created = QDateTime::currentSecsSinceEpoch();
    if (m_createAnswer == CreateAnswer::AcceptedPrompt) {
        const QString prompt = newPrompt(QVariant::fromValue(QDBusObjectPath(kNoPrompt)));
        m_promptedItems.insert(prompt, {item, replace});
        return message.createReply(
            {QVariant::fromValue(QDBusObjectPath(kNoPrompt)), QVariant::fromValue(QDBusObjectPath(prompt))});
    }
    return message.createReply(
        {QVariant::fromValue(QDBusObjectPath(putItem(item, replace))), QVariant::fromValue(QDBusObjectPath(kNoPrompt))});
}

// With replace set, the first live item whose attributes equal the new ones exactly gets the new
// secret and label, keeping its path and creation time. Otherwise the item is appended at a new
// index.
QString FakeSecretService::putItem(const Item &item, bool replace)
{
    for (int index = 0; replace && index < m_items.size(); ++index) {
        if (m_items.at(index) && m_items.at(index)->attributes == item.attributes) {
            m_items[index]->secret = item.secret;
            m_items[index]->label = item.label;
            return itemPath(index);
        }
    }
    m_items.append(item);
    return itemPath(int(m_items.size()) - 1);
}

QDBusMessage FakeSecretService::deleteItem(const QDBusMessage &message)
{
    // The slot is emptied, not removed, so later items keep their indices and paths.
    m_items[itemIndex(message.path())].reset();
    return message.createReply(QVariant::fromValue(QDBusObjectPath(kNoPrompt)));
}

QString FakeSecretService::newPrompt(const QVariant &emptyResult)
{
    // Prompt paths are numbered from 1 in the order they are made.
    const QString path = kPromptPrefix + QString::number(m_prompts.size() + 1);
    m_prompts.insert(path, emptyResult);
    return path;
}

bool FakeSecretService::isCollection(const QString &path) const
{
    return path == kCollection || path == kDefaultAlias;
}

// Turns the number in a path into an index, so ".../login/3" is index 2. A malformed number, an
// index out of range or a deleted slot gives -1.
int FakeSecretService::itemIndex(const QString &path) const
{
    if (!path.startsWith(kItemPrefix))
        return -1;
    bool ok = false;
    const int index = path.mid(kItemPrefix.size()).toInt(&ok) - 1;
    return ok && index >= 0 && index < m_items.size() && m_items.at(index) ? index : -1;
}

QString FakeSecretService::itemPath(int index) const
{
    return kItemPrefix + QString::number(index + 1);
}
