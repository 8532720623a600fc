#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>

class QLabel;
class QParallelAnimationGroup;
class QWidget;

// The sideways slide with which the list area changes from one tab to the
// next: the old tab's picture leaves to one side while the new tab's picture
// comes in from the other. Moving two still pictures costs far less than
// laying out and drawing two live lists on every frame; the live list stands
// ready under them and shows when the pictures go.
class MXTabSlide : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDurationMs = 270;
    // The old picture is taken away this long after the start.
    static constexpr int kRemoveOldAfterMs = 370;

    // Where the two pictures go in a list area of the size given, when the
    // tab at newIndex replaces the one at oldIndex: the old one leaves to the
    // right when the new tab lies to the left, else to the left; the new one
    // comes from the side it lies on.
    struct Frames
    {
        QRect oldStart;
        QRect oldEnd;
        QRect newStart;
        QRect newEnd;
    };
    static Frames frames(int newIndex, int oldIndex, const QSize &area);

    // The pictures are shown over the area from now until they are removed.
    MXTabSlide(QWidget *area, const QPixmap &oldView, const QPixmap &newView, const Frames &frames,
               QObject *parent = nullptr);
    ~MXTabSlide() override;

    void start();
    bool isRunning() const;
    // Ends at once, as if the slide had run its course.
    void finish();

    QLabel *oldView() const { return m_old; }
    QLabel *newView() const { return m_new; }

Q_SIGNALS:
    // The new picture has arrived: the live view can show.
    void animationDidEnd();

private:
    void end();
    void removeOld();

    QPointer<QLabel> m_old;
    QPointer<QLabel> m_new;
    QParallelAnimationGroup *m_group = nullptr;
    bool m_ended = false;
};
