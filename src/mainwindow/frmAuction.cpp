/*
 * Builds the main window and wires its menu commands to the engine, the dialogs and the panes. The
 * constructor makes the engine first, then the timers, menus, tray menu, panes and toolbar. Menu
 * entries go into a table keyed by lower-cased name, so any command can be looked up by name
 * whatever its case. A second list holds only the real commands, without separators, for the
 * settings handler to enable together. Each menu handler runs under runGuarded with
 * ErrorReport::Message and a procedure name made from the entry's name.
 */
#include "mainwindow/frmAuction.h"
#include "platform_gui/WidgetResizable.h"

#include "dialogs/IDialogs.h"
#include "engine/AuctionEngine.h"
#include "engine/EventGuard.h"
#include "engine/ebayURLS.h"
#include "engine/modComm.h"
#include "mainwindow/AuctionGridPane.h"
#include "mainwindow/BrowserPane.h"
#include "platform/Database.h"
#include "platform/FormTimer.h"
#include "platform/InetTransfer.h"
#include "platform/MsgBox.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "platform_gui/DesktopServices.h"
#include "platform_gui/Pictures.h"
#include "platform_gui/QtTreeGrid.h"
#include "platform_gui/TrayIcon.h"
#include "store/AppSettings.h"
#include "store/AucColumns.h"
#include "store/AuctionDatabase.h"
#include "store/BSN_Log.h"
#include "store/Globals.h"

#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTreeWidget>

frmAuction::frmAuction(IDialogs &dialogs, IBrowser *browser) : m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmAuction"));
    setWindowTitle(QStringLiteral("Zandrift 2.0"));
    registerProgramPictures();
    // The engine exists before the menus are built, since their handlers reach it through
    // m_engine.
    m_engine = std::make_unique<AuctionEngine>(*this);
    // Only the date-time timer gets a 500 ms interval here; the other three are made with 0.
    tmrDateTime = new FormTimer(500, this);
    tmrStatusAdjust = new FormTimer(0, this);
    tmrFav = new FormTimer(0, this);
    tmrTerminate = new FormTimer(0, this);
    // The terminate timer's tick is guarded like a menu click, under the name
    // "tmrTerminate_Timer".
    connect(tmrTerminate, &FormTimer::timeout, this,
            [this] { runGuarded("tmrTerminate_Timer", ErrorReport::Message, [this] { tmrTerminate_Timer(); }); });
    buildMenus();
    buildTrayMenu();
    buildPanes(browser);
    buildToolbar();
    SetToolbarIcons();
    resize(1000, 700);
}

// A user put aside belongs to this window's minimise, not to the next window's start.
frmAuction::~frmAuction()
{
    CurrentUser::instance().dropAside();
}

void frmAuction::setAllTimersEnabled(bool on)
{
    // The engine's timers are switched first, then all four of the window's own, all to the same
    // state.
    m_engine->setTimersEnabled(on);
    for (FormTimer *t : {tmrDateTime, tmrStatusAdjust, tmrFav, tmrTerminate})
        t->setEnabled(on);
}

QAction *frmAuction::menuItem(const QString &name) const
{
    // The key is lower-cased, as buildMenus stores it, so "mnuFileExit" and "MNUFILEEXIT" find the
    // same action; a name not in the table gives null.
    return m_menuItems.value(name.toLower());
}

