/*
 * Checks MXListObjectController, the item a timeline row is built from, whether a status, repost,
 * reply, search hit, direct message or social post. It covers which names, text, source line,
 * links, flags, ids and dates the item reads, and how read state follows the hub's read dates. It
 * also covers how the text is styled, measured and spoken, how a search hit's avatar is fetched,
 * and how a failed picture is logged. initTestCase sets up one temporary home, one hub signed in
 * as alice with no main tabs, and one list shared by all tests; init puts preferences and read
 * dates back before each one. Fixtures are read fresh from their files on every call.
 */
#include "core/MXCollectionController.h"
#include "core/MXMurmex.h"
#include "core/MXTheme.h"
#include "net/MXEndpoints.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/MessageCapture.h"
#include "support/TempHome.h"
#include "support/TestFixtures.h"
#include "support/TestWait.h"
#include "timelines/MXListController.h"
#include "controls/MXTextView.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXSharedListController.h"
#include "timelines/MXTab.h"
#include "window/MXWindowController.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTest>
#include <QTextDocument>

namespace {

// Reads the named fixture on every call and returns its top level, array or object, so each test
// gets its own copy to edit.
QJsonValue fixture(const QString &name)
{
    const QJsonDocument document = QJsonDocument::fromJson(TestFixtures::read(name));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

QJsonObject homeStatus(int index)
{
    return fixture(QStringLiteral("home_timeline.json")).toArray().at(index).toObject();
}

QJsonObject searchHit(int index)
{
    // Search fixtures wrap their hits in a results array.
    return fixture(QStringLiteral("search.json")).toObject().value(QLatin1String("results")).toArray().at(index).toObject();
}

QJsonObject directMessage(int index)
{
    return fixture(QStringLiteral("direct_messages.json")).toArray().at(index).toObject();
}

// Takes the object by value, so the fixture copy passed in stays as it was and the edited one is
// returned.
QJsonObject withValue(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

// A 4 by 4 red PNG, small enough that the avatar test can check its exact size after download.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestListObjectController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void shapes_data();
    void shapes();
    void idsKeepEveryDigit_data();
    void idsKeepEveryDigit();
    void preferUsernamesShowsScreenNames();
    void replyNeedsAStatusId();
    void sourceLineNeedsTheSetting();
    void tweetSource_data();
    void tweetSource();
    void createdAtFallsBackToDate();
    void unreadableDateIsReadAndBlank();
    void readAgainstTheReadDateOfItsKind_data();
    void readAgainstTheReadDateOfItsKind();
    void textCarriesLinksMentionsAndTags();
    void ownPostsUseSelfStyles();
    void rowHeightFromSharedMetrics();
    void accessibleContent();
    void measuringFollowsTheText();
    void aLongPostIsMeasuredAndShownCut();
    void searchHitAvatarComesThroughItsOwnConnection();
    void socialText_data();
    void socialText();
    void failedPictureIsLoggedRedacted();

private:
    // Builds an item on the shared list and parents it there, so items pile up over the whole run
    // and go only in cleanupTestCase.
    MXListObjectController *make(const QJsonObject &dictionary);

    std::unique_ptr<TempHome> m_home;
    // Owned by hand: deleted in cleanupTestCase after the list that was built alongside it.
    MXMurmex *m_hub = nullptr;
    std::unique_ptr<MXListController> m_list;
};

void TestListObjectController::initTestCase()
{
    // Search hits of the fixtures point their avatars at a closed port.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.item.warning=false\nmurmex.keychain.warning=false"));
    m_home = std::make_unique<TempHome>();
    MXUserDefaults::resetStandard();
    MXEndpoints::reset();
    MXEndpoints::setUrl(MXEndpoints::Web, QStringLiteral("http://web.test"));
    // No main tabs: nothing here may reach the real service.
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("twitterTab"), 0);
    defaults->setObject(QStringLiteral("facebookTab"), 0);
    defaults->synchronize();
    m_hub = new MXMurmex;
    QVERIFY(m_hub->mainController()->tabArray().isEmpty());
    // Signs in as alice, which makes alice's posts count as the user's own for the self styles
    // tested below.
    m_hub->collectionController()->setTWSN(QStringLiteral("alice"));
    m_list = std::make_unique<MXListController>(nullptr);
}

void TestListObjectController::cleanupTestCase()
{
    // The list, and with it every item made by make, goes before the hub.
    m_list.reset();
    delete m_hub;
    MXUserDefaults::resetStandard();
    MXEndpoints::reset();
    m_home.reset();
}

void TestListObjectController::init()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Each test starts with real names shown and the source line on, whatever the previous test
    // set.
    defaults->setObject(QStringLiteral("preferUsernames"), 0);
    defaults->setObject(QStringLiteral("displaySource"), true);
    // Read dates of 09:30 for statuses and 09:00 for direct messages, put back before every test
    // because some tests move them.
    m_hub->setReadDate(QDateTime::fromString(QStringLiteral("2021-03-02T09:30:00Z"), Qt::ISODate));
    m_hub->setDMReadDate(QDateTime::fromString(QStringLiteral("2021-03-04T09:00:00Z"), Qt::ISODate));
}

