#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <optional>
#include <utility>

// A stand-in for the desktop keyring's Secret Service (org.freedesktop.secrets)
// on a test's own bus (PrivateSessionBus): one collection behind the alias
// "default", items with attributes and plain-text secrets, and prompts that
// the "user" answers as the test says. It speaks the plain session algorithm
// only, as a keyring may. Calls are answered on a thread of its own, as by
// another process, so a test may meanwhile wait for the keyring synchronously.
class FakeSecretService : public QDBusVirtualObject
{
public:
    // What creating an item does.
    enum class CreateAnswer {
        Store,           // stores it
        Refuse,          // an error (setRefusal() says which)
        DismissedPrompt, // asks the user (a prompt), who dismisses it
        AcceptedPrompt,  // asks the user (a prompt), who gives the password: then stores it
    };

    struct Item
    {
        QMap<QString, QString> attributes;
        QString label;
        QByteArray secret;
        qint64 created = 0;
    };

    static inline const QString kRefusalName = QStringLiteral("org.freedesktop.DBus.Error.Failed");
    static inline const QString kRefusalText = QStringLiteral("The keyring refused to create the item.");

    explicit FakeSecretService(const QByteArray &busAddress);
    ~FakeSecretService() override;
    FakeSecretService(const FakeSecretService &) = delete;
    FakeSecretService &operator=(const FakeSecretService &) = delete;

    // It owns the service's name on the bus.
    bool isRunning() const { return m_running; }

    // A locked collection hides its items' attributes and secrets, and its
    // unlock prompt is dismissed.
    void setLocked(bool locked);
    void setCreateAnswer(CreateAnswer answer);
    // The error name and text of CreateAnswer::Refuse (kRefusalName and
    // kRefusalText until set).
    void setRefusal(const QString &name, const QString &text);
    // While held, a prompt stays open (the user has not answered yet) until
    // releasePrompts(), which may be called from any thread; prompts after
    // that are answered at once. The user dismisses every prompt but those
    // of CreateAnswer::AcceptedPrompt.
    void setHoldPrompts(bool hold);
    void releasePrompts();
    bool promptIsOpen() const;
    // Back to an empty, unlocked keyring that stores what it is given.
    void clear();
    void addItem(const Item &item);
    QList<Item> items() const;
    // "Member path" of every call so far.
    QStringList calls() const;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QDBusMessage answer(const QDBusMessage &message);
    QDBusMessage answerProperties(const QDBusMessage &message);
    QVariantMap propertiesOf(const QString &path) const;
    QDBusMessage searchItems(const QDBusMessage &message) const;
    QDBusMessage unlock(const QDBusMessage &message);
    QDBusMessage getSecrets(const QDBusMessage &message) const;
    QDBusMessage createItem(const QDBusMessage &message);
    QDBusMessage deleteItem(const QDBusMessage &message);
    // A prompt whose dismissal carries this empty result of its call's type.
    QString newPrompt(const QVariant &emptyResult);
    void answerPrompt(const QString &path);
    // Puts the item in (in the place of one with the same attributes when
    // replace is set); its path.
    QString putItem(const Item &item, bool replace);
    bool isCollection(const QString &path) const;
    int itemIndex(const QString &path) const;
    QString itemPath(int index) const;

    QThread m_thread;
    QDBusConnection m_connection;
    bool m_running = false;
    mutable QMutex m_mutex;
    bool m_locked = false;
    CreateAnswer m_createAnswer = CreateAnswer::Store;
    // Item paths end in a number that is never used again; deleted items
    // leave a null entry behind.
    QList<std::optional<Item>> m_items;
    QMap<QString, QVariant> m_prompts;
    // Items made once the user accepts their prompt, with their replace flag.
    QMap<QString, std::pair<Item, bool>> m_promptedItems;
    QString m_refusalName = kRefusalName;
    QString m_refusalText = kRefusalText;
    bool m_holdPrompts = false;
    QStringList m_heldPrompts;
    QStringList m_calls;
    int m_sessions = 0;
};
