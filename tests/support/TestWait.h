#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <utility>

// Event-loop waits that tests otherwise write out again and again.
namespace TestWait {

// How many times slower this build runs than a plain one: AddressSanitizer
// makes the program and the fake servers several times slower, so a wait (or a
// short time-out a test gives the program) that is ample in a plain build can
// end before the work does. A wait still ends as soon as what it waits for
// holds, so a longer bound checks nothing less.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSlowdown = 5;
#else
constexpr int kSlowdown = 1;
#endif
#else
constexpr int kSlowdown = 1;
#endif

// Runs the event loop until the predicate holds or the time is up (timeoutMs
// of a plain build); returns the predicate's last value. Deferred deletes are
// run too, so objects that deleteLater() themselves are really gone when it
// returns.
template<typename Predicate>
bool waitFor(Predicate &&predicate, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(qint64(timeoutMs) * kSlowdown);
    while (!predicate()) {
        if (deadline.hasExpired())
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents,
                                        int(qMin<qint64>(deadline.remainingTime(), 10)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qSleep(1);
    }
    return true;
}

// Waits until the spy has seen at least count emissions in all; QSignalSpy's
// own wait() only waits for one more.
inline bool waitForCount(QSignalSpy &spy, int count, int timeoutMs = 5000)
{
    return waitFor([&spy, count] { return spy.size() >= count; }, timeoutMs);
}

// Waits until the object has been destroyed.
inline bool waitForDestroyed(const QPointer<QObject> &object, int timeoutMs = 5000)
{
    return waitFor([&object] { return object.isNull(); }, timeoutMs);
}

// Runs the event loop for the given time (of a plain build) whatever happens,
// to show that something does not occur within it; slower builds wait longer,
// in step with the delays the tests scale by kSlowdown.
inline void settle(int ms)
{
    QTest::qWait(ms * kSlowdown);
}

} // namespace TestWait
