/*
 * Tests BrowserPane over a FakeBrowser and an EngineFixture. Each test gets a fresh fixture, fake
 * browser and pane from init. A test drives the pane by completing or failing loads on the fake,
 * triggering its actions or typing in its address box. It then checks what the fake recorded
 * (navigations, scripts run), the boxes caught by MsgBoxRecorder, and engine state such as the
 * queue. The sign-in tests steer the fake's scriptResult so the form-target query and the filling
 * script get separate answers. Some tests rewrite eburl.zdx and reset gURLs so the pane rereads
 * its addresses.
 */
#include "EngineFixture.h"
#include "FakeBrowser.h"
#include "MsgBoxRecorder.h"
#include "engine/ebayURLS.h"
#include "mainwindow/BrowserPane.h"
#include "store/BSN_User.h"
#include "store/Globals.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

// The browser pane over a fake browser: the add-auction button against the engine's queue and
// database, the address box, the news page and the site sign-in's decisions.
class TestBrowserPane : public QObject
{
    Q_OBJECT

    std::unique_ptr<EngineFixture> m_fx;
    // Handed to the pane in init and never deleted by the test itself; afterwards it serves only
    // to drive loads and to read back what the pane asked of it.
    FakeBrowser *m_wb = nullptr;
    std::unique_ptr<BrowserPane> m_pane;
    // Read by the pane through the predicate given in init, so a test can switch the pane between
    // online and offline partway through, as newsPage does.
    bool m_online = true;

    // The browser shows a page; the window reports the same address to the engine.
    void show(const QString &url, const QString &title = QStringLiteral("Page"))
    {
        // The address is set before the load completes, so whatever the pane does on completion
        // already sees the new address.
        m_fx->window->address = url;
        m_wb->finishLoad(QUrl(url), title);
    }
    QString itemPage(const QString &item) const
    {
        // For "77" this is the site's ViewItem command with item=77 appended.
        return m_fx->site.commandUrl(QStringLiteral("ViewItem&item=") + item);
    }
    QString signInPage() const { return m_fx->site.commandUrl(QStringLiteral("SignIn")); }
    // The first of the sign-in's two scripts asks where the form goes and carries no password.
    static bool isTargetQuery(const QString &script) { return script.contains(QLatin1String("[\"\",\"\",null]")); }
    void setSignInAddress(const QString &address)
    {
        // The fixture's URL file text, with the default sign-in address swapped for the given one
        // and written back over eburl.zdx.
        QByteArray text = m_fx->site.urlFile();
        text.replace(signInPage().toUtf8(), address.toUtf8());
        QFile urls(m_fx->folder.file(QStringLiteral("eburl.zdx")));
        // A QVERIFY failure in a void helper returns only from the helper; the calling test goes
        // on with the old file.
        QVERIFY(urls.open(QIODevice::WriteOnly | QIODevice::Truncate));
        urls.write(text);
        urls.close();
        // Drops the loaded addresses so the pane reads the rewritten file the next time it needs
        // them.
        gURLs.reset();
    }
    static QString failureText()
    {
        // Tests append the address that failed; when no sign-in address is configured the prompt
        // is this prefix with nothing after it.
        return QStringLiteral("A non-critical error occurred:  web browser encountered an error while navigating to: ");
    }

private slots:
    // Runs before every test function and every data row, so no row sees a queue, box or
    // navigation left by another.
    void init()
    {
        m_fx = std::make_unique<EngineFixture>();
        QVERIFY(m_fx->isValid());
        // Reset because newsPage and other tests leave it false.
        m_online = true;
        m_wb = new FakeBrowser;
        // No parent widget; the last argument is how the pane asks whether it is online.
        m_pane = std::make_unique<BrowserPane>(m_wb, *m_fx->engine, nullptr, [this] { return m_online; });
        m_pane->show(); // a failure of a page in sight is a box
    }
    void cleanup()
    {
        // The pane goes first because it was built over the fixture's engine.
        m_pane.reset();
        m_fx.reset();
    }