MXListObjectController *TestListObjectController::make(const QJsonObject &dictionary)
{
    auto *item = new MXListObjectController(m_list.get(), dictionary);
    item->setParent(m_list.get());   // dropped with the list
    return item;
}

void TestListObjectController::shapes_data()
{
    QTest::addColumn<QJsonObject>("dictionary");
    QTest::addColumn<QString>("userID");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("sourceURL");
    QTest::addColumn<QString>("avatar");
    QTest::addColumn<QString>("flags");   // m message, r repost, f favourite, F following

    QTest::newRow("status") << homeStatus(0) << "alice" << "Alice Liddell"
                            << "Reading http://example.com/a?b=\"c\" with @bob_smith: #qt6 rocks!"
                            << " (sent via Example Client)" << "http://client.example.com/"
                            << "http://127.0.0.1:9/alice.png" << "fF";
    // A repost shows the original author and text, while its other line and source link name the
    // reposter.
    QTest::newRow("repost") << homeStatus(1) << "carol" << "Carol Ann" << "Original words by carol"
                            << "RT by Dave Jones" << "http://web.test/dave" << "http://127.0.0.1:9/carol.png" << "r";
    QTest::newRow("reply") << homeStatus(2) << "erin" << "Erin" << "@alice yes, see you there" << " reply to alice"
                           << "http://web.test/convo/alice/erin" << "http://127.0.0.1:9/erin.png" << "";
    QTest::newRow("search hit") << searchHit(0) << "frank" << "frank" << "Searching for #murmex & more"
                                << " (sent via Tool)" << "http://tool.example.com/" << "http://127.0.0.1:9/frank.png"
                                << "";
    // A direct message has no other line and no source link, and is flagged as a message.
    QTest::newRow("direct message") << directMessage(0) << "heidi" << "Heidi" << "Second message"
                                    << "" << "" << "http://127.0.0.1:9/heidi.png" << "mF";
}

void TestListObjectController::shapes()
{
    QFETCH(QJsonObject, dictionary);
    QFETCH(QString, userID);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, other);
    QFETCH(QString, sourceURL);
    QFETCH(QString, avatar);
    QFETCH(QString, flags);
    MXListObjectController *item = make(dictionary);
    QCOMPARE(item->userID(), userID);
    QCOMPARE(item->name(), name);
    QCOMPARE(item->textContent().string(), text);
    QCOMPARE(item->other(), other);
    QCOMPARE(item->sourceURL().toString(), sourceURL);
    QCOMPARE(item->avatarURL(), avatar);
    QCOMPARE(item->message(), flags.contains(QLatin1Char('m')));
    QCOMPARE(item->isRetweet(), flags.contains(QLatin1Char('r')));
    // hideSpecial is the reverse of the repost flag in every row.
    QCOMPARE(item->hideSpecial(), !flags.contains(QLatin1Char('r')));
    QCOMPARE(item->alreadyFav(), flags.contains(QLatin1Char('f')));
    QCOMPARE(item->alreadyFollow(), flags.contains(QLatin1Char('F')));
    QVERIFY(item->hasDate());
    // Every fixture date lies in the past, so each date reads as time ago.
    QVERIFY(item->date().endsWith(QLatin1String(" ago")));
}

