#include "ConsoleCapture.h"
#include "ProgramSession.h"
#include "SecretCheck.h"
#include "controls/MXAnimatedButton.h"
#include "controls/MXDragImageView.h"
#include "controls/MXFilterField.h"
#include "controls/MXInsetTextField.h"
#include "controls/MXNoticeBar.h"
#include "controls/MXSearchFieldCell.h"
#include "controls/MXNotificationsButton.h"
#include "controls/MXSegmentedControl.h"
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "core/MXCollectionController.h"
#include "core/MXLogController.h"
#include "core/MXNetworkController.h"
#include "core/MXSupportFolder.h"
#include "net/MXTwitterEngine.h"
#include "preferences/MXPreferencesWindow.h"
#include "preferences/MXPreferencesWindowController.h"
#include "support/FullFilesystem.h"
#include "support/TestShots.h"
#include "timelines/MXAvatarView.h"
#include "timelines/MXFacebookExpandItemTab.h"
#include "timelines/MXListChildController.h"
#include "timelines/MXListExtraObjectController.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXRowButton.h"
#include "timelines/MXTabContentView.h"
#include "window/MXAboutPanel.h"
#include "window/MXFilterBar.h"
#include "window/MXGoToWindow.h"
#include "window/MXNotificationsController.h"
#include "window/MXNotificationsPopUp.h"
#include "window/MXPostWindow.h"
#include "window/MXPreview.h"
#include "window/MXStatusBarController.h"
#include "window/MXTabBarControl.h"
#include "window/MXWindowToolbar.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

// The whole program against the sandbox, driven with keys and clicks as a
// user drives it. The cases run in order on one program and one sandbox;
// each leaves the program running for the next, and the last checks what
// all of them wrote. The sign-in sheets, which run the web engine, have a
// suite of their own (tst_endtoendsignin). A new case is a slot that starts from a running
// program (session().hub()) and drives it through the helpers of
// ProgramSession.
class TestEndToEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void mainTimelineFillsAtStart();
    void composedStatusShowsAfterTheNextRefresh();
    void composerShortensALink();
    void composerUploadsAPicture_data();
    void composerUploadsAPicture();
    void replyCarriesTheRepliedStatusId();
    void pictureLinkOpensItsPreview();
    void pictureInARedirectLoopIsTold();
    void likeAndCommentShowOnTheNextRefresh();
    void moreCommentsOpenTheCommentsTab();
    void notificationsPopUpShowsEveryKindAndMarksRead();
    void albumCoversComeFromThePictureHost();
    void readStateSurvivesARestart();
    void rowKeysAndClicksReachTheService();
    void segmentSwitchDuringASlowAnswerShowsOnlyTheNewSegment();
    void trayItemsBringTheWindowBackWithWhatTheyName();
    void keyboardReachesEveryTabAndSegment();
    void filterStaysOnThePostsReloadAllBrings();
    void secondStartBringsTheRunningWindowForward();
    void fullDiskLeavesSettingsAndBookmarksWhole();
    void noSecretInLogConsoleOrSettings();
    void sandboxAnsweredEveryRequest();

private:
    static bool selectDownTo(MXTab *tab, QWidget *row);
    // Clicks the link that ends so in the main tab's post that holds the text.
    bool clickLink(const QString &postText, const QString &linkEnd);
    MXPostWindow *waitForComposer();
    // Opens a user's timeline tab through the Go To window, as a user does.
    MXTab *goToUser(const QString &name);
    // How many answers to the path the sandbox has given.
    int servedCount(const QString &path) const;
    MXPostWindow *typeInComposerOf(QWidget *button, const QString &words);
    static MXListObjectController *itemWithText(MXTab *tab, const QString &text, int timeoutMs = ProgramSession::kAnswerTimeoutMs);
    static bool unreadMarkerShown(MXListObjectController *item);

    ProgramSession m_session;
    ConsoleCapture m_console;
    // The log of the program's earlier runs, before a restart.
    QString m_earlierLog;
};

void TestEndToEnd::initTestCase()
{
    QVERIFY(m_console.start());
    QString error;
    QVERIFY2(m_session.prepare(&error), qPrintable(error));
    m_session.start();
    QVERIFY(m_session.mainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(m_session.mainWindow()));
}

void TestEndToEnd::cleanupTestCase()
{
    m_session.quit();
    m_console.stop();
}

