#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

// A row of labelled segments in one rounded capsule. In the selecting kind
// one segment stays chosen; in the momentary kind (a pagination control) a
// click only reports the segment. Segments can be switched off one by one.
//
// The keyboard reaches it with Tab and shows it by a ring in the palette's
// highlight colour. Left and Right (Home and End) go to the neighbouring
// (first, last) enabled segment: in a selecting control with a chosen
// segment that chooses it, as on a tab bar; otherwise the ring marks it and
// Space or Return presses it, as a click does.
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

    // The segment the keyboard is on; -1 when none is enabled.
    int keyboardSegment() const { return m_cursor; }
    // What a screen reader calls each segment, where its label is a sign
    // ("◀"); the labels are used otherwise.
    void setSegmentNames(const QStringList &names);
    // Whether the focus ring is drawn: the control has the keyboard.
    bool showsFocusRing() const;

Q_SIGNALS:
    // The user clicked an enabled segment.
    void activated(int segment);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int segmentAt(const QPoint &point) const;
    int segmentWidth(int segment) const;
    // The enabled segment nearest to the one given, going by the step;
    // -1 when there is none.
    int enabledFrom(int segment, int step) const;
    void moveKeyboardTo(int segment);
    void press(int segment);
    void placeKeyboard(int segment);
    void drawFocusRing(QPainter &painter, const QPainterPath &capsule) const;

    QStringList m_labels;
    QStringList m_names;
    QList<bool> m_enabled;
    int m_selected = -1;
    int m_cursor = -1;
    int m_pressed = -1;
    bool m_momentary = false;
};