void TestListObjectController::idsKeepEveryDigit_data()
{
    QTest::addColumn<QJsonObject>("dictionary");
    QTest::addColumn<QString>("objectID");
    // Expected ids are strings with every digit, so none may pass through a double on the way:
    // 2^53 + 1 and the largest 64-bit value would both round.
    QTest::newRow("number past 2^53") << homeStatus(0) << "1234567890123456789";
    QTest::newRow("2^53 + 1") << homeStatus(2) << "9007199254740993";
    QTest::newRow("largest 64-bit") << searchHit(0) << "9223372036854775807";
    QTest::newRow("text") << withValue(homeStatus(0), QStringLiteral("id"), QStringLiteral("77")) << "77";
    QJsonObject post = homeStatus(0);
    post.remove(QStringLiteral("id"));
    post.insert(QStringLiteral("post_id"), QStringLiteral("100_200"));
    // With no id key, post_id serves as the id, underscore and all.
    QTest::newRow("post_id when no id") << post << "100_200";
}

void TestListObjectController::idsKeepEveryDigit()
{
    QFETCH(QJsonObject, dictionary);
    QFETCH(QString, objectID);
    QCOMPARE(make(dictionary)->objectID(), objectID);
}

void TestListObjectController::preferUsernamesShowsScreenNames()
{
    MXUserDefaults::standard()->setObject(QStringLiteral("preferUsernames"), 1);
    // With preferUsernames at 1, names become screen names for statuses, reposts, search hits and
    // messages alike.
    QCOMPARE(make(homeStatus(0))->name(), QStringLiteral("alice"));
    MXListObjectController *repost = make(homeStatus(1));
    QCOMPARE(repost->name(), QStringLiteral("carol"));
    // The repost line names the reposter in full whatever the setting.
    QCOMPARE(repost->other(), QStringLiteral("RT by Dave Jones"));
    QCOMPARE(make(searchHit(1))->name(), QStringLiteral("grace"));
    QCOMPARE(make(directMessage(0))->name(), QStringLiteral("heidi"));
}

void TestListObjectController::replyNeedsAStatusId()
{
    // A reply whose in_reply_to_status_id is null falls back to the plain source line; this
    // fixture was sent via web, a source with no link.
    const QJsonObject orphan = withValue(homeStatus(2), QStringLiteral("in_reply_to_status_id"), QJsonValue::Null);
    MXListObjectController *item = make(orphan);
    QCOMPARE(item->other(), QStringLiteral(" (sent via web)"));
    QVERIFY(item->sourceURL().isEmpty());
}

void TestListObjectController::sourceLineNeedsTheSetting()
{
    MXUserDefaults::standard()->setObject(QStringLiteral("displaySource"), false);
    // With displaySource off the status's other line is empty, but a repost keeps its RT line.
    QVERIFY(make(homeStatus(0))->other().isEmpty());
    QCOMPARE(make(homeStatus(1))->other(), QStringLiteral("RT by Dave Jones"));
}

void TestListObjectController::tweetSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("url");
    // A bare client name goes into the line as it is, with no source link.
    QTest::newRow("client name") << "web" << " (sent via web)" << "";
    QTest::newRow("anchor") << "<a href=\"http://c.example/\" rel=\"nofollow\">Client</a>" << " (sent via Client)"
                            << "http://c.example/";
    // Escaped markup is unescaped to find the address, while the label keeps its entities: C &amp;
    // Co stays escaped in the line.
    QTest::newRow("escaped anchor") << "&lt;a href=&quot;http://c.example/x&quot;&gt;C &amp; Co&lt;/a&gt;"
                                    << " (sent via C &amp; Co)" << "http://c.example/x";
    // Only addresses starting with http become a source link; the label is still taken from the
    // anchor.
    QTest::newRow("anchor without http") << "<a href=\"/local\">Local</a>" << " (sent via Local)" << "";
    // The malformed rows below leave the whole source, markup and all, in the line and set no
    // link.
    QTest::newRow("no closing bracket") << "<a href=\"http://c.example/\"" << " (sent via <a href=\"http://c.example/\")"
                                        << "";
    QTest::newRow("no quote after address") << "<a href=x>Y</a>" << " (sent via <a href=x>Y</a>)" << "";
    QTest::newRow("too short after bracket") << "<a href=\"http://c.example/\">ab" << " (sent via <a href=\"http://c.example/\">ab)"
                                             << "";
}