// Clicks the tab's newest row and walks the selection down with the arrow
// key until the row is wholly on screen, as a reader scrolls to it.
bool TestEndToEnd::selectDownTo(MXTab *tab, QWidget *row)
{
    const QList<MXListObjectController *> items = ProgramSession::items(tab);
    QWidget *newest = items.isEmpty() ? nullptr : items.constLast()->view();
    if (!newest || !row)
        return false;
    QTest::mouseClick(newest, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    const auto wholeOnScreen = [row] { return row->visibleRegion().boundingRect().size() == row->size(); };
    for (int step = 0; step < 20 && !wholeOnScreen(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::qWait(100);
    }
    // Below the last post (its comments) the wheel goes the rest of the way.
    QWidget *viewport = row->parentWidget();
    while (viewport && !qobject_cast<QAbstractScrollArea *>(viewport->parentWidget()))
        viewport = viewport->parentWidget();
    for (int step = 0; viewport && step < 10 && !wholeOnScreen(); ++step) {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QTest::qWait(100);
    }
    return TestWait::waitFor(wholeOnScreen);
}

bool TestEndToEnd::clickLink(const QString &postText, const QString &linkEnd)
{
    MXTab *tab = m_session.mainTab(0);
    MXListObjectController *item = itemWithText(tab, postText);
    if (!item || !item->viewController() || !m_session.activateMainWindow() || !selectDownTo(tab, item->view()))
        return false;
    // A click on the link, wherever the text has put it.
    MXTextView *text = item->viewController()->mainTextView();
    QPoint onLink(-1, -1);
    for (int y = 2; y < text->height() && onLink.x() < 0; y += 4) {
        for (int x = 2; x < text->width() && onLink.x() < 0; x += 4) {
            if (text->anchorAt(QPoint(x, y)).endsWith(linkEnd))
                onLink = QPoint(x, y);
        }
    }
    if (onLink.x() < 0)
        return false;
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, onLink);
    return true;
}

void TestEndToEnd::pictureLinkOpensItsPreview()
{
    // Chen's status links a picture on the second image host.
    QVERIFY(clickLink(QStringLiteral("your crust, as promised"), QStringLiteral("/b7f3q")));

    // The preview window fetches the picture from the host and shows it.
    MXPreview *preview = nullptr;
    QVERIFY(TestWait::waitFor([&] {
        preview = ProgramSession::topLevel<MXPreview>();
        return preview && !preview->thumbnail()->pixmap().isNull() && preview->thumbnail()->isVisible();
    }, ProgramSession::kAnswerTimeoutMs));
    QVERIFY(m_session.wasServed(QStringLiteral("/image2/b7f3q:iphone")));
    TestShots::keep(QStringLiteral("picture-preview"), m_session.mainWindow()->frameGeometry().united(preview->frameGeometry()));
    preview->close();
    QVERIFY(TestWait::waitFor([] { return !ProgramSession::topLevel<MXPreview>(); }));
}

void TestEndToEnd::pictureInARedirectLoopIsTold()
{
    // Gus links a picture whose host sends it round in circles.
    QVERIFY(clickLink(QStringLiteral("round in circles"), QStringLiteral("/l00p")));
    MXPreview *preview = nullptr;
    QVERIFY(TestWait::waitFor([&] {
        preview = ProgramSession::topLevel<MXPreview>();
        return preview && preview->windowTitle() == MXPreview::kErrorTitle;
    }, ProgramSession::kAnswerTimeoutMs));
    // Asked once and ten times more, then given up, and said why.
    const QString full = QStringLiteral("/image1.com/show/full/l00p");
    QCOMPARE(servedCount(full), 11);
    QVERIFY(TestWait::waitFor([this] {
        return m_console.text().contains(QLatin1String(
            "Too many redirects: the answer redirects more than 10 times, or in a loop; it is not followed."));
    }));
    TestShots::keep(QStringLiteral("picture-preview-loop"), m_session.mainWindow()->frameGeometry().united(preview->frameGeometry()));
    preview->close();
    QVERIFY(TestWait::waitFor([] { return !ProgramSession::topLevel<MXPreview>(); }));
}

void TestEndToEnd::mainTimelineFillsAtStart()
{
    // The stored account is signed in and its home timeline fills without
    // a click.
    MXTab *tab = m_session.mainTab(0);
    QVERIFY(tab);
    MXListObjectController *newest = ProgramSession::waitForItem(tab, [](MXListObjectController *item) {
        return item->textContent().string().contains(QLatin1String("running club Thursday"));
    });
    QVERIFY(newest);
    QVERIFY(ProgramSession::items(tab).size() >= 10);
    QCOMPARE(m_session.hub()->networkController()->twitterEngine()->username(), QStringLiteral("ada"));
    // The rows are on screen.
    QVERIFY(TestWait::waitFor([newest] { return newest->view() && newest->view()->isVisible(); }));
    QVERIFY(m_session.wasServed(QStringLiteral("/api/1/statuses/home_timeline.json")));
    QVERIFY(m_session.wasServed(QStringLiteral("/api/1/direct_messages.json")));
    QVERIFY(m_session.wasServed(QStringLiteral("/api/1/statuses/mentions.json")));
    TestShots::keep(QStringLiteral("main-window"), m_session.mainWindow()->frameGeometry());

    // The social network's main tab, a click away, and back.
    MXTabBarControl *tabs = m_session.window()->tabBar();
    QVERIFY(m_session.mainTab(1));
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    QTRY_COMPARE(tabs->currentIndex(), 1);
    QTest::qWait(2000);   // its posts and pictures, for the screenshot
    TestShots::keep(QStringLiteral("social-tab"), m_session.mainWindow()->frameGeometry());
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    QTRY_COMPARE(tabs->currentIndex(), 0);
}

void TestEndToEnd::composedStatusShowsAfterTheNextRefresh()
{
    const QString text = QStringLiteral("Trying the 12 tram tonight, any tips? #lisbon");
    QVERIFY(m_session.activateMainWindow());
    QTest::keyClick(m_session.mainWindow(), Qt::Key_N, Qt::ControlModifier);
    MXPostWindow *composer = nullptr;
    QVERIFY(TestWait::waitFor([&] { return (composer = ProgramSession::topLevel<MXPostWindow>()) != nullptr; }));
    QVERIFY(QTest::qWaitForWindowExposed(composer));
    QTest::keyClicks(composer->editTextView(), text);
    QVERIFY(TestWait::waitFor([&] { return composer->editTextView()->toPlainText() == text; }));
    TestShots::keep(QStringLiteral("composer"), composer->frameGeometry());
    QTest::mouseClick(composer->postButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([] { return !ProgramSession::topLevel<MXPostWindow>(); }, ProgramSession::kAnswerTimeoutMs));

    // Not there before the next refresh, which the Reload key starts.
    MXTab *tab = m_session.mainTab(0);
    const auto posted = [&text](MXListObjectController *item) {
        return item->textContent().string() == text && item->userID() == QLatin1String("ada");
    };
    QVERIFY(!ProgramSession::waitForItem(tab, posted, 0));
    QVERIFY(m_session.activateMainWindow());
    QTest::keyClick(m_session.mainWindow(), Qt::Key_F5);
    QVERIFY(ProgramSession::waitForItem(tab, posted));
}

MXPostWindow *TestEndToEnd::waitForComposer()
{
    MXPostWindow *composer = nullptr;
    if (!TestWait::waitFor([&] { return (composer = ProgramSession::topLevel<MXPostWindow>()) != nullptr; }))
        return nullptr;
    return QTest::qWaitForWindowExposed(composer) ? composer : nullptr;
}

// Clicks a row's button that opens the composer and types the words in it;
// null when no composer came or the words did not arrive.
MXPostWindow *TestEndToEnd::typeInComposerOf(QWidget *button, const QString &words)
{
    QTest::mouseClick(button, Qt::LeftButton);
    MXPostWindow *composer = waitForComposer();
    if (!composer)
        return nullptr;
    QTest::keyClicks(composer->editTextView(), words);
    const bool typed = TestWait::waitFor([&] { return composer->editTextView()->toPlainText().contains(words); });
    return typed ? composer : nullptr;
}

MXListObjectController *TestEndToEnd::itemWithText(MXTab *tab, const QString &text, int timeoutMs)
{
    return ProgramSession::waitForItem(
        tab, [&text](MXListObjectController *item) { return item->textContent().string().contains(text); }, timeoutMs);
}

bool TestEndToEnd::unreadMarkerShown(MXListObjectController *item)
{
    MXListViewController *row = item->viewController();
    return row && row->newTweet() && !row->newTweet()->isHidden();
}

void TestEndToEnd::composerShortensALink()
{
    const QString longLink = QStringLiteral("http://example.org/walks/lisbon/alfama-stairs-at-dusk");
    const QString shortener = m_session.config().value(QLatin1String("settings")).toObject()
                                  .value(QLatin1String("MURMEX_SHORTENER1_URL")).toString();
    QVERIFY(!shortener.isEmpty());
    QVERIFY(m_session.activateMainWindow());
    QTest::keyClick(m_session.mainWindow(), Qt::Key_N, Qt::ControlModifier);
    MXPostWindow *composer = waitForComposer();
    QVERIFY(composer);
    QTest::keyClicks(composer->editTextView(), QStringLiteral("Stairs at dusk "));
    QTest::mouseClick(composer->shortenButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([composer] { return composer->shortenField()->isVisible(); }));
    QTest::keyClicks(composer->shortenField(), longLink);
    QTest::keyClick(composer->shortenField(), Qt::Key_Return);
    // The short link goes into the text in place of the long one.
    QString text;
    QVERIFY(TestWait::waitFor(
        [&] { return (text = composer->editTextView()->toPlainText()).contains(shortener + QLatin1Char('/')); },
        ProgramSession::kAnswerTimeoutMs));
    QVERIFY2(!text.contains(longLink), qPrintable(text));
    TestShots::keep(QStringLiteral("composer-short-link"), composer->frameGeometry());
    QTest::mouseClick(composer->postButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([] { return !ProgramSession::topLevel<MXPostWindow>(); }, ProgramSession::kAnswerTimeoutMs));
    QVERIFY(m_session.activateMainWindow());
    QTest::keyClick(m_session.mainWindow(), Qt::Key_F5);
    QVERIFY(ProgramSession::waitForItem(m_session.mainTab(0), [&text](MXListObjectController *item) {
        return item->textContent().string() == text.trimmed();
    }));
}

void TestEndToEnd::composerUploadsAPicture_data()
{
    QTest::addColumn<int>("host");
    QTest::addColumn<QString>("pagesSetting");
    QTest::addColumn<QString>("uploadPath");
    QTest::newRow("first image host") << 0 << "MURMEX_IMAGE1_URL" << "/upload.image1/2/upload.json";
    QTest::newRow("second image host") << 1 << "MURMEX_IMAGE2_URL" << "/image2/api/xauth_upload";
    QTest::newRow("third image host") << 2 << "MURMEX_IMAGE3_URL" << "/image3.ly/api/2/upload.json";
}

// A picture dropped in the composer goes up to the chosen image host, signed
// for the sandbox's own microblogging API (OAuth Echo), and its address
// comes back into the text.
void TestEndToEnd::composerUploadsAPicture()
{
    QFETCH(int, host);
    QFETCH(QString, pagesSetting);
    QFETCH(QString, uploadPath);
    const QJsonObject settings = m_session.config().value(QLatin1String("settings")).toObject();
    const QString pages = settings.value(pagesSetting).toString();
    QVERIFY(!pages.isEmpty());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("harbour.at-noon.png"));
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    QVERIFY(picture.save(path, "PNG"));

    QVERIFY(m_session.activateMainWindow());
    QTest::keyClick(m_session.mainWindow(), Qt::Key_N, Qt::ControlModifier);
    MXPostWindow *composer = waitForComposer();
    QVERIFY(composer);
    QTest::keyClicks(composer->editTextView(), QStringLiteral("The harbour at noon "));
    QTest::mouseClick(composer->uploadButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([composer] { return composer->imageService()->isVisible(); }));
    // Each host goes by its own name in the pop-up.
    QStringList names;
    for (int i = 0; i < composer->imageService()->count(); ++i)
        names << composer->imageService()->itemText(i);
    QCOMPARE(names, (QStringList{settings.value(QLatin1String("MURMEX_IMAGE1_NAME")).toString(),
                                 settings.value(QLatin1String("MURMEX_IMAGE2_NAME")).toString(),
                                 settings.value(QLatin1String("MURMEX_IMAGE3_NAME")).toString()}));
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 3);

    // Dropped on the well, as a file manager drops it.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(composer->imageDrop(), &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(composer->imageDrop(), &dropped);
    QCOMPARE(composer->captionField()->text(), QStringLiteral("harbour"));
    composer->imageService()->setFocus();
    for (int step = 0; step < host; ++step)
        QTest::keyClick(composer->imageService(), Qt::Key_Down);
    QCOMPARE(composer->imageService()->currentIndex(), host);
    QVERIFY(composer->imgUploadButton()->isEnabled());
    QTest::mouseClick(composer->imgUploadButton(), Qt::LeftButton);

    QString text;
    QVERIFY2(TestWait::waitFor(
                 [&] { return (text = composer->editTextView()->toPlainText()).contains(pages + QLatin1Char('/')); },
                 ProgramSession::kAnswerTimeoutMs),
             qPrintable(text + QStringLiteral(" | ") + composer->dragAndFeedbackText()->text()));
    QVERIFY(text.startsWith(QLatin1String("The harbour at noon ")));
    QVERIFY(composer->dragAndFeedbackText()->text().isEmpty());
    bool accepted = false;
    for (const QJsonValue &value : m_session.served()) {
        const QJsonObject entry = value.toObject();
        accepted = accepted
            || (entry.value(QLatin1String("method")).toString() == QLatin1String("POST")
                && entry.value(QLatin1String("path")).toString() == uploadPath
                && entry.value(QLatin1String("status")).toInt() == 200);
    }
    QVERIFY(accepted);
    if (host == 0)
        TestShots::keep(QStringLiteral("composer-picture"), composer->frameGeometry());
    // Nothing is posted: the typed text is thrown away when asked.
    composer->close();
    QVERIFY(TestWait::waitFor([composer] { return composer->discardQuestion() && composer->discardQuestion()->isVisible(); }));
    QTest::mouseClick(composer->discardQuestion()->button(QMessageBox::Discard), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([] { return !ProgramSession::topLevel<MXPostWindow>(); }));
}

