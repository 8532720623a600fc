// Times two things the main window does while the user waits:
// - filter: one keystroke in the filter bar over a tab of 200 posts, from the
//   key to every post dimmed or shown and the count set (target: under 5 ms);
// - switch: a click on another tab's cell until the new list is painted, the
//   slide's 0.27 s excluded: the click's own work (the old list's picture,
//   the new list put in place and its picture taken), then the live list
//   painted once the slide is over.
// Both lists are seen once before, as a user's tabs are.
//   bench_window [rounds]
#include "BenchHome.h"
#include "BenchPosts.h"
#include "controls/MXFilterField.h"
#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "net/MXTwitterRequest.h"
#include "timelines/MXListController.h"
#include "timelines/MXTwitterTab.h"
#include "window/MXFilterBar.h"
#include "window/MXTabBarControl.h"
#include "window/MXTabSlide.h"
#include "window/MXWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kFilterPosts = 200;
constexpr int kSwitchPosts = 40;

QJsonObject status(int n)
{
    return BenchPosts::status(n, QStringLiteral("http://img.example/%1.png"));
}

using BenchPosts::summary;
using BenchPosts::Timing;

double timeUs(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1000.0;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A user tab holding the posts, newest first as the service sends them, with
// its rows made and stacked.
MXTwitterTab *tabWithPosts(MXWindowController *window, const QString &name, int count, int first)
{
    auto *tab = qobject_cast<MXTwitterTab *>(window->addNewTab(MXWindowController::UserTab, name));
    QJsonArray statuses;
    for (int n = first + count - 1; n >= first; --n)
        statuses.append(status(n));
    auto request = std::make_shared<MXTwitterRequest>();
    request->setType(MXTwitterEngine::UserTimeline);
    tab->handleNewData(statuses, request, tab->listController());
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 600)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return tab;
}

void typeKey(QWidget *field, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

void click(QWidget *widget, const QPoint &at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void benchFilter(MXWindowController *window, int rounds)
{
    MXTwitterTab *tab = tabWithPosts(window, QStringLiteral("many"), kFilterPosts, 0);
    std::printf("filter: %lld posts in the shown tab\n", qlonglong(tab->listController()->count()));
    window->toggleBottomBar();
    MXFilterField *field = window->bottomBar()->filterField();
    // From "Numb" to "Numbe" every post matches (their names); from "caf" to
    // "café" one in five does.
    for (const auto &[start, key, text] : {std::tuple{QStringLiteral("Numb"), Qt::Key_E, QStringLiteral("e")},
                                           std::tuple{QStringLiteral("caf"), Qt::Key_Eacute, QStringLiteral("é")}}) {
        std::vector<double> times;
        // Named copies: not every compiler lets a lambda capture the bindings.
        const Qt::Key typedKey = key;
        const QString typedText = text;
        for (int i = 0; i < rounds; ++i) {
            field->setText(start);
            times.push_back(timeUs([&] { typeKey(field, typedKey, typedText); }));
        }
        const Timing t = summary(times);
        std::printf("  \"%s\" + \"%s\": %s matching; one keystroke %.0f / %.0f us (best / median of %d)\n",
                    qPrintable(start), qPrintable(text), qPrintable(window->bottomBar()->filterCount()->text()), t.best,
                    t.median, rounds);
    }
    window->closeFilter();
}

void benchSwitch(MXWindowController *window, int rounds)
{
    tabWithPosts(window, QStringLiteral("first"), kSwitchPosts, 1000);
    tabWithPosts(window, QStringLiteral("second"), kSwitchPosts, 2000);
    MXTabBarControl *bar = window->tabBar();
    const int a = bar->count() - 2;
    const int b = bar->count() - 1;
    // Each list once in front at this width, as a user's tabs are.
    bar->setCurrentIndex(a);
    if (window->slide())
        window->slide()->finish();
    settle();
    std::vector<double> clicks;
    std::vector<double> paints;
    std::vector<double> totals;
    for (int i = 0; i < rounds; ++i) {
        const int to = i % 2 == 0 ? b : a;
        const QPoint cell = bar->tabRect(to).center();
        const double clickUs = timeUs([&] { click(bar, cell); });
        // The slide's own time is left out: it ends at once here.
        if (window->slide())
            window->slide()->finish();
        const double paintUs = timeUs([&] { window->listView()->repaint(); });
        clicks.push_back(clickUs);
        paints.push_back(paintUs);
        totals.push_back(clickUs + paintUs);
        settle();
    }
    const Timing click = summary(clicks);
    const Timing paint = summary(paints);
    const Timing total = summary(totals);
    std::printf("switch: %d posts per tab, list area %dx%d\n", kSwitchPosts, window->listView()->width(),
                window->listView()->height());
    std::printf("  click to both pictures taken and the new list in place: %.0f / %.0f us\n", click.best, click.median);
    std::printf("  the live list painted after the slide:                   %.0f / %.0f us\n", paint.best, paint.median);
    std::printf("  click to the new list painted, slide excluded:           %.0f / %.0f us (best / median of %d)\n",
                total.best, total.median, rounds);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    BenchHome::prepareEnvironment(home);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmex"));
    // Nothing answers here: the tabs' own fetches fail at once.
    MXEndpoints::setAllHosts(QStringLiteral("http://127.0.0.1:9"));
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.*=false"));
    const int rounds = BenchHome::rounds(argc, argv, 100);
    MXMurmex *hub = BenchHome::makeQuietHub();
    MXWindowController *window = hub->mainController();
    window->window()->resize(700, 720);
    window->window()->layout()->activate();
    benchFilter(window, rounds);
    benchSwitch(window, rounds);
    delete hub;
    return 0;
}