void TestListObjectController::tweetSource()
{
    QFETCH(QString, source);
    QFETCH(QString, line);
    QFETCH(QString, url);
    // Any item will do; tweetSource both returns the line and sets the item's sourceURL, which is
    // read right after.
    MXListObjectController *item = make(directMessage(1));
    QCOMPARE(item->tweetSource(source), line);
    QCOMPARE(item->sourceURL().toString(), url);
}

void TestListObjectController::createdAtFallsBackToDate()
{
    QJsonObject post = homeStatus(0);
    post.remove(QStringLiteral("created_at"));
    // With created_at gone, the date key is parsed in the same format.
    post.insert(QStringLiteral("date"), QStringLiteral("Wed Mar 03 10:00:00 +0000 2021"));
    MXListObjectController *item = make(post);
    QVERIFY(item->hasDate());
    QCOMPARE(item->itemDate().toString(Qt::ISODate), QStringLiteral("2021-03-03T10:00:00Z"));
}

void TestListObjectController::unreadableDateIsReadAndBlank()
{
    // With no read date and an unreadable created_at, the item has no date, counts as read and
    // keeps a blank date text, even after setDate().
    m_hub->setReadDate(QDateTime());
    MXListObjectController *item =
        make(withValue(homeStatus(0), QStringLiteral("created_at"), QStringLiteral("yesterday")));
    QVERIFY(!item->hasDate());
    QVERIFY(!item->itemDate().isValid());
    QVERIFY(item->date().isEmpty());
    QVERIFY(item->read());
    item->setDate();
    QVERIFY(item->date().isEmpty());
}

void TestListObjectController::readAgainstTheReadDateOfItsKind_data()
{
    QTest::addColumn<QJsonObject>("dictionary");
    QTest::addColumn<bool>("read");
    // Read date 09:30 for statuses, 09:00 for messages.
    QTest::newRow("status later") << homeStatus(0) << false;
    QTest::newRow("status earlier") << homeStatus(2) << true;
    // A status dated exactly at the read date counts as read; one second later it does not.
    QTest::newRow("status at the read date") << withValue(homeStatus(0), QStringLiteral("created_at"),
                                                          QStringLiteral("Tue Mar 02 09:30:00 +0000 2021"))
                                             << true;
    QTest::newRow("status a second later") << withValue(homeStatus(0), QStringLiteral("created_at"),
                                                        QStringLiteral("Tue Mar 02 09:30:01 +0000 2021"))
                                           << false;
    // Messages are checked against the 09:00 message read date, not the 09:30 one.
    QTest::newRow("message at its read date") << directMessage(1) << true;
    QTest::newRow("message later") << directMessage(0) << false;
}

void TestListObjectController::readAgainstTheReadDateOfItsKind()
{
    QFETCH(QJsonObject, dictionary);
    QFETCH(bool, read);
    MXListObjectController *item = make(dictionary);
    QCOMPARE(item->read(), read);
    // A later read date makes it read on the next check.
    m_hub->setReadDate(QDateTime::fromString(QStringLiteral("2030-01-01T00:00:00Z"), Qt::ISODate));
    // The message read date moves too, so every row, message or status, must turn read.
    m_hub->setDMReadDate(m_hub->readDate());
    // checkRead compares again with the current dates; read state is not fixed when the item is
    // built.
    item->checkRead();
    QVERIFY(item->read());
}