void TestEndToEnd::replyCarriesTheRepliedStatusId()
{
    MXTab *tab = m_session.mainTab(0);
    MXListObjectController *replied = itemWithText(tab, QStringLiteral("Last loaves out of the oven"));
    QVERIFY(replied && replied->viewController());
    const QString repliedID = replied->objectID();
    QVERIFY(!repliedID.isEmpty());
    QVERIFY(m_session.activateMainWindow());
    const QString words = QStringLiteral("thank you, the rye was perfect");
    MXPostWindow *composer = typeInComposerOf(replied->viewController()->replyButton(), words);
    QVERIFY(composer);
    // The reply is addressed to the post's author.
    QVERIFY2(composer->editTextView()->toPlainText().contains(QLatin1String("@bruno")),
             qPrintable(composer->editTextView()->toPlainText()));
    QTest::mouseClick(composer->postButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([] { return !ProgramSession::topLevel<MXPostWindow>(); }, ProgramSession::kAnswerTimeoutMs));

    // The service got the replied status's id with the text.
    QString sentReplyTo;
    QVERIFY(TestWait::waitFor([&] {
        for (const QJsonValue &value : m_session.changes()) {
            const QJsonObject change = value.toObject();
            if (change.value(QLatin1String("change")).toString() == QLatin1String("status")
                && change.value(QLatin1String("text")).toString().contains(words))
                sentReplyTo = change.value(QLatin1String("in_reply_to_status_id")).toString();
        }
        return !sentReplyTo.isEmpty();
    }));
    QCOMPARE(sentReplyTo, repliedID);
    QVERIFY(m_session.activateMainWindow());
    QTest::keyClick(m_session.mainWindow(), Qt::Key_F5);
    QVERIFY(itemWithText(tab, words));
}

