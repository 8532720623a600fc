// A post's row: filled from its item, every control where the shared metrics
// put it, the buttons of each service, the like summary, a second binding
// after a theme change, and tear-down.
#include "controls/MXAnimatedButton.h"
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "core/MXBuiltInImages.h"
#include "core/MXMurmex.h"
#include "core/MXTheme.h"
#include "platform/MXUserDefaults.h"
#include "support/TempHome.h"
#include "timelines/MXAvatarView.h"
#include "timelines/MXListController.h"
#include "timelines/MXListEnclosingView.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListView.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXRowButton.h"
#include "timelines/MXSharedListController.h"
#include "timelines/MXTab.h"

#include <QJsonDocument>
#include <QLabel>
#include <QTest>

#include <cmath>

namespace {

// JSON written with single quotes, which read more easily in C++ text.
QJsonObject parse(const char *text)
{
    // Every single quote becomes a double quote before parsing, so no string in these literals can
    // hold an apostrophe; text that still fails to parse gives an empty object, because a null
    // document has an empty object.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

// A microblog status with the reply fields set; the reply-to screen name is what rowShowsTheItem
// expects on the extra line as " reply to carol", with its leading space.
QJsonObject status()
{
    return parse("{'id': 1234567890123456789, 'text': 'Reading http://example.com/a with @bob: #qt',"
                 " 'source': 'web', 'created_at': 'Tue Mar 02 10:15:30 +0000 2021',"
                 " 'in_reply_to_status_id': 5, 'in_reply_to_screen_name': 'carol',"
                 " 'user': {'screen_name': 'alice', 'name': 'Alice Liddell',"
                 " 'profile_image_url': 'http://127.0.0.1:9/alice.png'}}");
}

// A social-network post with id "1_2"; the likes text goes through the same quote rule, and a null
// pointer leaves the "likes" key out altogether.
QJsonObject post(const char *likes)
{
    QJsonObject p{{QStringLiteral("post_id"), QStringLiteral("1_2")}};
    if (likes)
        p.insert(QStringLiteral("likes"), parse(likes));
    return p;
}

// Without a hub the rows draw with the built-in theme.
double builtInBorder()
{
    // textIsWrappedWhereItWasMeasured builds its expected wrap width from this value rather than
    // from a fixed number, so it follows whatever border width the built-in theme carries.
    return double(MXTheme::builtIn()->borderWidth());
}

} // namespace

// Qt Test calls init before and cleanup after every test function, once for each data row, so each
// case gets a fresh home and fresh standard defaults.
class TestListViewController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void rowShowsTheItem();
    void controlsStandWhereTheLayoutSays_data();
    void controlsStandWhereTheLayoutSays();
    void rowTakesTheItemsFrameInTheList();
    void textIsWrappedWhereItWasMeasured();
    void microblogRowHasNoLikeButton();
    void socialRowHasNoActionsMenu();
    void likeSummary_data();
    void likeSummary();
    void postThatCannotBeLikedHidesTheButton();
    void bindingTwiceMakesNothingTwice();
    void unreadMarkerFollowsTheReadState();
    void releaseLetsGo();

private:
    // Created first in init and dropped last in cleanup, so it outlives every defaults object a
    // test makes.
    std::unique_ptr<TempHome> m_home;
};

void TestListViewController::init()
{
    m_home = std::make_unique<TempHome>();
    MXUserDefaults::resetStandard();
    // Offset mode 1 is the avatar-beside look in the layout data below; tests that need another
    // look overwrite this key themselves.
    MXUserDefaults::standard()->setObject(QStringLiteral("offsetMode"), 1);
}

void TestListViewController::cleanup()
{
    // The reverse of init: the defaults are reset while the temporary home still exists, then the
    // home goes.
    MXUserDefaults::resetStandard();
    m_home.reset();
}

