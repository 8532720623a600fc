#include "MXSecretKeychainStore.h"

// libsecret's GLib headers use "signals" as a member name; the build's
// QT_NO_KEYWORDS keeps Qt from turning it into a macro. Only this file sees
// them.
#include <libsecret/secret.h>

#include <QPointer>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct TableUnref {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
struct TextFree {
    void operator()(gchar *text) const { g_free(text); }
};

using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using ItemPtr = std::unique_ptr<SecretItem, ObjectUnref>;
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using TextPtr = std::unique_ptr<gchar, TextFree>;

const SecretSchema *accountSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.murmex.Account";
        // Items written by other tools lack the schema's name; they count too.
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"generic", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[3] = {"comment", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// No keyring answered: none owns the service's name on the bus (and none
// could be started), it went away or never replied, or the bus itself
// cannot be reached.
bool isUnreachable(const GError *raw)
{
    if (raw->domain == G_IO_ERROR)
        return raw->code != G_IO_ERROR_DBUS_ERROR;   // that one is a remote error with an unknown name
    if (raw->domain != G_DBUS_ERROR)
        return false;
    switch (raw->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_TIMEOUT:
    case G_DBUS_ERROR_TIMED_OUT:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
    case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return true;
    default:
        return false;
    }
}

// A keyring that is still locked after it asked for its password: gnome-keyring
// answers a dismissed unlock prompt with "Cannot create an item in a locked
// collection" (org.freedesktop.Secret.Error.IsLocked), as it does when no
// prompt could be shown at all.
bool isStillLocked(const GError *raw)
{
    return raw->domain == SECRET_ERROR && raw->code == SECRET_ERROR_IS_LOCKED;
}

MXKeychainStore::Failure failureOf(const GError *raw)
{
    if (!raw)
        return MXKeychainStore::Failure::Refused;
    if (isUnreachable(raw))
        return MXKeychainStore::Failure::Unreachable;
    return isStillLocked(raw) ? MXKeychainStore::Failure::PromptDismissed : MXKeychainStore::Failure::Refused;
}

// Takes the error over and hands its message on, without the bus's
// "GDBus.Error:<name>: " before the keyring's own words.
bool failWith(GError *raw, QString *error)
{
    if (raw)
        g_dbus_error_strip_remote_error(raw);
    if (error)
        *error = raw ? QString::fromUtf8(raw->message) : QStringLiteral("Unknown keyring error.");
    if (raw)
        g_error_free(raw);
    return false;
}

ServicePtr connectToService(QString *error)
{
    GError *raw = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    if (!service)
        failWith(raw, error);
    else if (raw)
        g_error_free(raw);
    return service;
}

// Attributes with an empty value are left out, so that an empty account
// searches every account.
TablePtr attributeTable(std::initializer_list<std::pair<const char *, QString>> pairs)
{
    TablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    for (const auto &[name, value] : pairs) {
        if (!value.isEmpty())
            g_hash_table_insert(table.get(), g_strdup(name), g_strdup(value.toUtf8().constData()));
    }
    return table;
}

QString attributeValue(GHashTable *attributes, const char *name)
{
    return QString::fromUtf8(static_cast<const char *>(g_hash_table_lookup(attributes, name)));
}

MXKeychainStore::Item itemFrom(SecretItem *secretItem)
{
    MXKeychainStore::Item item;
    item.id = QString::fromUtf8(g_dbus_proxy_get_object_path(G_DBUS_PROXY(secretItem)));
    item.label = QString::fromUtf8(TextPtr(secret_item_get_label(secretItem)).get());
    const TablePtr attributes(secret_item_get_attributes(secretItem));
    item.service = attributeValue(attributes.get(), "service");
    item.account = attributeValue(attributes.get(), "account");
    item.generic = attributeValue(attributes.get(), "generic");
    item.comment = attributeValue(attributes.get(), "comment");
    item.created = qint64(secret_item_get_created(secretItem));
    item.locked = secret_item_get_locked(secretItem);
    if (const ValuePtr value{secret_item_get_secret(secretItem)}) {
        gsize length = 0;
        const gchar *data = secret_value_get(value.get(), &length);
        item.secret = QByteArray(data, qsizetype(length));
    }
    return item;
}

// Every item of the service (and account, when given), unlocking what is
// locked: a keyring that asks the user blocks here until the user answers.
bool searchItems(SecretService *connection, const QString &service, const QString &account, SecretSearchFlags extra,
                 std::vector<ItemPtr> *found, QString *error)
{
    const TablePtr attributes = attributeTable({{"service", service}, {"account", account}});
    const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | extra);
    GError *raw = nullptr;
    GList *list = secret_service_search_sync(connection, accountSchema(), attributes.get(), flags, nullptr, &raw);
    for (GList *node = list; node; node = node->next)
        found->push_back(ItemPtr(SECRET_ITEM(node->data)));
    g_list_free(list);
    if (raw)
        return failWith(raw, error);
    return true;
}

