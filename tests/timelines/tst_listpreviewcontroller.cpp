// The sample row of the appearance pane: what it shows of a status, where its
// controls stand for each look and border, its height, its links that lead
// nowhere, and a reload with another previewed theme.
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "support/TestAnswers.h"
#include "support/TestWait.h"
#include "support/UrlCatcher.h"
#include "timelines/MXAvatarView.h"
#include "timelines/MXListPreviewController.h"
#include "timelines/MXListView.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXRowButton.h"

#include <QFontMetricsF>
#include <QJsonDocument>
#include <QTextDocument>
#include <QLabel>
#include <QTest>

#include <cmath>

namespace {

QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

// The preferences' sample status.
QJsonObject sample()
{
    return parse("{'user': {'profile_image_url': 'http://127.0.0.1:9/default.png', 'name': 'Test User'},"
                 " 'text': 'This is a test message in the Preferences window. Here are some @replies and #tags"
                 " for your previewing pleasure.', 'created_at': 'Tue May 11 23:16:47 +0000 2010'}");
}

MXListPreviewController::Geometry geometry(float border, qint64 mode)
{
    MXListPreviewController::Geometry g;
    g.width = 376.0f;
    g.height = 120.0f;
    g.borderWidth = border;
    g.imageSize = 48;
    g.offsetMode = mode;
    g.name = QSizeF(70, 15);
    g.date = QSizeF(90, 14);
    g.extra = QSizeF(0, 13);
    g.textHeight = 16.0f;
    g.button = QSizeF(16, 16);
    g.indicator = QSizeF(16, 16);
    g.avatar = QSizeF(48, 48);
    return g;
}

// A theme file's dictionary with another border width.
std::shared_ptr<MXTheme> themeWithBorder(double width)
{
    return std::make_shared<MXTheme>(QVariantMap{
        {QStringLiteral("border"), QVariantMap{{QStringLiteral("rgb"), QStringLiteral("0.2,0.4,0.6")},
                                               {QStringLiteral("width"), width},
                                               {QStringLiteral("rounding"), 6}}},
        {QStringLiteral("background"), QVariantMap{{QStringLiteral("table"), QVariantMap{{QStringLiteral("rgb"), QStringLiteral("0.9,0.9,0.9")}}},
                                                   {QStringLiteral("row"), QVariantMap{{QStringLiteral("rgb"), QStringLiteral("1,0.5,0")}}}}},
    });
}

} // namespace

class TestListPreviewController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void sampleStatusShowsItsParts();
    void extraLine_data();
    void extraLine();
    void linksCarryTheirOwnValues();
    void clickingALinkChangesNothing();
    void layoutFollowsLookAndBorder_data();
    void layoutFollowsLookAndBorder();
    void heightFollowsTheWrappedText();
    void reloadTakesThePreviewedTheme();
    void avatarComesThroughTheImageCache();
    void unreadableDateLeavesNoTime();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<MXMurmex> m_hub;
};

void TestListPreviewController::init()
{
    m_home = std::make_unique<TempHome>();
    MXUserDefaults::resetStandard();
    MXUserDefaults::standard()->setObject(QStringLiteral("offsetMode"), 1);
}

void TestListPreviewController::cleanup()
{
    m_hub.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MXUserDefaults::resetStandard();
    m_home.reset();
}

