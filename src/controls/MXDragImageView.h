#pragma once

#include <QLabel>

class QMimeData;

// The composer's picture well: remembers the full path of the file dropped on
// it. Drops that carry no local file are refused and change nothing.
class MXDragImageView : public QLabel
{
    Q_OBJECT
public:
    explicit MXDragImageView(QWidget *parent = nullptr);

    // The path of the last dropped file; empty until a drop.
    QString location() const { return m_location; }

Q_SIGNALS:
    void dropped(const QString &location);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    static QString firstLocalFile(const QMimeData *data);

    QString m_location;
};