void frmAuction::buildMenus()
{
    struct Item
    {
        const char *name;
        const char *caption; // nullptr: a separator
    };
    struct Menu
    {
        const char *name;
        const char *caption;
        std::vector<Item> items;
    };
    // Each menu and item is named once here; that name becomes its object name and its key in
    // m_menuItems.
    const std::vector<Menu> menus = {
        {"mnuFile",
         "&File",
         {{"mnuFileLogIn", "Log &In"},
          {"mnuFileLogOut", "Log &Out"},
          {"mnuFileSep1", nullptr},
          {"mnuFileExit", "E&xit"}}},
        {"mnuTools",
         "&Tools",
         {{"mnuToolsSyncTime", "Sync Ebay &Time"},
          {"mnuToolsSep1", nullptr},
          {"mnuToolsUserAdd", "&Add New User"},
          {"mnuToolsUserRemove", "&Remove User"},
          {"mnuToolsUserSettings", "&Edit My User Profile"},
          {"mnuToolsSep2", nullptr},
          {"mnuToolsSystemSettings", "A&pplication Settings"}}},
        {"mnuActions",
         "&Actions",
         {{"mnuActionsConnect", "&Connect to the Internet"},
          // "&Disconnect" and "&Stop" would share their letters with "&Delete" and "Refresh &Selected".
          {"mnuActionsDisconnect", "D&isconnect from the Internet"},
          {"mnuActionsSep1", nullptr},
          {"mnuActionsSchedule", "Schedule &Bid"},
          {"mnuActionsDelete", "&Delete Selected Auction"},
          {"mnuActionsRefreshSelected", "Refresh &Selected Auction"},
          {"mnuActionsSep2", nullptr},
          {"mnuActionsRefresh", "&Refresh Auction List"},
          {"mnuActionsStop", "S&top Processing"},
          {"mnuActionsSep3", nullptr},
          {"mnuActionsEbaySignIn", "Sign Me In to eBay"},
          {"mnueActionsSep4", nullptr},
          {"mnuActionsCompactDB", "Compact my Database"}}},
        {"mnuHelp",
         "&Help",
         {{"mnuHelpHelp", "Zandrift Help"},
          {"mnuHelpLegend", "Auction Icon Legend"},
          {"mnuHelpAbout", "About Zandrift"},
          {"mnuHelpSep2", nullptr},
          {"mnuHelpForum", "Zandrift User Forum"}}},
    };
    for (const Menu &m : menus) {
        QMenu *menu = menuBar()->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(QLatin1String(m.name));
        // The bar's entry is the command the enabling rules name.
        menu->menuAction()->setObjectName(QLatin1String(m.name));
        m_menuItems.insert(QString::fromLatin1(m.name).toLower(), menu->menuAction());
        m_commands.append(menu->menuAction());
        for (const Item &i : m.items) {
            // Separators are named and looked up like items but stay out of m_commands, so the
            // settings handler never enables them.
            QAction *a = i.caption ? menu->addAction(QString::fromUtf8(i.caption)) : menu->addSeparator();
            a->setObjectName(QLatin1String(i.name));
            m_menuItems.insert(QString::fromLatin1(i.name).toLower(), a);
            if (i.caption)
                m_commands.append(a);
        }
    }

    // Connects the named entry's triggered signal to the handler, guarded under the name plus
    // "_Click". For example, "mnuFileLogIn" is reported as "mnuFileLogIn_Click".
    const auto on = [this](const char *name, std::function<void()> handler) {
        // The procedure name is built once and copied into the slot, so it outlives the call to
        // on.
        const QByteArray procedure = QByteArray(name) + "_Click";
        connect(menuItem(QLatin1String(name)), &QAction::triggered, this,
                [procedure, handler] { runGuarded(procedure.constData(), ErrorReport::Message, handler); });
    };
    on("mnuFileLogIn", [this] {
        m_dialogs.signIn(this);
        LoadAuctionScreen();
    });
    on("mnuFileLogOut", [this] {
        CurrentUser::instance().signOut();
        m_engine->HaltOperation();
        LoadAuctionScreen();
    });
    on("mnuFileExit", [this] { mnuFileExit_Click(); });
    on("mnuToolsSyncTime", [this] {
        m_engine->TimeSync(false, false);
        ToggleToolBarsMenus();
    });
    const auto afterProfile = [this] {
        configureGridColumns();
        ShowUser();
        m_gridPane->auctionGrid().refreshLayout();
    };
    on("mnuToolsUserAdd", [this, afterProfile] {
        m_dialogs.profileWizard(this);
        afterProfile();
    });
    on("mnuToolsUserSettings", [this, afterProfile] {
        // Only this entry sets Editing on the current user before opening the same wizard as Add
        // New User; with no current user the flag is not set.
        if (gCurrentUser)
            gCurrentUser->Editing = true;
        m_dialogs.profileWizard(this);
        afterProfile();
    });
    on("mnuToolsUserRemove", [this] {
        m_dialogs.deleteUser(this);
        ShowUser();
    });
    on("mnuToolsSystemSettings", [this] { mnuToolsSystemSettings_Click(); });
    on("mnuActionsConnect", [this] {
        ActionsConnect();
        ToggleToolBarsMenus();
    });
    on("mnuActionsDisconnect", [this] {
        ActionsDisconnect();
        ToggleToolBarsMenus();
    });
    on("mnuActionsSchedule", [this] {
        // A key below 0 skips the scheduling dialog and the engine call, but the toolbar and menus
        // are still brought up to date.
        const qint32 key = m_gridPane->currentAuctionKey();
        if (key > -1)
            m_engine->ScheduleSnipe(key, m_dialogs.scheduleSnipe(this, key));
        ToggleToolBarsMenus();
    });
    on("mnuActionsDelete", [this] { mnuActionsDelete_Click(); });
    on("mnuActionsEbaySignIn", [this] { m_browserPane->signInToSite(); });
    on("mnuHelpHelp", [] { DesktopServices::openFile(ProgramFolder::file(QStringLiteral("html/help.html"))); });
    on("mnuHelpForum", [] {
        const ebayURLS *urls = UseURLs();
        if (urls && !urls->ForumURL.isEmpty())
            DesktopServices::openUrl(QUrl(urls->ForumURL));
        else
            MsgBox::show(QStringLiteral("No address is configured for the Zandrift User Forum: eburl.zdx in the "
                                        "program folder names no ForumURL."),
                         QStringLiteral("Zandrift User Forum"), MsgBox::Icon::Information);
    });
    // Every selected auction's key goes to the engine in one call, not only the current row's.
    on("mnuActionsRefreshSelected", [this] { m_engine->RefreshAuction(m_gridPane->selectedAuctionKeys()); });
    on("mnuActionsRefresh", [this] { m_engine->RefreshAllAuctions(); });
    on("mnuActionsStop", [this] {
        m_engine->HaltOperation();
        ToggleToolBarsMenus();
    });
    on("mnuActionsCompactDB", [this] {
        // All timers stop while the compact dialog runs, so nothing ticks against the database
        // meanwhile.
        setAllTimersEnabled(false);
        m_dialogs.compactDatabase(this);
        // The session may have ended while the dialog was open.
        if (!m_closed)
            setAllTimersEnabled(true);
    });
    on("mnuHelpLegend", [this] { m_dialogs.legend(this); });
    on("mnuHelpAbout", [this] { m_dialogs.about(this); });
}

