// Starts the whole program against a local fake service that answers with
// recorded timelines, with one stored microblogging account, so that the main
// window can be looked at (and screenshotted) without the real services.
//
//   timeline_preview [--theme NAME] [--offset-mode N] [--size WxH]
//                    [--resize WxH@MS] [--newer-after MS]
//                    [--compose empty|reply|long|picture [--send]]
//                    [--preview WxH]
//                    [--read-before MINUTES] [--segment N]
//                    [--select ROW] [--hover ROW] [--user NAME] [--link PATH]
//                    [--shot FILE] [--miner-shot FILE] [--trends-shot FILE]
//                    [--tray-shot FILE] [--quit-after MS]
//                    [--facebook [--comments]] [--tabs] [--scroller NAME]
//                    [--filter TEXT] [--popup log|miner|trends|notifications]
//
// The fake service also answers the trends and the short-link expansions; the
// meetup links of the recorded posts stand in for short links, the archive
// links for pictures, and the video site is the one they name.
//
// --compose opens the composer from the "New Tweet" menu item (a reply the
// way a row's reply button does) and fills it; --send then presses its send
// button and prints what the fake service received. --preview opens the
// picture preview for a picture of that size served by the fake service.
// With either, --shot saves that window instead of the main one.
//
// --tabs opens four more tabs: bob_smith's timeline (with unread posts), a
// search whose answer never comes (busy), alice's favourites (whose fetch
// fails, for a red line in the log console) and grace's timeline (unread
// posts too). --scroller picks the scroller theme; --filter opens the filter bar and types the text;
// --popup opens a footer pop-up, which the shot shows over the main window.
// The service reports its request allowance with the home timeline.
//
// Rows are counted from the newest (0). The direct messages and mentions
// are made from the recorded statuses; a user tab shows that user's
// recorded statuses with a profile.
//
// --facebook also signs a social-network account in and shows its news feed
// (posts with comments, pictures and an application icon, from the recorded
// feed); --comments then opens the comments tab of its first post that has
// more comments than it shows, as its more-comments button does.
//
// It needs a session keyring (run it under dbus-run-session with an unlocked
// gnome-keyring, as the test command does) and leaves the user's own
// settings alone: everything lives in a temporary HOME.
#include "PreviewStart.h"
#include "controls/MXDragImageView.h"
#include "controls/MXFilterField.h"
#include "controls/MXNotificationsButton.h"
#include "controls/MXSegmentedControl.h"
#include "core/MXBuiltInResources.h"
#include "core/MXMurmex.h"
#include "core/MXPreferencesController.h"
#include "core/MXSharedMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXModifierKeys.h"
#include "platform/MXPropertyList.h"
#include "platform/MXSecretKeychainStore.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "support/TestFixtures.h"
#include "support/TestHub.h"
#include "timelines/MXListController.h"
#include "timelines/MXListExtraObjectController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTwitterTab.h"
#include "window/MXFilterBar.h"
#include "window/MXMinerController.h"
#include "window/MXNotificationsController.h"
#include "window/MXNotificationsPopUp.h"
#include "window/MXPostWindow.h"
#include "window/MXPreview.h"
#include "window/MXStatusBarController.h"
#include "window/MXWindowController.h"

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
#include <QEnterEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

