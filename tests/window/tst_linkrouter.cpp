// Where a followed link leads: the routing table on link texts, and the
// main window carrying the decisions out (tabs, previews, albums, browser).
#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXUserDefaults.h"
#include "support/TempHome.h"
#include "support/UrlCatcher.h"
#include "timelines/MXTab.h"
#include "window/MXAlbumViewer.h"
#include "window/MXLinkRouter.h"
#include "window/MXPreview.h"
#include "window/MXTabBarControl.h"
#include "window/MXWindowController.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTest>

// Registers Route with Qt's meta-type system. QTest::addColumn<Route> and QFETCH(Route, ...) in
// routes_data and routes need this.
Q_DECLARE_METATYPE(MXLinkRouter::Route)

namespace {

using Route = MXLinkRouter::Route;

// Builds the Route expected for a link that opens a tab. It sets only action, tabKind and value,
// so every other field keeps a default Route's value, and routes() compares those fields too. For
// example, the reply-line link is expected to give tab(10, "anna/bob").
Route tab(qint32 kind, const QString &query)
{
    Route route;
    route.action = Route::Tab;
    route.tabKind = kind;
    route.value = query;
    return route;
}

// Builds the Route expected for an image-host link. The rows pair service 0 with Image1, 1 with
// Image2 and 2 with Image3, as pointHosts sets them. The value is the picture id, or the whole
// address for the second host.
Route preview(int service, const QString &value)
{
    Route route;
    route.action = Route::Preview;
    route.previewService = service;
    route.value = value;
    return route;
}

// Builds the Route expected for the social network's photo pages. With no album given, albumID
// stays empty, which is how the aid=-3 row expects "all photos of a user" to come back. With
// aid=77 the expected route is albums("42", "77").
Route albums(const QString &user, const QString &album = QString())
{
    Route route;
    route.action = Route::Albums;
    route.value = user;
    route.albumID = album;
    return route;
}

Route browser(const QString &url)
{
    Route route;
    route.action = Route::Browser;
    route.url = QUrl(url);
    return route;
}

// Clears the endpoints, then points each host the router matches at the names the data rows use.
// The endpoints are global, so sitesUnderPathsOfOneAddress calls this again after changing them.
// Otherwise later tests would route against its addresses.
void pointHosts()
{
    MXEndpoints::reset();
    MXEndpoints::setUrl(MXEndpoints::Web, QStringLiteral("http://twitter.test"));
    MXEndpoints::setUrl(MXEndpoints::SocialWeb, QStringLiteral("http://www.social.test"));
    MXEndpoints::setUrl(MXEndpoints::Image1, QStringLiteral("http://img1.com"));
    MXEndpoints::setUrl(MXEndpoints::Image2, QStringLiteral("http://img2.test"));
    MXEndpoints::setUrl(MXEndpoints::Image3, QStringLiteral("http://img3.ly"));
}

// Returns the first visible top-level widget of type T, or nullptr if there is none. Hidden
// windows are skipped, so a preview already closed is not found again.
template<typename T>
T *topLevel()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(window); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// The album viewer's window, which the viewer owns apart from any widget.
QWidget *albumWindow()
{
    // Matches on object name rather than type, and only while the window is visible. A nullptr
    // result is how albumsNeedTheSocialMainTab tells that no viewer opened.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("AlbumViewer") && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

// Tests two things: MXLinkRouter::route on link text alone, and MXWindowController::linkClicked
// carrying out the decision as tabs, previews, album viewers or browser opens.
class TestLinkRouter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void routes_data();
    void routes();
    void sitesUnderPathsOfOneAddress();
    void windowCarriesTheRoutesOut();
    void albumsNeedTheSocialMainTab();

private:
    // Made in initTestCase and released last in cleanupTestCase, so every test in the class shares
    // one TempHome.
    std::unique_ptr<TempHome> m_home;
};

void TestLinkRouter::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
    // The order matters: the TempHome first, then resetStandard, then pointHosts, so the defaults
    // and endpoints each test reads are set up under the run's home. cleanupTestCase undoes these
    // steps in reverse.
    m_home = std::make_unique<TempHome>();
    MXUserDefaults::resetStandard();
    pointHosts();
}

