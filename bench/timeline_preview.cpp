// Starts the whole program against a local fake service that answers with
// recorded timelines, with one stored microblogging account, so that the main
// window can be looked at (and screenshotted) without the real services.
//
//   timeline_preview [--theme NAME] [--offset-mode N] [--size WxH]
//                    [--resize WxH@MS] [--newer-after MS]
//                    [--shot FILE] [--miner-shot FILE] [--trends-shot FILE]
//                    [--tray-shot FILE] [--quit-after MS]
//
// The fake service also answers the trends and the short-link expansions; the
// meetup links of the recorded posts stand in for short links, the archive
// links for pictures, and the video site is the one they name.
//
// It needs a session keyring (run it under dbus-run-session with an unlocked
// gnome-keyring, as the test command does) and leaves the user's own
// settings alone: everything lives in a temporary HOME.
#include "support/TestFixtures.h"
#include "net/MXEndpoints.h"
#include "core/MXMurmex.h"
#include "core/MXBuiltInResources.h"
#include "core/MXPreferencesController.h"
#include "core/MXStatusBarController.h"
#include "platform/MXPropertyList.h"
#include "platform/MXSecretKeychainStore.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXTab.h"
#include "window/MXMinerController.h"
#include "window/MXWindowController.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

namespace {

const QString kHome = QStringLiteral("/1/statuses/home_timeline.json");
const QString kAvatars = QStringLiteral("/avatars/");
constexpr int kMinutesBetweenPosts = 7;
constexpr int kMinutesBetweenNewerPosts = 1;
constexpr int kAvatarSide = 96;

QString serviceDate(const QDateTime &when)
{
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd MMM dd HH:mm:ss +0000 yyyy"));
}

// The recorded statuses with their times moved up to now, newest first, so
// that the rows read "minutes ago" rather than years.
QJsonArray freshened(const QByteArray &recorded, int firstMinutesAgo, int spacing)
{
    QJsonArray statuses = QJsonDocument::fromJson(recorded).array();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        QJsonObject status = statuses.at(i).toObject();
        const int minutes = firstMinutesAgo + int(i) * spacing;
        status.insert(QStringLiteral("created_at"), serviceDate(now.addSecs(-60LL * minutes)));
        statuses[i] = status;
    }
    return statuses;
}

