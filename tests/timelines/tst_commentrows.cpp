// Comment rows, the more-comments row and the picture strip: their geometry,
// a strip that gets its pictures before it has a height, and a strip of a
// post that names thousands of pictures.
#include "net/MXEndpoints.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "support/TestAnswers.h"
#include "support/TestWait.h"
#include "timelines/MXImagesView.h"
#include "timelines/MXListChildController.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

QImage blank(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    return picture;
}

// Media entries naming that many pictures of the service.
QJsonArray manyPictures(const QString &base, int count)
{
    QJsonArray media;
    for (int n = 0; n < count; ++n)
        media.append(QJsonObject{{"type", "photo"}, {"src", base + QStringLiteral("/p/%1.png").arg(n)}});
    return media;
}

// Every picture of the service, with the same answer.
void serveEveryPicture(FakeWebService &service, const FakeResponse &answer)
{
    service.setFallbackHandler([answer](const RecordedRequest &) { return answer; });
}

} // namespace

class TestCommentRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commentRowLayout_data();
    void commentRowLayout();
    void commentRowHeight_data();
    void commentRowHeight();
    void stripPlacement_data();
    void stripPlacement();
    void stripWithoutHeightKeepsEveryPicture();
    void stripFetchesOnlyWhatItCanShow_data();
    void stripFetchesOnlyWhatItCanShow();
    void stripFetchesAFewAtATime();
    void stripLooksAtTheFirstHandfulOnly();
};

void TestCommentRows::commentRowLayout_data()
{
    QTest::addColumn<qint64>("offsetMode");
    QTest::addColumn<float>("textX");
    QTest::addColumn<float>("avaX");
    QTest::addColumn<float>("widthModifier");
    QTest::addColumn<QRectF>("text");
    QTest::addColumn<double>("nameY");
    QTest::addColumn<QPointF>("avatar");
    // Border 2, avatar 48 (a comment's 36), a row 583 x 80, name and date 17 high.
    QTest::newRow("avatar beside the bubble") << qint64(1) << 79.0f << 6.0f << 36.0f << QRectF(109, 7, 466, 45) << 53.0
                                              << QPointF(24, 39);
    QTest::newRow("avatar inside the bubble") << qint64(0) << 62.0f << 11.0f << 23.0f << QRectF(80, 7, 479, 45) << 53.0
                                              << QPointF(29, 33);
}

void TestCommentRows::commentRowLayout()
{
    QFETCH(qint64, offsetMode);
    QFETCH(float, textX);
    QFETCH(float, avaX);
    QFETCH(float, widthModifier);
    QFETCH(QRectF, text);
    QFETCH(double, nameY);
    QFETCH(QPointF, avatar);
    MXListChildController::Metrics metrics;
    metrics.borderWidth = 2.0f;
    metrics.rowBorderWidth = 2.0f;
    metrics.themeImageSize = 48;
    metrics.imageSize = 36;
    metrics.textXOrigin = textX;
    metrics.avaXOrigin = avaX;
    metrics.textWidthModifier = widthModifier;
    metrics.offsetMode = offsetMode;
    const MXListChildController::Frames f =
        MXListChildController::layout(QSizeF(583, 80), metrics, QSizeF(120, 17), QSizeF(60, 17), QSizeF(36, 36));
    QCOMPARE(f.textHeight, 18.0f);
    QCOMPARE(f.text, text);
    QCOMPARE(f.name.y(), nameY);
    QCOMPARE(f.avatar.topLeft(), avatar);
    QCOMPARE(f.minHeight, 50.0f);
    // The date ends near the right edge, centred on the name line.
    QCOMPARE(f.date, QRectF(583 - 26 - (60 - 17), 53, 60, 17));
}

void TestCommentRows::commentRowHeight_data()
{
    QTest::addColumn<float>("measured");
    QTest::addColumn<float>("height");
    QTest::newRow("text taller than the avatar") << 30.0f << 68.0f;
    QTest::newRow("short text") << 10.0f << 68.0f;
    QTest::newRow("long text") << 100.0f << 135.0f;
}

