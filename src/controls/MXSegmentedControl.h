#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

// A row of labelled segments in one rounded capsule. In the selecting kind
// one segment stays chosen; in the momentary kind (a pagination control) a
// click only reports the segment. Segments can be switched off one by one.
class MXSegmentedControl : public QWidget
{
    Q_OBJECT
public:
    explicit MXSegmentedControl(const QStringList &labels, bool momentary = false, QWidget *parent = nullptr);

    int segmentCount() const { return int(m_labels.size()); }
    QString label(int segment) const { return m_labels.value(segment); }
    bool isMomentary() const { return m_momentary; }

    // The chosen segment; -1 when none is.
    int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int segment);
    bool isSegmentEnabled(int segment) const;
    void setSegmentEnabled(int segment, bool enabled);

    // Where the segment is drawn, for hit tests.
    QRect segmentRect(int segment) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The user clicked an enabled segment.
    void activated(int segment);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int segmentAt(const QPoint &point) const;
    int segmentWidth(int segment) const;

    QStringList m_labels;
    QList<bool> m_enabled;
    int m_selected = -1;
    int m_pressed = -1;
    bool m_momentary = false;
};
