/*
 * Paints album and photo tiles for a QListView and turns left clicks on a tile into a delayed
 * wasSelected signal. The constructor installs the object as the grid's delegate and as an event
 * filter on its viewport. eventFilter sends presses and double clicks to hitTest, which restarts a
 * single-shot timer; when the timer fires, the grid is reported if it still exists. paint draws a
 * rounded box, then the picture, and for album tiles the name and photo count beside a square
 * cover.
 */
#include "MXFBAlbumViewerBox.h"

#include "MXFBAlbumViewerIV.h"
#include "MXFBGridModel.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

MXFBAlbumViewerBox::MXFBAlbumViewerBox(Kind kind, QListView *grid)
    : QStyledItemDelegate(grid)
    , m_kind(kind)
    , m_grid(grid)
{
    m_report.setSingleShot(true);
    m_report.setInterval(kReportDelayMs);
    // m_grid is a QPointer, so a grid destroyed before the timer fires leaves it null and nothing
    // is reported.
    connect(&m_report, &QTimer::timeout, this, [this] {
        if (m_grid)
            Q_EMIT wasSelected(m_grid);
    });
    grid->setItemDelegate(this);
    grid->viewport()->installEventFilter(this);
}

QRect MXFBAlbumViewerBox::boxRect(const QRect &cell)
{
    // A cell at 0,0 sized 100x60 gives a box at 3,3 sized 94x54.
    return cell.adjusted(kGap, kGap, -kGap, -kGap);
}

QRect MXFBAlbumViewerBox::contentRect(const QRect &cell)
{
    // Inside the box's one-point border.
    return boxRect(cell).adjusted(1, 1, -1, -1);
}

bool MXFBAlbumViewerBox::hitTest(const QPoint &point, Qt::MouseButton button)
{
    if (!m_grid || button != Qt::LeftButton)
        return false;
    const QModelIndex index = m_grid->indexAt(point);
    // Clicks on the gaps or the border schedule nothing. start() restarts a running timer, so
    // several clicks within 200 ms produce one report.
    if (index.isValid() && contentRect(m_grid->visualRect(index)).contains(point))
        m_report.start();
    // Always false, so the press still reaches the viewport and the grid updates its selection.
    return false;
}

bool MXFBAlbumViewerBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        return hitTest(mouse->position().toPoint(), mouse->button());
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QString MXFBAlbumViewerBox::sizeText(const QString &size)
{
    if (size.isEmpty())
        return QString();
    // Only the exact text "1" is singular; any other text is inserted as given.
    return size == QLatin1String("1") ? tr("1 photo") : tr("%1 photos").arg(size);
}

QSize MXFBAlbumViewerBox::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The tile fills its grid cell; the grid's cell size is the tile size.
    if (m_grid && m_grid->gridSize().isValid())
        return m_grid->gridSize();
    return QStyledItemDelegate::sizeHint(option, index);
}

void MXFBAlbumViewerBox::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-point inset centres the 1-point border on pixel rows.
    box.addRoundedRect(QRectF(boxRect(option.rect)).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    QColor fill = palette.color(QPalette::Base);
    QColor border = palette.color(QPalette::Mid);
    if (selected) {
        fill = palette.color(QPalette::Highlight);
        // A selected tile is filled with the highlight colour at alpha 70 of 255 and gets a
        // 2-point highlight border.
        fill.setAlpha(70);
        border = palette.color(QPalette::Highlight);
    }
    painter->fillPath(box, fill);
    painter->setPen(QPen(border, selected ? 2.0 : 1.0));
    painter->drawPath(box);
    painter->restore();

    // Shrinking by a further kPadding - 1 = 4 puts the content 3 + 1 + 4 = 8 points in from the
    // cell's edge.
    const QRect content = contentRect(option.rect).adjusted(kPadding - 1, kPadding - 1, 1 - kPadding, 1 - kPadding);
    if (m_kind == AlbumTile) {
        paintAlbum(painter, option, index, content);
        return;
    }
    MXFBAlbumViewerIV::draw(*painter, content, index.data(Qt::DecorationRole).value<QImage>());
}

void MXFBAlbumViewerBox::paintAlbum(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                                    const QRect &content) const
{
    // The cover is a square as tall as the content; the text gets what remains after an 8-point
    // gap.
    const QRect cover(content.topLeft(), QSize(content.height(), content.height()));
    MXFBAlbumViewerIV::draw(*painter, cover, index.data(Qt::DecorationRole).value<QImage>());

    const QRect text = content.adjusted(cover.width() + kTextGap, 0, 0, 0);
    if (text.width() <= 0)
        return;
    painter->save();
    QFont nameFont = option.font;
    nameFont.setBold(true);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics sizeMetrics(option.font);
    // The name and size lines are stacked and centred together vertically in the text area.
    const int top = text.top() + (text.height() - nameMetrics.height() - sizeMetrics.height()) / 2;
    painter->setFont(nameFont);
    painter->setPen(option.palette.color(QPalette::Text));
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRect(text.left(), top, text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(name, Qt::ElideRight, text.width()));
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    painter->drawText(QRect(text.left(), top + nameMetrics.height(), text.width(), sizeMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      sizeMetrics.elidedText(sizeText(index.data(MXFBGridModel::SizeRole).toString()),
                                             Qt::ElideRight, text.width()));
    painter->restore();
}
