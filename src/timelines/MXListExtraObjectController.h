#pragma once

#include "MXListView.h"

#include <QObject>
#include <QPointer>
#include <QString>

class MXListObjectController;
class QPushButton;

// The row under a social-network post that offers the comments the feed did
// not deliver: "Show 3 more comment(s)". Pressing it opens the post's
// comments in a tab of their own. The post's item makes and owns it; the list
// gives it a fixed height under the post's comments.
class MXListExtraObjectController : public QObject
{
    Q_OBJECT
public:
    static constexpr float kHeight = 30.0f;
    // The button stands inside the row's bubble, against its right edge.
    static constexpr int kButtonRightMargin = 15;
    static constexpr int kButtonHeight = 20;

    // count is the number of further comments as text; the object is not
    // kept.
    MXListExtraObjectController(const QString &count, QObject *object, QObject *parent = nullptr);
    ~MXListExtraObjectController() override;

    // Makes the row's widgets the first time and prepares them.
    void loadView();
    MXListView *view() const { return m_view; }
    void awakeFromNib();
    // Places the button for the row's size now.
    void setPositioning();

    // Opens the comments tab of the parent post.
    void show();
    void updateBackground() {}

    // The post (named apart from QObject's parent).
    MXListObjectController *parentItem() const;
    void setParentItem(MXListObjectController *parent);
    QString myString() const { return m_myString; }
    QPushButton *showButton() const { return m_showButton; }
    float height() const { return m_height; }
    void setHeight(float height) { m_height = height; }
    bool inView() const { return m_inView; }
    void setInView(bool inView) { m_inView = inView; }

private:
    QPointer<MXListObjectController> m_parent;
    QPointer<MXListView> m_view;
    QPushButton *m_showButton = nullptr;
    QString m_myString;
    float m_height = kHeight;
    bool m_inView = false;
};
