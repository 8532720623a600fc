/*
 * Builds the Collections window: a table view over MXBookmarkTableModel and a bottom bar with add
 * and delete buttons and a row of kind buttons. The current row drives the bar. When the row
 * changes, or when the controller emits bookmarksChanged, showSelectedKind checks the kind button
 * that matches the selected bookmark's request and enables or disables the kind and delete
 * buttons. Add and delete change the controller's list and then save it. Clicking a kind writes it
 * into the selected bookmark and then calls the controller. Every action finds its row through
 * selectedRow, which gives -1 when no valid row is current.
 */
#include "MXCollectionsWindow.h"

#include "MXBookmarkTableModel.h"
#include "core/MXCollectionController.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 320;
constexpr int kQueryColumnWidth = 150;
constexpr int kMargin = 12;
constexpr int kSpacing = 8;

struct Kind {
    int code;
    const char *title;
};

// Buttons are built in this order, and each button's group id is its kind code. That way idClicked
// hands the code straight to changeKind, and showSelectedKind can compare ids with a bookmark's
// request.
const Kind kKinds[] = {
    {MXCollectionsWindow::kTimelineKind, QT_TRANSLATE_NOOP("MXCollectionsWindow", "Timeline")},
    {MXCollectionsWindow::kMentionsKind, QT_TRANSLATE_NOOP("MXCollectionsWindow", "Mentions")},
    {MXCollectionsWindow::kFavoritesKind, QT_TRANSLATE_NOOP("MXCollectionsWindow", "Favorites")},
    {MXCollectionsWindow::kSearchKind, QT_TRANSLATE_NOOP("MXCollectionsWindow", "Search")},
};

} // namespace

MXCollectionsWindow::MXCollectionsWindow(MXCollectionController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_model(new MXBookmarkTableModel(controller, this))
{
    setWindowTitle(tr("Collections"));
    resize(kWindowWidth, kWindowHeight);
    buildTable();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_table, 1);
    layout->addWidget(buildBottomBar());
    if (controller)
        connect(controller, &MXCollectionController::bookmarksChanged, this, &MXCollectionsWindow::reload);
    showSelectedKind();
}

void MXCollectionsWindow::buildTable()
{
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::SelectedClicked);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(MXBookmarkTableModel::TitleColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(MXBookmarkTableModel::QueryColumn, QHeaderView::Interactive);
    m_table->setColumnWidth(MXBookmarkTableModel::QueryColumn, kQueryColumnWidth);
    // The buttons follow the current row, not the selection, which matches selectedRow reading the
    // current index.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MXCollectionsWindow::showSelectedKind);
}

QWidget *MXCollectionsWindow::buildBottomBar()
{
    auto *bar = new QWidget(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);

    m_addButton = new QToolButton(bar);
    m_addButton->setText(QStringLiteral("+"));
    m_addButton->setToolTip(tr("Add a bookmark"));
    connect(m_addButton, &QToolButton::clicked, this, &MXCollectionsWindow::addBookmark);
    m_removeButton = new QToolButton(bar);
    m_removeButton->setText(QStringLiteral("\u2212"));
    m_removeButton->setToolTip(tr("Delete the selected bookmark"));
    connect(m_removeButton, &QToolButton::clicked, this, &MXCollectionsWindow::removeBookmark);

    layout->addWidget(m_addButton);
    layout->addWidget(m_removeButton);
    layout->addStretch(1);
    layout->addWidget(new QLabel(tr("Opens:"), bar));
    layout->addWidget(buildKindControl());
    return bar;
}

QWidget *MXCollectionsWindow::buildKindControl()
{
    // Buttons side by side with no gap read as one segmented control.
    auto *control = new QWidget(this);
    auto *layout = new QHBoxLayout(control);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_kinds = new QButtonGroup(this);
    for (const Kind &kind : kKinds) {
        auto *button = new QToolButton(control);
        button->setText(tr(kind.title));
        button->setCheckable(true);
        m_kinds->addButton(button, kind.code);
        layout->addWidget(button);
    }
    connect(m_kinds, &QButtonGroup::idClicked, this, &MXCollectionsWindow::changeKind);
    return control;
}

QAbstractButton *MXCollectionsWindow::kindButton(int kind) const
{
    return m_kinds->button(kind);
}

int MXCollectionsWindow::selectedRow() const
{
    const QModelIndex current = m_table->selectionModel()->currentIndex();
    // In reload the list has already changed while the view still holds its old current index; the
    // size check keeps that stale row from indexing past the end of the list.
    if (!current.isValid() || !m_controller || current.row() >= m_controller->bookmarks().size())
        return -1;
    return current.row();
}

void MXCollectionsWindow::selectRow(int row)
{
    // Ignores -1 and rows past the end, so callers can pass the result of selectedRow or qMin
    // without checking it first.
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_table->selectionModel()->setCurrentIndex(m_model->index(row, MXBookmarkTableModel::TitleColumn),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void MXCollectionsWindow::reload()
{
    // The row is read before the reset, which clears the view's current index. Afterwards the same
    // row number is selected again if it still exists.
    const int row = selectedRow();
    m_model->reload();
    selectRow(row);
    showSelectedKind();
}

void MXCollectionsWindow::showSelectedKind()
{
    const int row = selectedRow();
    // With no row, kind 0 matches none of the codes 4, 50, 51 or 52, so every button ends up
    // unchecked.
    const int kind = row < 0 ? 0 : m_controller->bookmarks().at(row).request();
    // An exclusive group cannot show "none", which a bookmark of another
    // kind needs.
    m_kinds->setExclusive(false);
    for (QAbstractButton *button : m_kinds->buttons()) {
        button->setChecked(m_kinds->id(button) == kind);
        button->setEnabled(row >= 0);
    }
    // Exclusivity comes back so that the user's clicks again check exactly one button.
    m_kinds->setExclusive(true);
    m_removeButton->setEnabled(row >= 0);
}

void MXCollectionsWindow::changeKind(int kind)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_controller->bookmarks()[row].setRequest(kind);
    m_controller->bookmarkRequestChange();
}

void MXCollectionsWindow::addBookmark()
{
    if (!m_controller)
        return;
    // The model reads the list live, so once the new bookmark is appended, the new last row
    // already passes selectRow's rowCount check.
    m_controller->bookmarks().append(MXBookmark());
    m_controller->saveBookmarks();
    const int row = int(m_controller->bookmarks().size()) - 1;
    selectRow(row);
    // Opens the new row's title cell for editing straight away.
    m_table->edit(m_model->index(row, MXBookmarkTableModel::TitleColumn));
}

void MXCollectionsWindow::removeBookmark()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_controller->bookmarks().removeAt(row);
    m_controller->saveBookmarks();
    // For example, with three bookmarks and row 2 removed, rowCount is 2 and qMin(2, 1) selects
    // row 1. With the only bookmark removed, qMin(0, -1) gives -1 and nothing is selected.
    selectRow(qMin(row, m_model->rowCount() - 1));
    showSelectedKind();
}

void MXCollectionsWindow::closeEvent(QCloseEvent *event)
{
    // Emitted before the base class handles the event, so listeners hear of the close while the
    // window is still intact.
    Q_EMIT closing();
    QWidget::closeEvent(event);
}