// A round picture in a colour of the name, with its first letter.
QByteArray avatarPicture(const QString &name)
{
    QImage picture(kAvatarSide, kAvatarSide, QImage::Format_ARGB32);
    const QColor colour = QColor::fromHsl(int(qHash(name) % 360), 150, 120);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(kAvatarSide / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, name.left(1).toUpper());
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

QString avatarFile(const QString &url)
{
    return QFileInfo(QUrl(url).path()).fileName();
}

void serveAvatars(FakeWebService &service, const QJsonArray &statuses)
{
    for (const QJsonValue &value : statuses) {
        for (const QJsonObject &status : {value.toObject(), value.toObject().value(QLatin1String("retweeted_status")).toObject()}) {
            const QString url = status.value(QLatin1String("user")).toObject().value(QLatin1String("profile_image_url")).toString();
            if (!url.isEmpty())
                service.setResponse("GET", kAvatars + avatarFile(url),
                                    FakeResponse::withBody("image/png", avatarPicture(avatarFile(url))));
        }
    }
}

void scriptService(FakeWebService &service, const QJsonArray &timeline)
{
    service.enqueueResponse("GET", kHome, FakeResponse::json(QJsonDocument(timeline).toJson()));
    service.setResponse("GET", kHome, FakeResponse::json("[]"));
    service.setResponse("GET", QStringLiteral("/1/direct_messages.json"), FakeResponse::json("[]"));
    service.setResponse("GET", QStringLiteral("/1/statuses/mentions.json"), FakeResponse::json("[]"));
    service.setResponse("GET", QStringLiteral("/1/alice/lists/subscriptions.json"), FakeResponse::json("{\"lists\":[]}"));
    service.setResponse("GET", QStringLiteral("/1/alice/lists.json"), FakeResponse::json("{\"lists\":[]}"));
    service.setResponse("GET", QStringLiteral("/1/saved_searches.json"), FakeResponse::json("[]"));
    serveAvatars(service, timeline);
    for (const char *stage : {"weekly", "daily", "current"}) {
        const QString name = QStringLiteral("trends_%1.json").arg(QLatin1String(stage));
        service.setResponse("GET", QStringLiteral("/trends/%1.json").arg(QLatin1String(stage)),
                            FakeResponse::json(TestFixtures::read(name)));
    }
    service.setHandler("GET", QStringLiteral("/v3/expand"), [](const RecordedRequest &request) {
        QJsonArray expand;
        for (const QString &link : request.query().allQueryItemValues(QStringLiteral("shortUrl"), QUrl::FullyDecoded))
            expand.append(QJsonObject{{QStringLiteral("short_url"), link},
                                      {QStringLiteral("long_url"), QStringLiteral("http://long.example.com/expanded/")
                                                                       + QUrl(link).path().mid(1)}});
        const QJsonObject answer{{QStringLiteral("status_code"), 200},
                                 {QStringLiteral("data"), QJsonObject{{QStringLiteral("expand"), expand}}}};
        return FakeResponse::json(QJsonDocument(answer).toJson());
    });
}

// Which of the recorded posts' links play the short links, pictures and
// videos the miner sorts out.
void assignLinkRoles()
{
    MXEndpoints::setUrl(MXEndpoints::Shortener1, QStringLiteral("http://meetup.example.com"));
    MXEndpoints::setUrl(MXEndpoints::Image1, QStringLiteral("http://archive.example.org"));
    MXEndpoints::setUrl(MXEndpoints::Video, QStringLiteral("http://video.example.org"));
}

// A view of the miner as its pop-up would show it.
void grabView(QWidget *view, const QString &file)
{
    if (!view || file.isEmpty())
        return;
    view->resize(460, 560);
    view->show();
    view->grab().save(file);
    view->hide();
}

// The first start's settings, with the look and window size asked for.
void writeSettings(const QString &theme, int offsetMode, const QSize &size)
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    const auto seed = MXPropertyList::readFile(MXBuiltInResources::defaultsPath());
    const QVariantMap values = seed.value.toMap();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        defaults->setObject(it.key(), it.value());
    if (!theme.isEmpty())
        defaults->setObject(QStringLiteral("selectedTheme"), theme);
    defaults->setObject(QStringLiteral("offsetMode"), offsetMode);
    defaults->setObject(QStringLiteral("twitterTab"), 1);
    defaults->setObject(QStringLiteral("facebookTab"), 0);
    defaults->setObject(QStringLiteral("defaultTwitterAccount"), QStringLiteral("alice"));
    defaults->setObject(MXWindowController::frameKey(),
                        QStringLiteral("40 40 %1 %2").arg(size.width()).arg(size.height()));
    defaults->synchronize();
}

bool storeAccount()
{
    QString error;
    MXSecretKeychainStore keyring;
    if (keyring.store(MXPreferencesController::kKeychainService, QStringLiteral("tw-alice"), QStringLiteral("Twitter"),
                      "preview-token,preview-secret", &error))
        return true;
    std::fprintf(stderr, "No session keyring to store the account in: %s\n", qPrintable(error));
    return false;
}

// Avatars from the fake service, until the image cache fetches them.
void fetchAvatarsFrom(const QString &base, QNetworkAccessManager *network)
{
    MXListViewController::setImageFetcher(
        [base, network](const QString &url, QObject *context, std::function<void(const QImage &)> done) {
            QNetworkReply *reply = network->get(QNetworkRequest(QUrl(base + kAvatars + avatarFile(url))));
            QObject::connect(reply, &QNetworkReply::finished, context, [reply, done] {
                done(QImage::fromData(reply->readAll()));
                reply->deleteLater();
            });
        });
}

} // namespace