// The number that ends a keyring item's path, or -1.
qint64 pathNumber(const QString &id)
{
    bool ok = false;
    const qint64 number = id.section(QLatin1Char('/'), -1).toLongLong(&ok);
    return ok ? number : -1;
}

} // namespace

bool MXSecretKeychainStore::isOlder(const Item &a, const Item &b)
{
    if (a.created != b.created)
        return a.created < b.created;
    const qint64 numberA = pathNumber(a.id);
    const qint64 numberB = pathNumber(b.id);
    if (numberA != numberB)
        return numberA < numberB;
    return a.id < b.id;
}

bool MXSecretKeychainStore::store(const QString &service, const QString &account, const QString &generic,
                                  const QByteArray &secret, QString *error)
{
    const ServicePtr connection = connectToService(error);
    if (!connection)
        return false;
    const TablePtr attributes = attributeTable({{"service", service}, {"account", account}, {"generic", generic}});
    const ValuePtr value(secret_value_new(secret.constData(), secret.size(), "text/plain"));
    GError *raw = nullptr;
    // The Secret Service replaces an item with exactly these attributes in
    // place, so the old secret stays until the new one is written.
    if (!secret_service_store_sync(connection.get(), accountSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                   service.toUtf8().constData(), value.get(), nullptr, &raw))
        return failWith(raw, error);
    return removeOtherItems(service, account, generic, secret, error);
}

// Items of the account that the in-place replacement did not reach (another
// kind word, a comment) go only now that the new secret is safe.
bool MXSecretKeychainStore::removeOtherItems(const QString &service, const QString &account, const QString &generic,
                                             const QByteArray &secret, QString *error)
{
    QList<Item> items;
    if (!search(service, account, &items, error))
        return false;
    const auto written = std::find_if(items.cbegin(), items.cend(), [&](const Item &item) {
        return item.generic == generic && item.comment.isEmpty() && item.secret == secret;
    });
    if (written == items.cend())
        return true;
    const QString keptId = written->id;
    for (const Item &item : std::as_const(items)) {
        if (item.id != keptId && !remove(item, error))
            return false;
    }
    return true;
}

bool MXSecretKeychainStore::search(const QString &service, const QString &account, QList<Item> *items,
                                   QString *error)
{
    items->clear();
    const ServicePtr connection = connectToService(error);
    if (!connection)
        return false;
    std::vector<ItemPtr> found;
    if (!searchItems(connection.get(), service, account, SECRET_SEARCH_LOAD_SECRETS, &found, error))
        return false;
    for (const ItemPtr &secretItem : std::as_const(found))
        items->append(itemFrom(secretItem.get()));
    std::stable_sort(items->begin(), items->end(), &MXSecretKeychainStore::isOlder);
    return true;
}

bool MXSecretKeychainStore::remove(const Item &item, QString *error)
{
    const ServicePtr connection = connectToService(error);
    if (!connection)
        return false;
    std::vector<ItemPtr> found;
    if (!searchItems(connection.get(), item.service, item.account, SECRET_SEARCH_NONE, &found, error))
        return false;
    const auto held = std::find_if(found.cbegin(), found.cend(), [&](const ItemPtr &secretItem) {
        return QString::fromUtf8(g_dbus_proxy_get_object_path(G_DBUS_PROXY(secretItem.get()))) == item.id;
    });
    if (held == found.cend()) {
        if (error)
            *error = QStringLiteral("The item no longer exists.");
        return false;
    }
    GError *raw = nullptr;
    if (!secret_item_delete_sync(held->get(), nullptr, &raw))
        return failWith(raw, error);
    return true;
}