void TestCommentRows::commentRowHeight()
{
    QFETCH(float, measured);
    QFETCH(float, height);
    QCOMPARE(MXListChildController::rowHeight(50.0f, 18.0f, measured, 2.0f), height);
}

void TestCommentRows::stripPlacement_data()
{
    QTest::addColumn<QList<QSize>>("pictures");
    QTest::addColumn<double>("stripHeight");
    QTest::addColumn<QList<QRect>>("placed");
    QTest::addColumn<float>("maxHeight");
    QTest::newRow("two small") << QList<QSize>{{40, 30}, {60, 50}} << 75.0 << QList<QRect>{{3, 0, 40, 30}, {46, 0, 60, 50}}
                               << 50.0f;
    QTest::newRow("tall one brought to the strip") << QList<QSize>{{400, 300}} << 75.0 << QList<QRect>{{3, 0, 100, 75}}
                                                   << 75.0f;
    QTest::newRow("exactly 150 kept") << QList<QSize>{{90, 150}} << 75.0 << QList<QRect>{{3, 0, 90, 150}} << 150.0f;
    QTest::newRow("strip not framed yet") << QList<QSize>{{400, 300}, {20, 10}} << 0.0
                                          << QList<QRect>{{3, 0, 100, 75}, {106, 0, 20, 10}} << 75.0f;
}

void TestCommentRows::stripPlacement()
{
    QFETCH(QList<QSize>, pictures);
    QFETCH(double, stripHeight);
    QFETCH(QList<QRect>, placed);
    QFETCH(float, maxHeight);
    QHash<QString, QImage> downloaded;
    for (qsizetype i = 0; i < pictures.size(); ++i)
        downloaded.insert(QString::number(i), blank(pictures.at(i).width(), pictures.at(i).height()));
    float tallest = -1.0f;
    const auto result = MXImagesView::place(downloaded, stripHeight, &tallest);
    QCOMPARE(result.size(), placed.size());
    for (qsizetype i = 0; i < result.size(); ++i) {
        QCOMPARE(result.at(i).first, QString::number(i));
        QCOMPARE(QRect(result.at(i).second.point.toPoint(), result.at(i).second.image.size()), placed.at(i));
    }
    QCOMPARE(tallest, maxHeight);
    // The originals stay as they came, for the next layout.
    QCOMPARE(downloaded.value("0").size(), pictures.first());
}

void TestCommentRows::stripWithoutHeightKeepsEveryPicture()
{
    TempHome home;
    FakeWebService service;
    MXEndpoints::reset();
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.01);
    service.setResponse("GET", "/a.png", FakeResponse::withBody("image/png", TestAnswers::png(Qt::blue, QSize(400, 300))));
    service.setResponse("GET", "/b.png", FakeResponse::withBody("image/png", TestAnswers::png(Qt::blue, QSize(40, 30))));
    service.setResponse("GET", "/c.png", FakeResponse::text("not a picture"));
    MXImagesView strip;
    QCOMPARE(strip.maxHeight(), 75.0f);
    strip.resize(500, 0);
    const QString base = service.baseUrl();
    strip.setImages(QJsonArray{QJsonObject{{"src", base + "/a.png"}}, QJsonObject{{"src", base + "/c.png"}},
                               QJsonObject{{"alt", "no picture here"}}, QJsonObject{{"src", base + "/b.png"}}});
    QVERIFY(TestWait::waitFor([&] { return strip.layout().size() == 2; }));
    TestWait::settle(50);
    // A picture that was no picture leaves its slot empty; the next moves left.
    QCOMPARE(strip.layout().value("0").image.size(), QSize(100, 75));
    QCOMPARE(strip.layout().value("3").point, QPointF(106, 0));
    QCOMPARE(strip.maxHeight(), 75.0f);
    QCOMPARE(service.requests().size(), 3);
    MXTimelineDelays::setScale(1.0);
}

