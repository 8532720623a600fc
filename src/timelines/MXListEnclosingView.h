#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

class MXListController;
class QAbstractScrollArea;

// The document view of a list's scroll area: the rows are its children and it
// paints the list background. Rows are placed in y-up terms (setRowFrame), so
// the document grows at the top: when it grows, every row keeps its distance
// from the bottom and, when the user has scrolled down, the scroll position
// follows, so what the user is reading stays where it is.
class MXListEnclosingView : public QWidget
{
    Q_OBJECT
public:
    explicit MXListEnclosingView(const QRectF &frame = QRectF(), QWidget *parent = nullptr);

    // The list; the view takes its size from the list's frame whenever the
    // list has stacked its rows.
    MXListController *controller() const;
    void setController(MXListController *controller);
    // Draws with the preferences' preview theme instead of the current one.
    bool alt() const { return m_alt; }
    void setAlt(bool alt);

    // Places a child by its y-up frame (origin at this view's bottom-left).
    void setRowFrame(QWidget *row, const QRectF &frame);
    // A child's frame in y-up terms.
    QRectF rowFrame(const QWidget *row) const;

    // The scroll area this view is the document of, if any.
    QAbstractScrollArea *scrollArea() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followController();
    void keepReadingPosition(int growth);

    QPointer<MXListController> m_controller;
    QMetaObject::Connection m_stacked;
    bool m_alt = false;
};