// Resets the global endpoints and defaults before the TempHome is released.
void TestLinkRouter::cleanupTestCase()
{
    MXEndpoints::reset();
    MXUserDefaults::resetStandard();
    m_home.reset();
}

void TestLinkRouter::routes_data()
{
    // A default-built Route in the expected column marks a link that must open nothing.
    QTest::addColumn<QString>("link");
    QTest::addColumn<Route>("expected");

    // The linkifier's links.
    QTest::newRow("tag: a search with its #") << "http://twitter.test/search?q=#qt6" << tab(1, "#qt6");
    // The path after the Web host becomes the screen name of a kind-0 tab.
    QTest::newRow("mention: the user's tab") << "http://twitter.test/anna" << tab(0, "anna");
    QTest::newRow("reply line: the two users' exchange") << "http://twitter.test/convo/anna/bob"
                                                         << tab(10, "anna/bob");
    // The query is percent-decoded before it reaches the tab: "caf%C3%A9%20au%20lait" becomes
    // "café au lait".
    QTest::newRow("search text unescaped") << "http://twitter.test/search?q=caf%C3%A9%20au%20lait"
                                           << tab(1, QString::fromUtf8("café au lait"));
    // A /search?q= path gives a search tab even on a host other than the Web endpoint.
    QTest::newRow("go-to search of another site") << "http://other.example/search?q=x" << tab(1, "x");
    // The same links with "https://".
    QTest::newRow("https tag") << "https://twitter.test/search?q=#qt6" << tab(1, "#qt6");
    QTest::newRow("https mention") << "https://twitter.test/anna" << tab(0, "anna");
    QTest::newRow("https reply line") << "https://twitter.test/convo/anna/bob" << tab(10, "anna/bob");
    QTest::newRow("https search elsewhere") << "https://other.example/search?q=x" << tab(1, "x");
    // Image hosts never reach the browser.
    QTest::newRow("first image host") << "http://img1.com/abc123?size=big" << preview(0, "abc123");
    // A bare image host carries no id, so nothing opens, not even the browser.
    QTest::newRow("first image host without an id") << "https://img1.com" << Route();
    // Only the second image host keeps the whole address. The first and third keep just the id,
    // with "?size=big" and "#top" cut off.
    QTest::newRow("second image host, whole address") << "https://img2.test/p/9" << preview(1, "https://img2.test/p/9");
    QTest::newRow("third image host") << "http://img3.ly/xY7#top" << preview(2, "xY7");
    QTest::newRow("first image host, www") << "https://www.img1.com/q1" << preview(0, "q1");
    QTest::newRow("first image host, https") << "https://img1.com/abc123?size=big" << preview(0, "abc123");
    QTest::newRow("third image host, https") << "https://img3.ly/xY7#top" << preview(2, "xY7");
    // A preview only for a web address on the image host itself.
    QTest::newRow("an image host's name in a local file") << "file:///home/u/img2.test/x.png" << Route();
    QTest::newRow("an image host's name in a script") << "javascript:fetch('http://img2.test/p')" << Route();
    QTest::newRow("an image host's name in a data address") << "data:text/html,http://img1.com/x" << Route();
    QTest::newRow("an image host's name in a network share") << "smb://nas/img3.ly/x" << Route();
    // The host must equal the image host exactly. Its name in the path, or as the start of a
    // longer host name, only sends the link to the browser.
    QTest::newRow("an image host's name in another site's address")
        << "http://elsewhere.example/img2.test/p" << browser("http://elsewhere.example/img2.test/p");
    QTest::newRow("an image host's name in another host's name")
        << "http://img2.test.elsewhere.example/p" << browser("http://img2.test.elsewhere.example/p");
    // The same host on a port other than the endpoint's counts as another site.
    QTest::newRow("an image host on another port") << "http://img1.com:8081/abc" << browser("http://img1.com:8081/abc");
    QTest::newRow("an image host's name in another site's https address")
        << "https://elsewhere.example/img2.test/p" << browser("https://elsewhere.example/img2.test/p");
    // The social network's pages.
    QTest::newRow("all photos of a user") << "http://www.social.test/album.php?aid=-3&id=42" << albums("42");
    // "&ref=nf" after the id is dropped, and aid=77 becomes the album id.
    QTest::newRow("one album, id cut at &") << "http://social.test/album.php?aid=77&id=42&ref=nf"
                                            << albums("42", "77");
    // A user id with a non-digit in it turns the page into a plain browser link. The next row
    // shows the same for an album id.
    QTest::newRow("user id that is no number") << "http://www.social.test/photo.php?fbid=1&id=42x"
                                               << browser("http://www.social.test/photo.php?fbid=1&id=42x");
    QTest::newRow("album id that is no number") << "http://social.test/album.php?aid=x1&id=42"
                                                << browser("http://social.test/album.php?aid=x1&id=42");
    QTest::newRow("photo without owner, http") << "http://social.test/photo.php?fbid=5"
                                               << browser("http://social.test/photo.php?fbid=5");
    QTest::newRow("photo without owner, https") << "https://social.test/photo.php?fbid=5"
                                                << browser("https://social.test/photo.php?fbid=5");
    QTest::newRow("photo without owner, no scheme") << "social.test/photo.php?fbid=5" << Route();
    QTest::newRow("a numbered user's wall") << "http://www.social.test/12345" << tab(2, "12345");
    QTest::newRow("all photos of a user, https") << "https://www.social.test/album.php?aid=-3&id=42" << albums("42");
    QTest::newRow("user id that is no number, https") << "https://social.test/photo.php?fbid=1&id=42x"
                                                      << browser("https://social.test/photo.php?fbid=1&id=42x");
    QTest::newRow("a numbered user's wall, https") << "https://social.test/12345" << tab(2, "12345");
    // A name instead of a number on the social host goes to the browser.
    QTest::newRow("a named page opens in the browser") << "https://social.test/annlee"
                                                       << browser("https://social.test/annlee");
    // Everything else.
    QTest::newRow("plain link") << "http://example.com/a?b=1" << browser("http://example.com/a?b=1");
    QTest::newRow("www without scheme") << "www.example.com/x" << browser("http://www.example.com/x");
    QTest::newRow("https link") << "https://example.com/a?b=1" << browser("https://example.com/a?b=1");
    // A bare word with no scheme is read as a screen name.
    QTest::newRow("a bare name is a screen name") << "anna_b" << tab(0, "anna_b");
    // javascript: and file: links open nothing, even when an http address appears inside them.
    QTest::newRow("a script never runs") << "javascript:alert('http://x')" << Route();
    QTest::newRow("a script never runs, https") << "javascript:alert('https://x')" << Route();
    QTest::newRow("a local file never opens") << "file:///etc/passwd?http://x" << Route();
    // Links that name no search and no user open nothing.
    QTest::newRow("empty search") << "http://twitter.test/search?q=" << Route();
    // A query of only spaces counts as empty once decoded.
    QTest::newRow("blank search") << "http://twitter.test/search?q=%20%20" << Route();
    QTest::newRow("empty search elsewhere") << "http://other.example/search?q=" << Route();
    // The Web host's root and a "convo/" with no users name nobody, so nothing opens.
    QTest::newRow("the web site's bare address") << "http://twitter.test/" << Route();
    QTest::newRow("the web site without a path") << "http://twitter.test" << Route();
    QTest::newRow("an exchange without users") << "http://twitter.test/convo/" << Route();
    // A web scheme that names no site leads nowhere: not a user named
    // "https", not a search, not the browser.
    QTest::newRow("the http a lone http:// leaves") << "http" << Route();
    QTest::newRow("the https a lone https:// leaves") << "https" << Route();
    // The scheme check ignores case: "HTTPS" is refused like "https".
    QTest::newRow("a scheme in capitals") << "HTTPS" << Route();
    QTest::newRow("http: alone") << "http:" << Route();
    QTest::newRow("http:// alone") << "http://" << Route();
    QTest::newRow("https:// alone") << "https://" << Route();
    QTest::newRow("a path and no host") << "https:///x" << Route();
    QTest::newRow("a search and no host") << "http:///search?q=qt" << Route();
    QTest::newRow("a query and no host") << "https://?q=x" << Route();
    QTest::newRow("a port and no host") << "https://:443/anna" << Route();
    QTest::newRow("no slashes and no host") << "https:anna" << Route();
    // "httpster" only starts with the letters of a scheme, so it stays a screen name.
    QTest::newRow("a screen name that starts like one") << "httpster" << tab(0, "httpster");
}