// ---- Without waiting ----
//
// Each call is a chain of libsecret's asynchronous steps, whose callbacks run
// on the main loop (Qt's event loop here is GLib's). A Call travels from step
// to step, owned by whichever callback runs, and answers once at the end.

namespace {

using Result = MXKeychainStore::Result;

struct Call
{
    QPointer<QObject> context;
    MXKeychainStore::Done done;
    QString service;
    QString account;
    QString generic;
    QByteArray secret;
    QString itemId;
    ServicePtr connection;
    TablePtr attributes;
    ValuePtr value;
    // Items to delete, the last one first.
    std::vector<ItemPtr> doomed;

    void answer(const Result &result) const
    {
        if (context)
            done(result);
    }
    void fail(GError *raw) const
    {
        Result result;
        result.failure = failureOf(raw);
        failWith(raw, &result.error);
        answer(result);
    }
    void fail(const QString &error, MXKeychainStore::Failure failure) const
    {
        Result result;
        result.failure = failure;
        result.error = error;
        answer(result);
    }
    void succeed() const
    {
        Result result;
        result.ok = true;
        answer(result);
    }
};

using CallPtr = std::unique_ptr<Call>;

CallPtr takeCall(gpointer data)
{
    return CallPtr(static_cast<Call *>(data));
}

CallPtr newCall(QObject *context, MXKeychainStore::Done done)
{
    auto call = std::make_unique<Call>();
    call->context = context;
    call->done = std::move(done);
    return call;
}

// The first step of every chain: the connection to the Secret Service.
void withService(CallPtr call, GAsyncReadyCallback next)
{
    secret_service_get(SECRET_SERVICE_OPEN_SESSION, nullptr, next, call.release());
}

bool takeConnection(Call *call, GAsyncResult *result)
{
    GError *raw = nullptr;
    call->connection.reset(secret_service_get_finish(result, &raw));
    if (!call->connection) {
        call->fail(raw);
        return false;
    }
    if (raw)
        g_error_free(raw);
    return true;
}

void searchAccount(CallPtr call, SecretSearchFlags flags, GAsyncReadyCallback next)
{
    call->attributes = attributeTable({{"service", call->service}, {"account", call->account}});
    SecretService *connection = call->connection.get();
    GHashTable *attributes = call->attributes.get();
    secret_service_search(connection, accountSchema(), attributes, SecretSearchFlags(SECRET_SEARCH_ALL | flags),
                          nullptr, next, call.release());
}

// The items a search found, or false (and the call answered) when it failed.
bool takeFound(Call *call, GAsyncResult *result, std::vector<ItemPtr> *found)
{
    GError *raw = nullptr;
    GList *list = secret_service_search_finish(call->connection.get(), result, &raw);
    for (GList *node = list; node; node = node->next)
        found->push_back(ItemPtr(SECRET_ITEM(node->data)));
    g_list_free(list);
    if (raw) {
        call->fail(raw);
        return false;
    }
    return true;
}

QString pathOf(const ItemPtr &secretItem)
{
    return QString::fromUtf8(g_dbus_proxy_get_object_path(G_DBUS_PROXY(secretItem.get())));
}

void deleteNext(CallPtr call);

void deleted(GObject *source, GAsyncResult *result, gpointer data)
{
    CallPtr call = takeCall(data);
    GError *raw = nullptr;
    if (!secret_item_delete_finish(SECRET_ITEM(source), result, &raw))
        return call->fail(raw);
    call->doomed.pop_back();
    deleteNext(std::move(call));
}

void deleteNext(CallPtr call)
{
    if (call->doomed.empty())
        return call->succeed();
    SecretItem *item = call->doomed.back().get();
    secret_item_delete(item, nullptr, deleted, call.release());
}

// Search: unlocking what is locked may show the keyring's prompt; the answer
// comes when the user has dealt with it.
void searched(GObject *, GAsyncResult *result, gpointer data)
{
    CallPtr call = takeCall(data);
    std::vector<ItemPtr> found;
    if (!takeFound(call.get(), result, &found))
        return;
    Result answer;
    answer.ok = true;
    for (const ItemPtr &secretItem : std::as_const(found))
        answer.items.append(itemFrom(secretItem.get()));
    std::stable_sort(answer.items.begin(), answer.items.end(), &MXSecretKeychainStore::isOlder);
    call->answer(answer);
}

void searchWithService(GObject *, GAsyncResult *result, gpointer data)
{
    CallPtr call = takeCall(data);
    if (takeConnection(call.get(), result))
        searchAccount(std::move(call), SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), searched);
}