void frmAuction::mnuToolsSystemSettings_Click()
{
    m_dialogs.systemSettings(this);
    // The session may have ended while the dialog was open.
    if (m_closed)
        return;
    ApplySystemSettings();
    // Timers stay off while the settings still say the program is not set up.
    setAllTimersEnabled(!gSettings->NotSetup);
    // The four menu bar entries are always enabled again. Their commands are enabled only once
    // setup is done, and ToggleToolBarsMenus then applies its own rules over them.
    for (const char *name : {"mnuActions", "mnuFile", "mnuHelp", "mnuTools"})
        menuItem(QLatin1String(name))->setEnabled(true);
    if (!gSettings->NotSetup) {
        for (QAction *command : qAsConst(m_commands))
            command->setEnabled(true);
    }
    ToggleToolBarsMenus();
}

void frmAuction::ApplySystemSettings()
{
    InetTransfer &inet = m_engine->Inet1();
    // Connection types 0 and 1 both mean the default access and 2 a direct connection. For 3 the
    // proxy server is set before the named-proxy access type. Any other value leaves the transfer
    // control as it was.
    switch (gSettings->ConnectionType) {
    case 0:
    case 1:
        inet.setAccessType(InetTransfer::icUseDefault);
        break;
    case 2:
        inet.setAccessType(InetTransfer::icDirect);
        break;
    case 3:
        inet.setProxy(gSettings->ProxyServer);
        inet.setAccessType(InetTransfer::icNamedProxy);
        break;
    default:
        break;
    }
}
