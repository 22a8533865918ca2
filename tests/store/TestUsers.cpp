/*
 * Tests of the global BSN_Users list, which loads users from the Users table and per-user options
 * from SettingsStore, and of LogInDefaultUser, BSN_User cookies and the AucColumns view and hidden
 * lists. Before each test, init makes a fresh folder, opens gDB and installs a new empty gUsers.
 * Each test inserts rows first and then calls Init, because a row added after Init is not seen
 * until the next Init. Per-user options are read from the settings section "user " followed by the
 * user's name, with a "col" key per column caption.
 */
#include "DefaultColumns.h"
#include "TestProgramFolder.h"
#include "platform/Database.h"
#include "platform/SettingsStore.h"
#include "store/AucColumns.h"
#include "store/AuctionDatabase.h"
#include "store/BSN_Users.h"
#include "store/Globals.h"

#include <QtTest>

namespace {
qint64 addUser(const QString &name, int autoLogOn = 0, const QVariant &password = QVariant())
{
    // The password defaults to null, and every user gets 10 bid seconds and 15 refresh minutes.
    gDB->execute(QStringLiteral("INSERT INTO Users (U_ZandroName, U_EbayName, U_ZandroPassword, U_AutoLogOn, "
                                "U_BidSeconds, U_AutoRefreshMins) VALUES (?, ?, ?, ?, 10, 15)"),
                 {name, name + QStringLiteral("_site"), password, autoLogOn});
    return gDB->openQuery(QStringLiteral("SELECT max(U_Primary) AS k FROM Users"))
        ->value(QStringLiteral("k"))
        .toLongLong();
}
} // namespace

class TestUsers : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;

