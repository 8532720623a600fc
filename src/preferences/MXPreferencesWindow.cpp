/*
 * Builds the preferences window: a toolbar of three checkable actions, one checked at a time, each
 * tagged with a pane. Below it, a central widget stacks the Accounts, General and Appearance panes
 * at a fixed width, all hidden at first. pane() maps a tag to its pane, and paneHeight() with
 * chromeHeight() give the heights a window needs to fit one. A window-modal sheet asks for a name
 * for a new Facebook account. A keyring problem, when set, grows the accounts pane by the height
 * of its text.
 */
#include "MXPreferencesWindow.h"

#include "core/MXBuiltInImages.h"

#include "MXGeneralPane.h"
#include "controls/MXGradientBox.h"
#include "controls/MXWrappingLabel.h"
#include "timelines/MXListEnclosingView.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 20;
constexpr int kNameSheetWidth = 360;

} // namespace

MXPreferencesWindow::MXPreferencesWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(tr("Preferences"));
    setObjectName(QStringLiteral("Preferences"));
    setUnifiedTitleAndToolBarOnMac(true);
    makeToolbar();
    m_windowView = new QWidget(this);
    m_windowView->setObjectName(QStringLiteral("windowView"));
    auto *container = new QVBoxLayout(m_windowView);
    container->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(m_windowView);
    // Made after m_windowView, which the panes take as their parent.
    m_accountsView = makeAccountsView();
    m_generalView = new MXGeneralPane(m_windowView);
    m_appearanceView = makeAppearanceView();
    // The cast gives the list one element type.
    for (QWidget *view : {m_accountsView, static_cast<QWidget *>(m_generalView), m_appearanceView}) {
        // The fixed width is also the width setKeyringProblem wraps the problem text to.
        view->setFixedWidth(kPaneWidth);
        view->hide();
        // Aligned top left, a pane keeps its fixed size instead of being stretched to the window.
        container->addWidget(view, 0, Qt::AlignTop | Qt::AlignLeft);
    }
    makeNameSheet();
}

QIcon MXPreferencesWindow::toolbarIcon(const QString &name)
{
    // The desktop's standard pictures, with our own where the icon theme has none.
    return MXBuiltInImages::systemImage(name);
}