void TestListViewController::rowShowsTheItem()
{
    // A null list controller makes this a plain microblog item, with no tab or service behind it.
    MXListObjectController item(nullptr, status());
    MXListViewController row;
    // The object is set before loadView, which fills the fields from it; the date is relative, so
    // a 2021 timestamp ends in "ago".
    row.setObject(&item);
    row.loadView();
    QCOMPARE(row.userField()->text(), QStringLiteral("Alice Liddell"));
    QCOMPARE(row.dateField()->text(), item.date());
    QVERIFY(row.dateField()->text().endsWith(QLatin1String("ago")));
    QCOMPARE(row.extraField()->text(), QStringLiteral(" reply to carol"));
    QCOMPARE(row.mainTextView()->text().string(), item.textContent().string());
    QCOMPARE(row.dateField()->alignment(), Qt::AlignRight);
    QCOMPARE(row.view()->controller(), &item);
    QCOMPARE(row.content(), item.content());
    // The row's content, its view's accessible description and the item's content are one and the
    // same text.
    QCOMPARE(row.view()->accessibleDescription(), item.content());
}

void TestListViewController::controlsStandWhereTheLayoutSays_data()
{
    // A theme with border width 2 and avatar size 48.
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<int>("textX");
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<int>("avatarX");
    // Worked from the avatar-beside row: with border 2 the text width is 583 − 48 − (2·2 + 32) − 5
    // = 494, the same formula textIsWrappedWhereItWasMeasured checks.
    QTest::newRow("avatar inside") << qint64(0) << 62 << 507 << 11;
    QTest::newRow("avatar beside") << qint64(1) << 79 << 494 << 6;
}

// A row 583 wide and 120 high. Frames are written y-up from the row's
// bottom edge and turned into the widget's terms here: y = 120 - (y + h).
void TestListViewController::controlsStandWhereTheLayoutSays()
{
    QFETCH(qint64, mode);
    QFETCH(int, textX);
    QFETCH(int, textWidth);
    QFETCH(int, avatarX);
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("twitterTab"), 0);
    defaults->setObject(QStringLiteral("facebookTab"), 0);
    defaults->setObject(QStringLiteral("offsetMode"), mode);
    MXMurmex hub;
    // The overlay sets only the border; the avatar size of 48 asserted next is not in it.
    hub.setCurrentTheme(std::make_shared<MXTheme>(QVariantMap{
        {QStringLiteral("border"), QVariantMap{{QStringLiteral("width"), 2.0}, {QStringLiteral("rounding"), 8}}}}));
    hub.sharedListController()->doInitialSetup();
    QCOMPARE(MXTheme::current()->imageSize(), 48);
    // Read after doInitialSetup, since that is where the shared controller computes its metrics
    // for the current theme.
    const float nameLine = hub.sharedListController()->textHeight();

    MXListObjectController item(nullptr, status());
    // The item's frame sets the row's size, as the size check after loadView shows.
    item.setFrame(QRectF(0, 0, 583, 120));
    MXListViewController row;
    row.setObject(&item);
    row.loadView();
    QCOMPARE(row.view()->size(), QSize(583, 120));
    // For example a 16-high button at y-up 10 lands at widget y 120 − (10 + 16) = 94.
    const auto widget = [](int x, int yUp, int w, int h) { return QRect(x, 120 - (yUp + h), w, h); };

    // The text from b + 28 up to where the name line and 2.5 b + 36 begin.
    const int textHeight = int(std::ceil(30 + 120 - (nameLine + 41))) - 30;
    // If the name line were 17 high, textHeight would be ceil(30 + 120 − 58) − 30 = 62 and the
    // text would start at widget y 120 − (30 + 62) = 28.
    QCOMPARE(row.mainTextView()->geometry(), widget(textX, 30, textWidth, textHeight));
    // The name just above the text, as wide as the date leaves it.
    const QSize name = row.userField()->fittedSize();
    const QSize date = row.dateField()->fittedSize();
    // The name sits one point above the top of the text; with the avatar beside, textX 79 and a
    // date 60 wide, it would be 583 − 79 − 75 = 429 wide.
    const int nameY = 30 + textHeight + 1;
    QCOMPARE(row.userField()->geometry(), widget(textX, nameY, 583 - textX - (date.width() + 15), name.height()));
    // The date's right edge 26 - 17 points in from the row's, centred on
    // the name line.
    QCOMPARE(row.dateField()->geometry().x(), 583 - 26 - (date.width() - 17));
    QCOMPARE(row.dateField()->geometry().center().y(), row.userField()->geometry().center().y());
    // The buttons from the right edge at y 10; microblog rows show the
    // favourite star where a post of the social network has its like
    // button.
    QCOMPARE(row.newTweet()->geometry(), widget(558, 10, 16, 16));
    // From the right the buttons step 20, 22 and 17 points apart, each 16 by 16.
    QCOMPARE(row.replyButton()->geometry(), widget(538, 10, 16, 16));
    QCOMPARE(row.likeButton()->geometry(), widget(516, 10, 16, 16));
    QCOMPARE(row.actionMenuButton()->geometry(), widget(499, 10, 16, 16));
    // The favourite star takes the like button's very spot; for an item with no list the star is
    // shown and the like button hidden.
    QCOMPARE(row.favoriteButton()->geometry(), widget(516, 10, 16, 16));
    QVERIFY(!row.favoriteButton()->isHidden());
    QVERIFY(row.likeButton()->isHidden());
    // The extra line beside the buttons, 82 points short of the text.
    QCOMPARE(row.extraField()->geometry().x(), textX);
    // Beside the avatar that is 494 − 82 = 412 wide.
    QCOMPARE(row.extraField()->width(), textWidth - 82);
    QCOMPARE(row.extraField()->geometry().center().y(), row.newTweet()->geometry().center().y());
    // Beside the bubble the avatar hangs 5 points under the row's top (y
    // 67); inside it, its top is 2 points under the name line's.
    const int avatarY = mode == 1 ? 67 : nameY + name.height() - 48 - 2;
    // Beside: y-up 67 gives widget y 120 − (67 + 48) = 5, the five points under the top.
    QCOMPARE(row.avatar()->geometry(), widget(avatarX, avatarY, 48, 48));
    // The indicator's right edge on the avatar's, at the buttons' height.
    QCOMPARE(row.specialIndicator()->geometry(), widget(avatarX + 48 - 16, 10, 16, 16));
    // Laid out again, nothing moves or grows.
    const QRect avatar = row.avatar()->geometry();
    const QRect text = row.mainTextView()->geometry();
    // A second layout pass must give the same frames, so setPositioning may be called any number
    // of times.
    row.setPositioning();
    QCOMPARE(row.avatar()->geometry(), avatar);
    QCOMPARE(row.mainTextView()->geometry(), text);
}

