#pragma once

#include "store/LogRecords.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <QVector>

// The rows of one log (the general log, or one user's log of one auction) as a two-column
// table: the time stamp and the message, oldest first (the general log by its time stamps, an
// auction's log in the order of writing). Only the newest page is read at first, and each older
// one as a view is scrolled up to it, so showing a log takes the same time whatever its length;
// rows written later go at the end without reading the rest again.
class LogRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kPageRows = 200;

    explicit LogRowsModel(QObject *parent = nullptr);

    // Shows the general log (every user's rows of no auction).
    void showGeneral();
    // Shows the user's rows of the auction.
    void showAuction(qint32 auctionKey, qint32 userKey);
    // Shows nothing.
    void clear();
    // Puts the rows written since the last read at the end; nothing when no log is shown.
    void appendNew();
    // Whether older rows are still unread, and reads the next older page in front of the rows.
    bool canFetchOlder() const { return m_kind != Kind::None && !m_atStart; }
    // The number of rows put in front (0 when none, or the log cannot be read).
    int fetchOlder();

    bool showsLog() const { return m_kind != Kind::None; }
    bool showsGeneral() const { return m_kind == Kind::General; }
    bool showsAuction(qint32 auctionKey, qint32 userKey) const
    {
        return m_kind == Kind::Auction && m_auctionKey == auctionKey && m_userKey == userKey;
    }
    QString stamp(int row) const { return m_rows.at(row).stamp; }
    QString message(int row) const { return m_rows.at(row).message; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    enum class Kind
    {
        None,
        General,
        Auction
    };
    struct Row
    {
        qint64 key = 0;
        QDateTime at;
        QString stamp;
        QString message;
    };

    void restart(Kind kind, qint32 auctionKey, qint32 userKey);
    qint32 auctionKey() const { return m_kind == Kind::General ? 0 : m_auctionKey; }
    static QVector<Row> rows(const QVector<log_store::Entry> &entries);

    Kind m_kind = Kind::None;
    qint32 m_auctionKey = 0;
    qint32 m_userKey = 0;
    QVector<Row> m_rows;
    // Pages hold the rows up to the table's newest key when the log was first read; the rows
    // written after it are read in the order of writing.
    qint64 m_pagesUpTo = 0;
    qint64 m_newestKey = 0; // the newest row read or paged over
    bool m_atStart = true;  // the oldest row has been read
};
