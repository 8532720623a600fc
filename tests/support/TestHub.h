#pragma once

#include "FakeWebService.h"
#include "TempHome.h"
#include "TestWait.h"
#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "window/MXWindowController.h"

#include <QCoreApplication>
#include <QString>

#include <memory>

// The whole program for one test: settings in a throwaway home, every
// service address on a fake service, and the hub. Header-only: it needs the
// program's library, which the support library does not link.
class TestHub
{
public:
    struct Settings
    {
        bool twitterTab = false;
        bool facebookTab = false;
        // "x y w h" of the main window; empty leaves it to the program.
        QString frame;
        double delayScale = 0.01;
        // No settings file at all: the program's very first start.
        bool firstRun = false;
    };

    TestHub()
        : TestHub(Settings{})
    {
    }

    explicit TestHub(const Settings &settings)
        : m_home(std::make_unique<TempHome>())
        , m_service(std::make_unique<FakeWebService>())
    {
        MXUserDefaults::resetStandard();
        if (!settings.firstRun) {
            MXUserDefaults *defaults = MXUserDefaults::standard();
            defaults->setObject(QStringLiteral("twitterTab"), settings.twitterTab ? 1 : 0);
            defaults->setObject(QStringLiteral("facebookTab"), settings.facebookTab ? 1 : 0);
            if (!settings.frame.isEmpty())
                defaults->setObject(MXWindowController::frameKey(), settings.frame);
            defaults->synchronize();
        }
        pointHostsAt(m_service->baseUrl());
        m_hub = new MXMurmex;
        MXTimelineDelays::setScale(settings.delayScale * TestWait::kSlowdown);
    }

    ~TestHub()
    {
        stop();
        MXTimelineDelays::setScale(1.0);
        m_service.reset();
        MXEndpoints::reset();
        MXUserDefaults::resetStandard();
        m_home.reset();
    }

    TestHub(const TestHub &) = delete;
    TestHub &operator=(const TestHub &) = delete;

    MXMurmex *hub() const { return m_hub; }
    FakeWebService &service() const { return *m_service; }

    // Every service on one address, as a local stand-in serves them; the
    // picture hosts stand apart, since links are routed by their site.
    static void pointHostsAt(const QString &base)
    {
        MXEndpoints::reset();
        MXEndpoints::setAllHosts(base);
        MXEndpoints::setUrl(MXEndpoints::Image1, QStringLiteral("http://image1.invalid"));
        MXEndpoints::setUrl(MXEndpoints::Image2, QStringLiteral("http://image2.invalid"));
        MXEndpoints::setUrl(MXEndpoints::Image3, QStringLiteral("http://image3.invalid"));
    }

    // Quits and starts again in the same home, as the next run would.
    MXMurmex *restart()
    {
        stop();
        MXUserDefaults::resetStandard();
        m_hub = new MXMurmex;
        return m_hub;
    }

private:
    void stop()
    {
        delete m_hub;
        m_hub = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeWebService> m_service;
    MXMurmex *m_hub = nullptr;
};