// The list is 400 high, so the y-up frame (y 1, height 120) becomes widget y 400 − 121 = 279.
void TestListViewController::rowTakesTheItemsFrameInTheList()
{
    MXListEnclosingView list(QRectF(0, 0, 583, 400));
    MXListObjectController item(nullptr, status());
    item.setFrame(QRectF(0, 1, 583, 120));   // the lowest row, y-up
    MXListViewController row;
    row.setObject(&item);
    row.loadView();
    row.view()->setParent(&list);
    // Positioning runs after the view has the list as its parent, the view whose height the y-up
    // frame is flipped against; rowFrame then reads the same y-up rectangle back.
    row.setPositioning();
    QCOMPARE(row.view()->geometry(), QRect(0, 400 - 121, 583, 120));
    QCOMPARE(list.rowFrame(row.view()), QRectF(0, 1, 583, 120));
    QVERIFY(!row.view()->isHidden());
}

// The shared metrics measure item texts at the row width less the avatar,
// the text width modifier, 5 and 30; the row lays its text out there too.
void TestListViewController::textIsWrappedWhereItWasMeasured()
{
    MXListObjectController item(nullptr, status());
    item.setFrame(QRectF(0, 0, 583, 120));
    MXListViewController row;
    row.setObject(&item);
    row.loadView();
    // With a border of 1 this would be 34, and the wrap width 583 − 48 − 34 − 5 − 30 = 466.
    const double modifier = 2 * builtInBorder() + 32;   // the avatar-beside look
    QCOMPARE(row.textWrapWidth(), 583.0 - 48 - modifier - 5 - 30);
    QCOMPARE(row.mainTextView()->wrapWidth(), row.textWrapWidth());
    // The view itself is 30 points wider than where its text wraps, rounded up to whole points.
    QCOMPARE(row.mainTextView()->width(), int(std::ceil(583 - 48 - modifier - 5)));
}