private slots:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(OpenAuctionDatabase());
        gUsers = std::make_unique<BSN_Users>();
    }
    void cleanup() { m_folder.reset(); }

    void emptyTable()
    {
        gUsers->Init(*gDB);
        QCOMPARE(gUsers->Count(), 0);
        QVERIFY(!LogInDefaultUser());
        QVERIFY(!gCurrentUser);
    }

    void loadsInTableOrderWithDefaults()
    {
        addUser(QStringLiteral("Zed"));
        // The apostrophe in the name checks that names are stored and read back without breaking
        // the SQL.
        const qint64 ann = addUser(QStringLiteral("O'Hara"), 0, QStringLiteral("pw"));
        addUser(QStringLiteral("Bob"));
        gUsers->Init(*gDB);
        // Users are expected in table order, not sorted by name.
        QCOMPARE(gUsers->Count(), 3);
        QCOMPARE(gUsers->Users()[0]->ZandroName, QStringLiteral("Zed"));
        QCOMPARE(gUsers->Users()[1]->ZandroName, QStringLiteral("O'Hara"));
        QCOMPARE(gUsers->Users()[2]->ZandroName, QStringLiteral("Bob"));

        const UserPtr u = gUsers->GetUserByPrimary(static_cast<qint32>(ann));
        QVERIFY(u);
        QCOMPARE(u->EbayName, QStringLiteral("O'Hara_site"));
        QCOMPARE(u->ZandroPassword, QStringLiteral("pw"));
        QVERIFY(gUsers->Users()[0]->ZandroPassword.isEmpty()); // Null reads as none
        QCOMPARE(u->BidSeconds, 10);
        QCOMPARE(u->AutoRefeshMins, 15);
        // No settings-store section: the defaults.
        QCOMPARE(u->AutoDeleteAuctions, true);
        QCOMPARE(u->DeleteAuctionDays, qint16(30));
        // The column set is copied so that building the lists does not change the loaded user's
        // own set.
        AucColumns cols = u->Columns;
        cols.CreateViewNonViewColumns();
        QCOMPARE(cols.ViewColumns, kDefaultView);
    }

    void perUserSettingsAreRead()
    {
        addUser(QStringLiteral("Ann"));
        SettingsStore &store = SettingsStore::instance();
        // "0" turns automatic deletion off and "12" sets the day count. The column keys put Seller
        // at position 1 and Country/Region at position 2.
        store.set(QStringLiteral("user Ann"), QStringLiteral("AutoDeleteAuctions"), QStringLiteral("0"));
        store.set(QStringLiteral("user Ann"), QStringLiteral("DeleteAuctionDays"), QStringLiteral("12"));
        store.set(QStringLiteral("user Ann"), QStringLiteral("colSeller"), QStringLiteral("1"));
        store.set(QStringLiteral("user Ann"), QStringLiteral("colCountry/Region"), QStringLiteral("2"));
        gUsers->Init(*gDB);
        const UserPtr u = gUsers->GetUserByZandroName(QStringLiteral("Ann"));
        QVERIFY(u);
        QCOMPARE(u->AutoDeleteAuctions, false);
        QCOMPARE(u->DeleteAuctionDays, qint16(12));
        AucColumns cols = u->Columns;
        cols.CreateViewNonViewColumns();
        // Only Auctions, Seller and Country/Region are shown, in order of position, and none of
        // the other default columns appear.
        QCOMPARE(cols.ViewColumns,
                 QStringList({QStringLiteral("Auctions"), QStringLiteral("Seller"), QStringLiteral("Country/Region")}));
    }

    // A count that would put the purge into running auctions is taken as the default; one above
    // the dialog's range keeps auctions as long as it can, never shorter than asked.
    void auctionDaysOutOfRange_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint16>("days");
        QTest::newRow("negative") << "-5" << qint16(30);
        // Anything below 1, or not a number, gives the default of 30, and anything above 999 gives
        // 999. For example, "0" reads as 30 and "3650" reads as 999.
        QTest::newRow("negative in parentheses") << "(30)" << qint16(30);
        QTest::newRow("1000") << "1000" << qint16(999);
        QTest::newRow("ten years") << "3650" << qint16(999);
        QTest::newRow("beyond 16 bits") << "100000" << qint16(999);
        QTest::newRow("not a number") << "many" << qint16(30);
        QTest::newRow("zero") << "0" << qint16(30);
        QTest::newRow("one") << "1" << qint16(1);
        QTest::newRow("999") << "999" << qint16(999);
    }
    void auctionDaysOutOfRange()
    {
        QFETCH(QString, stored);
        QFETCH(qint16, days);
        addUser(QStringLiteral("Ann"));
        SettingsStore::instance().set(QStringLiteral("user Ann"), QStringLiteral("DeleteAuctionDays"), stored);
        gUsers->Init(*gDB);
        QCOMPARE(gUsers->Users()[0]->DeleteAuctionDays, days);
    }

    void onlyAuctionsStoredGivesTheDefaults()
    {
        addUser(QStringLiteral("Ann"));
        SettingsStore &store = SettingsStore::instance();
        AucColumns c;
        // Auctions is stored at position 0 and every other column as -1. That stored set is
        // expected to read back as the default view.
        for (int i = 0; i < AucColumns::kCount; ++i)
            store.set(QStringLiteral("user Ann"), QStringLiteral("col") + *c.column(i).caption,
                      i == 0 ? QStringLiteral("0") : QStringLiteral("-1"));
        gUsers->Init(*gDB);
        AucColumns cols = gUsers->Users()[0]->Columns;
        cols.CreateViewNonViewColumns();
        QCOMPARE(cols.ViewColumns, kDefaultView);
    }

    void lookupByNameIsCaseExact()
    {
        addUser(QStringLiteral("Ann"));
        gUsers->Init(*gDB);
        QVERIFY(gUsers->GetUserByZandroName(QStringLiteral("Ann")));
        // The lookup is exact, with no case folding or trimming, and an unknown key returns a null
        // pointer.
        QVERIFY(!gUsers->GetUserByZandroName(QStringLiteral("ann")));
        QVERIFY(!gUsers->GetUserByZandroName(QStringLiteral("Ann ")));
        QVERIFY(!gUsers->GetUserByPrimary(9999));
    }

    void autoLogOnSignsInAndSurvivesReload()
    {
        addUser(QStringLiteral("Ann"));
        const qint64 bob = addUser(QStringLiteral("Bob"), 1);
        gUsers->Init(*gDB);
        // Bob is the row marked to sign in by itself, so he becomes gCurrentUser.
        QVERIFY(LogInDefaultUser());
        QVERIFY(gCurrentUser);
        QCOMPARE(gCurrentUser->PrimaryKey, bob);
        const UserPtr held = gCurrentUser;
        gUsers->Init(*gDB); // replaces every object; the held one stays usable
        QCOMPARE(held->ZandroName, QStringLiteral("Bob"));
        // UserPtr shares ownership, so the old Bob object stays usable after Init replaces the
        // list, while the reloaded Bob is a different object.
        QVERIFY(gUsers->GetUserByPrimary(static_cast<qint32>(bob)) != held);
    }

    void autoLogOnRowNotYetLoaded()
    {
        gUsers->Init(*gDB);
        addUser(QStringLiteral("Late"), 1);
        // LogInDefaultUser reads the loaded list, not the table, so a row inserted after Init is
        // not found.
        QVERIFY(!LogInDefaultUser());
        QVERIFY(!gCurrentUser);
    }

    void cookieKeepsUpToTheFirstSemicolon()
    {
        BSN_User u;
        // The cookie keeps the text up to and including the first semicolon. An empty value leaves
        // the previous cookie in place, and text without a semicolon is kept whole.
        u.setCookie(QStringLiteral("a=1; path=/; x"));
        QCOMPARE(u.Cookie(), QStringLiteral("a=1;"));
        u.setCookie(QString());
        QCOMPARE(u.Cookie(), QStringLiteral("a=1;"));
        u.setCookie(QStringLiteral("b=2"));
        QCOMPARE(u.Cookie(), QStringLiteral("b=2"));
    }

    void columnLists_data()
    {
        // One position per column in declaration order, where -1 hides the column. Shown columns
        // are listed by position with gaps closed, so positions 0, 1 and 5 give Auctions, Seller,
        // Item #. Hidden columns follow declaration order.
        QTest::addColumn<QList<int>>("positions"); // in declaration order
        QTest::addColumn<QStringList>("view");
        QTest::addColumn<QStringList>("hidden");
        QList<int> gap(AucColumns::kCount, -1);
        gap[0] = 0;  // Auctions
        gap[1] = 5;  // Item #
        gap[11] = 1; // Seller
        QTest::newRow("gap in positions")
            << gap << QStringList({QStringLiteral("Auctions"), QStringLiteral("Seller"), QStringLiteral("Item #")})
            << QStringList({QStringLiteral("Current Bid"), QStringLiteral("My Bid Qty"), QStringLiteral("My Max Bid"),
                            QStringLiteral("# of Bids"), QStringLiteral("Qty for Sale"), QStringLiteral("Time Ends"),
                            QStringLiteral("Time Left"), QStringLiteral("High Bidder"), QStringLiteral("Location"),
                            QStringLiteral("Country/Region"), QStringLiteral("Paid"), QStringLiteral("Received"),
                            QStringLiteral("Left Feedback"), QStringLiteral("Comments")});
        QList<int> odd(AucColumns::kCount, -1);
        // kCount and -2 both lie outside the range and count as hidden. The two columns at
        // position 0 are listed with Country/Region ahead of Current Bid.
        odd[0] = AucColumns::kCount; // beyond the last position
        odd[1] = -2;                 // below hidden
        odd[2] = 0;
        odd[10] = 0; // Country/Region shares position 0 with Current Bid
        QTest::newRow("out of range and shared")
            << odd << QStringList({QStringLiteral("Country/Region"), QStringLiteral("Current Bid")})
            << QStringList({QStringLiteral("My Bid Qty"), QStringLiteral("My Max Bid"), QStringLiteral("# of Bids"),
                            QStringLiteral("Qty for Sale"), QStringLiteral("Time Ends"), QStringLiteral("Time Left"),
                            QStringLiteral("High Bidder"), QStringLiteral("Seller"), QStringLiteral("Location"),
                            QStringLiteral("Paid"), QStringLiteral("Received"), QStringLiteral("Left Feedback"),
                            QStringLiteral("Comments")});
    }
    void columnLists()
    {
        QFETCH(QList<int>, positions);
        QFETCH(QStringList, view);
        QFETCH(QStringList, hidden);
        AucColumns c;
        for (int i = 0; i < AucColumns::kCount; ++i)
            *c.column(i).position = static_cast<qint16>(positions[i]);
        c.CreateViewNonViewColumns();
        // The second call must rebuild both lists, not append to them.
        c.CreateViewNonViewColumns(); // rebuilt, not doubled
        QCOMPARE(c.ViewColumns, view);
        QCOMPARE(c.NonViewColumns, hidden);
    }

    void freshColumnSet()
    {
        AucColumns c;
        c.CreateViewNonViewColumns();
        QCOMPARE(c.ViewColumns, kDefaultView);
        QCOMPARE(c.NonViewColumns, kDefaultHidden);
        c.Seller = 3;
        // RestoreDefaults undoes the Seller change, and positionByCaption returns the address of
        // the field that has that caption.
        c.RestoreDefaults();
        c.CreateViewNonViewColumns();
        QCOMPARE(c.ViewColumns, kDefaultView);
        QCOMPARE(c.positionByCaption(QStringLiteral("Country/Region")), &c.CountryRegion);
    }
};

// Builds main on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestUsers)
#include "TestUsers.moc"