// However many pictures a post names, its strip fetches them in order until
// those it has fill its width (the few still on their way come too), and
// goes on when it grows wider.
void TestCommentRows::stripFetchesOnlyWhatItCanShow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("filling");
    QTest::addColumn<int>("wider");
    QTest::addColumn<int>("fillingWider");
    // Pictures 120 wide stand 123 apart from x 3: 5 reach past 500, 9 past 1000.
    QTest::newRow("a row's strip") << 500 << 5 << 1000 << 9;
    QTest::newRow("a narrow one") << 100 << 1 << 500 << 5;
}

void TestCommentRows::stripFetchesOnlyWhatItCanShow()
{
    QFETCH(int, width);
    QFETCH(int, filling);
    QFETCH(int, wider);
    QFETCH(int, fillingWider);
    TempHome home;
    FakeWebService service;
    MXEndpoints::reset();
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.01);
    serveEveryPicture(service, FakeResponse::withBody("image/png", TestAnswers::png(Qt::blue, QSize(120, 60))));
    MXImagesView strip;
    strip.resize(width, 75);
    strip.show();
    strip.setImages(manyPictures(service.baseUrl(), 10000));
    const int atOnce = int(MXImagesView::kDownloadsAtOnce);
    QVERIFY(TestWait::waitFor([&] { return strip.layout().size() == filling + atOnce - 1; }));
    TestWait::settle(200);
    QCOMPARE(service.requestCount(), filling + atOnce - 1);
    QCOMPARE(strip.images().size(), filling + atOnce - 1);
    QCOMPARE(strip.layout().value(QString::number(filling - 1)).point.x(), 3.0 + 123.0 * (filling - 1));

    strip.resize(wider, 75);
    QVERIFY(TestWait::waitFor([&] { return strip.layout().size() == fillingWider + atOnce - 1; }));
    TestWait::settle(200);
    QCOMPARE(service.requestCount(), fillingWider + atOnce - 1);
    QCOMPARE(strip.imageData().size(), 10000);
    MXTimelineDelays::setScale(1.0);
}

void TestCommentRows::stripFetchesAFewAtATime()
{
    TempHome home;
    FakeWebService service;
    MXEndpoints::reset();
    // Delays as they are: a slow picture is slow, not timed out. It stays
    // slower than the quiet wait below in a slower build too.
    MXTimelineDelays::setScale(1.0);
    serveEveryPicture(service, TestAnswers::stalled(FakeResponse::withBody("image/png", TestAnswers::png(Qt::blue, QSize(20, 20))),
                                                    400 * TestWait::kSlowdown));
    MXImagesView strip;
    strip.resize(2000, 75);
    strip.show();
    strip.setImages(manyPictures(service.baseUrl(), 10000));
    QVERIFY(TestWait::waitFor([&] { return service.requestCount() > 0; }));
    TestWait::settle(250);
    QCOMPARE(service.requestCount(), int(MXImagesView::kDownloadsAtOnce));
    // As each arrives, the next goes out.
    QVERIFY(TestWait::waitFor([&] { return strip.images().size() == MXImagesView::kDownloadsAtOnce; }));
    QVERIFY(TestWait::waitFor([&] { return service.requestCount() == 2 * MXImagesView::kDownloadsAtOnce; }));
}

// A strip never framed knows no width: it looks at the first handful of
// entries, whatever they bring.
void TestCommentRows::stripLooksAtTheFirstHandfulOnly()
{
    TempHome home;
    FakeWebService service;
    MXEndpoints::reset();
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.01);
    serveEveryPicture(service, FakeResponse::text("not a picture"));
    MXImagesView strip;
    strip.setImages(manyPictures(service.baseUrl(), 10000));
    QVERIFY(TestWait::waitFor([&] { return service.requestCount() == MXImagesView::kMostPictures; }));
    TestWait::settle(300);
    QCOMPARE(service.requestCount(), int(MXImagesView::kMostPictures));
    QVERIFY(strip.images().isEmpty());
    MXTimelineDelays::setScale(1.0);
}

QTEST_MAIN(TestCommentRows)
#include "tst_commentrows.moc"