void TestLinkRouter::routes()
{
    QFETCH(QString, link);
    QFETCH(Route, expected);
    const Route route = MXLinkRouter::route(link);
    // Compares field by field, so a failure names the field that differs rather than the whole
    // Route.
    QCOMPARE(route.action, expected.action);
    QCOMPARE(route.tabKind, expected.tabKind);
    QCOMPARE(route.previewService, expected.previewService);
    QCOMPARE(route.value, expected.value);
    QCOMPARE(route.albumID, expected.albumID);
    QCOMPARE(route.url, expected.url);
}

// Places each endpoint under one host and port, told apart by path. The router must strip "/web",
// "/img1" or "/social/" before reading what follows. A bare "/img1" still carries no id, so it
// routes to Nothing.
void TestLinkRouter::sitesUnderPathsOfOneAddress()
{
    // A local stand-in of every service on one address, a path for each.
    MXEndpoints::setUrl(MXEndpoints::Web, QStringLiteral("http://127.0.0.1:8080/web"));
    MXEndpoints::setUrl(MXEndpoints::Image1, QStringLiteral("http://127.0.0.1:8080/img1"));
    MXEndpoints::setUrl(MXEndpoints::SocialWeb, QStringLiteral("http://127.0.0.1:8080/social/"));
    QCOMPARE(MXLinkRouter::route(QStringLiteral("http://127.0.0.1:8080/web/anna")), tab(0, "anna"));
    QCOMPARE(MXLinkRouter::route(QStringLiteral("http://127.0.0.1:8080/web/convo/anna/bob")), tab(10, "anna/bob"));
    QCOMPARE(MXLinkRouter::route(QStringLiteral("http://127.0.0.1:8080/social/42")), tab(2, "42"));
    QCOMPARE(MXLinkRouter::route(QStringLiteral("http://127.0.0.1:8080/img1/x7?size=big")), preview(0, "x7"));
    QCOMPARE(MXLinkRouter::route(QStringLiteral("http://127.0.0.1:8080/img1")).action, Route::Nothing);
    pointHosts();
}