    void addAuction_data()
    {
        QTest::addColumn<QString>("folder"); // none, open, closed, closedChild
        QTest::addColumn<bool>("alreadyAdded");
        QTest::addColumn<QString>("title"); // of the one message; empty when queued
        // Both "closed" and "closedChild" expect the same refusal, so the pane must judge the
        // selected folder's root, not only the folder itself.
        QTest::newRow("no folder") << "none" << false << "Select a Folder First";
        QTest::newRow("closed folder") << "closed" << false << "Cannot Add Auctions to Closed Folders";
        QTest::newRow("below closed folder") << "closedChild" << false << "Cannot Add Auctions to Closed Folders";
        QTest::newRow("already added") << "open" << true << "Auction Already Added";
        QTest::newRow("accepted") << "open" << false << "";
    }
    void addAuction()
    {
        QFETCH(QString, folder);
        QFETCH(bool, alreadyAdded);
        QFETCH(QString, title);
        MsgBoxRecorder boxes;
        FakeMainWindow &window = *m_fx->window;
        if (folder == QLatin1String("none")) {
            window.selectedFolder = window.selectedFolderRoot = -1;
        } else if (folder == QLatin1String("closed")) {
            window.selectedFolder = window.selectedFolderRoot = m_fx->closedFolder;
        } else if (folder == QLatin1String("closedChild")) {
            // A child id whose root is the closed folder.
            window.selectedFolder = m_fx->closedFolder + 100;
            window.selectedFolderRoot = m_fx->closedFolder;
        }
        if (alreadyAdded)
            m_fx->addAuctionRow(QStringLiteral("4242"));
        QAction *add = m_pane->button(QStringLiteral("addauction"));

        // From "0004242&rd=1" the pane must take 4242: leading zeros and the trailing parameter
        // go, as the queued ItemNumber checks below.
        show(itemPage(QStringLiteral("0004242&rd=1")));
        QCOMPARE(add->isEnabled(), !alreadyAdded);
        // Re-enabled so the click reaches the pane's own checks even when the page disabled the
        // button, letting the "already added" box be seen.
        add->setEnabled(true);
        m_pane->tbrBrowser_ButtonClick(QStringLiteral("addauction"));

        BNQueue &queue = m_fx->engine->queue();
        if (!title.isEmpty()) {
            // A refusal is exactly one box and leaves the queue empty.
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes.first().title, title);
            QCOMPARE(queue.Count(), 0);
            return;
        }
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(queue.Count(), 1);
        QItemPtr item = queue.NextItem();
        QCOMPARE(item->Action, qint32(BNQItem::Import));
        QCOMPARE(item->ItemNumber, QStringLiteral("4242"));
        QCOMPARE(item->Priority, 1);
        QCOMPARE(item->UserKey, m_fx->userKey);
        QCOMPARE(item->Folder, m_fx->openFolder);
        QCOMPARE(item->message, QStringLiteral("Adding Auction #4242"));
        // Status panel 3 carries the queue count after the add.
        QCOMPARE(window.statusPanel(3), QStringLiteral("Items in Queue: 1"));
        // The button is off again once the auction is queued.
        QVERIFY(!add->isEnabled());
    }

    // The button follows each completed page: off at start, on for an item page, off for another
    // command, and off for an item page once signed out.
    void addButtonFollowsThePage()
    {
        QAction *add = m_pane->button(QStringLiteral("addauction"));
        QVERIFY(!add->isEnabled());
        show(itemPage(QStringLiteral("77")));
        QVERIFY(add->isEnabled());
        show(m_fx->site.commandUrl(QStringLiteral("TimeShow")));
        QVERIFY(!add->isEnabled());
        // Signed out, nothing can be added.
        show(itemPage(QStringLiteral("78")));
        // Sign-out alone is not relied on; the explicit update below makes the button reflect the
        // signed-out user.
        CurrentUser::instance().signOut();
        m_pane->UpdateAddAuctionButton();
        QVERIFY(!add->isEnabled());
    }

    // Every way of going to the typed address goes through NavigateSafe: a bad address is a
    // message, not a crash, and the address box keeps the text.
    void addressBoxNavigatesSafely_data()
    {
        // Each row is one route to the typed address: the button, the toolbar action, Return, or
        // picking a list entry.
        QTest::addColumn<QString>("how");
        QTest::newRow("go button") << "cmdWBGo";
        QTest::newRow("go toolbar") << "tbrGo";
        QTest::newRow("enter") << "enter";
        QTest::newRow("list") << "list";
    }
    void addressBoxNavigatesSafely()
    {
        QFETCH(QString, how);
        MsgBoxRecorder boxes;
        QComboBox *box = m_pane->cboURL();
        const auto go = [&](const QString &text) {
            // A list pick is made by adding the text, selecting it and emitting activated as a
            // user's choice would.
            if (how == QLatin1String("list")) {
                box->addItem(text);
                box->setCurrentIndex(box->count() - 1);
                emit box->activated(box->count() - 1);
                return;
            }
            box->setEditText(text);
            if (how == QLatin1String("cmdWBGo")) {
                m_pane->cmdWBGo()->click();
            } else if (how == QLatin1String("tbrGo")) {
                m_pane->tbrGo()->actions().first()->trigger();
            } else {
                // The box holds the focus for its line edit: keys reach it first.
                QTest::keyClick(box, Qt::Key_Return);
            }
        };
        // A host name with spaces must give one box with the typed text, leave the box's text
        // alone and reach no navigation.
        go(QStringLiteral("http://bad host name/"));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().prompt, failureText() + QStringLiteral("http://bad host name/"));
        QCOMPARE(box->currentText(), QStringLiteral("http://bad host name/"));
        QVERIFY(m_wb->navigations.isEmpty());

        // A good address goes to the browser and adds no box.
        go(itemPage(QStringLiteral("5")));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(m_wb->navigations, QList<QUrl>{QUrl(itemPage(QStringLiteral("5")))});
    }

    void keyInAddressBoxMakesGoTheDefault()
    {
        // A keystroke in the line edit makes Go the default button and signals it once; clicking
        // Go hands the default back.
        QSignalSpy dropped(m_pane.get(), &BrowserPane::goBecameDefault);
        QTest::keyClick(m_pane->cboURL()->lineEdit(), Qt::Key_A);
        QCOMPARE(dropped.size(), 1);
        QVERIFY(m_pane->cmdWBGo()->isDefault());
        m_pane->cmdWBGo_Click();
        QVERIFY(!m_pane->cmdWBGo()->isDefault());
    }

    // Only the address the pane itself was sent to raises a box, and only when its load fails, not
    // when navigation starts.
    void failedPageIsReported()
    {
        MsgBoxRecorder boxes;
        const QString url = QStringLiteral("http://nowhere.invalid/page.html");
        m_pane->NavigateSafe(url);
        QVERIFY(boxes.boxes.isEmpty());
        m_wb->failLoad(QUrl(url));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().prompt, failureText() + url);
        // A page the user reached by a link fails without a message.
        m_wb->failLoad(QUrl(QStringLiteral("http://elsewhere.invalid/")));
        QCOMPARE(boxes.boxes.size(), 1);
    }

    // A page nobody sees (the log view is chosen, the window is in the tray) interrupts nobody.
    void hiddenPageFailsInTheStatusLine()
    {
        MsgBoxRecorder boxes;
        // Hidden, the same failure goes to the status panel and the general log instead of a box.
        m_pane->hide();
        const QString url = QStringLiteral("http://nowhere.invalid/news.html");
        m_pane->NavigateSafe(url);
        m_wb->failLoad(QUrl(url));
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(m_pane->findChild<QLabel *>(QStringLiteral("stsbarWBPanel1"))->text(), failureText() + url);
        QCOMPARE(m_fx->generalLog(), QStringList{failureText() + url});
    }

    void completedPagesFillTheAddressListOnceAndTheTitleAsText()
    {
        // Markup in a title must reach the label as literal text, since the label's format is
        // plain.
        const QString hostile = QStringLiteral("<b>Bold</b> <img src=x onerror=alert(1)> & more");
        show(itemPage(QStringLiteral("1")), hostile);
        show(itemPage(QStringLiteral("2")));
        // Page 1 completing again adds no third entry; the current text follows the last completed
        // page.
        show(itemPage(QStringLiteral("1")), hostile);
        QComboBox *box = m_pane->cboURL();
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), itemPage(QStringLiteral("1")));
        QCOMPARE(box->itemText(1), itemPage(QStringLiteral("2")));
        // The list keeps first-seen order, 1 then 2, while the current text is the latest page.
        QCOMPARE(box->currentText(), itemPage(QStringLiteral("1")));
        QCOMPARE(m_pane->lblAuctionView()->textFormat(), Qt::PlainText);
        QCOMPARE(m_pane->lblAuctionView()->text(), hostile);
        QCOMPARE(m_pane->documentTitle(), hostile);
        QCOMPARE(m_pane->address(), itemPage(QStringLiteral("1")));
        auto *status = m_pane->stsbarWB()->findChild<QLabel *>(QStringLiteral("stsbarWBPanel1"));
        QCOMPARE(status->textFormat(), Qt::PlainText);
        // Status text with markup is kept as sent and shown in a plain-text label.
        emit m_wb->statusTextChanged(QStringLiteral("<a href=x>link</a>"));
        QCOMPARE(m_pane->statusText(), QStringLiteral("<a href=x>link</a>"));
    }

    void progress()
    {
        QProgressBar *bar = m_pane->prgWB();
        // Progress 30 of 100 sets the maximum to the total plus one, 101.
        emit m_wb->progressChanged(30, 100);
        QCOMPARE(bar->maximum(), 101);
        QCOMPARE(bar->value(), 30);
        // A negative progress keeps the previous value, 30, while the maximum still follows the
        // new total, 201.
        emit m_wb->progressChanged(-1, 200);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 201);
        QCOMPARE(bar->value(), 30);
        // 150 of 100 shows 100, the total, not 150.
        emit m_wb->progressChanged(150, 100);
        QCOMPARE(bar->value(), 100);
    }

    void newsPage()
    {
        MsgBoxRecorder boxes;
        const QUrl news(QLatin1String(BrowserPane::kNewsPage));
        // Offline, the news page skips the remote site and goes straight to the local page, which
        // the pane has written to disk.
        m_online = false;
        m_pane->ShowNewsPage();
        QCOMPARE(m_wb->navigations, QList<QUrl>{BrowserPane::localPage()});
        QVERIFY(QFile::exists(BrowserPane::localPage().toLocalFile()));

        m_online = true;
        m_wb->navigations.clear();
        // Online, the remote news page is tried first.
        m_pane->ShowNewsPage();
        QCOMPARE(m_wb->navigations, QList<QUrl>{news});
        // No maker site answers: the local page follows, without a word.
        m_wb->failLoad(news);
        // Its failure sends the browser on to the local page without a box.
        QCOMPARE(m_wb->navigations, (QList<QUrl>{news, BrowserPane::localPage()}));
        QVERIFY(boxes.boxes.isEmpty());

        // The toolbar's news button goes to the shipped page alone, online or not.
        for (bool online : {true, false}) {
            m_online = online;
            m_wb->navigations.clear();
            m_pane->tbrNews_Click();
            QCOMPARE(m_wb->navigations, QList<QUrl>{BrowserPane::localPage()});
            // Each pass completes the local page before the next begins.
            m_wb->finishLoad(BrowserPane::localPage());
        }
        QVERIFY(boxes.boxes.isEmpty());
    }

    // The search button goes where eburl.zdx says, and says so plainly when it names nothing.
    void searchPage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("none configured") << "";
        QTest::newRow("configured") << "http://127.0.0.1:9/search.html";
    }
    void searchPage()
    {
        QFETCH(QString, address);
        // Loads the addresses so gURLs can be checked and its SearchURL swapped.
        UseURLs();
        QVERIFY(gURLs);
        // The old SearchURL is kept and put back before any QCOMPARE can return early, so a
        // failing row leaves the global as it found it.
        const QString kept = std::exchange(gURLs->SearchURL, address);
        MsgBoxRecorder boxes;
        m_wb->navigations.clear();
        m_pane->button(QStringLiteral("search"))->trigger();
        gURLs->SearchURL = kept;
        if (address.isEmpty()) {
            QVERIFY(m_wb->navigations.isEmpty());
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes[0].prompt,
                     QStringLiteral("No search page is configured: eburl.zdx in the program folder names no "
                                    "SearchURL."));
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("Search"));
        } else {
            QCOMPARE(m_wb->navigations, QList<QUrl>{QUrl(address)});
            QVERIFY(boxes.boxes.isEmpty());
        }
    }

    void siteButtonGoesToTheSiteHost()
    {
        QAction *site = m_pane->button(QStringLiteral("ebay"));
        // The site button is labelled with the site's host, and it navigates to the base URL with
        // a trailing slash.
        QCOMPARE(site->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(site->toolTip(), QStringLiteral("Take Me to eBay"));
        site->trigger();
        QCOMPARE(m_wb->navigations, QList<QUrl>{QUrl(m_fx->site.baseUrl() + QStringLiteral("/"))});
    }

    void engageButton()
    {
        QAction *engage = m_pane->button(QStringLiteral("engage"));
        // The pane starts engaged; each trigger toggles it, emits the new state and sets a tooltip
        // describing the next click.
        QVERIFY(m_pane->isEngaged());
        QSignalSpy changed(m_pane.get(), &BrowserPane::engageChanged);
        engage->trigger();
        QVERIFY(!m_pane->isEngaged());
        QCOMPARE(engage->toolTip(), QStringLiteral("Click to Link Browser to Auction List"));
        engage->trigger();
        QCOMPARE(engage->toolTip(), QStringLiteral("Click to UnLink Browser from Auction List"));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
        QCOMPARE(changed.at(1).at(0).toBool(), true);
    }

    // Which completed page gets the form filled, and what a failure tells.
    void signIn_data()
    {
        QTest::addColumn<QStringList>("completed"); // pages completing after the request, in order
        QTest::addColumn<QString>("scriptAnswer");
        QTest::addColumn<int>("scripts");
        QTest::addColumn<bool>("failureShown");
        // %1 is the site's port, filled in when each page completes.
        const QString page = QStringLiteral("http://127.0.0.1:%1/aw-cgi/eBayISAPI.dll?SignIn");
        // Two scripts fill a form: where it goes, then the filling.
        QTest::newRow("sign-in page") << QStringList{page} << "sent" << 2 << false;
        // Address matching ignores case in the path and query.
        QTest::newRow("address differs in case")
            << QStringList{QStringLiteral("http://127.0.0.1:%1/AW-CGI/ebayisapi.DLL?signin")} << "sent" << 2 << false;
        // A different page completing first uses up the request, so the sign-in page completing
        // afterwards runs no script.
        QTest::newRow("another page first")
            << QStringList{QStringLiteral("http://127.0.0.1:%1/other"), page} << "sent" << 0 << false;
        // A second completion of the sign-in page runs no more scripts than the first.
        QTest::newRow("second completion fills nothing") << QStringList{page, page} << "sent" << 2 << false;
        QTest::newRow("no submit element") << QStringList{page} << "no submit element" << 2 << true;
        // A null answer to every script stops after the target query: one script, then the failure
        // box.
        QTest::newRow("script failed") << QStringList{page} << "" << 1 << true;
    }
    void signIn()
    {
        QFETCH(QStringList, completed);
        QFETCH(QString, scriptAnswer);
        QFETCH(int, scripts);
        QFETCH(bool, failureShown);
        MsgBoxRecorder boxes;
        // The target query is answered with the sign-in page itself as the form's target, so the
        // filling proceeds and gets the row's answer.
        m_wb->scriptResult = [&](const QString &script) {
            if (scriptAnswer.isEmpty())
                return QVariant();
            return isTargetQuery(script) ? QVariant(QStringLiteral("target:") + signInPage()) : QVariant(scriptAnswer);
        };
        // The menu item is enabled first so its trigger reaches the pane.
        m_pane->setSignInEnabled(true);
        m_pane->buttonMenuItem(QStringLiteral("ebaysignin"))->trigger();
        // The request stays pending until a completed page settles it.
        QVERIFY(gCurrentUser->SignInUserNow);
        QCOMPARE(m_wb->navigations, QList<QUrl>{QUrl(signInPage())});
        for (const QString &page : completed)
            m_wb->finishLoad(QUrl(page.arg(m_fx->site.port())));
        // Whatever the pages did, the request is settled by the end.
        QVERIFY(!gCurrentUser->SignInUserNow);
        QCOMPARE(m_wb->scripts.size(), scripts);
        QCOMPARE(boxes.boxes.size(), failureShown ? 1 : 0);
        if (failureShown) {
            QCOMPARE(boxes.boxes.first().title, QStringLiteral("eBay Sign In Failed"));
            QCOMPARE(boxes.boxes.first().icon, MsgBox::Icon::Information);
        }
    }

    // The password goes only where the sign-in page came from, and never from https to http.
    void signInFormTargets_data()
    {
        QTest::addColumn<QString>("page");    // the sign-in address (%1: the site's port)
        QTest::addColumn<QString>("target");  // where the page's form would send it
        QTest::addColumn<QString>("refusal"); // empty: filled and sent
        const QString http = QStringLiteral("http://127.0.0.1:%1/aw-cgi/eBayISAPI.dll?SignIn");
        const QString https = QStringLiteral("https://127.0.0.1:%1/aw-cgi/eBayISAPI.dll?SignIn");
        QTest::newRow("same host") << http << "http://127.0.0.1:%1/aw-cgi/eBayISAPI.dll?SignInWelcome"
                                   << "";
        // Only the host is compared; a different port on the same host is accepted.
        QTest::newRow("same host, other port") << http << "http://127.0.0.1:1/welcome"
                                               << "";
        QTest::newRow("other host") << http << "http://collector.invalid:%1/aw-cgi/eBayISAPI.dll?SignInWelcome"
                                    << "its form would send your password to collector.invalid, not to 127.0.0.1.";
        QTest::newRow("https to http") << https << "http://127.0.0.1:%1/aw-cgi/eBayISAPI.dll?SignInWelcome"
                                       << "it is a secure (https) page, but its form would send your password "
                                          "unencrypted (http).";
        QTest::newRow("https to https") << https << "https://127.0.0.1:%1/aw-cgi/eBayISAPI.dll?SignInWelcome"
                                        << "";
        // Going from http to https is accepted; only https to http is refused.
        QTest::newRow("http to https") << http << "https://127.0.0.1:%1/aw-cgi/eBayISAPI.dll?SignInWelcome"
                                       << "";
        QTest::newRow("script target") << http << "javascript:alert(1)"
                                       << "its form does not send to a web address.";
    }
    void signInFormTargets()
    {
        QFETCH(QString, page);
        QFETCH(QString, target);
        QFETCH(QString, refusal);
        // The port goes into both the page and the target so the same-host rows match.
        const QString port = QString::number(m_fx->site.port());
        page = page.arg(port);
        target = target.arg(port);
        // The pane is pointed at this row's page, http or https, through eburl.zdx.
        setSignInAddress(page);
        MsgBoxRecorder boxes;
        m_wb->scriptResult = [&](const QString &script) {
            return isTargetQuery(script) ? QVariant(QStringLiteral("target:") + target)
                                         : QVariant(QStringLiteral("sent"));
        };
        m_pane->signInToSite();
        QCOMPARE(m_wb->navigations, QList<QUrl>{QUrl(page)});
        m_wb->finishLoad(QUrl(page));

        if (refusal.isEmpty()) {
            QCOMPARE(m_wb->scripts.size(), 2);
            // The filling script carries both the checked target and the stored password.
            QVERIFY(m_wb->scripts.last().contains(target));
            QVERIFY(m_wb->scripts.last().contains(gCurrentUser->EbayPassword));
            QVERIFY(boxes.boxes.isEmpty());
        } else {
            // When refused, only the target query ran and the password was never put into a
            // script.
            QCOMPARE(m_wb->scripts.size(), 1);
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes.first().title, QStringLiteral("eBay Sign In Not Sent"));
            QCOMPARE(boxes.boxes.first().icon, MsgBox::Icon::Information);
            QCOMPARE(boxes.boxes.first().prompt, QStringLiteral("Zandrift did not fill in the eBay Sign In page: ") +
                                                     refusal + QStringLiteral("  Please Sign In to eBay Manually."));
        }
        // The question where the form goes carries no password.
        QVERIFY(!m_wb->scripts.first().contains(gCurrentUser->EbayPassword));
    }

    void signInNeedsASignedInUser()
    {
        MsgBoxRecorder boxes;
        // The item is off in a fresh pane, since nothing has enabled it.
        QVERIFY(!m_pane->buttonMenuItem(QStringLiteral("ebaysignin"))->isEnabled());
        CurrentUser::instance().signOut();
        m_pane->signInToSite();
        QVERIFY(m_wb->navigations.isEmpty());
        // A sign-in page completing with no request pending runs no script.
        m_wb->finishLoad(QUrl(signInPage()));
        QVERIFY(m_wb->scripts.isEmpty());
        QVERIFY(boxes.boxes.isEmpty());
    }

    void signInWithoutAnAddressIsReported()
    {
        MsgBoxRecorder boxes;
        QFile urls(m_fx->folder.file(QStringLiteral("eburl.zdx")));
        QVERIFY(urls.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The URL file now names only the view-item address, so there is no sign-in address to go
        // to.
        urls.write("EbayViewItemURL|" + m_fx->site.commandUrl(QStringLiteral("ViewItem&item=")).toUtf8() + "\n");
        urls.close();
        gURLs.reset();
        m_pane->signInToSite();
        QCOMPARE(boxes.boxes.size(), 1);
        // The prompt is the prefix alone, because the address that failed is empty; the request
        // flag is cleared as well.
        QCOMPARE(boxes.boxes.first().prompt, failureText());
        QVERIFY(!gCurrentUser->SignInUserNow);
    }
};

// Runs every private slot above as a test, calling init and cleanup around each one.
QTEST_MAIN(TestBrowserPane)
#include "TestBrowserPane.moc"