void TestListViewController::microblogRowHasNoLikeButton()
{
    // With no list behind it the item gets the microblog controls: action menu, reply icon,
    // left-aligned extra line.
    MXListObjectController item(nullptr, status());
    MXListViewController row;
    row.setObject(&item);
    row.loadView();
    QVERIFY(row.likeButton()->isHidden());
    QVERIFY(!row.actionMenuButton()->isHidden());
    QCOMPARE(row.replyButton()->image().cacheKey(), MXBuiltInImages::icon(QStringLiteral("SVReplyButton")).cacheKey());
    QCOMPARE(row.extraField()->alignment(), Qt::AlignLeft);
}

void TestListViewController::socialRowHasNoActionsMenu()
{
    MXTab tab;
    // Service 1 on the tab makes the list's items social-network posts: the comment icon, a like
    // button and a right-aligned like summary.
    tab.setService(1);
    MXListController list(&tab);
    MXListObjectController item(&list, post("{'count': 3, 'can_like': 1, 'user_likes': 0}"));
    MXListViewController row;
    row.setObject(&item);
    row.loadView();
    QVERIFY(row.actionMenuButton()->isHidden());
    QVERIFY(!row.likeButton()->isHidden());
    QCOMPARE(row.replyButton()->image().cacheKey(),
             MXBuiltInImages::icon(QStringLiteral("SVCommentButton")).cacheKey());
    QCOMPARE(row.extraField()->alignment(), Qt::AlignRight);
    QCOMPARE(row.extraField()->text(), QStringLiteral("3 people like this."));
    // user_likes 0 leaves the like button at the not-liked opacity, while the count of 3 gives the
    // summary.
    QCOMPARE(row.likeButton()->alphaValue(), MXListViewController::kNotLikedOpacity);
}

// The count arrives as a number or as a string; when user_likes is set the user's own like is
// taken off it, so "5" gives 5 − 1 = 4 others and 2 gives the singular "1 other person", while an
// unreadable or negative count leaves only "You like this.".
void TestListViewController::likeSummary_data()
{
    QTest::addColumn<QString>("likes");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("liked");
    QTest::newRow("one other") << "{'count': 1, 'can_like': 1, 'user_likes': 0}" << "1 person likes this." << false;
    QTest::newRow("seven others") << "{'count': '7', 'can_like': 1, 'user_likes': 0}" << "7 people like this."
                                  << false;
    QTest::newRow("nobody") << "{'count': 0, 'can_like': 1, 'user_likes': 0}" << "" << false;
    QTest::newRow("no count") << "{'can_like': 1}" << "" << false;
    // The count includes the user's own like.
    QTest::newRow("you, count 0") << "{'count': 0, 'can_like': 1, 'user_likes': 1}" << "You like this." << true;
    QTest::newRow("you, no count") << "{'can_like': 1, 'user_likes': 1}" << "You like this." << true;
    QTest::newRow("you alone") << "{'count': 1, 'can_like': 1, 'user_likes': 1}" << "You like this." << true;
    QTest::newRow("you, count as text") << "{'count': '1', 'can_like': 1, 'user_likes': 1}" << "You like this."
                                        << true;
    QTest::newRow("you and one") << "{'count': 2, 'can_like': 1, 'user_likes': 1}"
                                 << "You and 1 other person like this." << true;
    QTest::newRow("you and two") << "{'count': 3, 'can_like': 1, 'user_likes': 1}" << "You and 2 others like this."
                                 << true;
    QTest::newRow("you and four") << "{'count': '5', 'can_like': 1, 'user_likes': 1}"
                                  << "You and 4 others like this." << true;
    // The largest qint64 still works, because one is taken away from it and nothing is added.
    QTest::newRow("you and many") << "{'count': '9223372036854775807', 'can_like': 1, 'user_likes': 1}"
                                  << "You and 9223372036854775806 others like this." << true;
    QTest::newRow("you, count unreadable") << "{'count': 'many', 'can_like': 1, 'user_likes': 1}"
                                           << "You like this." << true;
    QTest::newRow("you, negative count") << "{'count': '-9223372036854775808', 'can_like': 1, 'user_likes': 1}"
                                         << "You like this." << true;
}