void TestListObjectController::textCarriesLinksMentionsAndTags()
{
    MXListObjectController *item = make(homeStatus(0));
    const MXAttributedText &text = item->textContent();
    const QString plain = text.string();
    const qsizetype url = plain.indexOf(QLatin1String("http://"));
    const qsizetype mention = plain.indexOf(QLatin1Char('@'));
    const qsizetype tag = plain.indexOf(QLatin1Char('#'));
    // The address stops before the quote: neither the quote nor what follows belongs to the link.
    QCOMPARE(text.anchorAt(url), QStringLiteral("http://example.com/a?b="));
    QVERIFY(text.anchorAt(plain.indexOf(QLatin1Char('"'))).isEmpty());
    QCOMPARE(text.anchorAt(mention + 1), QStringLiteral("http://web.test/bob_smith"));
    // @bob_smith is 10 characters long, so mention + 10 is the colon, already outside the link.
    QVERIFY(text.anchorAt(mention + 10).isEmpty());   // the colon after the name
    // tag + 3 lies inside #qt6, whose link is a search for the tag.
    QCOMPARE(text.anchorAt(tag + 3), QStringLiteral("http://web.test/search?q=#qt6"));
    QCOMPARE(text.formatAt(mention).toolTip(), QStringLiteral("bob_smith"));
    // Links carry a pointing-hand cursor, stored in a custom format property.
    QCOMPARE(text.formatAt(url).property(MXAttributedText::kCursorProperty).toInt(), int(Qt::PointingHandCursor));
    // Styled as the theme says.
    const std::shared_ptr<MXTheme> theme = m_hub->currentTheme();
    QVERIFY(theme);
    QCOMPARE(text.formatAt(url).foreground(), theme->linkAttributes().foreground());
    QCOMPARE(text.formatAt(mention).foreground(), theme->replyAttributes().foreground());
    QCOMPARE(text.formatAt(tag).foreground(), theme->hashAttributes().foreground());
    // Alice is signed in: her own post's text takes the self colour over
    // the main style.
    QTextCharFormat ownMain = theme->mainAttributes();
    ownMain.merge(theme->mainAttributesSelf());
    QCOMPARE(text.formatAt(0).foreground(), ownMain.foreground());
    // The self style changes only the colour; the font is still the main style's.
    QCOMPARE(text.formatAt(0).font(), theme->mainAttributes().font());
    // Index 8 falls in the word yes, plain text of erin's reply, which keeps the main colour
    // because erin is not signed in.
    QCOMPARE(make(homeStatus(2))->textContent().formatAt(8).foreground(), theme->mainAttributes().foreground());
}

void TestListObjectController::ownPostsUseSelfStyles()
{
    MXSharedListController *shared = m_hub->sharedListController();
    MXListObjectController *own = make(homeStatus(0));      // alice is signed in
    MXListObjectController *other = make(homeStatus(2));
    QVERIFY(own->isSelf());
    QVERIFY(!other->isSelf());
    // Name and date styles come from the shared controller, in a self variant for own posts; the
    // other line takes the theme's source style.
    QCOMPARE(own->nameAttributes(), shared->nameAttributesSelf());
    QCOMPARE(other->nameAttributes(), shared->nameAttributes());
    QCOMPARE(own->dateAttributes(), shared->dateAttributesSelf());
    QCOMPARE(other->otherAttributes(), m_hub->currentTheme()->sourceAttributes());
}

void TestListObjectController::rowHeightFromSharedMetrics()
{
    MXSharedListController *shared = m_hub->sharedListController();
    MXListObjectController *item = make(homeStatus(2));
    // Before any measuring the row has its initial height.
    QCOMPARE(item->rowHeight(), MXListObjectController::kInitialRowHeight);
    item->rowHeightForWidth(44.6f);
    // The height is floor(textHeight + final height modifier + argument + 1), with textHeight and
    // the modifier from the shared controller.
    QCOMPARE(item->rowHeight(), std::floor(shared->textHeight() + shared->viewFinalHeightModifier() + 44.6f + 1.0f));
    // The modifier is above zero, so it really takes part in the sum.
    QVERIFY(shared->viewFinalHeightModifier() > 0.0f);
}

void TestListObjectController::accessibleContent()
{
    // The reposted status's text is replaced by two hashtags to hear how tags are spoken.
    MXListObjectController *repost = make(withValue(homeStatus(1), QStringLiteral("retweeted_status"),
                                                    withValue(homeStatus(1).value(QLatin1String("retweeted_status")).toObject(),
                                                              QStringLiteral("text"), QStringLiteral("#one and #two"))));
    repost->setDate(QStringLiteral("5 minutes ago"));
    // Each hashtag is read as tag: followed by its word; the author, reposter and date lead, each
    // part ending in punctuation.
    QCOMPARE(repost->content(), QStringLiteral("From Carol Ann retweeted by Dave Jones, 5 minutes ago. tag: one and tag: two."));
}