// The built-in theme (border width 1, avatar size 48), the avatar beside the
// bubble, in a sample row 376 wide and 120 high.
void TestListPreviewController::sampleStatusShowsItsParts()
{
    MXListPreviewController row(this, sample());
    row.loadView();
    row.view()->resize(376, 120);
    row.setPositioning();
    QCOMPARE(row.userField()->text(), QStringLiteral("Test User"));
    // The sample's date, 28-day months ago.
    const QDateTime written(QDate(2010, 5, 11), QTime(23, 16, 47), Qt::UTC);
    const qint64 months = written.secsTo(QDateTime::currentDateTimeUtc()) / (28 * 86400);
    QCOMPARE(row.dateField()->text(), QStringLiteral("%1 months ago").arg(months));
    QCOMPARE(row.extraField()->text(), QString());
    QVERIFY(row.specialIndicator()->isHidden());
    QVERIFY(!row.likeButton());
    QVERIFY(!row.retweet());
    QVERIFY(!row.message());
    QVERIFY(row.alreadyLoaded());
    QVERIFY(row.view()->isPreview());
    QCOMPARE(row.view()->controller(), &row);
    QCOMPARE(row.dateField()->alignment(), Qt::AlignRight);
    // The text with its one mention and one tag, each a link in its style.
    const MXAttributedText &text = row.mainTextView()->text();
    const QString plain = text.string();
    QCOMPARE(plain, sample().value(QLatin1String("text")).toString());
    const auto theme = MXTheme::builtIn();
    const qsizetype mention = plain.indexOf(QLatin1String("@replies"));
    const qsizetype tag = plain.indexOf(QLatin1String("#tags"));
    QCOMPARE(text.anchorAt(mention + 1), QStringLiteral("replies"));
    QCOMPARE(text.anchorAt(tag + 1), QStringLiteral("#tags"));
    QCOMPARE(text.formatAt(mention + 1).foreground(), theme->replyAttributes().foreground());
    QCOMPARE(text.formatAt(tag + 1).foreground(), theme->hashAttributes().foreground());
    QCOMPARE(text.anchorAt(plain.indexOf(QLatin1String("test message"))), QString());
    QCOMPARE(text.formatAt(0).foreground(), theme->mainAttributes().foreground());
    // Where the controls stand, y-up from the row's bottom edge, turned
    // into the widget's terms: text at x b + s + 29, b + 28 up, as wide as
    // 376 - s - (2b + 32); the avatar at x 10 - (52 - s), 3 points lower
    // than b + 5 under the top; the buttons at W - floor(b + 21), - 39 and
    // - 78, floor(b + 8) up.
    const auto widget = [](int x, int yUp, int w, int h) { return QRect(x, 120 - (yUp + h), w, h); };
    QCOMPARE(row.mainTextView()->x(), 78);
    QCOMPARE(row.mainTextView()->width(), 294);
    QCOMPARE(row.mainTextView()->geometry().bottom(), 120 - 29 - 1);
    QCOMPARE(row.avatar()->geometry(), widget(6, 120 - 54 - 3, 48, 48));
    QCOMPARE(row.newTweet()->geometry(), widget(354, 9, 16, 16));
    QCOMPARE(row.replyButton()->geometry(), widget(336, 9, 16, 16));
    QCOMPARE(row.actionMenuButton()->geometry(), widget(297, 9, 16, 16));
    QCOMPARE(row.userField()->x(), 78);
    // The name line just above the text.
    const int gap = row.mainTextView()->y() - (row.userField()->geometry().bottom() + 1);
    QVERIFY2(gap >= 0 && gap <= 2, qPrintable(QString::number(gap)));
    QCOMPARE(row.dateField()->geometry().right() + 1, 376 - 25 + 17);
    // Set up again, still no like button and no second set of controls.
    const int children = int(row.view()->children().size());
    row.awakeFromNib();
    QCOMPARE(int(row.view()->children().size()), children);
}

void TestListPreviewController::extraLine_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("indicator");
    QTest::newRow("repost") << "{'user': {'name': 'Reposter'}, 'text': 'x', 'source': 'web',"
                               " 'retweeted_status': {'user': {'name': 'Author'}, 'text': 'y', 'source': 'web'}}"
                            << "RT by Reposter" << true;
    QTest::newRow("reply") << "{'user': {'name': 'A'}, 'text': 'x', 'source': 'web',"
                              " 'in_reply_to_screen_name': 'bob', 'in_reply_to_status_id': 7}"
                           << " reply to bob" << false;
    QTest::newRow("reply without id") << "{'user': {'name': 'A'}, 'text': 'x', 'source': 'web',"
                                         " 'in_reply_to_screen_name': 'bob', 'in_reply_to_status_id': null}"
                                      << " (sent via web)" << false;
    QTest::newRow("anchor source")
        << "{'user': {'name': 'A'}, 'text': 'x', 'source': '<a href=\\'http://c.example\\'>Client</a>'}"
        << " (sent via Client)" << false;
    QTest::newRow("broken anchor") << "{'user': {'name': 'A'}, 'text': 'x', 'source': '<a href>ab'}"
                                   << " (sent via <a href>ab)" << false;
    QTest::newRow("direct message") << "{'sender': {'name': 'Sender'}, 'text': 'x'}" << "" << false;
}

void TestListPreviewController::extraLine()
{
    QFETCH(QString, status);
    QFETCH(QString, extra);
    QFETCH(bool, indicator);
    MXListPreviewController row(this, parse(status.toUtf8().constData()));
    row.loadView();
    QCOMPARE(row.extraField()->text(), extra);
    QCOMPARE(!row.specialIndicator()->isHidden(), indicator);
    if (status.contains(QLatin1String("retweeted_status"))) {
        QCOMPARE(row.userField()->text(), QStringLiteral("Author"));
        QCOMPARE(row.mainTextView()->text().string(), QStringLiteral("y"));
    }
    if (status.contains(QLatin1String("sender"))) {
        QVERIFY(row.message());
        QCOMPARE(row.userField()->text(), QStringLiteral("Sender"));
    }
}

