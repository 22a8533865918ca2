#pragma once

#include "engine/SnipeJudge.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <utility>

// The bookkeeping of snipe conversations: log rows and auction status changes. A bid must never
// wait for it or fail with it, so each write is tried at once without waiting for a lock another
// process holds; one the database refuses (locked, disk full, file replaced) is held, in order,
// and tried again later. The first refusal of a spell is reported once in the general log, and
// to the window when even that cannot be written.
class DeferredWrites
{
public:
    using Columns = QList<std::pair<QByteArray, QVariant>>;
    // The row state a change of columns was made for: each named column holds one of its values
    // (numbers compared to the cent). Written later, a change applies only while the row is still
    // in that state, so it never undoes a newer schedule or a decided result.
    using Expected = QList<std::pair<QByteArray, QVariantList>>;

    // A snipe's row as its conversation made a change for: one of these statuses, with the
    // maximum bid and quantity it was scheduled with.
    static Expected snipeRow(const QVariantList &statuses, double maxBid, qint32 quantity);

    // Called with the text of the report when the general log cannot take it either.
    void setReporter(std::function<void(const QString &)> reporter) { m_reporter = std::move(reporter); }

    // A log row (auction 0: the general log), stamped now.
    void log(qint32 auctionKey, qint32 userKey, const QString &message);
    // Sets columns of one Auctions row while it is in the state expected; a row deleted meanwhile
    // changes nothing, and one that changed since gets a line in its log instead. Nothing expected:
    // the change applies whatever the row holds (only writes kept by a run that named no state).
    void updateAuction(qint32 auctionKey, const Columns &columns, const Expected &expected);

    // Writes what is held, oldest first, until the database refuses one. True when nothing is left.
    bool flush();
    qsizetype held() const { return m_held.size(); }
    // Whether anything of this auction (its log rows or its row) is still held.
    bool heldFor(qint32 auctionKey) const;

    // What is still held, kept in a file (owner-only) for the next start, with the auctions whose
    // final post left and what it carried; false when even that file cannot be written. Nothing
    // held removes the file.
    bool saveHeld(const QString &path, const QMap<qint32, PostedBid> &sentAuctions) const;
    // Takes back what an earlier run kept there (held again, oldest first, before anything of
    // this run) and the auctions whose final post left then, with what it carried (a maximum of
    // 0 from a file that does not say). The file stays until saveHeld replaces or removes it.
    bool loadHeld(const QString &path, QMap<qint32, PostedBid> &sentAuctions, QString *error = nullptr);

private:
    struct Write
    {
        qint32 auctionKey = 0;
        qint32 userKey = 0;
        QString message; // a log row when columns is empty
        QDateTime at;
        Columns columns;
        Expected expected;
        bool refused = false; // held at least once
    };
    enum class Applied
    {
        Written,
        Refused,  // the database took nothing: held, tried again later
        Outdated, // the row is no longer in the state the change was made for: dropped
    };
    void add(Write w);
    // One try, without waiting; the database's reason when it refused, the row's user when the
    // row had changed.
    Applied apply(const Write &w, QString &why, qint32 *rowUser = nullptr);
    void report(const QString &why);
    // A database file replaced under the program is opened again at its path; true when it was.
    bool reopenReplacedFile();

    QList<Write> m_held;
    bool m_reported = false;
    std::function<void(const QString &)> m_reporter;
};
