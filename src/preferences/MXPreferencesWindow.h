#pragma once

#include <QMainWindow>

class MXGeneralPane;
class MXGradientBox;
class MXListEnclosingView;
class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QTreeView;

// The preferences window's controls, laid out once: the toolbar that picks a
// pane, the container the pane stands in and the three panes (Accounts,
// General, Appearance), plus the name sheet of a social-network sign-in. It
// holds no behaviour of its own: MXPreferencesWindowController wires the
// controls. Closing the window only hides it.
class MXPreferencesWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Every pane is this wide; the window takes the height of the pane shown.
    static constexpr int kPaneWidth = 446;
    static constexpr int kAccountsHeight = 300;
    static constexpr int kAppearanceHeight = 380;
    static constexpr int kPreviewWidth = 406;
    static constexpr int kPreviewHeight = 170;
    static constexpr int kHeaderHeight = 28;
    // The tags of the panes, as the toolbar items carry them.
    enum Pane { Accounts = 0, General = 1, Appearance = 2 };
    // The tags of the add controls: the service they add an account of.
    static constexpr int kAddTwitterTag = 0;
    static constexpr int kAddFacebookTag = 1;

    explicit MXPreferencesWindow(QWidget *parent = nullptr);

    QToolBar *toolbar() const { return m_toolbar; }
    // The toolbar item of a pane ("Accounts", "General", "Appearance").
    QAction *toolbarItem(const QString &identifier) const;
    QList<QAction *> toolbarItems() const { return m_toolbarItems; }
    QWidget *windowView() const { return m_windowView; }
    QWidget *pane(int tag) const;
    QWidget *accountsView() const { return m_accountsView; }
    MXGeneralPane *generalView() const { return m_generalView; }
    QWidget *appearanceView() const { return m_appearanceView; }

    QTreeView *accountsTable() const { return m_accountsTable; }
    // Above the accounts: why the keyring cannot be read, or why the last
    // account signed in could not be stored; hidden while all is well.
    QLabel *keyringProblem() const { return m_keyringProblem; }
    // Shows the problems above the accounts, or hides them when there are
    // none. The pane grows by the lines they take, so that each shows whole
    // and the accounts keep their room.
    void setKeyringProblem(const QString &problem);
    QPushButton *addTwitterButton() const { return m_addTwitterButton; }
    QPushButton *addFacebookButton() const { return m_addFacebookButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *defaultButton() const { return m_defaultButton; }

    QDialog *nameSheet() const { return m_nameSheet; }
    QLineEdit *nameField() const { return m_nameField; }
    QPushButton *nameSignInButton() const { return m_nameSignInButton; }

    QComboBox *themeMenu() const { return m_themeMenu; }
    QComboBox *scrollerThemeMenu() const { return m_scrollerThemeMenu; }
    QComboBox *iconSetMenu() const { return m_iconSetMenu; }
    // What the icon-set menu's choice does: nothing until the next start.
    QLabel *iconSetNote() const { return m_iconSetNote; }
    QPushButton *applyButton() const { return m_applyButton; }
    MXGradientBox *gradientBox() const { return m_gradientBox; }
    MXListEnclosingView *previewListObjectView() const { return m_previewListObjectView; }

    // The height of the window's chrome: the window less its content.
    int chromeHeight();
    // The height a pane wants at the pane width.
    int paneHeight(int tag) const;

Q_SIGNALS:
    // The window is about to close (and hide).
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void makeToolbar();
    QWidget *makeAccountsView();
    QWidget *makeAppearanceView();
    void makeNameSheet();
    // The toolbar picture of that name; the desktop's icon theme supplies it.
    static QIcon toolbarIcon(const QString &name);

    QToolBar *m_toolbar = nullptr;
    QList<QAction *> m_toolbarItems;
    QWidget *m_windowView = nullptr;
    QWidget *m_accountsView = nullptr;
    MXGeneralPane *m_generalView = nullptr;
    QWidget *m_appearanceView = nullptr;
    QTreeView *m_accountsTable = nullptr;
    QLabel *m_keyringProblem = nullptr;
    QPushButton *m_addTwitterButton = nullptr;
    QPushButton *m_addFacebookButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    QPushButton *m_defaultButton = nullptr;
    QDialog *m_nameSheet = nullptr;
    QLineEdit *m_nameField = nullptr;
    QPushButton *m_nameSignInButton = nullptr;
    QComboBox *m_themeMenu = nullptr;
    QComboBox *m_scrollerThemeMenu = nullptr;
    QComboBox *m_iconSetMenu = nullptr;
    QLabel *m_iconSetNote = nullptr;
    QPushButton *m_applyButton = nullptr;
    MXGradientBox *m_gradientBox = nullptr;
    MXListEnclosingView *m_previewListObjectView = nullptr;
};