void TestEndToEnd::readStateSurvivesARestart()
{
    // Marking a post read reads it and everything older; newer posts stay
    // unread.
    const QString older = QStringLiteral("Seed swap on Saturday");
    const QString newer = QStringLiteral("running club Thursday");
    MXTab *tab = m_session.mainTab(0);
    MXListObjectController *marked = itemWithText(tab, older);
    MXListObjectController *unread = itemWithText(tab, newer);
    QVERIFY(marked && unread && marked->viewController());
    QVERIFY(!marked->read() && !unread->read());
    QVERIFY(unreadMarkerShown(marked));
    QVERIFY(m_session.activateMainWindow());
    QTest::mouseClick(marked->viewController()->newTweet(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([marked] { return marked->read() && !unreadMarkerShown(marked); }));
    QVERIFY(!unread->read());

    m_earlierLog += m_session.hub()->logController()->text();
    m_session.quit();
    m_session.start();
    QVERIFY(m_session.mainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(m_session.mainWindow()));
    tab = m_session.mainTab(0);
    marked = itemWithText(tab, older);
    unread = itemWithText(tab, newer);
    QVERIFY(marked && unread);
    QVERIFY(TestWait::waitFor([marked] { return marked->viewController() && marked->read(); }));
    QVERIFY(!unreadMarkerShown(marked));
    QVERIFY(!unread->read());
    QVERIFY(TestWait::waitFor([unread] { return unreadMarkerShown(unread); }));
}

void TestEndToEnd::rowKeysAndClicksReachTheService()
{
    MXTab *tab = m_session.mainTab(0);
    MXListObjectController *item = itemWithText(tab, QStringLiteral("Compiler finally stopped complaining"));
    QVERIFY(item && item->view());
    const QString id = item->objectID();
    QVERIFY(m_session.activateMainWindow());

    // Ctrl+3 on the selected row favourites it at the service.
    QTest::mouseClick(item->view(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::keyClick(item->view(), Qt::Key_3, Qt::ControlModifier);
    QVERIFY(TestWait::waitFor([&] {
        return m_session.state().value(QLatin1String("favorites")).toObject().value(QLatin1String("ada")).toArray().contains(id);
    }));

    // A double click on the avatar opens the author's own timeline.
    QWidget *avatar = item->viewController()->avatar();
    QVERIFY(avatar && item->view()->isAncestorOf(avatar));
    QTest::mouseDClick(item->view(), Qt::LeftButton, Qt::NoModifier, avatar->mapTo(item->view(), avatar->rect().center()));
    MXWindowController *window = m_session.window();
    QVERIFY(TestWait::waitFor([window] { return window->tabArray().last()->query() == QLatin1String("emil"); }));
    MXTab *userTab = window->tabArray().last();
    QVERIFY(ProgramSession::waitForItem(userTab, [](MXListObjectController *post) {
        return post->textContent().string().contains(QLatin1String("Cello time"));
    }));
    for (MXListObjectController *post : ProgramSession::items(userTab))
        QCOMPARE(post->userID(), QStringLiteral("emil"));
    QVERIFY(m_session.wasServed(QStringLiteral("/api/1/statuses/user_timeline.json")));
    TestShots::keep(QStringLiteral("user-tab"), m_session.mainWindow()->frameGeometry());
}

void TestEndToEnd::likeAndCommentShowOnTheNextRefresh()
{
    // Chen's photo, which one friend likes and nobody has commented on.
    QVERIFY(m_session.activateMainWindow());
    QTest::keyClick(m_session.mainWindow(), Qt::Key_2, Qt::AltModifier);
    QTRY_COMPARE(m_session.window()->tabBar()->currentIndex(), 1);
    MXTab *tab = m_session.mainTab(1);
    const auto chensPhoto = [](MXListObjectController *item) {
        return item->userID() == QLatin1String("100003") && item->textContent().string() == QLatin1String("Nowhere stairs");
    };
    MXListObjectController *post = ProgramSession::waitForItem(tab, chensPhoto);
    QVERIFY(post && post->viewController());
    const QString postID = post->objectID();
    QVERIFY(post->children().isEmpty());
    QCOMPARE(post->viewController()->likeButton()->alphaValue(), 0.4);

    // A click on the like button; the button lights up once the service says so.
    QVERIFY(m_session.activateMainWindow());
    QTest::mouseClick(post->viewController()->likeButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([&] {
        for (const QJsonValue &change : m_session.changes())
            if (change.toObject().value(QLatin1String("change")).toString() == QLatin1String("like")
                && change.toObject().value(QLatin1String("post")).toString() == postID)
                return true;
        return false;
    }));

    // The reply button writes a comment on it.
    const QString words = QStringLiteral("Found the heron, third step from the top");
    MXPostWindow *composer = typeInComposerOf(post->viewController()->replyButton(), words);
    QVERIFY(composer);
    QTest::mouseClick(composer->postButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([] { return !ProgramSession::topLevel<MXPostWindow>(); }, ProgramSession::kAnswerTimeoutMs));

    // The next refresh brings the post back with both. The old item goes
    // when the answer comes, and the new one may take its address.
    const QPointer<MXListObjectController> old(post);
    QVERIFY(m_session.activateMainWindow());
    QTest::keyClick(m_session.mainWindow(), Qt::Key_F5);
    MXListObjectController *refreshed = ProgramSession::waitForItem(tab, [&](MXListObjectController *item) {
        return item != old.data() && item->objectID() == postID && item->viewController();
    });
    QVERIFY(refreshed);
    QVERIFY(TestWait::waitFor([refreshed] { return refreshed->viewController()->likeButton()->alphaValue() == 1.0; }));
    QCOMPARE(refreshed->viewController()->extraField()->text(), QStringLiteral("You and 1 other person like this."));
    const QList<MXListChildController *> comments = refreshed->children();
    QCOMPARE(comments.size(), 1);
    QCOMPARE(comments.first()->textContent().string(), words);
    QCOMPARE(comments.first()->userID(), QStringLiteral("100001"));
    QVERIFY(TestWait::waitFor([&] { return comments.first()->view() && comments.first()->view()->isVisible(); }));

    // The arrow keys walk the selection down to it, for a look.
    QVERIFY(selectDownTo(tab, comments.first()->view()));
    TestShots::keep(QStringLiteral("social-like-and-comment"), m_session.mainWindow()->frameGeometry());
    QTest::keyClick(m_session.mainWindow(), Qt::Key_1, Qt::AltModifier);
    QTRY_COMPARE(m_session.window()->tabBar()->currentIndex(), 0);
}

void TestEndToEnd::moreCommentsOpenTheCommentsTab()
{
    // Ada's tram album shows its last two comments and offers the other three.
    QVERIFY(m_session.activateMainWindow());
    QTest::keyClick(m_session.mainWindow(), Qt::Key_2, Qt::AltModifier);
    QTRY_COMPARE(m_session.window()->tabBar()->currentIndex(), 1);
    MXTab *feed = m_session.mainTab(1);
    MXListObjectController *album = itemWithText(feed, QStringLiteral("Lisbon Trams"));
    QVERIFY(album && album->extra());
    QCOMPARE(album->children().size(), 2);
    QVERIFY(TestWait::waitFor([album] { return album->extra()->view() && album->extra()->view()->isVisible(); }));
    QCOMPARE(album->extra()->showButton()->text(), QStringLiteral("Show 3 more comment(s)"));
    QVERIFY(selectDownTo(feed, album->extra()->view()));

    // Its button opens a tab of the post with all five, oldest first.
    const qsizetype tabsBefore = m_session.window()->tabArray().size();
    QTest::mouseClick(album->extra()->showButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([&] { return m_session.window()->tabArray().size() == tabsBefore + 1; }));
    auto *commentsTab = qobject_cast<MXFacebookExpandItemTab *>(m_session.window()->tabArray().last());
    QVERIFY(commentsTab);
    MXListObjectController *post = ProgramSession::waitForItem(commentsTab, [](MXListObjectController *item) {
        return item->children().size() == 5;
    });
    QVERIFY(post);
    QCOMPARE(post->objectID(), album->objectID());
    QStringList texts;
    for (MXListChildController *comment : post->children())
        texts.prepend(comment->textContent().string());
    QCOMPARE(texts.first(), QStringLiteral("The second one! The light!"));
    QCOMPARE(texts.last(), QStringLiteral("Lovely colours"));
    QVERIFY(m_session.wasServed(QStringLiteral("/rest/method/stream.getComments")));
    QTest::qWait(1000);   // the rows settle, for the screenshot
    TestShots::keep(QStringLiteral("comments-tab"), m_session.mainWindow()->frameGeometry());
    QTest::keyClick(m_session.mainWindow(), Qt::Key_1, Qt::AltModifier);
    QTRY_COMPARE(m_session.window()->tabBar()->currentIndex(), 0);
}

void TestEndToEnd::notificationsPopUpShowsEveryKindAndMarksRead()
{
    // The panel holds the sample's notifications, events, friend invite,
    // messages and birthdays (one today, more this month).
    MXNotificationsController *panel = m_session.hub()->notificationsController();
    QVERIFY(panel);
    QVERIFY(TestWait::waitFor([panel] {
        return panel->notificationsArray().size() == 3 && panel->eventsArray().size() >= 2
            && panel->invitesArray().size() == 1 && panel->messagesArray().size() == 3
            && panel->bdayTodayArray().size() == 1 && panel->bdayMonthArray().size() >= 2;
    }, ProgramSession::kAnswerTimeoutMs));
    QCOMPARE(panel->unreadNotifs(), 2);

    // The footer's button opens the pop-up; each segment shows its list.
    MXWindowController *window = m_session.window();
    QVERIFY(m_session.activateMainWindow());
    QTest::mouseClick(window->notificationsButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([window] { return window->notificationsWindow() && window->notificationsWindow()->isVisible(); }));
    MXNotificationsPopUp *popUp = window->notificationsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(popUp));
    static const char *const names[] = {"notifications", "events", "invites", "messages", "birthdays"};
    for (int segment = MXNotificationsController::kSegmentCount - 1; segment >= 0; --segment) {
        QTest::mouseClick(panel->segment(segment), Qt::LeftButton);
        QTRY_COMPARE(panel->selectedSegment(), segment);
        QTest::qWait(700);   // the entries' icons, for the screenshot
        TestShots::keep(QStringLiteral("notifications-") + QLatin1String(names[segment]), popUp->frameGeometry());
    }
    // The friend invite's icon came by the service's redirect, from its
    // picture host, which the token did not reach.
    QVERIFY(m_session.wasServed(QStringLiteral("/graph/100006/picture"), 302));
    QVERIFY(m_session.wasServedAt(QStringLiteral("/pictures/social/100006_q.png"), QStringLiteral("localhost")));

    // Mark as Read sends the unread notifications' ids; the service's next
    // answer holds them read.
    QVERIFY(panel->markButton()->isVisible() && panel->markButton()->isEnabled());
    QTest::mouseClick(panel->markButton(), Qt::LeftButton);
    QStringList marked;
    QVERIFY(TestWait::waitFor([&] {
        for (const QJsonValue &change : m_session.changes()) {
            if (change.toObject().value(QLatin1String("change")).toString() == QLatin1String("notifications_read"))
                for (const QJsonValue &id : change.toObject().value(QLatin1String("ids")).toArray())
                    marked << id.toString();
        }
        return !marked.isEmpty();
    }));
    QCOMPARE(marked.size(), 2);
    QTRY_COMPARE(panel->unreadNotifs(), 0);
    QTest::mouseClick(window->notificationsButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([window] { return !window->notificationsWindow(); }));
}

void TestEndToEnd::albumCoversComeFromThePictureHost()
{
    // The covers' addresses carry the token; the service redirects each to
    // its picture host, which the program asks without it.
    QVERIFY(m_session.chooseMenuItem(QStringLiteral("View"), QStringLiteral("Photo Albums")));
    QWidget *window = nullptr;
    QVERIFY(TestWait::waitFor([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle() == QLatin1String("Your Photos"))
                window = widget;
        }
        return window != nullptr;
    }));
    // Ada's two albums, "Profile Pictures" and "Lisbon Trams", and the first
    // photo of each, their cover.
    QVERIFY(TestWait::waitFor([&] {
        return m_session.wasServedAt(QStringLiteral("/pictures/photo/10150000000800001_s.png"), QStringLiteral("localhost"))
            && m_session.wasServedAt(QStringLiteral("/pictures/photo/10150000000800003_s.png"), QStringLiteral("localhost"));
    }, ProgramSession::kAnswerTimeoutMs));
    QVERIFY(m_session.wasServed(QStringLiteral("/graph/10150000000007001/picture"), 302));
    QVERIFY(m_session.wasServed(QStringLiteral("/graph/10150000000007002/picture"), 302));
    QTest::qWait(1000);   // the covers and the first album's photos, for the screenshot
    TestShots::keep(QStringLiteral("album-viewer"), window->frameGeometry());
    window->close();
}

