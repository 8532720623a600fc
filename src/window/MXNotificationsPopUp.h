#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

class MXPopUpBGView;

// A borderless window that hangs above a button of the main window's footer
// and shows one view: here the social network's notifications panel. It
// stays above the main window, moves with it, and can take the keyboard but
// never becomes the main window. The view it shows belongs to someone else:
// the pop-up gives it back when it goes. A view without a pop-up background
// of its own is shown on one.
class MXNotificationsPopUp : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kOpacity = 0.96;
    // The pop-up's lower left corner stands this far from the anchor.
    static constexpr int kAnchorOffsetX = -20;
    static constexpr int kAnchorRise = 25;

    // The anchor is in the parent window's base coordinates: from its lower
    // left corner, y growing upward, so it stays put as the window resizes.
    MXNotificationsPopUp(QWidget *view, const QPointF &point, QWidget *window);
    ~MXNotificationsPopUp() override;

    QWidget *view() const { return m_view; }
    QWidget *parentWindow() const { return m_window; }
    QPointF point() const { return m_point; }

    // Places the pop-up by its anchor, at the size of what it shows.
    void updatePosition();
    // The frame on screen for content of the size, given the anchor on screen.
    virtual QRect frameForAnchor(const QPoint &anchor, const QSize &size) const;

    // Builds the pop-up; made separately so subclasses may set themselves up.
    void setUp();

    // The footer control the pop-up hangs from: Escape anywhere in the
    // pop-up closes it and gives that control the keyboard again.
    void setOpener(QWidget *opener) { m_opener = opener; }

Q_SIGNALS:
    // The pop-up has closed; it is deleted soon after.
    void closed();

protected:
    virtual MXPopUpBGView *makeBackground() const;
    virtual double setUpOpacity() const { return kOpacity; }
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void releaseView();

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_opener;
    QPointF m_point;
    QWidget *m_content = nullptr;
};
