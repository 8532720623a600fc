#pragma once

#include <QComboBox>

// A pop-up menu whose titles may carry a name from outside ("Reply to ..."):
// its width follows its titles up to a bound and no further, and a title
// wider than the menu is drawn cut with "…", the whole title in its tool tip.
// A plain QComboBox sized to its contents would let one long name widen the
// window, or be clipped mid-letter when the window is narrow.
class MXElidingComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit MXElidingComboBox(QWidget *parent = nullptr);

    // The title as drawn: the current text, cut with "…" to the room there is.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    int widthForCharacters(int count) const;
};