void MXPreferencesWindow::makeToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("prefsToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // An action group is exclusive by default: checking one action unchecks the others.
    auto *group = new QActionGroup(this);
    const struct
    {
        const char *identifier;
        const char *image;
        int tag;
    } items[] = {
        {"Accounts", "NSUserAccounts", Accounts},
        {"General", "NSPreferencesGeneral", General},
        {"Appearance", "NSColorPanel", Appearance},
    };
    for (const auto &item : items) {
        // The identifier is both the source text translated for the label and, untranslated, the
        // object name toolbarItem() looks for.
        QAction *action = m_toolbar->addAction(toolbarIcon(QLatin1String(item.image)), tr(item.identifier));
        action->setObjectName(QLatin1String(item.identifier));
        action->setCheckable(true);
        // The tag links the action to its pane through pane().
        action->setProperty("tag", item.tag);
        group->addAction(action);
        m_toolbarItems.append(action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolbar);
}

QAction *MXPreferencesWindow::toolbarItem(const QString &identifier) const
{
    for (QAction *action : m_toolbarItems) {
        if (action->objectName() == identifier)
            return action;
    }
    return nullptr;
}

QWidget *MXPreferencesWindow::pane(int tag) const
{
    switch (tag) {
    case General: return m_generalView;
    case Appearance: return m_appearanceView;
    // Any other tag, Accounts included, gives the accounts pane.
    default: return m_accountsView;
    }
}

QWidget *MXPreferencesWindow::makeAccountsView()
{
    auto *view = new QWidget(m_windowView);
    view->setObjectName(QStringLiteral("accountsView"));
    // The base height; setKeyringProblem adds the problem's height to it.
    view->setFixedHeight(kAccountsHeight);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    // The keyring's own words and an account's name stand in the problems:
    // a long word in them wraps within the pane.
    m_keyringProblem = new MXWrappingLabel(view);
    m_keyringProblem->setObjectName(QStringLiteral("keyringProblem"));
    m_keyringProblem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_keyringProblem->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Hidden until setKeyringProblem is given a problem.
    m_keyringProblem->hide();
    layout->addWidget(m_keyringProblem);
    m_accountsTable = new QTreeView(view);
    m_accountsTable->setObjectName(QStringLiteral("accountsTable"));
    m_accountsTable->setRootIsDecorated(false);
    // The user can neither fold nor unfold the service groups, and no branch marks show.
    m_accountsTable->setItemsExpandable(false);
    // Rows may differ in height, as their size hints ask.
    m_accountsTable->setUniformRowHeights(false);
    m_accountsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_accountsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_accountsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_accountsTable->setIndentation(0);
    m_accountsTable->setFocusPolicy(Qt::NoFocus);
    m_accountsTable->header()->setStretchLastSection(true);
    layout->addWidget(m_accountsTable, 1);

    auto *buttons = new QHBoxLayout;
    m_addTwitterButton = new QPushButton(tr("Add Twitter…"), view);
    // The Twitter button carries its tag; the Facebook tag is on the name sheet's Sign In button
    // instead.
    m_addTwitterButton->setProperty("tag", kAddTwitterTag);
    m_addFacebookButton = new QPushButton(tr("Add Facebook…"), view);
    m_removeButton = new QPushButton(tr("Remove"), view);
    m_defaultButton = new QPushButton(tr("Make Default"), view);
    for (QPushButton *button : {m_addTwitterButton, m_addFacebookButton, m_removeButton, m_defaultButton})
        button->setAutoDefault(false);
    buttons->addWidget(m_addTwitterButton);
    buttons->addWidget(m_addFacebookButton);
    // The stretch sets the add buttons apart from Remove and Make Default.
    buttons->addStretch(1);
    buttons->addWidget(m_removeButton);
    buttons->addWidget(m_defaultButton);
    layout->addLayout(buttons);
    return view;
}

QWidget *MXPreferencesWindow::makeAppearanceView()
{
    auto *view = new QWidget(m_windowView);
    view->setObjectName(QStringLiteral("appearanceView"));
    view->setFixedHeight(kAppearanceHeight);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

    auto *themeLine = new QHBoxLayout;
    themeLine->addWidget(new QLabel(tr("Theme:"), view));
    m_themeMenu = new QComboBox(view);
    m_themeMenu->setObjectName(QStringLiteral("themeMenu"));
    m_themeMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    themeLine->addWidget(m_themeMenu, 1);
    m_applyButton = new QPushButton(tr("Apply"), view);
    m_applyButton->setAutoDefault(false);
    themeLine->addWidget(m_applyButton);
    layout->addLayout(themeLine);

    // The sample row under a timeline header, as a tab shows them.
    auto *sample = new QVBoxLayout;
    // No gap, so the header and the list touch as in a tab.
    sample->setSpacing(0);
    m_gradientBox = new MXGradientBox(view);
    m_gradientBox->setObjectName(QStringLiteral("gradientBox"));
    m_gradientBox->setHasGradient(true);
    m_gradientBox->setIsTop(true);
    m_gradientBox->setFixedSize(kPreviewWidth, kHeaderHeight);
    // The list's rectangle has the size the widget is fixed to.
    m_previewListObjectView = new MXListEnclosingView(QRectF(0, 0, kPreviewWidth, kPreviewHeight), view);
    m_previewListObjectView->setObjectName(QStringLiteral("previewListObjectView"));
    m_previewListObjectView->setAlt(true);
    m_previewListObjectView->setFixedSize(kPreviewWidth, kPreviewHeight);
    sample->addWidget(m_gradientBox);
    sample->addWidget(m_previewListObjectView);
    layout->addLayout(sample);

    auto *menus = new QFormLayout;
    m_scrollerThemeMenu = new QComboBox(view);
    m_scrollerThemeMenu->setObjectName(QStringLiteral("scrollerThemeMenu"));
    m_iconSetMenu = new QComboBox(view);
    m_iconSetMenu->setObjectName(QStringLiteral("iconSetMenu"));
    menus->addRow(tr("Scroller:"), m_scrollerThemeMenu);
    // Icons are loaded once, at start: said beside the menu, so that a new
    // choice that changes nothing yet does not look broken.
    auto *iconSetLine = new QHBoxLayout;
    iconSetLine->addWidget(m_iconSetMenu);
    m_iconSetNote = new QLabel(tr("Applies at the next start"), view);
    m_iconSetNote->setObjectName(QStringLiteral("iconSetNote"));
    // Disabled so it shows greyed, as a note rather than a control.
    m_iconSetNote->setEnabled(false);
    iconSetLine->addWidget(m_iconSetNote);
    iconSetLine->addStretch(1);
    menus->addRow(tr("Icon set:"), iconSetLine);
    layout->addLayout(menus);
    layout->addStretch(1);
    return view;
}

void MXPreferencesWindow::makeNameSheet()
{
    m_nameSheet = new QDialog(this);
    m_nameSheet->setObjectName(QStringLiteral("nameSheet"));
    m_nameSheet->setWindowTitle(tr("Add Facebook Account"));
    // Window-modal: it blocks this window only, not the rest of the program.
    m_nameSheet->setWindowModality(Qt::WindowModal);
    m_nameSheet->setFixedWidth(kNameSheetWidth);
    auto *layout = new QVBoxLayout(m_nameSheet);
    layout->addWidget(new QLabel(tr("A name for this account:"), m_nameSheet));
    m_nameField = new QLineEdit(m_nameSheet);
    m_nameField->setObjectName(QStringLiteral("nameField"));
    layout->addWidget(m_nameField);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(tr("Cancel"), m_nameSheet);
    cancel->setAutoDefault(false);
    m_nameSignInButton = new QPushButton(tr("Sign In…"), m_nameSheet);
    m_nameSignInButton->setProperty("tag", kAddFacebookTag);
    // Enter in the name field presses Sign In.
    m_nameSignInButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_nameSignInButton);
    layout->addLayout(buttons);
    // Only Cancel is wired here: it rejects the sheet.
    connect(cancel, &QPushButton::clicked, m_nameSheet, &QDialog::reject);
}

