/*
 * Keeps a user's column layout as one qint16 position per grid column, reached through the member
 * pointers in kGridColumns, so each method walks that table instead of naming members. The
 * constructor loads the table's default positions, and CreateViewNonViewColumns turns the
 * positions into the chooser's shown and hidden caption lists. Captions and the two rank orders
 * are built once, on first use, into function statics that every object shares.
 */
#include "store/AucColumns.h"

#include <algorithm>
#include <array>

namespace {

// Converted once on first call; entry i is the caption of kGridColumns row i, so an index into the
// table is also an index here.
const std::array<QString, std::size(kGridColumns)> &captions()
{
    static const auto all = [] {
        std::array<QString, std::size(kGridColumns)> out;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = QLatin1String(kGridColumns[i].caption);
        return out;
    }();
    return all;
}

// The table's rows in the order of one of its ranks.
template <typename Rank> std::vector<const GridColumn *> rowsBy(Rank rank)
{
    std::vector<const GridColumn *> rows;
    for (const GridColumn &c : kGridColumns)
        rows.push_back(&c);
    // stable_sort keeps rows of equal rank in table order, so the result stays fixed from run to
    // run.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const GridColumn *a, const GridColumn *b) { return rank(*a) < rank(*b); });
    return rows;
}

} // namespace

AucColumns::AucColumns()
{
    RestoreDefaults();
}

void AucColumns::RestoreDefaults()
{
    // Each member is reached through its row's member pointer, so a member without a row keeps its
    // in-class -1.
    for (const GridColumn &c : kGridColumns)
        this->*c.position = c.defaultPosition;
}

const QString &AucColumns::caption(int i)
{
    // A negative i becomes a huge size_t, so at() throws std::out_of_range for it, as it does for
    // any i from kCount up.
    return captions().at(static_cast<size_t>(i));
}

const std::vector<const GridColumn *> &AucColumns::shownOrder()
{
    static const auto rows = rowsBy([](const GridColumn &g) { return g.shownRank; });
    return rows;
}

AucColumns::Column AucColumns::column(int i)
{
    // Unlike caption(), an index out of range gives a Column of two null pointers rather than an
    // exception.
    if (i < 0 || i >= kCount)
        return Column{nullptr, nullptr};
    return Column{&(this->*kGridColumns[i].position), &caption(i)};
}

qint16 *AucColumns::positionByCaption(const QString &caption)
{
    // The first row whose caption matches exactly wins; no match gives nullptr.
    for (int i = 0; i < kCount; ++i) {
        const Column c = column(i);
        if (*c.caption == caption)
            return c.position;
    }
    return nullptr;
}

void AucColumns::CreateViewNonViewColumns()
{
    ViewColumns.clear();
    NonViewColumns.clear();

    // The hidden list and the shown list each walk the columns in their own fixed order.
    static const auto hiddenOrder = rowsBy([](const GridColumn &g) { return g.hiddenRank; });
    // With the defaults, the hidden list reads High Bidder, Seller, Location, Country/Region,
    // Paid, Received, Left Feedback, Comments.
    for (const GridColumn *c : hiddenOrder) {
        if (this->*c->position == -1)
            NonViewColumns << QLatin1String(c->caption);
    }
    // Positions run from 0 to kCount-1; a column at any other position except -1 appears in
    // neither list. Columns sharing a position are all listed, in shownOrder.
    for (int p = 0; p < kCount; ++p) {
        for (const GridColumn *c : shownOrder()) {
            if (this->*c->position == p)
                ViewColumns << QLatin1String(c->caption);
        }
    }
}