// Presses Return in the sheet's page, whose Allow button has the focus,

// until the sign-in has gone through. The page is in the sign-in program's

// window: the key goes there through the X server, as a user's does.

int TestEndToEnd::servedCount(const QString &path) const
{
    int count = 0;
    for (const QJsonValue &entry : m_session.served())
        count += entry.toObject().value(QLatin1String("path")).toString() == path ? 1 : 0;
    return count;
}

MXTab *TestEndToEnd::goToUser(const QString &name)
{
    if (!m_session.chooseMenuItem(QStringLiteral("File"), QStringLiteral("Go To…")))
        return nullptr;
    MXGoToWindow *goTo = m_session.hub()->goToWin();
    if (!TestWait::waitFor([goTo] { return goTo->isVisible(); }))
        return nullptr;
    // Typed over whatever an earlier use left, as a user types.
    QTest::keyClicks(goTo->field(), QLatin1Char('@') + name);
    QTest::mouseClick(goTo->goButton(), Qt::LeftButton);
    MXTab *found = nullptr;
    TestWait::waitFor([&] {
        const QList<MXTab *> tabs = m_session.window()->tabArray();
        found = !tabs.isEmpty() && tabs.last()->query() == name ? tabs.last() : nullptr;
        return found != nullptr;
    });
    return found;
}

