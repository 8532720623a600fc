#pragma once

#include <QObject>

class QWidget;

// Collects the links, pictures, videos, mentions and tags that pass through
// the timelines.
class MXMinerController : public QObject
{
    Q_OBJECT
public:
    explicit MXMinerController(QObject *parent = nullptr);

    // The two views the main window shows in its segment pop-up; none yet.
    QWidget *mineView() const { return nullptr; }
    QWidget *trendView() const { return nullptr; }
    // The outline that takes the keyboard when the view is shown.
    QWidget *firstResponderForView(QWidget *view) const;
};
