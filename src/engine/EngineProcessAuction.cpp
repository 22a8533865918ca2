/*
 * Turns a parsed auction page into a database row. Import (mode 0) checks each required field and
 * stops with a general-log line at the first one missing, then inserts the row. Refresh finds the
 * user's stored row and logs each missing field to that auction's own log but goes on; when the
 * page says the auction ended, snipe_judge decides the status and the row moves to the Closed
 * Auctions folder. Both read the queue item in flight and the current user, and showWrittenRow
 * then brings the window's list in line with the folder the row ended in.
 */
#include "engine/AuctionEngine.h"

#include "engine/IMainWindow.h"
#include "engine/SnipeJudge.h"
#include "engine/clsEbayAuction.h"
#include "platform/Database.h"
#include "platform/Values.h"
#include "store/AuctionRecords.h"
#include "store/AuctionStatus.h"
#include "store/BSN_Log.h"
#include "store/Folders.h"
#include "store/Globals.h"

namespace {

bool present(const QString &s)
{
    return !s.isEmpty();
}
// Empty text fails before Values::isNumber is asked.
bool validNumber(const QString &s)
{
    return present(s) && Values::isNumber(s);
}

} // namespace

// Any mode other than 0 is a refresh; mode is read here and never changed.
void AuctionEngine::EbayProcessAuction(clsEbayAuction &a, qint16 &mode)
{
    const UserPtr user = gCurrentUser;
    const QItemPtr item = mLastQueueItem;
    if (!user || !item || !gDB)
        return;
    const bool importing = mode == 0;
    const qint32 userKey = user->PrimaryKey;
    BSN_Log log;
    auto general = [&](const QString &msg) { log.MarkAuction(0, userKey, msg); };

    // Checked before anything else, for import and refresh alike, and logged to the general log
    // because no auction key is known yet.
    if (a.title.isEmpty()) {
        general(QStringLiteral("Invalid Item Number: ") + a.ItemNumber +
                QStringLiteral(".  Unable to import this auction."));
        return;
    }

    const QString trimmedItem = Values::trimBlanks(a.ItemNumber);
    std::optional<auction_store::RefreshRow> stored;
    qint32 auctionKey = 0;
    if (!importing) {
        // Matched by user and trimmed item number, so another user's row with the same number is
        // never refreshed.
        stored = auction_store::findRefreshRow(*gDB, userKey, trimmedItem);
        if (!stored)
            return; // deleted meanwhile, or another user's
        auctionKey = stored->key;
        // The row stays in the folder it is in now, whatever folder it was in when the refresh
        // was asked for; only an end moves it.
        item->Folder = stored->folder;
    }
    auto auctionLog = [&](const QString &msg) { log.MarkAuction(auctionKey, userKey, msg); };
    const QString itemPrefix = QStringLiteral("Item #") + a.ItemNumber;
    auction_store::PageValues page;

    page.title = a.title;
    if (!importing) {
        const QString docTitle = m_window.browserDocumentTitle();
        if (docTitle.toUpper().contains(QLatin1String("INVALID")) && docTitle.contains(a.ItemNumber))
            page.title = QStringLiteral("Error - Invalid Item");
    }
    if (a.TitleLength > clsEbayAuction::kTitleWidth)
        general(QStringLiteral("%1: The page's title is too long (%2 characters); it was cut to %3 characters.")
                    .arg(itemPrefix, QString::number(a.TitleLength), QString::number(clsEbayAuction::kTitleWidth)));

    // On refresh an empty item number leaves page.itemNumber unset and the refresh goes on.
    if (!a.ItemNumber.isEmpty()) {
        page.itemNumber = trimmedItem;
    } else if (importing) {
        general(QStringLiteral("Invalid Item Number: Unable to import auction."));
        return;
    }

    // Each numeric field with where its value goes and its two failure texts: import stops at the
    // first invalid one (a Current Bid that passes and a Minimum Bid of "n/a" ends it at the
    // second), while refresh logs each one and leaves that field unset.
    struct Checked
    {
        const QString *value;
        std::optional<QString> *stored;
        const char *importFailure;
        const char *refreshFailure;
    };
    const Checked numbers[] = {
        {&a.CurrentBid, &page.currentBid, ": Unable to retrieve Current Bid for this item.  Aborting auction import.",
         "Unable to refresh Current Bid for this item."},
        {&a.MinimumBid, &page.minBid, ": Unable to retrieve Minimum Bid for this item.  Aborting auction import.",
         "Unable to refresh Minimum Bid for this item."},
        {&a.Quantity, &page.quantity, ": Unable to retrieve the Quantity for this item.  Aborting auction import.",
         "Unable to refresh the Quantity for this item."},
    };
    for (const Checked &n : numbers) {
        if (validNumber(*n.value)) {
            *n.stored = *n.value;
        } else if (importing) {
            general(itemPrefix + QLatin1String(n.importFailure));
            return;
        } else {
            auctionLog(QLatin1String(n.refreshFailure));
        }
    }

    // A missing Time Left is only reported, even on import, unlike the numbers and the end time.
    if (present(a.TimeLeft))
        page.timeLeft = a.TimeLeft;
    else if (importing)
        general(itemPrefix + QStringLiteral(": Unable to retrieve the Time Left for this item."));
    else
        auctionLog(QStringLiteral("Unable to refresh the Time Left for this item."));

    for (auto text = a.PageTexts.cbegin(); text != a.PageTexts.cend(); ++text) {
        if (present(text.value()))
            page.columnTexts.insert(text.key(), text.value());
    }

    // The site's end time ends with a blank and a three-letter zone word.
    const QString ends = a.TimeEnds;
    // A value ending in " PST" loses those four characters before the date is checked; fewer than
    // five characters cannot hold a date, a blank and a zone word.
    const QString endsWithoutZone = ends.size() >= 5 ? ends.left(ends.size() - 4) : QString();
    if (ends.size() < 5 || !Values::isDate(endsWithoutZone)) {
        if (importing) {
            general(itemPrefix +
                    QStringLiteral(": Unable to retrieve the End Time for this item.  Aborting auction import."));
            return;
        }
        auctionLog(QStringLiteral("Unable to refresh the End Time for this item."));
    } else {
        const QDateTime ended = Values::toDate(endsWithoutZone);
        page.ended = ended;
        // The zone word tells which of the autumn's two 01:30 the page means.
        const QString zone = ends.right(3).toUpper();
        // Any other zone word leaves endedZone empty.
        page.endedZone = zone == QLatin1String("PST") || zone == QLatin1String("PDT") ? zone : QString();
        // The auction's end time is rewritten in the general date format once it has been read.
        a.TimeEnds = Values::formatGeneralDate(ended);
    }

    if (validNumber(a.NumberOfBids)) {
        page.numberOfBids = a.NumberOfBids;
    } else if (importing) {
        general(itemPrefix +
                QStringLiteral(": Unable to retrieve the Number of Bids for this item.  Aborting auction import."));
        return;
    } else {
        auctionLog(QStringLiteral("Unable to refresh the Number of Bids for this item."));
    }
    // Absent text leaves the type unset rather than storing an empty string.
    page.type = present(a.AuctionType) ? std::optional<QString>(a.AuctionType) : std::nullopt;

    // An import writes its row and returns here; the end of an auction is judged only on refresh.
    if (importing) {
        const qint32 primary = auction_store::importAuction(*gDB, userKey, item->Folder, user->BidSeconds, page);
        showWrittenRow(primary, true, item->Folder);
        return;
    }

    std::optional<qint32> newStatus;
    std::optional<qint32> newFolder;
    a.Refreshed = stored->refreshed;
    // Any Time Left containing "END", in any case, counts as ended.
    if (a.TimeLeft.toUpper().contains(QLatin1String("END"))) {
        // The one judge of the result: what the final post carried, the site's answer to it and
        // this page.
        snipe_judge::Facts facts;
        facts.postLeft = m_live.finalPostHasLeft(auctionKey);
        facts.posted = m_live.posted(auctionKey);
        facts.answer = m_live.finalAnswer(auctionKey);
        facts.meHighBidder = a.MeHighBidder;
        if (validNumber(a.CurrentBid))
            facts.price = Values::toNumber(a.CurrentBid);
        facts.quantity = Values::toNumber(a.Quantity);
        facts.storedStatus = stored->status;
        facts.rowMaxBid = stored->maxBid;
        const snipe_judge::Verdict verdict = snipe_judge::judge(facts);
        if (!verdict.message.isEmpty())
            auctionLog(verdict.message);
        // The status is written only when the verdict changes it, and only then is the caption
        // updated.
        if (verdict.status != stored->status)
            newStatus = verdict.status;
        // -1 means the user has no Closed Auctions folder: the row and item->Folder stay where
        // they are.
        const qint32 closed = GetClosedAuctionsFolder(*gDB, userKey);
        if (closed != -1) {
            newFolder = closed;
            item->Folder = closed;
            // Relies on the status values being ordered: the window drops the row only when it
            // goes from an open status to a decided one.
            const bool wasOpen =
                stored->status >= AuctionStatus::NotScheduled && stored->status <= AuctionStatus::BidSubmitted;
            if (wasOpen && verdict.status >= AuctionStatus::Won && verdict.status <= AuctionStatus::Error)
                m_window.removeAuctionRow(auctionKey);
        }
    }
    // The optional status and folder are written only when set.
    auction_store::refreshAuction(*gDB, userKey, auctionKey, page, newStatus, newFolder);
    if (newStatus)
        m_window.updateCaption();
    showWrittenRow(auctionKey, false, item->Folder);
}

void AuctionEngine::showWrittenRow(qint32 auctionKey, bool imported, qint32 folderKey)
{
    // The window's list shows one folder; a row written into another folder is not added to it.
    if (folderKey != m_window.selectedFolderKey()) {
        // Moved out of the folder shown (into Closed Auctions): its row goes with it.
        if (!imported)
            m_window.removeAuctionRow(auctionKey);
        m_window.fitAuctionTitles();
        return;
    }
    m_window.fitAuctionTitles();
    m_window.writeAuctionRow(auctionKey, imported);
}