void TestEndToEnd::segmentSwitchDuringASlowAnswerShowsOnlyTheNewSegment()
{
    // Dalia's timeline (her own posts) answers three seconds late; her
    // favourites (a post of Ada's) at once.
    const QString timeline = QStringLiteral("/api/1/statuses/user_timeline.json");
    const int timelinesBefore = servedCount(timeline);
    QVERIFY(m_session.delayNextAnswer(timeline, 3000));
    MXTab *tab = goToUser(QStringLiteral("dalia"));
    QVERIFY(tab);
    QVERIFY(TestWait::waitFor([&] { return servedCount(timeline) > timelinesBefore; }));
    // "Favorites" is picked while the timeline is on its way.
    MXSegmentedControl *segments = tab->contentView()->segmentedControl();
    QVERIFY(segments && segments->isVisible());
    QTest::mouseClick(segments, Qt::LeftButton, Qt::NoModifier, segments->segmentRect(2).center());
    QVERIFY(ProgramSession::waitForItem(tab, [](MXListObjectController *item) {
        return item->textContent().string().contains(QLatin1String("The 28 tram at dawn"));
    }));
    // The late timeline has come by now, and is not shown.
    QTest::qWait(3500);
    const QList<MXListObjectController *> items = ProgramSession::items(tab);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->userID(), QStringLiteral("ada"));
    QCOMPARE(tab->activeArray(), 2);
    TestShots::keep(QStringLiteral("favourites-after-a-late-timeline"), m_session.mainWindow()->frameGeometry());
}

// The window hidden (as the close key hides it) or behind another: a trend
// of the tray opens its search in the window brought back, Direct Messages
// shows the messages under their own segment.
void TestEndToEnd::trayItemsBringTheWindowBackWithWhatTheyName()
{
    MXWindowController *window = m_session.window();
    QMainWindow *main = m_session.mainWindow();
    QVERIFY(TestWait::waitFor([window] { return window->trendsArray().contains(QLatin1String("#sourdough")); },
                              ProgramSession::kAnswerTimeoutMs));
    QMenu *tray = m_session.hub()->barController()->menu();
    QVERIFY(tray);
    const auto trayItem = [tray](const QString &title) -> QAction * {
        for (QAction *item : tray->actions()) {
            if (item->text().startsWith(title))
                return item;
        }
        return nullptr;
    };
    QVERIFY(trayItem(QStringLiteral("#sourdough")));
    // Another window of the program in front, the main window hidden.
    QVERIFY(m_session.chooseMenuItem(QStringLiteral("Murmex"), QStringLiteral("About Murmex")));
    QWidget *about = m_session.hub()->aboutWin();
    QVERIFY(TestWait::waitFor([about] { return QApplication::activeWindow() == about; }));
    main->hide();

    trayItem(QStringLiteral("#sourdough"))->trigger();
    QVERIFY(TestWait::waitFor([main] { return main->isVisible() && QApplication::activeWindow() == main; }));
    MXTab *search = window->tabArray().value(window->selectedTabIndex());
    QVERIFY(search);
    QCOMPARE(search->query(), QStringLiteral("#sourdough"));
    QVERIFY(ProgramSession::waitForItem(search, [](MXListObjectController *item) {
        return item->textContent().string().contains(QLatin1String("Feeding it rye"));
    }));
    TestShots::keep(QStringLiteral("tray-trend-search"), main->frameGeometry());

    about->activateWindow();
    QVERIFY(TestWait::waitFor([about] { return QApplication::activeWindow() == about; }));
    trayItem(QStringLiteral("Direct Messages"))->trigger();
    QVERIFY(TestWait::waitFor([main] { return QApplication::activeWindow() == main; }));
    MXTab *twitter = m_session.mainTab(0);
    QCOMPARE(window->tabArray().value(window->selectedTabIndex()), twitter);
    QCOMPARE(twitter->contentView()->segmentedControl()->selectedSegment(), 1);
    QCOMPARE(twitter->contentView()->selectedText()->text(), QStringLiteral("Direct Messages"));
    QVERIFY(ProgramSession::waitForItem(twitter, [](MXListObjectController *item) {
        return item->textContent().string().contains(QLatin1String("bring a torch"));
    }));
    TestShots::keep(QStringLiteral("tray-direct-messages"), main->frameGeometry());
    about->hide();
    // Back to the timeline, through the header's segments, for the cases after.
    QTest::mouseClick(twitter->contentView()->segmentedControl(), Qt::LeftButton, Qt::NoModifier,
                      twitter->contentView()->segmentedControl()->segmentRect(0).center());
    QCOMPARE(twitter->activeArray(), 0);
    MXListObjectController *home = itemWithText(twitter, QStringLiteral("running club Thursday"));
    QVERIFY(home);
    QVERIFY(TestWait::waitFor([home] { return home->view() && !home->view()->visibleRegion().isEmpty(); }));
    window->closeTabAt(int(window->tabArray().indexOf(search)));
}