void TestListObjectController::measuringFollowsTheText()
{
    MXSharedListController *shared = m_hub->sharedListController();
    // Recomputes the shared widths before anything is measured.
    shared->noteSizeChanged();
    QVERIFY(shared->sizingWidth() > 100.0f);
    // Empty text still measures the minimum height.
    QCOMPARE(shared->heightForAttributedString(MXAttributedText()), MXSharedListController::kMinimumTextHeight);
    MXAttributedText longText(QStringLiteral("word ").repeated(300));
    longText.addAttributes(m_hub->currentTheme()->mainAttributes());
    const float tall = shared->heightForAttributedString(longText);
    QVERIFY(tall > 3 * MXSharedListController::kMinimumTextHeight);
    // The same text again measures the same: nothing is left over from before.
    QCOMPARE(shared->heightForAttributedString(longText), tall);
    // Comment measuring gives at least the height that normal measuring gives for the same text.
    QVERIFY(shared->commentHeightForAttributedString(longText) >= tall);
}

// A post of 200,000 characters keeps them all for reply, copy and the
// miner; its row measures and draws the first few thousand, in one layout.
void TestListObjectController::aLongPostIsMeasuredAndShownCut()
{
    // 12 + 5 × 40000 = 200,012 characters.
    const QString text = QStringLiteral("A long one: ") + QStringLiteral("word ").repeated(40000);
    MXListObjectController *item = make(withValue(homeStatus(0), QStringLiteral("text"), text));
    QCOMPARE(item->textContent().string(), text);
    MXSharedListController *shared = m_hub->sharedListController();
    shared->noteSizeChanged();
    const float height = shared->heightForAttributedString(item->textContent());
    // Builds the row's views, whose main text view is read next.
    item->prepareView();
    MXTextView *view = item->viewController()->mainTextView();
    view->setWrapWidth(double(shared->sizingWidth()));
    QTextDocument *drawn = view->document();
    // The view draws the very QTextDocument that laidOut returns for this width, so measuring and
    // drawing share one layout.
    QCOMPARE(drawn, item->textContent().laidOut(double(shared->sizingWidth())));
    QCOMPARE(float(drawn->size().height()), height);
    // The first kMostShown characters are shown, followed by an ellipsis, U+2026.
    QCOMPARE(drawn->toPlainText(), text.left(MXAttributedText::kMostShown) + QChar(0x2026));
    // The screen reader hears what the row shows.
    QVERIFY(item->content().size() < MXAttributedText::kMostShown + 200);
}

void TestListObjectController::searchHitAvatarComesThroughItsOwnConnection()
{
    FakeWebService service;
    service.setResponse("GET", QStringLiteral("/frank.png"), FakeResponse::withBody("image/png", pngBytes()));
    // Points frank's avatar at the fake service instead of the closed port given in the fixture.
    const QJsonObject hit =
        withValue(searchHit(0), QStringLiteral("profile_image_url"), service.baseUrl() + QStringLiteral("/frank.png"));
    MXListObjectController *item = make(hit);
    // Polls until the item's own download has produced a decoded image.
    QVERIFY(TestWait::waitFor([&] { return !item->avatarImage().isNull(); }));
    QCOMPARE(item->avatarImage().size(), QSize(4, 4));
    // Exactly one request for the picture reached the fake service.
    QCOMPARE(service.requestsTo("GET", QStringLiteral("/frank.png")).size(), 1);
    // A status's avatar is left to the shared image cache.
    make(homeStatus(0));
    TestWait::settle(50);
    // Still one request after a status item has had time to start any download of its own.
    QCOMPARE(service.requestCount(), 1);
}

