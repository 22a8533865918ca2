#pragma once

#include <QStringList>

// A new user's grid columns, as a user sees them: shown in this order, and the rest hidden.
inline const QStringList kDefaultView = {
    QStringLiteral("Auctions"),   QStringLiteral("Item #"),       QStringLiteral("Current Bid"),
    QStringLiteral("# of Bids"),  QStringLiteral("Qty for Sale"), QStringLiteral("My Max Bid"),
    QStringLiteral("My Bid Qty"), QStringLiteral("Time Ends"),    QStringLiteral("Time Left")};
inline const QStringList kDefaultHidden = {QStringLiteral("High Bidder"),   QStringLiteral("Seller"),
                                           QStringLiteral("Location"),      QStringLiteral("Country/Region"),
                                           QStringLiteral("Paid"),          QStringLiteral("Received"),
                                           QStringLiteral("Left Feedback"), QStringLiteral("Comments")};