// Store: the items of the account other than the one just written go once
// the new secret is safe.
void storedItemsFound(GObject *, GAsyncResult *result, gpointer data)
{
    CallPtr call = takeCall(data);
    std::vector<ItemPtr> found;
    if (!takeFound(call.get(), result, &found))
        return;
    const auto written = std::find_if(found.cbegin(), found.cend(), [&](const ItemPtr &secretItem) {
        const MXKeychainStore::Item item = itemFrom(secretItem.get());
        return !item.locked && item.generic == call->generic && item.comment.isEmpty() && item.secret == call->secret;
    });
    // libsecret reports a dismissed prompt (unlock the keyring, make a new
    // one) as success, with nothing stored.
    if (written == found.cend())
        return call->fail(QStringLiteral("Its password prompt was cancelled, so it did not keep the item."),
                          MXKeychainStore::Failure::PromptDismissed);
    const QString keptPath = pathOf(*written);
    for (ItemPtr &secretItem : found) {
        if (pathOf(secretItem) != keptPath)
            call->doomed.push_back(std::move(secretItem));
    }
    deleteNext(std::move(call));
}

void stored(GObject *, GAsyncResult *result, gpointer data)
{
    CallPtr call = takeCall(data);
    GError *raw = nullptr;
    if (!secret_service_store_finish(call->connection.get(), result, &raw))
        return call->fail(raw);
    if (raw)
        g_error_free(raw);
    searchAccount(std::move(call), SECRET_SEARCH_LOAD_SECRETS, storedItemsFound);
}

void storeWithService(GObject *, GAsyncResult *result, gpointer data)
{
    CallPtr call = takeCall(data);
    if (!takeConnection(call.get(), result))
        return;
    call->attributes =
        attributeTable({{"service", call->service}, {"account", call->account}, {"generic", call->generic}});
    call->value.reset(secret_value_new(call->secret.constData(), call->secret.size(), "text/plain"));
    SecretService *connection = call->connection.get();
    GHashTable *attributes = call->attributes.get();
    SecretValue *value = call->value.get();
    const QByteArray label = call->service.toUtf8();
    // As in store(): an item with exactly these attributes is replaced in place.
    secret_service_store(connection, accountSchema(), attributes, SECRET_COLLECTION_DEFAULT, label.constData(),
                         value, nullptr, stored, call.release());
}

// Remove: the item is found again by its handle among its account's items.
void removeItemsFound(GObject *, GAsyncResult *result, gpointer data)
{
    CallPtr call = takeCall(data);
    std::vector<ItemPtr> found;
    if (!takeFound(call.get(), result, &found))
        return;
    for (ItemPtr &secretItem : found) {
        if (pathOf(secretItem) == call->itemId) {
            call->doomed.push_back(std::move(secretItem));
            return deleteNext(std::move(call));
        }
    }
    call->fail(QStringLiteral("The item no longer exists."), MXKeychainStore::Failure::Refused);
}

void removeWithService(GObject *, GAsyncResult *result, gpointer data)
{
    CallPtr call = takeCall(data);
    if (takeConnection(call.get(), result))
        searchAccount(std::move(call), SECRET_SEARCH_NONE, removeItemsFound);
}

} // namespace

void MXSecretKeychainStore::storeLater(const QString &service, const QString &account, const QString &generic,
                                       const QByteArray &secret, QObject *context, Done done)
{
    CallPtr call = newCall(context, std::move(done));
    call->service = service;
    call->account = account;
    call->generic = generic;
    call->secret = secret;
    withService(std::move(call), storeWithService);
}

void MXSecretKeychainStore::searchLater(const QString &service, const QString &account, QObject *context, Done done)
{
    CallPtr call = newCall(context, std::move(done));
    call->service = service;
    call->account = account;
    withService(std::move(call), searchWithService);
}

void MXSecretKeychainStore::removeLater(const Item &item, QObject *context, Done done)
{
    CallPtr call = newCall(context, std::move(done));
    call->service = item.service;
    call->account = item.account;
    call->itemId = item.id;
    withService(std::move(call), removeWithService);
}
