// Times laying a 40-row timeline out at a new width, the way the end of a
// window resize does it (new widths, every text measured, rows stacked and
// each row's controls placed), beside laying the same 40 texts out in
// QTextDocument alone; then what else a width change costs (the bubble
// slices, the rows' own texts re-wrapped when drawn); what one row costs
// in memory; and how the time to measure and draw one row's text grows with
// the text, for words and for one unbroken word (target: ten times the text
// takes at most about ten times as long, never a hundred).
//   bench_rows [rounds]
#include "BenchHome.h"
#include "BenchPosts.h"
#include "controls/MXTextView.h"
#include "core/MXMurmex.h"
#include "platform/MXUserDefaults.h"
#include "timelines/MXListController.h"
#include "timelines/MXListEnclosingView.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListView.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXSharedListController.h"
#include "window/MXWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QLayout>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextDocument>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 40;
constexpr int kNarrow = 600;
constexpr int kWide = 820;
constexpr int kWindowHeight = 720;

QJsonObject status(int n)
{
    return BenchPosts::status(n, QStringLiteral("http://127.0.0.1:9/%1.png"));
}

using BenchPosts::summary;
using BenchPosts::Timing;

double elapsedUs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1000.0;
}

// A shown list: items with their rows in the list's document view.
struct Rows
{
    std::unique_ptr<MXListController> list = std::make_unique<MXListController>(nullptr);
    std::vector<std::unique_ptr<MXListObjectController>> items;
    std::vector<std::unique_ptr<MXListViewController>> rows;
    std::unique_ptr<MXListEnclosingView> document = std::make_unique<MXListEnclosingView>(QRectF(0, 0, 583, 100));

    void make(int count)
    {
        for (int n = 0; n < count; ++n) {
            items.push_back(std::make_unique<MXListObjectController>(list.get(), status(n)));
            auto row = std::make_unique<MXListViewController>();
            row->setObject(items.back().get());
            row->loadView();
            row->view()->setParent(document.get());
            rows.push_back(std::move(row));
        }
    }
};

void setWindowWidth(MXMurmex *hub, int width)
{
    QMainWindow *window = hub->mainController()->window();
    window->resize(width, kWindowHeight);
    window->layout()->activate();
}

// The bubble slices for the new width.
void drawSlices(MXMurmex *hub)
{
    MXSharedListController *shared = hub->sharedListController();
    shared->noteSizeChanged();
    shared->createNewThreePartImage();
}

// What the end of a resize runs for a list: new widths, every text measured
// again, the rows stacked oldest first and each row's controls placed.
void layOut(MXMurmex *hub, Rows &rows)
{
    MXSharedListController *shared = hub->sharedListController();
    shared->noteSizeChanged();
    const double width = std::floor(double(hub->mainController()->superFrame().width()) - 17.0);
    double total = 1.0;
    for (auto it = rows.items.rbegin(); it != rows.items.rend(); ++it) {
        (*it)->rowHeightForWidth(shared->heightForAttributedString((*it)->textContent()));
        total += double((*it)->rowHeight());
    }
    rows.document->resize(int(width), int(total));
    double y = 1.0;
    for (size_t i = 0; i < rows.items.size(); ++i) {
        MXListObjectController *item = rows.items[i].get();
        item->setFrame(QRectF(0.0, y, width, double(item->rowHeight())));
        y = std::floor(y + double(item->rowHeight()) + 0.5);
        rows.rows[i]->setPositioning();
    }
}

// The rows' own texts laid out at their new wrap width, as drawing them does.
void layOutRowTexts(Rows &rows)
{
    for (const auto &row : rows.rows)
        row->mainTextView()->document()->size();
}

double bareLayout(const Rows &rows, double width)
{
    QElapsedTimer clock;
    clock.start();
    for (const auto &item : rows.items) {
        QTextDocument document;
        document.setTextWidth(width);
        item->textContent().fillDocument(&document);
        document.size();
    }
    return elapsedUs(clock);
}

