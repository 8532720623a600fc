#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// Tells when the user starts and ends resizing a window. Qt reports a resize
// as a stream of events with no start or end, so the first resize after a
// quiet spell starts a live resize and a quiet spell ends it.
class MXResizeInformer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kQuietPeriodMs = 250;

    explicit MXResizeInformer(QWidget *watched, QObject *parent = nullptr);

    bool isResizing() const { return m_resizing; }
    // Tests shorten the quiet spell.
    void setQuietPeriod(int milliseconds) { m_quiet.setInterval(milliseconds); }

Q_SIGNALS:
    void viewWillStartLiveResize();
    void viewDidEndLiveResize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish();

    QPointer<QWidget> m_watched;
    QTimer m_quiet;
    bool m_resizing = false;
};