void TestListViewController::likeSummary()
{
    QFETCH(QString, likes);
    QFETCH(QString, summary);
    QFETCH(bool, liked);
    // Both outputs start at the wrong value, so the checks below prove likeSummary writes them;
    // every data row has can_like 1.
    bool isLiked = !liked;
    bool canLike = false;
    const QVariantMap map = parse(likes.toUtf8().constData()).toVariantMap();
    QCOMPARE(MXListViewController::likeSummary(map, &isLiked, &canLike), summary);
    QCOMPARE(isLiked, liked);
    QVERIFY(canLike);

    // In a row the summary is the extra line; without one the line stays empty.
    MXTab tab;
    tab.setService(1);
    MXListController list(&tab);
    // The same likes text inside a real post, to show the row's extra line, the item's like state
    // and the button's opacity agree with the static function.
    MXListObjectController item(&list, post(likes.toUtf8().constData()));
    MXListViewController row;
    row.setObject(&item);
    row.loadView();
    QCOMPARE(row.extraField()->text(), summary);
    QCOMPARE(item.alreadyLike(), liked);
    QCOMPARE(row.likeButton()->alphaValue(),
             liked ? MXListViewController::kLikedOpacity : MXListViewController::kNotLikedOpacity);
}

void TestListViewController::postThatCannotBeLikedHidesTheButton()
{
    MXTab tab;
    tab.setService(1);
    MXListController list(&tab);
    // Even with a count of 9, can_like 0 hides the button and leaves the summary line empty.
    MXListObjectController item(&list, post("{'count': 9, 'can_like': 0, 'user_likes': 0}"));
    MXListViewController row;
    row.setObject(&item);
    row.loadView();
    QVERIFY(row.likeButton()->isHidden());
    QCOMPARE(row.extraField()->text(), QString());
}

void TestListViewController::bindingTwiceMakesNothingTwice()
{
    MXListObjectController item(nullptr, status());
    MXListViewController row;
    row.setObject(&item);
    row.loadView();
    // Child widgets are counted after the first load, so a second awakeFromNib and loadView must
    // reuse the controls rather than add more.
    const int children = int(row.view()->children().size());
    row.awakeFromNib();
    row.loadView();
    QCOMPARE(int(row.view()->children().size()), children);
    QCOMPARE(row.userField()->text(), QStringLiteral("Alice Liddell"));
}

void TestListViewController::unreadMarkerFollowsTheReadState()
{
    MXListObjectController item(nullptr, status());
    MXListViewController row;
    row.setObject(&item);
    // The read state is set before loadView; newTweet serves as the unread marker, and
    // setPositioning reads the state again.
    item.setRead(false);
    row.loadView();
    QVERIFY(!row.newTweet()->isHidden());
    item.setRead(true);
    row.setPositioning();
    QVERIFY(row.newTweet()->isHidden());
}

void TestListViewController::releaseLetsGo()
{
    MXListEnclosingView list(QRectF(0, 0, 583, 400));
    MXListObjectController item(nullptr, status());
    MXListViewController row;
    row.setObject(&item);
    row.loadView();
    // A QPointer turns null when the view is destroyed, which lets the test watch the view outlive
    // prepRelease until deferred deletes run.
    QPointer<MXListView> view = row.view();
    view->setParent(&list);
    // prepRelease clears the object, the view and the field pointers and takes the view off its
    // parent, but deletes it only later.
    row.prepRelease();
    QVERIFY(!row.object());
    QVERIFY(!row.view());
    QVERIFY(!row.userField());
    QVERIFY(view && view->parentWidget() == nullptr);
    // Running the posted DeferredDelete events carries out the deleteLater, after which the
    // pointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(view.isNull());
    row.setPositioning();   // nothing left to lay out, and no crash
}

QTEST_MAIN(TestListViewController)
#include "tst_listviewcontroller.moc"