// The text of a social-network post and its one link: what the attachment
// says (name, caption, description, the photo's words) and, only when it
// says nothing, the poster's message.
void TestListObjectController::socialText_data()
{
    QTest::addColumn<QByteArray>("post");   // JSON with single quotes
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("linkStart");
    QTest::addColumn<int>("linkLength");
    // Each row gives the post with single quotes, the expected text, and the link's address, start
    // and length; a length of 0 means no part is styled as a link.
    QTest::newRow("message alone") << QByteArray("{'message': 'Off to the lake'}") << "Off to the lake" << "" << 0 << 0;
    QTest::newRow("no message, no attachment") << QByteArray("{}") << "" << "" << 0 << 0;
    QTest::newRow("shared link: name, caption, description")
        << QByteArray("{'message': 'Look', 'attachment': {'name': 'Lake trip', 'caption': 'lake.example.com',"
                      " 'description': 'Photos of the weekend', 'href': 'http://lake.example.com/trip'}}")
        << "Lake trip\nlake.example.com\nPhotos of the weekend" << "http://lake.example.com/trip" << 0 << 9;
    // A caption equal to the name, or contained in it, is left out.
    QTest::newRow("caption repeating the name")
        << QByteArray("{'attachment': {'name': 'Lake trip', 'caption': 'Lake trip', 'href': 'http://a.example/x'}}")
        << "Lake trip" << "http://a.example/x" << 0 << 9;
    QTest::newRow("caption inside the name")
        << QByteArray("{'attachment': {'name': 'Lake trip', 'caption': 'Lake', 'href': 'http://a.example/x'}}")
        << "Lake trip" << "http://a.example/x" << 0 << 9;
    // Without a name, the caption is the first line and the linked part.
    QTest::newRow("caption alone is the linked part")
        << QByteArray("{'attachment': {'caption': 'a.example', 'description': 'More', 'href': 'https://a.example/'}}")
        << "a.example\nMore" << "https://a.example/" << 0 << 9;
    // A description never becomes the linked part, though the address is still returned.
    QTest::newRow("description alone stays unlinked")
        << QByteArray("{'attachment': {'description': 'Photos of the weekend', 'href': 'http://a.example/x'}}")
        << "Photos of the weekend" << "http://a.example/x" << 0 << 0;
    QTest::newRow("message linked when the attachment has only a link")
        << QByteArray("{'message': 'Look at this', 'attachment': {'href': 'http://a.example/x'}}") << "Look at this"
        << "http://a.example/x" << 0 << 12;
    // An address equal to the site base given to socialText is dropped.
    QTest::newRow("the site's bare home page is no link")
        << QByteArray("{'attachment': {'name': 'Home', 'href': 'http://social.test/'}}") << "Home" << "" << 0 << 0;
    // Only http and https addresses with a host count as links; the text stays either way.
    QTest::newRow("only web pages are links")
        << QByteArray("{'message': 'Run me', 'attachment': {'href': 'javascript:alert(1)'}}") << "Run me" << ""
        << 0 << 0;
    // A web scheme with no site behind it leads nowhere: no link to style.
    QTest::newRow("a web scheme alone is no link")
        << QByteArray("{'message': 'Nowhere', 'attachment': {'href': 'https://'}}") << "Nowhere" << "" << 0 << 0;
    QTest::newRow("a web scheme without a host is no link")
        << QByteArray("{'attachment': {'name': 'Lake', 'href': 'http:lake.example'}}") << "Lake" << "" << 0 << 0;
    QTest::newRow("a photo's address with no host is no link")
        << QByteArray("{'attachment': {'fb_object_type': 'photo', 'media': [{'alt': 'The pier', 'href': 'https:///p'}]}}")
        << "The pier" << "" << 0 << 0;
    // A photo with no words reads Photo Album, linked to its first picture's address.
    QTest::newRow("photo without words")
        << QByteArray("{'attachment': {'fb_object_type': 'photo', 'media': [{'alt': '',"
                      " 'href': 'http://social.test/photo.php?fbid=7', 'src': 'http://pics.example/7.jpg'}]}}")
        << "Photo Album" << "http://social.test/photo.php?fbid=7" << 0 << 11;
    // For photos and albums, the first picture's alt text replaces the poster's message.
    QTest::newRow("album with the photo's words")
        << QByteArray("{'message': 'Hidden', 'attachment': {'fb_object_type': 'album', 'media': [{'alt': 'The pier',"
                      " 'href': 'http://social.test/photo.php?fbid=8'}]}}")
        << "The pier" << "http://social.test/photo.php?fbid=8" << 0 << 8;
    QTest::newRow("photo whose first picture has no address")
        << QByteArray("{'attachment': {'fb_object_type': 'photo', 'media': [{'alt': 'The pier'}]}}") << "Photo Album"
        << "" << 0 << 0;
    // An href on the attachment itself takes precedence over the first picture's, and the name
    // then leads.
    QTest::newRow("a link in the attachment wins over the photo's")
        << QByteArray("{'attachment': {'fb_object_type': 'photo', 'name': 'Pier', 'href': 'http://a.example/p',"
                      " 'media': [{'alt': 'The pier', 'href': 'http://social.test/photo.php?fbid=8'}]}}")
        << "Pier" << "http://a.example/p" << 0 << 4;
    // Other object types ignore media and keep the message.
    QTest::newRow("media counts only for photos and albums")
        << QByteArray("{'message': 'A video', 'attachment': {'fb_object_type': 'video', 'media': [{'alt': 'Clip',"
                      " 'href': 'http://a.example/v'}]}}")
        << "A video" << "" << 0 << 0;
    QTest::newRow("the poster's words hide behind the attachment's")
        << QByteArray("{'message': 'My words', 'attachment': {'name': 'Their words'}}") << "Their words" << "" << 0
        << 0;
}