int main(int argc, char *argv[])
{
    TempHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmex"));
    QCommandLineParser options;
    options.addHelpOption();
    options.addOptions({
        {QStringLiteral("theme"), QStringLiteral("Theme to use (\"Chrome\", \"Matte\", ...)."), QStringLiteral("name")},
        {QStringLiteral("offset-mode"), QStringLiteral("The offsetMode setting."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"), QStringLiteral("600x720")},
        {QStringLiteral("resize"), QStringLiteral("Resize the window to WxH after MS."), QStringLiteral("WxH@MS")},
        {QStringLiteral("newer-after"), QStringLiteral("Serve three newer posts and refresh after this long."),
         QStringLiteral("ms")},
        {QStringLiteral("shot"), QStringLiteral("Save the window's picture here before quitting."), QStringLiteral("file")},
        {QStringLiteral("miner-shot"), QStringLiteral("Save the miner's links, before quitting."), QStringLiteral("file")},
        {QStringLiteral("trends-shot"), QStringLiteral("Save the miner's trends, before quitting."), QStringLiteral("file")},
        {QStringLiteral("tray-shot"), QStringLiteral("Save the tray icon, before quitting."), QStringLiteral("file")},
        {QStringLiteral("quit-after"), QStringLiteral("Quit after this long."), QStringLiteral("ms")},
    });
    options.process(app);
    const QStringList size = options.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize windowSize(size.value(0).toInt(), size.value(1).toInt());

    FakeWebService service;
    MXEndpoints::setAllHosts(service.baseUrl());
    assignLinkRoles();
    scriptService(service, freshened(TestFixtures::read(QStringLiteral("preview_home_timeline.json")), 3, kMinutesBetweenPosts));
    writeSettings(options.value(QStringLiteral("theme")), options.value(QStringLiteral("offset-mode")).toInt(),
                  windowSize);
    if (!storeAccount())
        return 1;
    QNetworkAccessManager network;
    fetchAvatarsFrom(service.baseUrl(), &network);

    MXMurmex hub;
    if (options.isSet(QStringLiteral("newer-after"))) {
        QTimer::singleShot(options.value(QStringLiteral("newer-after")).toInt(), &hub, [&] {
            const QJsonArray newer =
                freshened(TestFixtures::read(QStringLiteral("preview_home_timeline_newer.json")), 0, kMinutesBetweenNewerPosts);
            serveAvatars(service, newer);
            service.enqueueResponse("GET", kHome, FakeResponse::json(QJsonDocument(newer).toJson()));
            // What the two-minute refresh timer does.
            if (MXTab *tab = hub.mainController() ? hub.mainController()->twitterTab() : nullptr)
                tab->updateTimeline();
        });
    }
    if (options.isSet(QStringLiteral("resize"))) {
        const QStringList resize = options.value(QStringLiteral("resize")).split(QLatin1Char('@'));
        const QStringList to = resize.value(0).split(QLatin1Char('x'));
        QTimer::singleShot(resize.value(1).toInt(), &hub, [&hub, to] {
            if (hub.mainController() && hub.mainController()->window())
                hub.mainController()->window()->resize(to.value(0).toInt(), to.value(1).toInt());
        });
    }
    if (options.isSet(QStringLiteral("quit-after"))) {
        QTimer::singleShot(options.value(QStringLiteral("quit-after")).toInt(), &hub, [&] {
            const QString shot = options.value(QStringLiteral("shot"));
            if (!shot.isEmpty() && hub.mainController() && hub.mainController()->window())
                hub.mainController()->window()->grab().save(shot);
            if (MXMinerController *miner = hub.minerController()) {
                // The first post selected, to show it below the list.
                QTreeView *links = miner->dataTable();
                links->selectionModel()->select(links->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                grabView(miner->mineView(), options.value(QStringLiteral("miner-shot")));
                miner->trendBar()->setCurrentIndex(MXMinerController::DailySegment);
                grabView(miner->trendView(), options.value(QStringLiteral("trends-shot")));
            }
            const QString tray = options.value(QStringLiteral("tray-shot"));
            if (!tray.isEmpty() && hub.barController())
                hub.barController()->picture(2.0).save(tray);
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