void TestLinkRouter::windowCarriesTheRoutesOut()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Both main-tab defaults are written before MXMurmex is built. albumsNeedTheSocialMainTab
    // shows that the hub's facebookTab follows the value set at that point.
    defaults->setObject(QStringLiteral("twitterTab"), 0);
    defaults->setObject(QStringLiteral("facebookTab"), 0);
    MXMurmex hub;
    pointHosts();
    UrlCatcher browserStandIn;
    MXWindowController *window = hub.mainController();

    // Each followed link appends a tab, so tabArray().last() is the tab it opened. The request
    // number is checked as the window sets it.
    window->linkClicked(QUrl(QStringLiteral("http://twitter.test/anna")));
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("anna"));
    QCOMPARE(window->tabArray().last()->request(), 4);
    window->linkClicked(QUrl(QStringLiteral("http://twitter.test/search?q=#qt6")));
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("#qt6"));
    QCOMPARE(window->tabArray().last()->request(), 50);
    window->linkClicked(QUrl(QStringLiteral("http://twitter.test/convo/anna/bob")));
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("anna/bob"));
    // The exchange tab is labelled "Interactions" in the tab bar, not with its query.
    QCOMPARE(window->tabBar()->tabText(window->tabBar()->count() - 1), QStringLiteral("Interactions"));
    // No unlabelled empty tab for a link that names nothing.
    const qsizetype tabs = window->tabArray().size();
    window->linkClicked(QUrl(QStringLiteral("http://twitter.test/search?q=")));
    window->linkClicked(QUrl(QStringLiteral("http://twitter.test/")));
    QCOMPARE(window->tabArray().size(), tabs);

    // An image link opens an MXPreview window rather than a tab. Service 2 matches the table's
    // preview(2, "xY7"), and the page shown is the preview's own view address for that id.
    window->linkClicked(QUrl(QStringLiteral("http://img3.ly/xY7")));
    auto *picture = topLevel<MXPreview>();
    QVERIFY(picture);
    QCOMPARE(picture->service(), 2);
    QCOMPARE(picture->shownPage(), picture->viewURL(QStringLiteral("xY7")));
    // Closed so topLevel finds no visible preview later.
    picture->close();

    window->linkClicked(QUrl(QStringLiteral("http://example.com/page")));
    // QTRY_COMPARE polls until the catcher has recorded exactly this one address.
    QTRY_COMPARE(browserStandIn.opened, QList<QUrl>{QUrl(QStringLiteral("http://example.com/page"))});
    // A scheme that names no site opens nothing at all.
    const qsizetype shown = window->tabArray().size();
    // These scheme-only links add no tab, and the catcher's count stays at 1.
    for (const char *nowhere : {"https", "http", "https://", "https:///x"})
        window->linkClicked(QUrl(QString::fromLatin1(nowhere)));
    QCOMPARE(window->tabArray().size(), shown);
    QCOMPARE(browserStandIn.opened.size(), 1);
    // An https page elsewhere goes to the browser too, and opens no tab.
    const qsizetype before = window->tabArray().size();
    window->linkClicked(QUrl(QStringLiteral("https://example.com/secure")));
    QTRY_COMPARE(browserStandIn.opened.size(), 2);
    QCOMPARE(browserStandIn.opened.last(), QUrl(QStringLiteral("https://example.com/secure")));
    QCOMPARE(window->tabArray().size(), before);
    // Runs pending deleteLater calls while the hub on the stack still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Album links open a viewer only when the social main tab exists. The inner block's hub, built
// with facebookTab 0, shows no viewer and is destroyed at the block's end. A second hub is then
// built with facebookTab 1.
void TestLinkRouter::albumsNeedTheSocialMainTab()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("twitterTab"), 0);
    defaults->setObject(QStringLiteral("facebookTab"), 0);
    {
        MXMurmex hub;
        pointHosts();
        hub.mainController()->linkClicked(QUrl(QStringLiteral("http://social.test/album.php?aid=77&id=42")));
        QVERIFY(!albumWindow());
    }
    defaults->setObject(QStringLiteral("facebookTab"), 1);
    MXMurmex hub;
    pointHosts();
    QVERIFY(hub.mainController()->facebookTab());
    hub.mainController()->linkClicked(QUrl(QStringLiteral("http://social.test/album.php?aid=77&id=42")));
    QWidget *viewer = albumWindow();
    QVERIFY(viewer);
    // The title names whose albums they are; the album comes from the route.
    QCOMPARE(viewer->windowTitle(), QStringLiteral("42's Photos"));
    viewer->close();
    // Flushes the deletion of the closed viewer before the hub goes out of scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestLinkRouter)
#include "tst_linkrouter.moc"
