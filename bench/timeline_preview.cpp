// Starts the whole program against a local fake service that answers with
// recorded timelines, with one stored microblogging account, so that the main
// window can be looked at (and screenshotted) without the real services.
//
//   timeline_preview [--theme NAME] [--offset-mode N] [--size WxH]
//                    [--resize WxH@MS] [--newer-after MS]
//                    [--compose empty|reply|long|picture [--send]]
//                    [--preview WxH]
//                    [--tabs] [--facebook] [--scroller NAME] [--filter TEXT]
//                    [--popup log|miner|trends|notifications]
//                    [--shot FILE --quit-after MS]
//
// --compose opens the composer from the "New Tweet" menu item (a reply the
// way a row's reply button does) and fills it; --send then presses its send
// button and prints what the fake service received. --preview opens the
// picture preview for a picture of that size served by the fake service.
// With either, --shot saves that window instead of the main one.
//
// --tabs opens four more tabs: bob's timeline (with unread posts), a search
// whose answer never comes (busy), alice's favourites and anna's timeline.
// --facebook shows the social network's main tab and the notifications
// button; --scroller picks the scroller theme; --filter opens the filter bar
// and types the text; --popup opens a footer pop-up, which the shot shows
// over the main window. The service reports its request allowance, and the
// mentions feed fails, so the log console has a red line.
//
// It needs a session keyring (run it under dbus-run-session with an unlocked
// gnome-keyring, as the test command does) and leaves the user's own
// settings alone: everything lives in a temporary HOME.
#include "support/TestFixtures.h"
#include "net/MXEndpoints.h"
#include "core/MXMurmex.h"
#include "core/MXBuiltInResources.h"
#include "core/MXPreferencesController.h"
#include "platform/MXPropertyList.h"
#include "platform/MXSecretKeychainStore.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXTab.h"
#include "window/MXPostWindow.h"
#include "window/MXModifierKeys.h"
#include "window/MXPreview.h"
#include "window/MXFilterBar.h"
#include "window/MXNotificationsPopUp.h"
#include "window/MXWindowController.h"
#include "window/controls/MXDragImageView.h"
#include "window/controls/MXFilterField.h"
#include "window/controls/MXNotificationsButton.h"
#include "window/controls/MXSegmentedControl.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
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
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

const QString kHome = QStringLiteral("/1/statuses/home_timeline.json");
const QString kAvatars = QStringLiteral("/avatars/");
constexpr int kMinutesBetweenPosts = 7;
constexpr int kMinutesBetweenNewerPosts = 1;
constexpr int kAvatarSide = 96;
// The main window has loaded its timeline by then.
constexpr int kComposeAfterMs = 1500;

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

// The service's request allowance, as it reports it with every answer.
FakeResponse withAllowance(FakeResponse answer)
{
    const QByteArray reset = QByteArray::number(QDateTime::currentSecsSinceEpoch() + 40 * 60);
    answer.headers.append(qMakePair(QByteArray("X-Ratelimit-Limit"), QByteArray("350")));
    answer.headers.append(qMakePair(QByteArray("X-Ratelimit-Remaining"), QByteArray("120")));
    answer.headers.append(qMakePair(QByteArray("X-Ratelimit-Reset"), QByteArray(reset)));
    return answer;
}

void scriptService(FakeWebService &service, const QJsonArray &timeline)
{
    service.enqueueResponse("GET", kHome, withAllowance(FakeResponse::json(QJsonDocument(timeline).toJson())));
    service.setResponse("GET", kHome, withAllowance(FakeResponse::json("[]")));
    service.setResponse("GET", QStringLiteral("/1/direct_messages.json"), FakeResponse::json("[]"));
    // A feed that fails, for the log console's red line.
    service.setResponse("GET", QStringLiteral("/1/statuses/mentions.json"),
                        FakeResponse::text("Bad gateway", 502));
    service.setResponse("GET", QStringLiteral("/1/alice/lists/subscriptions.json"), FakeResponse::json("{\"lists\":[]}"));
    service.setResponse("GET", QStringLiteral("/1/alice/lists.json"), FakeResponse::json("{\"lists\":[]}"));
    service.setResponse("GET", QStringLiteral("/1/saved_searches.json"), FakeResponse::json("[]"));
    serveAvatars(service, timeline);
}

// The first start's settings, with the look and window size asked for.
// What --tabs opens: bob's posts, a search that never answers, and two empty
// feeds.
void scriptMoreTabs(FakeWebService &service, const QJsonArray &posts)
{
    service.setHandler("GET", QStringLiteral("/1/statuses/user_timeline.json"), [posts](const RecordedRequest &request) {
        const bool bob = request.query().queryItemValue(QStringLiteral("id")) == QLatin1String("bob");
        return FakeResponse::json(bob && !request.query().hasQueryItem(QStringLiteral("since_id"))
                                      ? QJsonDocument(posts).toJson()
                                      : QByteArray("[]"));
    });
    FakeResponse never = FakeResponse::json("[]");
    never.stallMs = 10 * 60 * 1000;
    service.setResponse("GET", QStringLiteral("/search.json"), never);
    service.setResponse("GET", QStringLiteral("/1/favorites.json"), FakeResponse::json("[]"));
}