// Without the mouse: Tab from the search field reaches the tab bar, the
// shown tab's segments, the notifications pill and the footer's segments,
// each ringed; arrows move the tab and the segment.
void TestEndToEnd::keyboardReachesEveryTabAndSegment()
{
    MXWindowController *window = m_session.window();
    QMainWindow *main = m_session.mainWindow();
    QVERIFY(m_session.activateMainWindow());
    window->tabBar()->setCurrentIndex(0);
    MXTab *twitter = m_session.mainTab(0);
    MXTab *social = m_session.mainTab(1);
    QVERIFY(twitter && social);
    window->searchField()->setFocus(Qt::MouseFocusReason);
    const auto tabTo = [](QWidget *control) {
        for (int i = 0; i < 12 && QApplication::focusWidget() != control; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == control;
    };
    QVERIFY(tabTo(window->tabBar()));
    TestShots::keep(QStringLiteral("keys-tabbar"), main->frameGeometry());
    QTest::keyClick(window->tabBar(), Qt::Key_Right);
    QTRY_COMPARE(window->selectedTabIndex(), 1);
    QVERIFY(TestWait::waitFor([social] { return social->contentView()->segmentedControl()->isVisible(); }));
    MXSegmentedControl *segments = social->contentView()->segmentedControl();
    QVERIFY(tabTo(segments));
    QTest::keyClick(segments, Qt::Key_Right);
    QCOMPARE(social->activeArray(), 1);
    QCOMPARE(social->contentView()->selectedText()->text(), QStringLiteral("Status Updates"));
    TestShots::keep(QStringLiteral("keys-segments"), main->frameGeometry());
    QTest::keyClick(segments, Qt::Key_Left);
    QCOMPARE(social->activeArray(), 0);
    QVERIFY(tabTo(window->notificationsButton()));
    TestShots::keep(QStringLiteral("keys-notifications-button"), main->frameGeometry());
    QVERIFY(tabTo(window->segmentButton()));
    TestShots::keep(QStringLiteral("keys-footer-segments"), main->frameGeometry());
    // Back to the bar the other way round, and to the first tab.
    for (int i = 0; i < 12 && QApplication::focusWidget() != window->tabBar(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window->tabBar());
    QTest::keyClick(window->tabBar(), Qt::Key_Home);
    QTRY_COMPARE(window->selectedTabIndex(), 0);
}

// "loaves" in the filter: two posts of the home timeline. Reload All brings
// every post back as a new row, still filtered and counted.
void TestEndToEnd::filterStaysOnThePostsReloadAllBrings()
{
    MXWindowController *window = m_session.window();
    MXTab *twitter = m_session.mainTab(0);
    QVERIFY(m_session.activateMainWindow());
    window->tabBar()->setCurrentIndex(0);
    QVERIFY(m_session.chooseMenuItem(QStringLiteral("View"), QStringLiteral("Filter")));
    MXFilterBar *bar = window->bottomBar();
    QTRY_VERIFY(bar->filterField()->hasFocus());
    QTest::keyClicks(bar->filterField(), QStringLiteral("loaves"));
    const auto shownAsFiltered = [twitter] {
        const QList<MXListObjectController *> items = ProgramSession::items(twitter);
        qsizetype matching = 0;
        for (MXListObjectController *item : items) {
            const bool holds = item->textContent().string().contains(QLatin1String("loaves"));
            if (item->isDimmed() == holds)
                return false;
            matching += holds ? 1 : 0;
        }
        return matching == 2;
    };
    QVERIFY(shownAsFiltered());
    QCOMPARE(bar->filterCount()->text(), QStringLiteral("2"));
    QList<QPointer<MXListObjectController>> before;
    for (MXListObjectController *item : ProgramSession::items(twitter))
        before.append(item);

    QVERIFY(m_session.chooseMenuItem(QStringLiteral("File"), QStringLiteral("Reload All")));
    QVERIFY(TestWait::waitFor([&] {
        const bool replaced = std::all_of(before.cbegin(), before.cend(), [](const auto &item) { return item.isNull(); });
        return replaced && ProgramSession::items(twitter).size() >= 10;
    }, ProgramSession::kAnswerTimeoutMs));
    QVERIFY(TestWait::waitFor(shownAsFiltered));
    QCOMPARE(bar->filterCount()->text(), QStringLiteral("2"));
    QCOMPARE(bar->filterField()->text(), QStringLiteral("loaves"));
    // On screen: the newest post that holds the word, highlighted.
    MXListObjectController *match = itemWithText(twitter, QStringLiteral("Last loaves out of the oven"));
    QVERIFY(match);
    QVERIFY(TestWait::waitFor([match] { return match->view() && !match->view()->visibleRegion().isEmpty(); },
                              ProgramSession::kAnswerTimeoutMs));
    const qsizetype at = match->textContent().string().indexOf(QLatin1String("loaves"));
    QCOMPARE(match->viewController()->mainTextView()->text().formatAt(at).background().color(), QColor(Qt::yellow));
    TestShots::keep(QStringLiteral("filter-after-reload-all"), m_session.mainWindow()->frameGeometry());
    QTest::keyClick(bar->filterField(), Qt::Key_Escape);
    QTRY_VERIFY(bar->isHidden());
}

void TestEndToEnd::secondStartBringsTheRunningWindowForward()
{
    QVERIFY(m_session.ownsTheBusName());
    // A bookmark made in the running program, of a tab opened here.
    MXTab *tab = goToUser(QStringLiteral("dalia"));
    QVERIFY(tab);
    QVERIFY(TestWait::waitFor([&] { return m_session.window()->tabArray().value(m_session.window()->lastTab()) == tab; }));
    MXCollectionController *collection = m_session.hub()->collectionController();
    const qsizetype bookmarks = collection->bookmarks().size();
    QVERIFY(m_session.chooseMenuItem(QStringLiteral("Bookmarks"), QStringLiteral("Bookmark This Tab")));
    QVERIFY(TestWait::waitFor([&] { return collection->bookmarks().size() == bookmarks + 1; }));
    const QString title = collection->bookmarks().constLast().title();
    QCOMPARE(title, QStringLiteral("dalia's timeline"));

    // Another window of the program is in front.
    QVERIFY(m_session.chooseMenuItem(QStringLiteral("Murmex"), QStringLiteral("About Murmex")));
    QWidget *about = m_session.hub()->aboutWin();
    QVERIFY(TestWait::waitFor([about] { return QApplication::activeWindow() == about; }));

    // Started again, in the same home and on the same bus.
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(MURMEX_SANDBOXED_PROGRAM), {QStringLiteral("--sandbox"), m_session.origin()});
    QVERIFY(second.waitForStarted(ProgramSession::kStartTimeoutMs));
    // Its question is answered here, so the loop keeps running meanwhile.
    QVERIFY(TestWait::waitFor([&] { return second.state() == QProcess::NotRunning; }, ProgramSession::kStartTimeoutMs));
    const QByteArray console = second.readAll();
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(console, QByteArray("Murmex is already running; its window has been brought to the front.\n"));
    QVERIFY(TestWait::waitFor([this] { return QApplication::activeWindow() == m_session.mainWindow(); }));
    about->hide();

    // After both have quit, the bookmark is in the file.
    m_earlierLog += m_session.hub()->logController()->text();
    m_session.quit();
    QFile file(MXSupportFolder::bookmarksPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(title.toUtf8()));
    file.close();
    m_session.start();
    QVERIFY(m_session.mainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(m_session.mainWindow()));
    QCOMPARE(m_session.hub()->collectionController()->bookmarks().constLast().title(), title);
    // Signed in again, with its timeline, before the next case acts.
    QVERIFY(ProgramSession::waitForItem(m_session.mainTab(0), [](MXListObjectController *) { return true; }));
    QCOMPARE(m_session.hub()->networkController()->twitterEngine()->username(), QStringLiteral("ada"));
}

void TestEndToEnd::fullDiskLeavesSettingsAndBookmarksWhole()
{
    const QString settingsPath = MXUserDefaults::standardFilePath();
    const QString bookmarksPath = MXSupportFolder::bookmarksPath();
    auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // A user tab to bookmark, opened before the disk fills.
    QVERIFY(goToUser(QStringLiteral("emil")));
    MXUserDefaults::standard()->synchronize();
    const QByteArray settings = bytesOf(settingsPath);
    const QByteArray bookmarks = bytesOf(bookmarksPath);
    QVERIFY(settings.contains("twitterTab") && bookmarks.contains("dalia"));

    QString logLines;
    {
        // A tmpfs over both folders, filled up, where this process may mount
        // one; else a file-size limit that no write gets past.
        const auto kind = FullFilesystem::canMount() ? FullFilesystem::Tmpfs : FullFilesystem::SizeLimit;
        FullFilesystem full(kind, {QFileInfo(settingsPath).absolutePath(), QFileInfo(bookmarksPath).absolutePath()});
        QVERIFY2(full.isValid(), qPrintable(full.error()));
        QVERIFY(m_session.chooseMenuItem(QStringLiteral("Bookmarks"), QStringLiteral("Bookmark This Tab")));
        // Reload All refetches, recounts and saves the read dates.
        QVERIFY(m_session.chooseMenuItem(QStringLiteral("File"), QStringLiteral("Reload All")));
        QVERIFY(TestWait::waitFor([this] {
            return m_session.hub()->logController()->text().contains(QLatin1String("Murmex could not save"));
        }));
        QTest::qWait(1000);
        QCOMPARE(bytesOf(settingsPath), settings);
        QCOMPARE(bytesOf(bookmarksPath), bookmarks);
        logLines = m_session.hub()->logController()->text();
    }
    // Told once, in the log console and in the main window's notice bar,
    // which leaves the keyboard with the main window.
    QCOMPARE(logLines.count(QLatin1String("Murmex could not save")), 1);
    MXNoticeBar *notice = m_session.mainWindow()->findChild<MXNoticeBar *>(QStringLiteral("noticeBar"));
    QVERIFY(notice && notice->isVisible());
    QVERIFY2(notice->text().contains(settingsPath) && notice->text().contains(bookmarksPath),
             qPrintable(notice->text()));
    QCOMPARE(QApplication::activeWindow(), m_session.mainWindow());
    TestShots::keep(QStringLiteral("save-failed"), m_session.mainWindow()->frameGeometry());
    // With room again, the bookmark made meanwhile is saved with the next.
    m_session.hub()->collectionController()->saveBookmarks();
    QVERIFY(bytesOf(bookmarksPath).contains("emil's timeline"));
    QVERIFY(!notice->isVisible());
}

void TestEndToEnd::noSecretInLogConsoleOrSettings()
{
    QVERIFY(ProgramSession::storedAccounts().size() >= 2);
    // The log records the session: the first refreshes have gone out.
    QVERIFY(TestWait::waitFor([this] {
        return m_session.hub()->logController()->text().contains(QLatin1String("Sent:"));
    }));
    const QString log = m_earlierLog + m_session.hub()->logController()->text();
    const QString found = SecretCheck::findSecret(m_session, log, m_console.text());
    QVERIFY2(found.isEmpty(), qPrintable(found));
}

void TestEndToEnd::sandboxAnsweredEveryRequest()
{
    // Everything the program asked on the way, pictures and pages included,
    // was something the sandbox serves.
    const QJsonArray served = m_session.served();
    QVERIFY(served.size() > 20);
    QStringList unanswered;
    for (const QJsonValue &value : served) {
        const QJsonObject entry = value.toObject();
        const int status = entry.value(QLatin1String("status")).toInt();
        // The social network's method API refuses a call inside a 200.
        const int refusal = entry.value(QLatin1String("error_code")).toInt();
        if (status < 200 || status >= 400 || refusal != 0)
            unanswered << entry.value(QLatin1String("method")).toString() + QLatin1Char(' ')
                    + entry.value(QLatin1String("path")).toString() + QLatin1Char(' ') + QString::number(status)
                    + (refusal != 0 ? QStringLiteral(" error_code %1").arg(refusal) : QString());
    }
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(QLatin1String(", "))));
}

QTEST_MAIN(TestEndToEnd)

#include "tst_endtoend.moc"
