/*
 * Drives the "Show N more comment(s)" row under a post. loadView builds an MXListView with a flat
 * button child on its first call, and on every call awakeFromNib styles both from the current
 * theme and places the button. Clicking the button asks the current tab host to open a comments
 * tab for the parent item. The count string is shown exactly as given, and the constructor's
 * object argument is not used.
 */
#include "MXListExtraObjectController.h"

#include "MXListObjectController.h"
#include "MXListView.h"
#include "MXTabHost.h"
#include "core/MXTheme.h"

#include <QPushButton>

MXListExtraObjectController::MXListExtraObjectController(const QString &count, QObject *object, QObject *parent)
    : QObject(parent)
    , m_myString(count)
{
    Q_UNUSED(object);
}

MXListExtraObjectController::~MXListExtraObjectController()
{
    // The view is made without a parent, so the controller deletes it; the QPointer is null if the
    // view is already gone, and deleting null does nothing.
    delete m_view.data();
}

MXListObjectController *MXListExtraObjectController::parentItem() const
{
    return m_parent;
}

void MXListExtraObjectController::setParentItem(MXListObjectController *parent)
{
    m_parent = parent;
}

void MXListExtraObjectController::loadView()
{
    if (!m_view) {
        m_view = new MXListView;
        m_view->setController(this);
        m_showButton = new QPushButton(m_view);
        m_showButton->setObjectName(QStringLiteral("showButton"));
        m_showButton->setFlat(true);
        m_showButton->setCursor(Qt::PointingHandCursor);
        connect(m_showButton, &QPushButton::clicked, this, &MXListExtraObjectController::show);
    }
    // This runs on every call, so loading again reapplies the theme to the existing view.
    awakeFromNib();
}

void MXListExtraObjectController::awakeFromNib()
{
    if (!m_view)
        return;
    const std::shared_ptr<MXTheme> theme = MXTheme::current();
    m_view->setComment(true);
    m_view->setNoOffset(true);
    m_view->setTargetTheme(theme);
    m_view->resetColors();
    QTextCharFormat style = theme->usernameAttributes();
    // Properties set by the comment username style override those of the plain username style.
    style.merge(theme->commentUsernameAttributes());
    m_showButton->setText(QStringLiteral("Show %1 more comment(s)").arg(m_myString));
    // resolve fills the attributes that the style leaves unset from the button's own font.
    m_showButton->setFont(style.font().resolve(m_showButton->font()));
    QPalette colours = m_showButton->palette();
    // The text colour changes only when the merged style sets a foreground colour; otherwise the
    // palette keeps its own.
    if (style.hasProperty(QTextFormat::ForegroundBrush))
        colours.setColor(QPalette::ButtonText, style.foreground().color());
    colours.setColor(QPalette::Button, theme->tweetBGColor());
    colours.setColor(QPalette::Window, theme->tweetBGColor());
    m_showButton->setPalette(colours);
    m_showButton->setAutoFillBackground(true);
    m_view->setAccessibleDescription(m_showButton->text());
    setPositioning();
}

// Right-aligned: the button is as wide as its title and ends near the
// bubble's right edge.
void MXListExtraObjectController::setPositioning()
{
    if (!m_view || !m_showButton)
        return;
    const int width = m_showButton->sizeHint().width();
    // The left inset is a floor, so in a view too narrow for the button, the button runs past the
    // right margin rather than past the inset.
    const int x = qMax(int(MXListView::kMoreCommentsLeftInset), m_view->width() - kButtonRightMargin - width);
    m_showButton->setGeometry(x, (m_view->height() - kButtonHeight) / 2, width, kButtonHeight);
}

void MXListExtraObjectController::show()
{
    MXTabHost *host = MXTabHost::current();
    // Without a tab host or a parent item, the click does nothing.
    if (host && m_parent)
        host->addNewTab(MXTabHost::CommentsTab, m_parent->objectID(), m_parent);
}
