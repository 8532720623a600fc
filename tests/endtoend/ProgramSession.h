#pragma once

#include "app/MXProgram.h"
#include "client/SandboxClient.h"
#include "core/MXMurmex.h"
#include "core/MXPreferencesController.h"
#include "platform/MXSecretKeychainStore.h"
#include "platform/MXSingleInstance.h"
#include "platform/MXUserDefaults.h"
#include "support/TempHome.h"
#include "support/TestWait.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXTab.h"
#include "window/MXWindowController.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>

#include <functional>
#include <memory>

// The whole program as ./scripts/run starts it, driven the way a user drives
// it: a sandbox of both services running as its own process, a throwaway
// home, the sandbox's accounts in the (throwaway) session keyring, and the
// program started as main() starts it, inside the test's application.
// Quitting and starting again keeps the home and the keyring, as a restart
// does.
class ProgramSession
{
public:
    static constexpr int kStartTimeoutMs = 20000;
    static constexpr int kAnswerTimeoutMs = 20000;

    // Once per suite: the sandbox, the home and the stored accounts.
    bool prepare(QString *error)
    {
        m_home = std::make_unique<TempHome>();
        if (!m_home->isValid() || !m_sandbox.start(error))
            return false;
        m_config = SandboxClient::fetchConfig(m_sandbox.origin(), error);
        return !m_config.isEmpty() && SandboxClient::apply(m_config, error)
            && SandboxClient::storeAccounts(m_config, error);
    }

    // Starts the program: it takes its name on the session bus, as main()
    // does, then the hub with everything it makes.
    void start()
    {
        MXUserDefaults::resetStandard();
        MXProgram::describeApplication();
        m_instance = std::make_unique<MXSingleInstance>(MXEndpoints::bundleIdentifier());
        m_claimed = m_instance->claim() == MXSingleInstance::Claimed;
        m_hub = std::make_unique<MXMurmex>();
        MXProgram::answerActivation(*m_instance, *m_hub);
    }

    // Quits the program as its Quit item does: everything it made goes.
    void quit()
    {
        m_hub.reset();
        m_instance.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MXUserDefaults::resetStandard();
    }

    // Whether start() found the program's name on the bus free.
    bool ownsTheBusName() const { return m_claimed; }

    MXMurmex *hub() const { return m_hub.get(); }
    MXWindowController *window() const { return m_hub ? m_hub->mainController() : nullptr; }
    QMainWindow *mainWindow() const { return window() ? window()->window() : nullptr; }
    QString origin() const { return m_sandbox.origin(); }
    QJsonObject config() const { return m_config; }
    QString home() const { return m_home->path(); }

    // The main tab of a service (0 microblogging, 1 social network).
    MXTab *mainTab(int service) const
    {
        if (!window())
            return nullptr;
        return service == 0 ? window()->twitterTab() : window()->facebookTab();
    }

    static QList<MXListObjectController *> items(MXTab *tab)
    {
        MXListController *list = tab ? tab->listController() : nullptr;
        return list ? list->controllerArray() : QList<MXListObjectController *>();
    }

    // Waits until the tab's list holds an item the predicate accepts.
    static MXListObjectController *waitForItem(MXTab *tab, const std::function<bool(MXListObjectController *)> &accepts,
                                               int timeoutMs = kAnswerTimeoutMs)
    {
        MXListObjectController *found = nullptr;
        TestWait::waitFor(
            [&] {
                for (MXListObjectController *item : items(tab)) {
                    if (accepts(item)) {
                        found = item;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    // The newest visible window of that class.
    template<typename Window>
    static Window *topLevel()
    {
        Window *found = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
                found = window;
        }
        return found;
    }

    // Brings the main window to the front, where keys go.
    bool activateMainWindow() const
    {
        QMainWindow *main = mainWindow();
        if (!main)
            return false;
        main->raise();
        main->activateWindow();
        return QTest::qWaitForWindowActive(main);
    }

    // Opens the menu of the main window's menu bar and clicks the item, as a
    // user does with the mouse.
    bool chooseMenuItem(const QString &menuTitle, const QString &itemText) const
    {
        if (!activateMainWindow())
            return false;
        QMenuBar *bar = mainWindow()->menuBar();
        for (QAction *menuAction : bar->actions()) {
            if (menuAction->text().remove(QLatin1Char('&')) != menuTitle || !menuAction->menu())
                continue;
            QMenu *menu = menuAction->menu();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menuAction).center());
            if (!TestWait::waitFor([menu] { return menu->isVisible(); }))
                return false;
            for (QAction *item : menu->actions()) {
                if (item->text().remove(QLatin1Char('&')) == itemText) {
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
                    return TestWait::waitFor([menu] { return !menu->isVisible(); });
                }
            }
            menu->close();
        }
        return false;
    }

    // What the sandbox has been asked and what the program changed there.
    QJsonArray served() const { return sandboxGet(QStringLiteral("/_sandbox/requests")).array(); }
    QJsonObject state() const { return sandboxGet(QStringLiteral("/_sandbox/state")).object(); }
    QJsonArray changes() const { return state().value(QLatin1String("changes")).toArray(); }
    bool wasServed(const QString &path, int status = 200) const
    {
        for (const QJsonValue &entry : served()) {
            if (entry.toObject().value(QLatin1String("path")).toString() == path
                && entry.toObject().value(QLatin1String("status")).toInt() == status)
                return true;
        }
        return false;
    }

    // Whether the path was answered 200 at that host name (the same sandbox
    // under another name) without a token.
    bool wasServedAt(const QString &path, const QString &hostName) const
    {
        for (const QJsonValue &value : served()) {
            const QJsonObject entry = value.toObject();
            if (entry.value(QLatin1String("path")).toString() == path && entry.value(QLatin1String("status")).toInt() == 200
                && entry.value(QLatin1String("host")).toString().startsWith(hostName + QLatin1Char(':'))
                && !entry.value(QLatin1String("access_token")).toBool())
                return true;
        }
        return false;
    }

    // The sandbox holds back its next answer to the path for that long.
    bool delayNextAnswer(const QString &path, int ms) const
    {
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        const QString call = QStringLiteral("/_sandbox/delay?path=%1&ms=%2").arg(path).arg(ms);
        std::unique_ptr<QNetworkReply> reply(network.post(QNetworkRequest(QUrl(m_sandbox.origin() + call)), QByteArray()));
        TestWait::waitFor([&] { return reply->isFinished(); }, kAnswerTimeoutMs);
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    }

    // The items the program keeps in the session keyring, by account.
    static QHash<QString, QByteArray> storedAccounts()
    {
        QHash<QString, QByteArray> accounts;
        QList<MXKeychainStore::Item> items;
        MXSecretKeychainStore keyring;
        keyring.search(MXPreferencesController::kKeychainService, QString(), &items, nullptr);
        for (const MXKeychainStore::Item &item : std::as_const(items))
            accounts.insert(item.account, item.secret);
        return accounts;
    }

private:
    QJsonDocument sandboxGet(const QString &path) const
    {
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(m_sandbox.origin() + path))));
        TestWait::waitFor([&] { return reply->isFinished(); }, kAnswerTimeoutMs);
        return QJsonDocument::fromJson(reply->readAll());
    }

    std::unique_ptr<TempHome> m_home;
    SandboxProcess m_sandbox;
    QJsonObject m_config;
    std::unique_ptr<MXSingleInstance> m_instance;
    bool m_claimed = false;
    std::unique_ptr<MXMurmex> m_hub;
};