void TestListPreviewController::linksCarryTheirOwnValues()
{
    MXListPreviewController row(
        this, parse("{'user': {'name': 'A'}, 'text': 'See http://example.com/a @bob #qt https://secure.example/b.'}"));
    row.loadView();
    const MXAttributedText &text = row.storage();
    const QString plain = text.string();
    QCOMPARE(text.anchorAt(plain.indexOf(QLatin1String("example"))), QStringLiteral("http://example.com/a"));
    QCOMPARE(text.anchorAt(plain.indexOf(QLatin1String("secure"))), QStringLiteral("https://secure.example/b"));
    QCOMPARE(text.anchorAt(plain.indexOf(QLatin1String("@bob")) + 1), QStringLiteral("bob"));
    QCOMPARE(text.anchorAt(plain.indexOf(QLatin1String("#qt")) + 1), QStringLiteral("#qt"));
    QCOMPARE(text.anchorAt(0), QString());
    // The styles are the previewed theme's.
    const auto theme = MXTheme::builtIn();
    QCOMPARE(text.formatAt(plain.indexOf(QLatin1String("#qt"))).foreground(), theme->hashAttributes().foreground());
    QCOMPARE(text.formatAt(plain.indexOf(QLatin1String("@bob"))).foreground(), theme->replyAttributes().foreground());
}

void TestListPreviewController::clickingALinkChangesNothing()
{
    UrlCatcher browser;
    MXListPreviewController row(this, parse("{'user': {'name': 'A'}, 'text': '@bob'}"));
    row.loadView();
    row.view()->resize(376, 120);
    row.setPositioning();
    row.view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(row.view()));
    MXTextView *text = row.mainTextView();
    QPoint onLink;
    for (int x = 0; x < text->width() && onLink.isNull(); ++x) {
        if (!text->anchorAt(QPoint(x, 8)).isEmpty())
            onLink = QPoint(x, 8);
    }
    QVERIFY(!onLink.isNull());
    QVERIFY(row.textViewClickedOnLink(text->anchorAt(onLink)));
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, onLink);
    QTest::qWait(50);
    QVERIFY(browser.opened.isEmpty());
}

void TestListPreviewController::layoutFollowsLookAndBorder_data()
{
    QTest::addColumn<float>("border");
    QTest::newRow("no border") << 0.0f;
    QTest::newRow("border 1") << 1.0f;
    QTest::newRow("border 4") << 4.0f;
}

void TestListPreviewController::layoutFollowsLookAndBorder()
{
    QFETCH(float, border);
    const MXRowLayout::Frames beside = MXListPreviewController::layout(geometry(border, 1));
    const MXRowLayout::Frames inside = MXListPreviewController::layout(geometry(border, 0));
    const double b = border;
    // The avatar beside the bubble moves the text 13 points right and hangs
    // the avatar 3 points lower.
    QCOMPARE(beside.text.x() - inside.text.x(), 13.0);
    QCOMPARE(beside.text.x(), std::floor(b + 48 + 29));
    QCOMPARE(inside.avatar.y() - beside.avatar.y(), 3.0);
    QCOMPARE(beside.avatar.y(), std::floor(120 - std::floor(b + 48 + 5) - 3));
    // The text's bottom edge sits at b + 28, its height what the row leaves.
    QCOMPARE(beside.text.y(), std::floor(b + 28));
    QCOMPARE(beside.text.bottom(), std::ceil(b + 28 + 120 - (2.5 * b + 36 + 16)));
    // The buttons keep their places in both looks.
    for (const MXRowLayout::Frames &f : {beside, inside}) {
        QCOMPARE(f.unread.topLeft(), QPointF(376 - std::floor(b + 21), std::floor(b + 8)));
        QCOMPARE(f.reply.topLeft(), QPointF(376 - std::floor(b + 39), std::floor(b + 8)));
        QCOMPARE(f.actions.topLeft(), QPointF(376 - std::floor(b + 78), std::floor(b + 8)));
        QCOMPARE(f.date.right(), std::ceil(376 - std::floor(b + 24) + 17));
        QVERIFY(f.like.isNull());
    }
    // The indicator's right edge on the avatar's right edge.
    QCOMPARE(beside.indicator.right(), beside.avatar.right());
}

