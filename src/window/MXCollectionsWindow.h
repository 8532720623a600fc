#pragma once

#include <QPointer>
#include <QWidget>

class MXBookmarkTableModel;
class MXCollectionController;
class QAbstractButton;
class QButtonGroup;
class QTableView;
class QToolButton;

// The "Collections" window: the bookmarks in a table (title and query,
// edited in place), a segmented control for the kind of timeline the
// selected bookmark opens, and buttons to add and delete bookmarks. Every
// edit reaches the collection controller's list and is saved at once.
class MXCollectionsWindow : public QWidget
{
    Q_OBJECT
public:
    // The kinds the control offers, as tab kinds.
    static constexpr int kTimelineKind = 4;
    static constexpr int kMentionsKind = 51;
    static constexpr int kFavoritesKind = 52;
    static constexpr int kSearchKind = 50;

    explicit MXCollectionsWindow(MXCollectionController *controller, QWidget *parent = nullptr);

    // The controller's list was saved or replaced: show it again, keeping
    // the selected row.
    void reload();

    QTableView *table() const { return m_table; }
    MXBookmarkTableModel *model() const { return m_model; }
    // The kind control's button for a kind; null for other values.
    QAbstractButton *kindButton(int kind) const;
    QToolButton *addButton() const { return m_addButton; }
    QToolButton *removeButton() const { return m_removeButton; }

Q_SIGNALS:
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTable();
    QWidget *buildBottomBar();
    QWidget *buildKindControl();
    int selectedRow() const;
    void selectRow(int row);
    void showSelectedKind();
    void changeKind(int kind);
    void addBookmark();
    void removeBookmark();

    QPointer<MXCollectionController> m_controller;
    MXBookmarkTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QButtonGroup *m_kinds = nullptr;
    QToolButton *m_addButton = nullptr;
    QToolButton *m_removeButton = nullptr;
};
