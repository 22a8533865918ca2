/*
 * Reads the site's page addresses from a data file into an ebayURLS object, finds which key an
 * address belongs to, and keeps one shared list for the run. Load splits the file's text at
 * newlines and "|" through CommandLine, then copies each known key into its field. UseURLs
 * publishes the list in gURLs only after a successful Load, so a failed load leaves gURLs null and
 * the next call reads the file again.
 */
#include "engine/ebayURLS.h"

#include "engine/CommandLine.h"
#include "platform/ProgramFolder.h"

std::unique_ptr<ebayURLS> gURLs;

bool ebayURLS::Load(const QString &path, QString *error)
{
    QString text;
    CommandLine cl;
    if (!CommandLine::ReadDataFile(path, &text, error))
        return false;
    cl.ClearArgs();
    if (!cl.SplitArgs(1, text, QStringLiteral("\n"), QStringLiteral("|"), error))
        return false;

    const ParamCollection &p = *cl.colParams;
    p.lookup(QStringLiteral("EbayViewItemURL"), &EbayViewItemURL);
    p.lookup(QStringLiteral("EbayBiddingURL"), &EbayBiddingURL);
    p.lookup(QStringLiteral("EbayTimeSyncURL"), &EbayTimeSyncURL);
    p.lookup(QStringLiteral("EbayLogInURL"), &EbayLogInURL);
    p.lookup(QStringLiteral("EbayMakeBidURL"), &EbayMakeBidURL);
    p.lookup(QStringLiteral("EbayConfirmBidURL"), &EbayConfirmBidURL);
    p.lookup(QStringLiteral("EbaySignInURL"), &EbayUserSignInURL);
    p.lookup(QStringLiteral("ForumURL"), &ForumURL);
    p.lookup(QStringLiteral("SearchURL"), &SearchURL);
    return true;
}

QString ebayURLS::KeyOf(const QString &url) const
{
    const std::pair<const char *, const QString *> fields[] = {
        {"EbayViewItemURL", &EbayViewItemURL}, {"EbayBiddingURL", &EbayBiddingURL},
        {"EbayTimeSyncURL", &EbayTimeSyncURL}, {"EbayLogInURL", &EbayLogInURL},
        {"EbayMakeBidURL", &EbayMakeBidURL},   {"EbayConfirmBidURL", &EbayConfirmBidURL},
        {"EbaySignInURL", &EbayUserSignInURL}};
    QString key;
    qsizetype longest = 0;
    // Only the seven site addresses are candidates; ForumURL and SearchURL are never matched. With
    // two addresses of 10 and 25 characters that both begin url, the 25-character one wins. On
    // equal lengths the earlier entry keeps the key, because the test is strictly greater.
    for (const auto &[name, address] : fields) {
        // An empty address is skipped, since every url begins with an empty string.
        if (!address->isEmpty() && address->size() > longest && url.startsWith(*address)) {
            key = QLatin1String(name);
            longest = address->size();
        }
    }
    return key;
}

ebayURLS *UseURLs(QString *error)
{
    if (!gURLs) {
        auto urls = std::make_unique<ebayURLS>();
        if (!urls->Load(ProgramFolder::file(QStringLiteral("eburl.zdx")), error))
            return nullptr;
        // The new list replaces gURLs only once Load has succeeded.
        gURLs = std::move(urls);
    }
    return gURLs.get();
}