// The sample text wraps: the row is as tall as its wrapped text, measured 14
// points narrower than the width it is given less what the row keeps for the
// avatar (82 here), plus 2.5 b + 36 and the name line.
void TestListPreviewController::heightFollowsTheWrappedText()
{
    MXListPreviewController row(this, sample());
    row.loadView();
    row.view()->resize(376, 120);
    row.setPositioning();
    const float b = row.theme()->borderWidth();
    QCOMPARE(b, 1.0f);
    QCOMPARE(row.differential(), 82.0f);
    const float tall = row.rowHeightForWidth(366);
    QCOMPARE(row.height(), tall);
    QCOMPARE(row.mainTextView()->width(), 366 - 82 - 14);
    const int wrapped = row.mainTextView()->height();
    QCOMPARE(tall, 2.5f * b + 36.0f + float(wrapped) + row.textHeight());
    // More than two lines of the main font at that width, and what the text
    // needs there.
    const QFontMetricsF font(MXTheme::builtIn()->mainAttributes().font());
    QVERIFY2(wrapped > 2 * font.height(), qPrintable(QString::number(wrapped)));
    QCOMPARE(wrapped, int(std::ceil(row.mainTextView()->document()->size().height())));
    // Narrower, it wraps into more lines and the row grows by as much.
    const float narrow = row.rowHeightForWidth(266);
    QCOMPARE(row.mainTextView()->width(), 266 - 82 - 14);
    QVERIFY(row.mainTextView()->height() > wrapped);
    QCOMPARE(narrow - tall, float(row.mainTextView()->height() - wrapped));
}

void TestListPreviewController::reloadTakesThePreviewedTheme()
{
    MXUserDefaults::standard()->setObject(QStringLiteral("twitterTab"), 0);
    MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), 0);
    m_hub = std::make_unique<MXMurmex>();
    MXListPreviewController row(this, sample());
    row.loadView();
    row.view()->resize(376, 120);
    row.setPositioning();
    QCOMPARE(row.userField()->backgroundColor(), m_hub->currentTheme()->tweetBGColor());
    const float before = row.rowHeightForWidth(366);

    const std::shared_ptr<MXTheme> thick = themeWithBorder(4.0);
    m_hub->setPreviewTheme(thick);
    const std::shared_ptr<MXTheme> current = m_hub->currentTheme();
    row.awakeFromNib();
    row.setPositioning();
    QCOMPARE(row.view()->targetTheme(), thick);
    QCOMPARE(row.view()->borderWidth(), 4.0f);
    QCOMPARE(row.userField()->backgroundColor(), QColor::fromRgbF(1, 0.5, 0));
    QCOMPARE(row.mainTextView()->backgroundColor(), QColor::fromRgbF(1, 0.5, 0));
    // 2.5 points taller per point of border (the text is the same).
    const float after = row.rowHeightForWidth(366);
    const float b0 = current->borderWidth();
    QCOMPARE(after - before, 2.5f * (4.0f - b0));
    QCOMPARE(m_hub->currentTheme(), current);
    row.view()->hide();
    m_hub.reset();
}

void TestListPreviewController::avatarComesThroughTheImageCache()
{
    FakeWebService service;
    service.setResponse("GET", QStringLiteral("/default.png"),
                        FakeResponse::withBody("image/png", TestAnswers::png(Qt::red, QSize(24, 24))));
    m_hub = std::make_unique<MXMurmex>();
    QJsonObject status = sample();
    QJsonObject user = status.value(QLatin1String("user")).toObject();
    user.insert(QStringLiteral("profile_image_url"), service.baseUrl() + QStringLiteral("/default.png"));
    status.insert(QStringLiteral("user"), user);

    MXListPreviewController row(this, status);
    row.loadView();
    QVERIFY(TestWait::waitFor([&] { return row.avatar()->image().pixelColor(12, 12) == QColor(Qt::red); }));
    QCOMPARE(service.requestsTo("GET", QStringLiteral("/default.png")).size(), 1);
    // A reload prepares the kept picture again instead of fetching it anew.
    row.awakeFromNib();
    TestWait::settle(100);
    QCOMPARE(service.requestsTo("GET", QStringLiteral("/default.png")).size(), 1);
    QVERIFY(!row.avatar()->image().isNull());
    row.view()->hide();
}

void TestListPreviewController::unreadableDateLeavesNoTime()
{
    MXListPreviewController row(this, parse("{'user': {'name': 'A'}, 'text': 'x', 'created_at': 'yesterday'}"));
    row.loadView();
    QCOMPARE(row.dateField()->text(), QString());
}

QTEST_MAIN(TestListPreviewController)
#include "tst_listpreviewcontroller.moc"
