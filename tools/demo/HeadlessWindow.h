/*
 * Implements the engine's main-window interface with nothing on screen, so auctions can be
 * imported into one folder outside the program. Most display calls are empty, and every folder
 * question is answered with the folder key given to the constructor. Row removal, title fitting
 * and row writes go to a grid over a tree widget that is never shown. Database trouble is printed
 * to stderr instead of being shown.
 */
#pragma once

#include "engine/IMainWindow.h"
#include "platform_gui/QtTreeGrid.h"

#include <QTreeWidget>
#include <cstdio>

// The window as the engine needs it when nothing is shown: a grid that is never drawn and a
// fixed folder. Enough to import auctions into a folder outside the program.
class HeadlessWindow : public IMainWindow
{
public:
    explicit HeadlessWindow(qint32 folderKey);

    void SetStatusText(QString &, QString &) override {}
    QString statusPanel(int) const override { return QString(); }
    void setStatusPanel(int, const QString &) override {}
    void ToggleToolBarsMenus() override {}
    void BuildAuctionGrid(qint32) override {}
    void showAuctionRow(qint32) override {}
    void removeAuctionRow(qint32 auctionKey) override;
    void fitAuctionTitles() override;
    void writeAuctionRow(qint32 auctionKey, bool newRow) override;
    void sftFolders_SelChange() override {}
    qint32 selectedFolderKey() const override { return m_folder; }
    // The root key is the same folder key, so the fixed folder is treated as its own root.
    qint32 selectedFolderRootKey() const override { return m_folder; }
    bool folderTreeHasSelection() const override { return true; }
    // The folder tree is reported as always holding a selection, at row 1.
    qint32 selectedFolderRow() const override { return 1; }
    QString browserDocumentTitle() const override { return QString(); }
    QString browserAddress() const override { return QString(); }
    void ShowAlreadyQueued(const QString &) override {}
    void setAddAuctionEnabled(bool) override {}
    void setAddAuctionDefault(bool) override {}
    void hideAddAuctionStrip() override {}
    void UpdateTimeLeftColumn() override {}
    void updateCaption() override {}
    void reloadGeneralLogView() override {}
    void setLogHeadingColor(qint32) override {}
    void reloadAuctionLogView() override {}
    void unloadWindow() override {}
    void showDatabaseTrouble(const QString &message) override { std::fprintf(stderr, "%s\n", qPrintable(message)); }
    void markAuctionRowsRefreshing(const QSet<qint32> &) override {}
    void selectAuctionRow(qint32) override {}
    void showAuctionCount() override {}

private:
    // Set once in the constructor. It is the answer to both selected-folder queries.
    qint32 m_folder;
    QTreeWidget m_widget;
    // m_widget is declared before m_grid, so it is already built when the grid takes its address.
    // Reordering these two members would hand the grid an unbuilt widget.
    QtTreeGrid m_grid{&m_widget};
};