void openMoreTabs(MXWindowController *window)
{
    MXModifierKeys::setOverride([] { return MXModifierKeys::State{Qt::ShiftModifier, true, false}; });
    window->addNewTab(MXWindowController::UserTab, QStringLiteral("bob"));
    window->doSearch(QStringLiteral("#qt"));
    window->addNewTab(MXWindowController::FavoritesTab, QStringLiteral("alice"));
    window->addNewTab(MXWindowController::UserTab, QStringLiteral("anna"));
    MXModifierKeys::setOverride({});
}

// Opens a footer pop-up as a click on its button does.
void openPopUp(MXWindowController *window, const QString &which)
{
    if (which == QLatin1String("notifications")) {
        window->notificationsButton()->click();
        return;
    }
    const int segment = which == QLatin1String("miner") ? MXWindowController::MinerSegment
        : which == QLatin1String("trends")               ? MXWindowController::TrendsSegment
                                                         : MXWindowController::LogSegment;
    QTest::mouseClick(window->segmentButton(), Qt::LeftButton, {}, window->segmentButton()->segmentRect(segment).center());
}

// The main window with its open pop-ups drawn where they stand on screen.
QImage windowWithPopUps(MXWindowController *window)
{
    QMainWindow *main = window->window();
    const QRect frame = main->geometry();
    QRect area = frame;
    for (MXNotificationsPopUp *popUp : {window->segmentWindow(), window->notificationsWindow()}) {
        if (popUp)
            area = area.united(popUp->geometry());
    }
    QImage canvas(area.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(0x50, 0x58, 0x60));
    QPainter painter(&canvas);
    painter.drawImage(frame.topLeft() - area.topLeft(), main->grab().toImage());
    for (MXNotificationsPopUp *popUp : {window->segmentWindow(), window->notificationsWindow()}) {
        if (!popUp)
            continue;
        // Only the pop-up's own shape shows on screen.
        painter.save();
        painter.translate(popUp->geometry().topLeft() - area.topLeft());
        painter.setClipRegion(popUp->mask().isEmpty() ? QRegion(popUp->rect()) : popUp->mask());
        painter.drawImage(0, 0, popUp->grab().toImage());
        painter.restore();
    }
    return canvas;
}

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

QAction *menuAction(MXMurmex &hub, const QString &title)
{
    for (QMenu *menu : hub.mainMenu()) {
        for (QAction *action : menu->actions()) {
            if (action->text() == title)
                return action;
        }
    }
    return nullptr;
}

void dropPicture(MXPostWindow *composer, const QString &folder)
{
    const QString path = folder + QStringLiteral("/harbour.evening.png");
    QImage picture(320, 240, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(0xf2, 0x9e, 0x4c));
    sky.setColorAt(1, QColor(0x2a, 0x6f, 0xb8));
    painter.fillRect(picture.rect(), sky);
    painter.end();
    picture.save(path, "PNG");
    composer->toggleDrawer(composer->uploadButton());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    // Straight to the well, as the window system's drag would hand it on.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject *>(composer->imageDrop())->event(&drop);
}

// Opens the composer as the user would and fills it for the mode asked for.
MXPostWindow *compose(MXMurmex &hub, const QString &mode, const QString &folder)
{
    MXPostWindow *composer = nullptr;
    if (mode == QLatin1String("reply")) {
        composer = new MXPostWindow;
        composer->loadWindow();
        composer->setUser(QStringLiteral("Bob Example"));
        composer->setUserID(QStringLiteral("bob"));
        composer->setReplyID(QStringLiteral("1234567890123456789"));
        composer->setType(MXPostWindow::Reply);
        composer->addToEditField(QStringLiteral("Agreed, see #qt and http://example.com/notes"));
    } else if (QAction *newTweet = menuAction(hub, QStringLiteral("New Tweet"))) {
        newTweet->trigger();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<MXPostWindow *>(window))
                composer = found;
        }
    }
    if (!composer)
        return nullptr;
    if (mode == QLatin1String("long"))
        composer->addToEditField(QStringLiteral("A long thought about @alice and #murmex: ").repeated(4));
    if (mode == QLatin1String("picture")) {
        composer->addToEditField(QStringLiteral("Evening at the harbour"));
        dropPicture(composer, folder);
    }
    return composer;
}

