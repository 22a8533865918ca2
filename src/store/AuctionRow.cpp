/*
 * Builds AuctionRow values from rows of the Auctions table. selectColumns names the columns a
 * query must select, including each text column of kGridColumns. read copies one positioned record
 * into the struct, and load runs the keyed query and reads its row. read relies on the column set
 * selectColumns gives, including the end time under the alias EndedText, which storedDate parses
 * by hand before falling back to Values::toDate.
 */
#include "store/AuctionRow.h"

#include "platform/Database.h"
#include "platform/Recordset.h"
#include "platform/Values.h"
#include "store/AucColumns.h"

namespace {

// A date column's stored text ("yyyy-MM-dd HH:mm:ss") as a local date and time; anything else
// goes through the general date rules, and Null or a text that is no date is invalid.
QDateTime storedDate(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    const QString text = stored.toString();
    // Reads count characters starting at from as a decimal number, and gives -1 as soon as one is
    // not a digit, which makes the QDate or QTime built from it invalid. It is only called once
    // the length is known to be 19, so every index is in range.
    const auto digits = [&](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            const QChar c = text[i];
            if (!c.isDigit())
                return -1;
            n = n * 10 + c.digitValue();
        }
        return n;
    };
    // Only this exact shape, 19 characters with the separators in place, takes the fast path. A
    // well-formed text with an impossible part, such as a month of 13, fails isValid and goes on
    // to the general rules.
    if (text.size() == 19 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') &&
        text[10] == QLatin1Char(' ') && text[13] == QLatin1Char(':') && text[16] == QLatin1Char(':')) {
        const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
        const QTime time(digits(11, 2), digits(14, 2), digits(17, 2));
        if (date.isValid() && time.isValid())
            return Values::wallClock(date, time);
    }
    return Values::toDate(text);
}

} // namespace

QString AuctionRow::selectColumns()
{
    // The end time comes as its stored text, read without the general date parser.
    static const QString columns = [] {
        // The fixed columns come first; the end time is aliased EndedText so that read can ask for
        // it by that name.
        QString out = QStringLiteral(
            "AUC_Primary, AUC_Folder, AUC_Title, AUC_ItemNumber, AUC_CurrentBid, AUC_MaxBid, AUC_BidQuantity, "
            "AUC_NumberOfBids, AUC_Quantity, AUC_TimeLeft, AUC_Ended AS EndedText, AUC_Paid, AUC_Received, "
            "AUC_LeftFeedback, AUC_Comments, AUC_Status, AUC_Refreshed");
        // Appends each text column of the grid table, so every field in read's columnTexts loop is
        // selected; the whole list is built once, on the first call.
        for (const GridColumn &c : kGridColumns) {
            if (c.cell == GridCell::Text)
                out += QStringLiteral(", ") + QLatin1String(c.field);
        }
        return out;
    }();
    return columns;
}

AuctionRow AuctionRow::read(Recordset &rs)
{
    const auto text = [&](const char *field) { return rs.value(QLatin1String(field)).toString(); };
    // True only for a stored 1: Null, 0 or any other number reads as false.
    const auto one = [&](const char *field) { return rs.value(QLatin1String(field)).toLongLong() == 1; };
    AuctionRow r;
    r.primary = static_cast<qint32>(rs.value(QStringLiteral("AUC_Primary")).toLongLong());
    r.folder = static_cast<qint32>(rs.value(QStringLiteral("AUC_Folder")).toLongLong());
    r.status = rs.value(QStringLiteral("AUC_Status")).toInt();
    r.refreshed = rs.value(QStringLiteral("AUC_Refreshed")).toInt() == 1;
    r.title = text("AUC_Title");
    r.itemNumber = text("AUC_ItemNumber");
    const QVariant currentBid = rs.value(QStringLiteral("AUC_CurrentBid"));
    // Null stays an empty optional here, unlike maxBid below, where Null reads as 0.
    if (!currentBid.isNull())
        r.currentBid = currentBid.toDouble();
    r.maxBid = rs.value(QStringLiteral("AUC_MaxBid")).toDouble();
    r.bidQuantity = rs.value(QStringLiteral("AUC_BidQuantity")).toLongLong();
    r.numberOfBids = text("AUC_NumberOfBids");
    r.quantity = text("AUC_Quantity");
    // Through the hand parser above, so a Null or unparsable end gives an invalid QDateTime.
    r.ended = storedDate(rs.value(QStringLiteral("EndedText")));
    r.timeLeft = text("AUC_TimeLeft");
    for (const GridColumn &c : kGridColumns) {
        if (c.cell == GridCell::Text)
            r.columnTexts.insert(QLatin1String(c.field), text(c.field));
    }
    r.highBidder = text("AUC_HighBidder");
    r.comments = text("AUC_Comments");
    r.paid = one("AUC_Paid");
    r.received = one("AUC_Received");
    r.leftFeedback = one("AUC_LeftFeedback");
    return r;
}

std::optional<AuctionRow> AuctionRow::load(Database &db, qint32 primary)
{
    auto rs = db.openQuery(QStringLiteral("SELECT ") + selectColumns() +
                               QStringLiteral(" FROM Auctions WHERE AUC_Primary = ?"),
                           {primary});
    // A recordCount of 0 means no row has this key; otherwise the recordset is moved to its first
    // row, since read expects a positioned record.
    if (rs->recordCount() == 0)
        return std::nullopt;
    rs->moveFirst();
    return read(*rs);
}
