/*
 * Builds the world every composer test runs in, then takes it down again. The constructor sets all
 * process-wide state first: the defaults, every endpoint host and credential, and the timeline
 * delay scale. Only then does it create the hub, give it the in-memory keyring and hand tokens to
 * both engines. The destructor works backwards. It deletes open post windows, then the hub,
 * flushes deferred deletions, and resets delays, endpoints and defaults, so the next test starts
 * from the same global state. open() is static and needs no instance.
 */
#pragma once

#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "support/UrlCatcher.h"
#include "window/MXPostWindow.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <memory>

// What the composer tests share: a throwaway home, a fake service that every
// host points at, the program's hub without main tabs, one microblogging
// account "alice" in an in-memory keyring, engines holding tokens, and the
// program's build credentials set to known test values.
struct ComposerHub
{
    static inline const QString kConsumerKey = QStringLiteral("cnsmrKey0123456789abc");
    static inline const QString kConsumerSecret = QStringLiteral("cnsmrSecret0123456789abcdefghijklmnopqrst");
    // The key and secret go to the keyring joined by a comma as alice's item, and to the
    // microblogging engine as one OAuth token.
    static inline const QString kTokenKey = QStringLiteral("12345-AliceTokenKey");
    static inline const QString kTokenSecret = QStringLiteral("AliceTokenSecret+/=");
    static inline const QString kShortenerLogin = QStringLiteral("murmexlg");
    static inline const QString kShortenerKey = QStringLiteral("R_0123456789abcdef0123456789abcdef");
    static inline const QString kImage1Key = QStringLiteral("0123456789abcdef0123456789abcdef");
    static inline const QString kImage2Key = QStringLiteral("ABCDEFGH0123456789abcdef0123456789abcdef");
    // Only the engine gets this token; no keychain item is made for it here.
    static inline const QString kFacebookToken = QStringLiteral("fb-token-123");
    // Long enough that a loaded machine never runs into a shortened time-out
    // where a test counts requests.
    static constexpr double kDelayScale = 0.1;

    std::unique_ptr<TempHome> home;
    std::unique_ptr<FakeWebService> service;
    std::unique_ptr<UrlCatcher> browser;
    std::shared_ptr<MXMemoryKeychainStore> keyring;
    MXMurmex *hub = nullptr;

    // Pass false for an empty keyring; the engines still get their tokens either way.
    explicit ComposerHub(bool withAccount = true)
    {
        QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
        home = std::make_unique<TempHome>();
        MXUserDefaults::resetStandard();
        MXUserDefaults *defaults = MXUserDefaults::standard();
        // Written and synchronized before the hub exists, which is what keeps its main tabs from
        // being built.
        defaults->setObject(QStringLiteral("twitterTab"), 0);
        defaults->setObject(QStringLiteral("facebookTab"), 0);
        defaults->synchronize();
        service = std::make_unique<FakeWebService>();
        browser = std::make_unique<UrlCatcher>();
        // Reset first, so no host or credential left by an earlier test survives.
        MXEndpoints::reset();
        MXEndpoints::setAllHosts(service->baseUrl());
        MXEndpoints::setCredential(MXEndpoints::ConsumerKey, kConsumerKey);
        MXEndpoints::setCredential(MXEndpoints::ConsumerSecret, kConsumerSecret);
        MXEndpoints::setCredential(MXEndpoints::ShortenerLogin, kShortenerLogin);
        MXEndpoints::setCredential(MXEndpoints::ShortenerApiKey, kShortenerKey);
        MXEndpoints::setCredential(MXEndpoints::Image1ApiKey, kImage1Key);
        MXEndpoints::setCredential(MXEndpoints::Image2ApiKey, kImage2Key);
        // Timeline delays run at a tenth of their length until the destructor sets the scale back
        // to 1.0.
        MXTimelineDelays::setScale(kDelayScale);

        // Owned through this raw pointer and deleted in the destructor, after the post windows.
        hub = new MXMurmex;
        keyring = std::make_shared<MXMemoryKeychainStore>();
        hub->preferencesController()->setKeychainStore(keyring);
        // Without an account, the preferences reload from the keyring, which is still empty.
        if (withAccount)
            hub->preferencesController()->addKeychainItem(QStringLiteral("alice"), kTokenKey + u',' + kTokenSecret,
                                                          QStringLiteral("Twitter"));
        else
            hub->preferencesController()->reload();
        hub->networkController()->twitterEngine()->setAccessToken(MXOAuthToken(kTokenKey, kTokenSecret));
        hub->networkController()->facebookEngine()->setAccessToken(kFacebookToken);
    }

    ~ComposerHub()
    {
        // Deleting one window may delete others (its sheets): hold them weakly.
        QList<QPointer<QWidget>> windows;
        // Only post windows are collected; other top-level widgets are left alone.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<MXPostWindow *>(window))
                windows.append(window);
        }
        // qDeleteAll deletes each pointer in turn. A QPointer whose window was already destroyed
        // with another window reads as null, and deleting null does nothing.
        qDeleteAll(windows);
        delete hub;
        // Objects that called deleteLater during the deletions above are destroyed here, before
        // the service and endpoints go away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MXTimelineDelays::setScale(1.0);
        browser.reset();
        service.reset();
        MXEndpoints::reset();
        MXUserDefaults::resetStandard();
    }

    // A composer opened the way the item actions open one.
    static MXPostWindow *open(int type, const QString &user = {}, const QString &userID = {},
                              const QString &replyID = {})
    {
        // The caller owns the window, but the destructor deletes any post window still open.
        // loadWindow runs before the setters, and the type is set last.
        auto *composer = new MXPostWindow;
        composer->loadWindow();
        composer->setUser(user);
        composer->setUserID(userID);
        composer->setReplyID(replyID);
        composer->setType(type);
        return composer;
    }

    QString logText() const { return hub->logController()->text(); }
};
