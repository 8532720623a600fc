#pragma once

#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <algorithm>
#include <memory>

// The program's hub for one test, in a temporary HOME whose settings are
// written first: no main tabs unless the settings given ask for them, delays
// shortened by the scale given. Everything is put back when it goes: the
// hub, the delays, the service addresses the test set and the settings.
// Header only: the test support library stays free of the program.
class SettingsHub
{
public:
    explicit SettingsHub(const QVariantMap &settings = {}, double delayScale = 0.01)
        : m_home(std::make_unique<TempHome>())
    {
        MXUserDefaults::resetStandard();
        MXUserDefaults *defaults = MXUserDefaults::standard();
        defaults->setObject(QStringLiteral("twitterTab"), 0);
        defaults->setObject(QStringLiteral("facebookTab"), 0);
        for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
            defaults->setObject(it.key(), it.value());
        defaults->synchronize();
        MXTimelineDelays::setScale(delayScale * TestWait::kSlowdown);
        m_hub = new MXMurmex;
    }

    ~SettingsHub()
    {
        drop();
        MXTimelineDelays::setScale(1.0);
        MXEndpoints::reset();
        MXUserDefaults::resetStandard();
    }

    SettingsHub(const SettingsHub &) = delete;
    SettingsHub &operator=(const SettingsHub &) = delete;

    MXMurmex *operator->() const { return m_hub; }
    MXMurmex *get() const { return m_hub; }

    // A new hub on the same settings, as at the next start.
    void restart()
    {
        drop();
        m_hub = new MXMurmex;
    }

    // Whether a line of the log console ends with the text (lines begin
    // with their time).
    bool logged(const QString &text) const
    {
        const QStringList lines = m_hub->logController()->lines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.endsWith(text); });
    }

private:
    void drop()
    {
        delete m_hub;
        m_hub = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<TempHome> m_home;
    MXMurmex *m_hub = nullptr;
};
