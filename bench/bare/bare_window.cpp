// The yardstick of the start-up benchmark: a Qt Widgets program that only
// opens a window. It prints "painted" when its window has first been drawn,
// then, a moment later, "rss <kilobytes>", and quits.
#include "../ResidentMemory.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int kSettleMs = 2000;

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        std::printf("painted\n");
        std::fflush(stdout);
        QTimer::singleShot(kSettleMs, qApp, [] {
            std::printf("rss %lld\n", static_cast<long long>(ResidentMemory::kilobytes()));
            std::fflush(stdout);
            QApplication::quit();
        });
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Window window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(600, 720);
    window.show();
    return app.exec();
}