namespace {

const QString kHome = QStringLiteral("/1/statuses/home_timeline.json");
constexpr int kMinutesBetweenPosts = 7;
constexpr int kMinutesBetweenNewerPosts = 1;
constexpr int kAvatarSide = 96;
constexpr int kPreviewNotifications = 14;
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

QByteArray pngBytes(const QImage &picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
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
    return pngBytes(picture);
}

QString avatarFile(const QString &url)
{
    return QFileInfo(QUrl(url).path()).fileName();
}

// The recorded answer with its avatars served by the fake service.
QByteArray recorded(const QString &name, const QString &base)
{
    return TestFixtures::read(name).replace("http://a0.twimg.example", base.toUtf8());
}

void serveAvatars(FakeWebService &service, const QJsonArray &statuses)
{
    for (const QJsonValue &value : statuses) {
        for (const QJsonObject &status : {value.toObject(), value.toObject().value(QLatin1String("retweeted_status")).toObject()}) {
            const QString url = status.value(QLatin1String("user")).toObject().value(QLatin1String("profile_image_url")).toString();
            if (url.isEmpty())
                continue;
            service.setResponse("GET", QUrl(url).path(), FakeResponse::withBody("image/png", avatarPicture(avatarFile(url))));
            // The larger picture of a user tab's header.
            const QString bigger = MXTabContentView::biggerAvatarURL(url);
            service.setResponse("GET", QUrl(bigger).path(),
                                FakeResponse::withBody("image/png", avatarPicture(avatarFile(url))));
        }
    }
}

// The row that many places below the newest of the shown list.
QWidget *rowFromNewest(MXMurmex &hub, int fromNewest)
{
    MXTab *tab = hub.mainController() ? hub.mainController()->twitterTab() : nullptr;
    MXListController *list = tab ? tab->listController() : nullptr;
    MXListObjectController *item = list ? list->itemAt(list->count() - 1 - fromNewest) : nullptr;
    return item ? item->view() : nullptr;
}

// Direct messages from the authors of the first statuses.
QJsonArray messagesFrom(const QJsonArray &timeline, int count)
{
    QJsonArray messages;
    for (qsizetype i = 0; i < timeline.size() && messages.size() < count; ++i) {
        QJsonObject status = timeline.at(i).toObject();
        if (status.contains(QLatin1String("retweeted_status")))
            continue;
        status.insert(QStringLiteral("sender"), status.take(QStringLiteral("user")));
        for (const char *key : {"source", "in_reply_to_status_id", "in_reply_to_screen_name"})
            status.remove(QLatin1String(key));
        status.insert(QStringLiteral("text"), QStringLiteral("About tomorrow: are we still on for the review at ten?"));
        messages.append(status);
    }
    return messages;
}

// The statuses of one user, with a profile for the header.
QJsonArray statusesOf(const QJsonArray &timeline, const QString &user)
{
    QJsonArray own;
    for (const QJsonValue &value : timeline) {
        QJsonObject status = value.toObject();
        QJsonObject author = status.value(QLatin1String("user")).toObject();
        if (author.value(QLatin1String("screen_name")).toString() != user)
            continue;
        author.insert(QStringLiteral("statuses_count"), 4821);
        author.insert(QStringLiteral("friends_count"), 212);
        author.insert(QStringLiteral("followers_count"), 1960);
        author.insert(QStringLiteral("favourites_count"), 87);
        author.insert(QStringLiteral("description"), QStringLiteral("Writes compilers, sails small boats."));
        author.insert(QStringLiteral("location"), QStringLiteral("Arlington"));
        author.insert(QStringLiteral("url"), QStringLiteral("http://example.org/") + user);
        status.insert(QStringLiteral("user"), author);
        own.append(status);
    }
    return own;
}

// The service's request allowance, as it reports it with an answer.
FakeResponse withAllowance(FakeResponse answer)
{
    const QByteArray reset = QByteArray::number(QDateTime::currentSecsSinceEpoch() + 40 * 60);
    answer.headers.append(qMakePair(QByteArray("X-Ratelimit-Limit"), QByteArray("350")));
    answer.headers.append(qMakePair(QByteArray("X-Ratelimit-Remaining"), QByteArray("120")));
    answer.headers.append(qMakePair(QByteArray("X-Ratelimit-Reset"), reset));
    return answer;
}

void scriptService(FakeWebService &service, const QJsonArray &timeline)
{
    service.enqueueResponse("GET", kHome, withAllowance(FakeResponse::json(QJsonDocument(timeline).toJson())));
    service.setResponse("GET", kHome, withAllowance(FakeResponse::json("[]")));
    service.enqueueResponse("GET", QStringLiteral("/1/direct_messages.json"),
                            FakeResponse::json(QJsonDocument(messagesFrom(timeline, 3)).toJson()));
    service.setResponse("GET", QStringLiteral("/1/direct_messages.json"), FakeResponse::json("[]"));
    QJsonArray mentions;
    for (qsizetype i = 1; i < timeline.size(); i += 4)
        mentions.append(timeline.at(i));
    service.enqueueResponse("GET", QStringLiteral("/1/statuses/mentions.json"),
                            FakeResponse::json(QJsonDocument(mentions).toJson()));
    service.setResponse("GET", QStringLiteral("/1/statuses/mentions.json"), FakeResponse::json("[]"));
    service.setResponse("GET", QStringLiteral("/1/friendships/exists.json"), FakeResponse::text("true"));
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

// What --tabs opens besides user timelines: a search that never answers and
// favourites that fail.
void scriptMoreTabs(FakeWebService &service)
{
    FakeResponse never = FakeResponse::json("[]");
    never.stallMs = 10 * 60 * 1000;
    service.setResponse("GET", QStringLiteral("/search.json"), never);
    service.setResponse("GET", QStringLiteral("/1/favorites.json"), FakeResponse::text("Bad gateway", 502));
}

void openMoreTabs(MXWindowController *window)
{
    // In the background, as with Shift held: the main tab stays in front.
    MXModifierKeys::setOverride([] { return MXModifierKeys::State{Qt::ShiftModifier, true, false}; });
    window->addNewTab(MXWindowController::UserTab, QStringLiteral("bob_smith"));
    window->doSearch(QStringLiteral("#qt"));
    window->addNewTab(MXWindowController::FavoritesTab, QStringLiteral("alice"));
    window->addNewTab(MXWindowController::UserTab, QStringLiteral("grace"));
    MXModifierKeys::setOverride({});
}

// Enough notifications for the panel's list to scroll, as the social
// network's main tab would hand them over.
void fillNotifications()
{
    MXNotificationsController *panel = murmex() ? murmex()->notificationsController() : nullptr;
    if (!panel)
        return;
    const QStringList who{QStringLiteral("Anna Berg"), QStringLiteral("Carl Dunn"), QStringLiteral("Eva Falk")};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonArray rows;
    for (int i = 0; i < kPreviewNotifications; ++i) {
        rows.append(QJsonObject{{QStringLiteral("notification_id"), 100 + i},
                                {QStringLiteral("title_text"), who.at(i % who.size()) + QStringLiteral(" commented on your photo.")},
                                {QStringLiteral("body_text"), QStringLiteral("Lovely light, number %1!").arg(i + 1)},
                                {QStringLiteral("created_time"), now - 60 * 7 * (i + 1)},
                                {QStringLiteral("is_unread"), i < 3 ? 1 : 0}});
    }
    panel->newNotifications(QJsonObject{{QStringLiteral("notifications"), rows}});
}

// Opens a footer pop-up as a click on its button does.
void openPopUp(MXWindowController *window, const QString &which)
{
    if (which == QLatin1String("notifications")) {
        fillNotifications();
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

// A picture of the size in the colour, standing in for a photo.
QByteArray photoPicture(int width, int height, const QColor &colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, height * 2 / 3, width, height / 3), colour.darker(140));
    painter.setPen(Qt::white);
    painter.drawEllipse(QPoint(width * 3 / 4, height / 4), height / 8, height / 8);
    painter.end();
    return pngBytes(picture);
}

// The recorded news feed with its pictures on the fake service and its
// times moved up to now: the posts minutes old, their comments after them.
QByteArray recordedFeed(const QString &base)
{
    QJsonArray sets = QJsonDocument::fromJson(TestFixtures::read(QStringLiteral("news_feed.json")).replace("BASE", base.toUtf8())).array();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (qsizetype i = 0; i < sets.size(); ++i) {
        QJsonObject set = sets.at(i).toObject();
        if (set.value(QLatin1String("name")).toString() != QLatin1String("user_stream"))
            continue;
        QJsonArray posts = set.value(QLatin1String("fql_result_set")).toArray();
        for (qsizetype p = 0; p < posts.size(); ++p) {
            QJsonObject post = posts.at(p).toObject();
            const qint64 posted = now - 60 * (4 + 9 * p);
            post.insert(QStringLiteral("created_time"), posted);
            QJsonObject comments = post.value(QLatin1String("comments")).toObject();
            QJsonArray list = comments.value(QLatin1String("comment_list")).toArray();
            for (qsizetype c = 0; c < list.size(); ++c) {
                QJsonObject comment = list.at(c).toObject();
                comment.insert(QStringLiteral("time"), posted + 60 * (c + 1));
                list[c] = comment;
            }
            comments.insert(QStringLiteral("comment_list"), list);
            post.insert(QStringLiteral("comments"), comments);
            posts[p] = post;
        }
        set.insert(QStringLiteral("fql_result_set"), posts);
        sets[i] = set;
    }
    return QJsonDocument(sets).toJson(QJsonDocument::Compact);
}

// The social network's answers: the feed for the stream's multiquery, empty
// sets for the panel's, every comment of a post, and the pictures.
void scriptSocialNetwork(FakeWebService &service)
{
    const QByteArray feed = recordedFeed(service.baseUrl());
    service.setHandler("GET", QStringLiteral("/method/FQL.multiQuery"), [feed](const RecordedRequest &request) {
        if (request.rawQuery.contains("user_stream"))
            return FakeResponse::json(feed);
        return FakeResponse::json("[]");
    });
    service.setResponse("GET", QStringLiteral("/method/events.get"), FakeResponse::json("[]"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonArray all;
    const QStringList texts{QStringLiteral("Lovely water"), QStringLiteral("Where is this?"),
                            QStringLiteral("The north shore, I think."), QStringLiteral("We went there last summer!"),
                            QStringLiteral("Next time, take me along.")};
    const QList<qint64> authors{9007199254740995LL, 1001, 9007199254740993LL, 1001, 9007199254740995LL};
    for (qsizetype c = 0; c < texts.size(); ++c)
        all.append(QJsonObject{{"fromid", authors.at(c)}, {"text", texts.at(c)}, {"time", now - 40 * (5 - c)}});
    service.setResponse("GET", QStringLiteral("/method/stream.getComments"),
                        FakeResponse::json(QJsonDocument(all).toJson(QJsonDocument::Compact)));
    service.setResponse("GET", QStringLiteral("/pictures/lake1.png"),
                        FakeResponse::withBody("image/png", photoPicture(200, 130, QColor(0x3b, 0x7d, 0xb5))));
    service.setResponse("GET", QStringLiteral("/pictures/lake2.png"),
                        FakeResponse::withBody("image/png", photoPicture(90, 120, QColor(0x4f, 0x9a, 0x6c))));
    service.setResponse("GET", QStringLiteral("/pictures/carol.png"),
                        FakeResponse::withBody("image/png", avatarPicture(QStringLiteral("carol"))));
    service.setResponse("GET", QStringLiteral("/pictures/erin.png"),
                        FakeResponse::withBody("image/png", avatarPicture(QStringLiteral("erin"))));
    service.setResponse("GET", QStringLiteral("/icons/photos.png"),
                        FakeResponse::withBody("image/png", photoPicture(16, 16, QColor(0xd0, 0x40, 0x30))));
}

// The first start's settings, with the look and window size asked for.
void writeSettings(const QString &theme, int offsetMode, const QSize &size)
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    PreviewStart::seedSettings();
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
        {QStringLiteral("read-before"), QStringLiteral("Posts older than this many minutes count as read."),
         QStringLiteral("minutes")},
        {QStringLiteral("segment"), QStringLiteral("Show this segment of the main tab."), QStringLiteral("n")},
        {QStringLiteral("select"), QStringLiteral("Select this row."), QStringLiteral("row")},
        {QStringLiteral("hover"), QStringLiteral("Put the pointer over this row."), QStringLiteral("row")},
        {QStringLiteral("user"), QStringLiteral("Open this user's tab."), QStringLiteral("name")},
        {QStringLiteral("link"), QStringLiteral("Follow this path of the web site (\"/convo/a/b\")."), QStringLiteral("path")},
        {QStringLiteral("shot"), QStringLiteral("Save the window's picture here before quitting."), QStringLiteral("file")},
        {QStringLiteral("miner-shot"), QStringLiteral("Save the miner's links, before quitting."), QStringLiteral("file")},
        {QStringLiteral("trends-shot"), QStringLiteral("Save the miner's trends, before quitting."), QStringLiteral("file")},
        {QStringLiteral("tray-shot"), QStringLiteral("Save the tray icon, before quitting."), QStringLiteral("file")},
        {QStringLiteral("quit-after"), QStringLiteral("Quit after this long."), QStringLiteral("ms")},
        {QStringLiteral("facebook"), QStringLiteral("Sign a social-network account in and show its news feed.")},
        {QStringLiteral("comments"), QStringLiteral("Open the comments tab of the first post with more comments.")},
        {QStringLiteral("tabs"), QStringLiteral("Open four more tabs, one of them busy.")},
        {QStringLiteral("scroller"), QStringLiteral("Scroller theme to use (\"Slate\", \"Sky\", ...)."), QStringLiteral("name")},
        {QStringLiteral("filter"), QStringLiteral("Open the filter bar and type this."), QStringLiteral("text")},
        {QStringLiteral("popup"), QStringLiteral("Open a pop-up: log, miner, trends or notifications."), QStringLiteral("which")},
    });
    options.process(app);
    const QStringList size = options.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize windowSize(size.value(0).toInt(), size.value(1).toInt());

    FakeWebService service;
    TestHub::pointHostsAt(service.baseUrl());
    assignLinkRoles();
    writeSettings(options.value(QStringLiteral("theme")), options.value(QStringLiteral("offset-mode")).toInt(),
                  windowSize);
    if (options.isSet(QStringLiteral("scroller")))
        MXUserDefaults::standard()->setObject(QStringLiteral("selectedScrollerTheme"), options.value(QStringLiteral("scroller")));
    if (options.isSet(QStringLiteral("read-before"))) {
        const qint64 minutes = options.value(QStringLiteral("read-before")).toLongLong();
        MXUserDefaults::standard()->setDate(QStringLiteral("lastRead"),
                                            QDateTime::currentDateTimeUtc().addSecs(-60 * minutes));
        MXUserDefaults::standard()->synchronize();
    }
    if (!PreviewStart::storeAccount(QStringLiteral("tw-alice"), QStringLiteral("Twitter"), "preview-token,preview-secret"))
        return 1;
    const QJsonArray recordedTimeline =
        freshened(recorded(QStringLiteral("preview_home_timeline.json"), service.baseUrl()), 3, kMinutesBetweenPosts);
    scriptService(service, recordedTimeline);
    const bool facebook = options.isSet(QStringLiteral("facebook"));
    if (facebook) {
        MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), 1);
        MXUserDefaults::standard()->setObject(QStringLiteral("displayFBImages"), true);
        MXUserDefaults::standard()->synchronize();
        // The user id stands in the token between its "-" and "%7C".
        if (!PreviewStart::storeAccount(QStringLiteral("fa-Carol Lake"), QStringLiteral("Facebook"),
                                        "123456789012345%7C2.preview-9007199254740993%7Csecret"))
            return 1;
        scriptSocialNetwork(service);
    }
    if (options.isSet(QStringLiteral("tabs")))
        scriptMoreTabs(service);

    MXMurmex hub;
    if (options.isSet(QStringLiteral("tabs")) && hub.mainController())
        openMoreTabs(hub.mainController());
    if (options.isSet(QStringLiteral("newer-after"))) {
        QTimer::singleShot(options.value(QStringLiteral("newer-after")).toInt(), &hub, [&] {
            const QJsonArray newer =
                freshened(recorded(QStringLiteral("preview_home_timeline_newer.json"), service.baseUrl()), 0,
                          kMinutesBetweenNewerPosts);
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
        service.setResponse("GET", QStringLiteral("/show/full/harbour"),
                            FakeResponse::withBody("image/png", pngBytes(picture)));
        QTimer::singleShot(kComposeAfterMs, &hub, [&] {
            auto *preview = new MXPreview;
            preview->setService(MXPreview::FirstImageHost);
            preview->loadWindow();
            preview->setURL(QStringLiteral("harbour"));
            shown = preview;
        });
    }
    // What the user does once the timeline stands.
    constexpr int kLoadedMs = 1500;
    if (facebook) {
        QTimer::singleShot(kLoadedMs, &hub, [&] {
            MXWindowController *window = hub.mainController();
            MXTab *tab = window ? window->facebookTab() : nullptr;
            if (!tab)
                return;
            window->showFacebook();
            if (!options.isSet(QStringLiteral("comments")) || !tab->listController())
                return;
            const QList<MXListObjectController *> items = tab->listController()->controllerArray();
            for (auto it = items.crbegin(); it != items.crend(); ++it) {
                if ((*it)->extra()) {
                    (*it)->extra()->show();
                    break;
                }
            }
        });
    }
    if (options.isSet(QStringLiteral("segment"))) {
        QTimer::singleShot(kLoadedMs, &hub, [&] {
            MXTab *tab = hub.mainController() ? hub.mainController()->twitterTab() : nullptr;
            if (tab && tab->contentView())
                tab->contentView()->setActive(options.value(QStringLiteral("segment")).toInt());
        });
    }
    if (options.isSet(QStringLiteral("select"))) {
        QTimer::singleShot(kLoadedMs + 200, &hub, [&] {
            MXTab *tab = hub.mainController() ? hub.mainController()->twitterTab() : nullptr;
            if (MXListController *list = tab ? tab->listController() : nullptr)
                list->setSelectedRow(int(list->count()) - 1 - options.value(QStringLiteral("select")).toInt());
        });
    }
    if (options.isSet(QStringLiteral("hover"))) {
        QTimer::singleShot(kLoadedMs + 400, &hub, [&] {
            if (QWidget *row = rowFromNewest(hub, options.value(QStringLiteral("hover")).toInt())) {
                QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
                QCoreApplication::sendEvent(row, &enter);
            }
        });
    }
    // Each user's own recorded statuses, for user tabs and exchanges.
    service.setHandler("GET", QStringLiteral("/1/statuses/user_timeline.json"),
                       [recordedTimeline](const RecordedRequest &request) {
                           const QString user = request.queryValue(QStringLiteral("id"));
                           return FakeResponse::json(QJsonDocument(statusesOf(recordedTimeline, user)).toJson());
                       });
    if (options.isSet(QStringLiteral("link"))) {
        QTimer::singleShot(kLoadedMs, &hub, [&] {
            if (hub.mainController())
                hub.mainController()->linkClicked(
                    QUrl(MXEndpoints::url(MXEndpoints::Web) + options.value(QStringLiteral("link"))));
        });
    }
    if (options.isSet(QStringLiteral("user"))) {
        const QString user = options.value(QStringLiteral("user"));
        QTimer::singleShot(kLoadedMs, &hub, [&hub, user] {
            if (hub.mainController())
                hub.mainController()->addNewTab(MXWindowController::UserTab, user);
        });
    }
    if (options.isSet(QStringLiteral("filter"))) {
        QTimer::singleShot(kLoadedMs, &hub, [&] {
            MXWindowController *window = hub.mainController();
            window->toggleBottomBar();
            QTest::keyClicks(window->bottomBar()->filterField(), options.value(QStringLiteral("filter")));
        });
    }
    if (options.isSet(QStringLiteral("popup")))
        QTimer::singleShot(kLoadedMs, &hub, [&] { openPopUp(hub.mainController(), options.value(QStringLiteral("popup"))); });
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
