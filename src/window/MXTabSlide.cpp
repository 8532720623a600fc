/*
 * Builds two picture labels over the list area and moves them with one parallel animation group,
 * both on the same scaled duration and easing curve. start runs the group and schedules the old
 * picture's removal. The group's finished signal, or a call to finish, runs end once; end removes
 * the new picture and signals that the live view can show. Both pictures are held by QPointer, so
 * each later delete does nothing once its picture is gone.
 */
#include "MXTabSlide.h"

#include "platform/MXTimelineDelays.h"

#include <QEasingCurve>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>

namespace {

QLabel *picture(QWidget *area, const QPixmap &pixmap, const QRect &frame)
{
    // Mouse events pass through to the live list beneath, and raise puts the picture above it and
    // any earlier sibling.
    auto *label = new QLabel(area);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setPixmap(pixmap);
    label->setGeometry(frame);
    label->show();
    label->raise();
    return label;
}

} // namespace

MXTabSlide::Frames MXTabSlide::frames(int newIndex, int oldIndex, const QSize &area)
{
    const int w = area.width();
    const int h = area.height();
    Frames frames;
    frames.oldStart = QRect(0, 0, w, h);
    // For new 2, old 1 and width 600, the old picture ends at x -600 and the new one starts at x
    // 600. Equal indexes send the old picture out to the left and bring the new one in from the
    // left.
    frames.oldEnd = QRect(newIndex < oldIndex ? w : -w, 0, w, h);
    frames.newStart = QRect(newIndex > oldIndex ? w : -w, 0, w, h);
    frames.newEnd = QRect(0, 0, w, h);
    return frames;
}

MXTabSlide::MXTabSlide(QWidget *area, const QPixmap &oldView, const QPixmap &newView, const Frames &frames,
                       QObject *parent)
    : QObject(parent)
    , m_old(picture(area, oldView, frames.oldStart))
    , m_new(picture(area, newView, frames.newStart))
    , m_group(new QParallelAnimationGroup(this))
{
    // Both moves share this scaled duration, so the two pictures stay edge to edge all the way.
    const int duration = MXTimelineDelays::scaled(kDurationMs);
    auto slide = [&](QLabel *view, const QRect &from, const QRect &to) {
        auto *move = new QPropertyAnimation(view, "geometry", m_group);
        move->setStartValue(from);
        move->setEndValue(to);
        move->setDuration(duration);
        move->setEasingCurve(QEasingCurve::InOutQuad);
        m_group->addAnimation(move);
    };
    slide(m_old, frames.oldStart, frames.oldEnd);
    slide(m_new, frames.newStart, frames.newEnd);
    // end hangs on the group as a whole, so it runs only when both moves are done.
    connect(m_group, &QAbstractAnimation::finished, this, &MXTabSlide::end);
}

MXTabSlide::~MXTabSlide()
{
    // Stopped while its pictures still stand, so no animation outlives them.
    m_group->stop();
    delete m_old.data();
    delete m_new.data();
}

void MXTabSlide::start()
{
    m_group->start();
    QTimer::singleShot(MXTimelineDelays::scaled(kRemoveOldAfterMs), this, &MXTabSlide::removeOld);
}

bool MXTabSlide::isRunning() const
{
    return m_group->state() == QAbstractAnimation::Running;
}

void MXTabSlide::finish()
{
    if (!m_ended) {
        // Jumping to the full duration leaves both pictures at their end frames. end is guarded by
        // m_ended, so it runs once whether finish or the finished signal reaches it first.
        m_group->setCurrentTime(m_group->duration());
        m_group->stop();
        end();
    }
    // Unlike the timed removal, the old picture goes at once here.
    removeOld();
}

void MXTabSlide::end()
{
    if (m_ended)
        return;
    m_ended = true;
    delete m_new.data();
    Q_EMIT animationDidEnd();
}

void MXTabSlide::removeOld()
{
    delete m_old.data();
}