void printRequests(const FakeWebService &service, const QString &path)
{
    for (const RecordedRequest &request : service.requestsTo("POST", path))
        std::printf("POST %s %s\n", qPrintable(request.path), request.body.constData());
    std::fflush(stdout);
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
        {QStringLiteral("compose"), QStringLiteral("Open the composer: empty, reply, long or picture."),
         QStringLiteral("mode")},
        {QStringLiteral("send"), QStringLiteral("Press the composer's send button.")},
        {QStringLiteral("preview"), QStringLiteral("Open the picture preview for a picture of this size."),
         QStringLiteral("WxH")},
        {QStringLiteral("tabs"), QStringLiteral("Open four more tabs, one of them busy.")},
        {QStringLiteral("facebook"), QStringLiteral("Show the social network's main tab and notifications button.")},
        {QStringLiteral("scroller"), QStringLiteral("Scroller theme to use (\"Slate\", \"Sky\", ...)."), QStringLiteral("name")},
        {QStringLiteral("filter"), QStringLiteral("Open the filter bar and type this."), QStringLiteral("text")},
        {QStringLiteral("popup"), QStringLiteral("Open a pop-up: log, miner, trends or notifications."), QStringLiteral("which")},
        {QStringLiteral("shot"), QStringLiteral("Save the window's picture here before quitting."), QStringLiteral("file")},
        {QStringLiteral("quit-after"), QStringLiteral("Quit after this long."), QStringLiteral("ms")},
    });
    options.process(app);
    const QStringList size = options.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize windowSize(size.value(0).toInt(), size.value(1).toInt());

    FakeWebService service;
    MXEndpoints::setAllHosts(service.baseUrl());
    scriptService(service, freshened(TestFixtures::read(QStringLiteral("preview_home_timeline.json")), 3, kMinutesBetweenPosts));
    writeSettings(options.value(QStringLiteral("theme")), options.value(QStringLiteral("offset-mode")).toInt(),
                  windowSize);
    if (options.isSet(QStringLiteral("facebook")))
        MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), 1);
    if (options.isSet(QStringLiteral("scroller")))
        MXUserDefaults::standard()->setObject(QStringLiteral("selectedScrollerTheme"), options.value(QStringLiteral("scroller")));
    if (options.isSet(QStringLiteral("tabs")))
        scriptMoreTabs(service, freshened(TestFixtures::read(QStringLiteral("preview_home_timeline.json")), 5, 11));
    if (!storeAccount())
        return 1;
    QNetworkAccessManager network;
    fetchAvatarsFrom(service.baseUrl(), &network);

    MXMurmex hub;
    if (options.isSet(QStringLiteral("tabs")) && hub.mainController())
        openMoreTabs(hub.mainController());
    if (options.isSet(QStringLiteral("filter"))) {
        QTimer::singleShot(kComposeAfterMs, &hub, [&] {
            MXWindowController *window = hub.mainController();
            window->toggleBottomBar();
            QTest::keyClicks(window->bottomBar()->filterField(), options.value(QStringLiteral("filter")));
        });
    }
    if (options.isSet(QStringLiteral("popup")))
        QTimer::singleShot(kComposeAfterMs, &hub, [&] { openPopUp(hub.mainController(), options.value(QStringLiteral("popup"))); });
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
    // The window to picture: the main one unless a composer or preview opens.
    QPointer<QWidget> shown;
    if (options.isSet(QStringLiteral("compose"))) {
        service.setResponse("POST", QStringLiteral("/1/statuses/update.json"),
                            FakeResponse::json(R"({"id":1,"id_str":"1","text":"sent"})"));
        QTimer::singleShot(kComposeAfterMs, &hub, [&] {
            MXPostWindow *composer = compose(hub, options.value(QStringLiteral("compose")), home.path());
            shown = composer;
            if (composer && options.isSet(QStringLiteral("send")))
                composer->postButton()->click();
        });
    }
    if (options.isSet(QStringLiteral("preview"))) {
        const QStringList size = options.value(QStringLiteral("preview")).split(QLatin1Char('x'));
        QImage picture(size.value(0).toInt(), size.value(1).toInt(), QImage::Format_RGB32);
        picture.fill(QColor(0x2a, 0x6f, 0xb8));
        QPainter painter(&picture);
        painter.fillRect(QRect(0, picture.height() / 2, picture.width(), picture.height() / 2), QColor(0x4e, 0xa6, 0x5a));
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        service.setResponse("GET", QStringLiteral("/show/full/harbour"), FakeResponse::withBody("image/png", png));
        QTimer::singleShot(kComposeAfterMs, &hub, [&] {
            auto *preview = new MXPreview;
            preview->setService(MXPreview::FirstImageHost);
            preview->loadWindow();
            preview->setURL(QStringLiteral("harbour"));
            shown = preview;
        });
    }
    if (options.isSet(QStringLiteral("quit-after"))) {
        QTimer::singleShot(options.value(QStringLiteral("quit-after")).toInt(), &hub, [&] {
            const QString shot = options.value(QStringLiteral("shot"));
            QWidget *window = shown ? shown.data() : (hub.mainController() ? hub.mainController()->window() : nullptr);
            if (!shot.isEmpty() && window && !shown && hub.mainController())
                windowWithPopUps(hub.mainController()).save(shot);
            else if (!shot.isEmpty() && window)
                window->grab().save(shot);
            if (options.isSet(QStringLiteral("send")))
                printRequests(service, QStringLiteral("/1/statuses/update.json"));
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
