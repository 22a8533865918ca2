/*
 * Checks the favorites pane against a fresh temporary profile per test, made in init() with a
 * favorites folder, a zero-interval FormTimer and a pane that holds that timer. Files are written
 * under the folder, BuildFavoritesTree reads them, and the tree is read back as "level:text" lines
 * plus tags, pictures, tooltips and navigateRequested emissions. Some tests change the disk after
 * the build to see what choosing an item then does. HOME is saved once and restored after every
 * test, because folderLookup points HOME and USERPROFILE elsewhere.
 */
#include "Fifo.h"
#include "MsgBoxRecorder.h"
#include "mainwindow/FavoritesPane.h"
#include "platform/FormTimer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The favorites pane over a profile folder of its own, found through USERPROFILE.
class TestFavoritesPane : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_profile;
    // The pane keeps a reference to this timer, so it is made before the pane and destroyed after
    // it.
    std::unique_ptr<FormTimer> m_tmrFav;
    std::unique_ptr<FavoritesPane> m_pane;
    // The favorites folder's full path; write() puts every file under it.
    QString m_favorites;
    // HOME as the process started, put back by cleanup().
    QByteArray m_home;

    // Creates any missing parent folders first; a failing QVERIFY here returns from this helper
    // only, but the failure is still recorded for the test.
    void write(const QString &relative, const QByteArray &content)
    {
        const QString path = m_favorites + QLatin1Char('/') + relative;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The smallest shortcut content: the section line, then the URL line, each ending in CRLF.
    static QByteArray shortcut(const char *url) { return QByteArray("[InternetShortcut]\r\nURL=") + url + "\r\n"; }
    // One "level:text" line per item in pane order, e.g. "1:x" for shortcut x one level below Sub.
    QStringList outline() const
    {
        QStringList out;
        for (qint32 i = 0; i < m_pane->itemCount(); ++i)
            out << QStringLiteral("%1:%2").arg(m_pane->itemLevel(i)).arg(m_pane->itemText(i));
        return out;
    }
    // The first item whose text matches, or -1; the tests keep texts unique.
    qint32 find(const QString &text) const
    {
        for (qint32 i = 0; i < m_pane->itemCount(); ++i) {
            if (m_pane->itemText(i) == text)
                return i;
        }
        return -1;
    }

private slots:
    void initTestCase() { m_home = qgetenv("HOME"); }
    void init()
    {
        m_profile = std::make_unique<QTemporaryDir>();
        QVERIFY(m_profile->isValid());
        // The mixed-case name is the one folderLookup expects to be found under a profile folder.
        m_favorites = m_profile->filePath(QStringLiteral("FaVorites"));
        QVERIFY(QDir().mkpath(m_favorites));
        qputenv("USERPROFILE", m_profile->path().toLocal8Bit());
        // Interval 0, so once started the timer fires on the next pass of the event loop.
        m_tmrFav = std::make_unique<FormTimer>(0);
        m_pane = std::make_unique<FavoritesPane>(*m_tmrFav);
        m_pane->resize(300, 400);
    }
    void cleanup()
    {
        // The pane goes before the timer it refers to; the environment is restored last so the
        // next test sees the original HOME and no USERPROFILE.
        m_pane.reset();
        m_tmrFav.reset();
        m_profile.reset();
        qunsetenv("USERPROFILE");
        qputenv("HOME", m_home);
    }

    void folderLookup_data()
    {
        QTest::addColumn<bool>("profileSet");
        QTest::addColumn<bool>("profileHasOne");
        QTest::addColumn<QString>("expected");
        QTest::newRow("profile") << true << true << QStringLiteral("profile/FaVorites");
        QTest::newRow("home when no profile is set") << false << true << QStringLiteral("home/favorites");
        // With USERPROFILE set but no favorites folder in it, the result is empty even though home
        // has one, so home is only tried when no profile is set.
        QTest::newRow("profile without one") << true << false << QString();
    }
    void folderLookup()
    {
        QFETCH(bool, profileSet);
        QFETCH(bool, profileHasOne);
        QFETCH(QString, expected);
        QTemporaryDir root;
        // "profile/notfavorites" exists in every row, so a folder whose name merely contains
        // "favorites" must not be taken.
        for (const char *path : {"home/favorites", "profile/notfavorites"})
            QVERIFY(QDir(root.path()).mkpath(QLatin1String(path)));
        if (profileHasOne)
            QVERIFY(QDir(root.path()).mkpath(QStringLiteral("profile/FaVorites")));
        qputenv("HOME", root.filePath(QStringLiteral("home")).toLocal8Bit());
        if (profileSet)
            qputenv("USERPROFILE", root.filePath(QStringLiteral("profile")).toLocal8Bit());
        else
            qunsetenv("USERPROFILE");
        // Expected paths are relative to the temporary root; an empty expectation means an empty
        // result.
        QCOMPARE(FavoritesPane::FavoritesFolder(), expected.isEmpty() ? QString() : root.filePath(expected));
    }

    void noFavoritesFolderIsReported()
    {
        // With the folder gone the lookup fails: one box with no icon, the label still shows its
        // building text, and no items are added.
        QVERIFY(QDir(m_favorites).removeRecursively());
        MsgBoxRecorder boxes;
        m_pane->BuildFavoritesTree();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].prompt, QStringLiteral("Unable to Locate Favorites Folder."));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Error Locating Favorites Folder"));
        QCOMPARE(boxes.boxes[0].icon, MsgBox::Icon::None);
        QCOMPARE(m_pane->lblFavorites()->text(), QStringLiteral("Building List of Favorites..."));
        QCOMPARE(m_pane->itemCount(), 0);
    }

    // Subfolders with their shortcuts one level below them, the favorites folder's own
    // shortcuts at the top, every level in order; only ".url" files in any case count.
    void treeShowsFoldersAndShortcuts()
    {
        write(QStringLiteral("a.url"), shortcut("http://example.com/a"));
        // Upper-case .URL counts; readme.txt and the extensionless notes must not appear.
        write(QStringLiteral("b.URL"), shortcut("http://example.com/b"));
        write(QStringLiteral("readme.txt"), shortcut("http://example.com/readme"));
        write(QStringLiteral("notes"), shortcut("http://example.com/notes"));
        write(QStringLiteral("Sub/y.url"), shortcut("http://example.com/y"));
        write(QStringLiteral("Sub/x.url"), shortcut("http://example.com/x"));
        write(QStringLiteral("A/p.url"), shortcut("http://example.com/p"));
        write(QStringLiteral("A/B/q.url"), shortcut("https://example.com/q"));
        MsgBoxRecorder boxes;
        m_pane->BuildFavoritesTree();
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(!m_pane->isHidden());
        QCOMPARE(m_pane->lblFavorites()->text(), QStringLiteral("Favorites"));
        // Expected order mixes folders and shortcuts by name ignoring case, so Sub follows a and
        // b, and the extension is dropped from the text.
        QCOMPARE(outline(), (QStringList{QStringLiteral("0:A"), QStringLiteral("1:B"), QStringLiteral("2:q"),
                                         QStringLiteral("1:p"), QStringLiteral("0:a"), QStringLiteral("0:b"),
                                         QStringLiteral("0:Sub"), QStringLiteral("1:x"), QStringLiteral("1:y")}));
        // Tags start with f for a folder and l for a shortcut; the relative path of q is A/B/q,
        // with no extension.
        QCOMPARE(m_pane->itemTag(find(QStringLiteral("Sub"))), QStringLiteral("fSub"));
        QCOMPARE(m_pane->itemTag(find(QStringLiteral("q"))), QStringLiteral("lq"));
        QCOMPARE(m_pane->ItemRelativePath(find(QStringLiteral("q"))), QStringLiteral("A/B/q"));
        QCOMPARE(m_pane->itemPicture(find(QStringLiteral("q"))), QStringLiteral("picFavFile"));

        QSignalSpy opened(m_pane.get(), &FavoritesPane::navigateRequested);
        // Choosing a shortcut emits navigateRequested once with the URL from its file, in the
        // order chosen.
        m_pane->selectItem(find(QStringLiteral("q")));
        m_pane->selectItem(find(QStringLiteral("b")));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0][0].toString(), QStringLiteral("https://example.com/q"));
        QCOMPARE(opened[1][0].toString(), QStringLiteral("http://example.com/b"));

        // A folder opens nothing and only refreshes the pictures.
        m_tmrFav->setEnabled(false);
        m_pane->selectItem(find(QStringLiteral("Sub")));
        QCOMPARE(opened.size(), 2);
        // The timer was disabled just before, so running again shows the folder click started it.
        QVERIFY(m_tmrFav->isRunning());
        QCOMPARE(m_pane->sftFavorites_ToolTip(find(QStringLiteral("Sub"))), QString());

        m_pane->cmdCloseFavorites_Click();
        QVERIFY(m_pane->isHidden());
        // Closing hides the pane but keeps all nine items.
        QCOMPARE(m_pane->itemCount(), 9);
    }

    void shortcutOpensOnlyAWebAddress_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        // address is the tooltip, opened what choosing the item sends; an empty opened means
        // nothing may be sent.
        QTest::newRow("section, then the address") << shortcut("http://example.com/a") << "http://example.com/a"
                                                   << "http://example.com/a";
        // A BASEURL line before the section is what both the tooltip and the click take, not the
        // later URL line.
        QTest::newRow("BASEURL before URL counts")
            << QByteArray("[DEFAULT]\r\nBASEURL=http://base.example.com/\r\n[InternetShortcut]\r\n"
                          "URL=http://example.com/b\r\n")
            << "http://base.example.com/"
            << "http://base.example.com/";
        QTest::newRow("key in any case, address as written")
            << QByteArray("[InternetShortcut]\nurl=HTTPS://Example.com/Case?q=1&r=2\n")
            << "HTTPS://Example.com/Case?q=1&r=2"
            << "HTTPS://Example.com/Case?q=1&r=2";
        // The URL on the fourth line is not read, so the tooltip is empty and nothing opens.
        QTest::newRow("address on the fourth line")
            << QByteArray("[InternetShortcut]\nIconIndex=0\nHotKey=0\nURL=http://example.com/late\n") << ""
            << "";
        // Script and file addresses show in the tooltip but are never sent.
        QTest::newRow("javascript") << shortcut("javascript:alert(document.cookie)")
                                    << "javascript:alert(document.cookie)"
                                    << "";
        QTest::newRow("file") << shortcut("file:///etc/passwd") << "file:///etc/passwd"
                              << "";
        QTest::newRow("no address") << QByteArray("[InternetShortcut]\r\n") << ""
                                    << "";
    }
    void shortcutOpensOnlyAWebAddress()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, address);
        QFETCH(QString, opened);
        write(QStringLiteral("Site.url"), content);
        m_pane->BuildFavoritesTree();
        // Only the single shortcut is listed, with its extension dropped.
        QCOMPARE(outline(), QStringList{QStringLiteral("0:Site")});
        QCOMPARE(m_pane->sftFavorites_ToolTip(0), address);
        QSignalSpy spy(m_pane.get(), &FavoritesPane::navigateRequested);
        m_pane->selectItem(0);
        // At most one emission is expected, and none when opened is empty.
        QCOMPARE(spy.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(spy[0][0].toString(), opened);
    }

    // A shortcut file replaced by a FIFO since the tree was built: its tooltip and choosing it
    // give nothing, at once, instead of freezing the window in open().
    void aFifoIsNeverWaitedOn()
    {
        write(QStringLiteral("Site.url"), shortcut("http://example.com/a"));
        m_pane->BuildFavoritesTree();
        QCOMPARE(outline(), QStringList{QStringLiteral("0:Site")});
        QVERIFY(QFile::remove(m_favorites + QStringLiteral("/Site.url")));
        // The FIFO takes the shortcut's exact path, so the tree's item now names a pipe.
        Fifo pipe(m_favorites + QStringLiteral("/Site.url"));
        QVERIFY(pipe.isValid());
        QSignalSpy spy(m_pane.get(), &FavoritesPane::navigateRequested);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(m_pane->sftFavorites_ToolTip(0), QString());
        m_pane->selectItem(0);
        // The tooltip and the choice together must take less than half of Fifo::kReleaseAfterMs.
        QVERIFY2(clock.elapsed() < Fifo::kReleaseAfterMs / 2, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(spy.size(), 0);
    }

    // A link back up the tree is neither walked nor shown.
    void symbolicLinkLoopIsNotFollowed()
    {
        write(QStringLiteral("L/k.url"), shortcut("http://example.com/k"));
        // back points from inside L up to the favorites folder, and self at the top points to L;
        // neither may appear in the outline.
        QVERIFY(QFile::link(m_favorites, m_favorites + QStringLiteral("/L/back")));
        QVERIFY(QFile::link(m_favorites + QStringLiteral("/L"), m_favorites + QStringLiteral("/self")));
        m_pane->BuildFavoritesTree();
        QCOMPARE(outline(), (QStringList{QStringLiteral("0:L"), QStringLiteral("1:k")}));
    }

    // The pass of pending events inside a build delivers a second press: it does nothing.
    void secondBuildWaitsForTheFirst()
    {
        write(QStringLiteral("Sub/x.url"), shortcut("http://example.com/x"));
        write(QStringLiteral("a.url"), shortcut("http://example.com/a"));
        bool nestedWhileBuilding = false;
        // Queued, the call runs only when the build itself processes events, so it sees
        // isBuilding() true and its nested build must change nothing.
        QMetaObject::invokeMethod(
            m_pane.get(),
            [&] {
                nestedWhileBuilding = m_pane->isBuilding();
                m_pane->BuildFavoritesTree();
            },
            Qt::QueuedConnection);
        m_pane->BuildFavoritesTree();
        QVERIFY(nestedWhileBuilding);
        // One copy of each item: the nested call added none.
        QCOMPARE(outline(), (QStringList{QStringLiteral("0:a"), QStringLiteral("0:Sub"), QStringLiteral("1:x")}));
        m_pane->BuildFavoritesTree();
        // A later build outside any other build replaces the items rather than appending them.
        QCOMPARE(outline(), (QStringList{QStringLiteral("0:a"), QStringLiteral("0:Sub"), QStringLiteral("1:x")}));
    }

    void picturesFollowTheBranches()
    {
        write(QStringLiteral("A/B/q.url"), shortcut("http://example.com/q"));
        // Empty holds only a non-shortcut file, yet it is still listed as a folder.
        write(QStringLiteral("Empty/.keep"), QByteArray());
        m_pane->BuildFavoritesTree();
        QVERIFY(m_tmrFav->isRunning());
        // Running the handler by hand disables the timer and leaves its interval at 0.
        m_pane->tmrFav_Timer();
        QVERIFY(!m_tmrFav->enabled());
        QCOMPARE(m_tmrFav->interval(), 0);
        // Expanding a folder starts the timer again; QTRY_VERIFY spins the event loop until it
        // fires and switches itself off.
        m_pane->setItemExpanded(find(QStringLiteral("A")), true);
        QVERIFY(m_tmrFav->isRunning());
        QTRY_VERIFY(!m_tmrFav->enabled());
        QCOMPARE(m_pane->itemPicture(find(QStringLiteral("A"))), QStringLiteral("picOpenFavFolder"));
        // B was never expanded, so it keeps the closed picture, as does Empty.
        QCOMPARE(m_pane->itemPicture(find(QStringLiteral("B"))), QStringLiteral("picClosedFavFolder"));
        QCOMPARE(m_pane->itemPicture(find(QStringLiteral("Empty"))), QStringLiteral("picClosedFavFolder"));
    }
};

QTEST_MAIN(TestFavoritesPane)
#include "TestFavoritesPane.moc"