void benchLayout(MXMurmex *hub, int rounds)
{
    Rows rows;
    rows.make(kRows);
    setWindowWidth(hub, kNarrow);
    drawSlices(hub);
    layOut(hub, rows);
    layOutRowTexts(rows);
    std::vector<double> bare, slices, list, texts;
    for (int i = 0; i < rounds; ++i) {
        const int width = i % 2 == 0 ? kWide : kNarrow;
        setWindowWidth(hub, width);
        QElapsedTimer clock;
        clock.start();
        drawSlices(hub);
        slices.push_back(elapsedUs(clock));
        clock.restart();
        layOut(hub, rows);
        list.push_back(elapsedUs(clock));
        clock.restart();
        layOutRowTexts(rows);
        texts.push_back(elapsedUs(clock));
        bare.push_back(bareLayout(rows, double(hub->sharedListController()->sizingWidth())));
    }
    const Timing b = summary(bare);
    const Timing l = summary(list);
    const Timing sl = summary(slices);
    const Timing t = summary(texts);
    std::printf("%d rows laid out at a new width, %d <-> %d (best / median of %d rounds)\n", kRows, kNarrow, kWide,
                rounds);
    std::printf("  the %d texts in QTextDocument alone       %9.1f / %9.1f us\n", kRows, b.best, b.median);
    std::printf("  the list: measuring, stacking and\n"
                "    every row's controls                   %9.1f / %9.1f us  (%.2f / %.2f x the texts alone)\n",
                l.best, l.median, l.best / b.best, l.median / b.median);
    std::printf("  the bubble slices at the new width       %9.1f / %9.1f us  (once per width, for every list)\n",
                sl.best, sl.median);
    std::printf("  all %d rows' own texts re-wrapped, as\n"
                "    drawing every one of them would do     %9.1f / %9.1f us  (only rows in sight are drawn)\n",
                kRows, t.best, t.median);
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void benchMemory(MXMurmex *hub)
{
    setWindowWidth(hub, kNarrow);
    // Items alone first, so that only what the rows add is counted.
    Rows rows;
    for (int n = 0; n < kRows; ++n)
        rows.items.push_back(std::make_unique<MXListObjectController>(rows.list.get(), status(n)));
    const size_t before = heapInUse();
    for (const auto &item : rows.items) {
        auto row = std::make_unique<MXListViewController>();
        row->setObject(item.get());
        row->loadView();
        row->view()->setParent(rows.document.get());
        rows.rows.push_back(std::move(row));
    }
    drawSlices(hub);
    layOut(hub, rows);
    const size_t widgets = heapInUse();
    layOutRowTexts(rows);
    const size_t withText = heapInUse();
    std::printf("memory of one row, without its avatar picture (%d rows made, heap in use)\n", kRows);
    std::printf("  widgets, laid out                      %9.1f KB\n", double(widgets - before) / kRows / 1024.0);
    std::printf("  with its text's document laid out      %9.1f KB\n", double(withText - before) / kRows / 1024.0);
}

// One row's text measured and then drawn whole, as a list does it: a fresh
// copy each time, so that nothing laid out before is reused.
double measureAndDraw(MXSharedListController *shared, const MXAttributedText &text, MXTextView &view)
{
    QElapsedTimer clock;
    clock.start();
    const MXAttributedText fresh = text;
    const float height = shared->heightForAttributedString(fresh);
    view.setText(fresh);
    view.setWrapWidth(double(shared->sizingWidth()));
    view.resize(int(shared->sizingWidth()), int(height));
    QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&canvas);
    return elapsedUs(clock);
}

void benchScaling(MXMurmex *hub, int rounds)
{
    setWindowWidth(hub, kNarrow);
    MXSharedListController *shared = hub->sharedListController();
    shared->noteSizeChanged();
    MXListController list(nullptr);
    MXTextView view;
    std::printf("one row's text measured and drawn, by its length (best / median of %d rounds)\n", rounds);
    for (const bool word : {false, true}) {
        double previous = 0.0;
        for (const qsizetype length : {qsizetype(500), qsizetype(5000), qsizetype(50000)}) {
            QJsonObject post = status(1);
            QString text = word ? QString(length, QLatin1Char('w'))
                                : QStringLiteral("Plain words only, no links at all. ").repeated(length / 35 + 1);
            text.truncate(length);
            post.insert(QStringLiteral("text"), text);
            MXListObjectController item(&list, post);
            std::vector<double> times;
            for (int i = 0; i < rounds; ++i)
                times.push_back(measureAndDraw(shared, item.textContent(), view));
            const Timing t = summary(times);
            std::printf("  %-6s %6lld characters          %9.1f / %9.1f us", word ? "a word" : "words",
                        static_cast<long long>(length), t.best, t.median);
            if (previous > 0.0)
                std::printf("  (%.1f x the tenth of it)", t.median / previous);
            std::printf("\n");
            previous = t.median;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchHome::prepareEnvironment(home);
    QApplication app(argc, argv);
    const int rounds = BenchHome::rounds(argc, argv, 50);
    auto *hub = BenchHome::makeQuietHub();
    benchLayout(hub, rounds);
    benchMemory(hub);
    benchScaling(hub, qMax(3, rounds / 5));
    delete hub;
    return 0;
}