void TestListObjectController::socialText()
{
    QFETCH(QByteArray, post);
    QFETCH(QString, text);
    QFETCH(QString, link);
    QFETCH(int, linkStart);
    QFETCH(int, linkLength);
    // Turns the single quotes into double ones to get JSON; post is a local copy from QFETCH, so
    // editing it in place is harmless.
    const QJsonObject details = QJsonDocument::fromJson(post.replace('\'', '"')).object();
    // Only the empty post may parse to an empty object, so a mistyped row fails here instead of
    // passing unnoticed.
    QVERIFY(!details.isEmpty() || post == "{}");
    const MXListObjectController::SocialText social =
        MXListObjectController::socialText(details, QStringLiteral("http://social.test/"));
    QCOMPARE(social.text, text);
    QCOMPARE(social.link, link);
    QCOMPARE(int(social.linkStart), linkStart);
    QCOMPARE(int(social.linkLength), linkLength);
}

namespace {

// An item whose picture connections a test can fail by hand.
class FailingItem : public MXListObjectController
{
public:
    using MXListObjectController::MXListObjectController;
    using MXListObjectController::connectionDidFailWithError;
};

} // namespace

// The failure of a picture's download may quote its address, token and
// all: the line that reports it goes through the redaction, as every other.
void TestListObjectController::failedPictureIsLoggedRedacted()
{
    // Turns the item warnings back on, after initTestCase switched them off, so the one line can
    // be captured.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.item.warning=true\nmurmex.keychain.warning=false"));
    MessageCapture messages;
    // Lives on the stack and is built on the shared list; its picture failure handler is called by
    // hand.
    FailingItem item(m_list.get(), homeStatus(0));
    MXError error;
    error.domain = QStringLiteral("Network");
    error.code = 99;
    // The description quotes an address carrying an access token in its query.
    error.description = QStringLiteral(
        "Error transferring http://graph.test/42/picture?access_token=SECRET.TOKEN-42&type=square - gone");
    // No connection object is passed; only the error is reported.
    item.connectionDidFailWithError(nullptr, error);
    // Switches the warnings off again before any check can end the test early.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.item.warning=false\nmurmex.keychain.warning=false"));
    const QStringList lines = messages.texts(QStringLiteral("murmex.item"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(!lines.first().contains(QLatin1String("SECRET.TOKEN-42")), qPrintable(lines.first()));
    // The token goes, but the address up to its query stays readable.
    QVERIFY2(lines.first().contains(QLatin1String("http://graph.test/42/picture")), qPrintable(lines.first()));
}

// Runs each slot in order under a Qt application; the moc include builds the meta-object for the
// class declared in this file.
QTEST_MAIN(TestListObjectController)
#include "tst_listobjectcontroller.moc"
