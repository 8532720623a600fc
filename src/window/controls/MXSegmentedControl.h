#pragma once

#include <QStringList>
#include <QWidget>

// A row of segments of which at most one is selected, drawn as the footer's
// dark pill. A click selects the segment under the mouse (the others are
// deselected) and then sends activated(), also when it was selected already,
// so the owner can treat a second press as "close". The owner may deselect
// every segment.
class MXSegmentedControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSegmentWidth = 52;
    static constexpr int kHeight = 30;
    static constexpr double kPillInsetY = 4.0;
    static constexpr double kPillRadius = 9.0;

    explicit MXSegmentedControl(const QStringList &labels, QWidget *parent = nullptr);

    int segmentCount() const { return int(m_labels.size()); }
    QString label(int segment) const { return m_labels.value(segment); }
    // The selected segment, or -1.
    int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int segment);
    void setSelected(bool selected, int segment);
    bool isSelectedForSegment(int segment) const { return segment == m_selected; }
    QRect segmentRect(int segment) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int segmentAt(const QPoint &point) const;

    QStringList m_labels;
    int m_selected = -1;
    int m_pressed = -1;
};