void MXPreferencesWindow::setKeyringProblem(const QString &problem)
{
    m_keyringProblem->setText(problem);
    // An empty problem hides the label and sets the pane back to its base height.
    m_keyringProblem->setVisible(!problem.isEmpty());
    int extra = 0;
    if (!problem.isEmpty()) {
        const QMargins margins = m_accountsView->layout()->contentsMargins();
        const int width = kPaneWidth - margins.left() - margins.right();
        // The label's height depends on its width: the pane's fixed width less the layout's side
        // margins, known here before the pane is shown. With margins of 20, a label that needs 34
        // pixels and a spacing of 6, the pane grows by 40.
        extra = m_keyringProblem->heightForWidth(width) + m_accountsView->layout()->spacing();
    }
    m_accountsView->setFixedHeight(kAccountsHeight + extra);
}

int MXPreferencesWindow::chromeHeight()
{
    // Laid out first: a window never shown has not placed its content yet.
    layout()->activate();
    // The window's height not given to the central widget, the toolbar's among it: a 400-pixel
    // window around a 320-pixel central widget gives 80.
    return height() - m_windowView->height();
}

int MXPreferencesWindow::paneHeight(int tag) const
{
    QWidget *view = pane(tag);
    // Accounts and Appearance have fixed heights, hence a minimum; General has none and is
    // measured by its size hint.
    const int wanted = view->minimumHeight() > 0 ? view->minimumHeight() : view->sizeHint().height();
    // Never less than the least the layout can hold.
    return qMax(wanted, view->minimumSizeHint().height());
}

void MXPreferencesWindow::closeEvent(QCloseEvent *event)
{
    // Sent before the base class handles the event.
    Q_EMIT closing();
    QMainWindow::closeEvent(event);
}
