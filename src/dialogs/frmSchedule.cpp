/*
 * Edits one auction's snipe. The constructor loads its terms by key, ValidateSnipe checks the
 * typed seconds, maximum bid and quantity, and the OK and Unschedule buttons write through
 * auction_store with the status seen at load, so a change made meanwhile is refused. exec will not
 * open when loading failed, and answer() turns the dialog result and m_unscheduled into a
 * ScheduleAnswer. Cancel, Escape and the close box all ask before discarding changes.
 */
#include "dialogs/frmSchedule.h"
#include "ui_frmSchedule.h"

#include "dialogs/DialogArt.h"
#include "dialogs/DialogGuard.h"
#include "engine/EventGuard.h"
#include "platform/MsgBox.h"
#include "platform/Values.h"
#include "store/AuctionRecords.h"
#include "store/AuctionStatus.h"
#include "store/Globals.h"
#include "store/StoreValues.h"

#include <QTimer>
#include <cmath>

namespace {

// Beyond this no amount is a bid (and its cents stay exact as a double).
constexpr double kLargestBid = 1e13;

QString plainNumber(double amount)
{
    // Fixed notation with the fewest digits that still read back the same value. For example, 12.5
    // gives "12.5" and 1e7 gives "10000000".
    return QString::number(amount, 'f', QLocale::FloatingPointShortest);
}

bool warn(const QString &prompt, const QString &title)
{
    MsgBox::show(prompt, title, MsgBox::Icon::Exclamation);
    return false;
}

} // namespace

frmSchedule::frmSchedule(qint32 auctionKey, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::frmSchedule>()), m_auctionKey(auctionKey)
{
    initDialogArt();
    ui->setupUi(this);

    // Each of these boxes gets the select-all-on-focus filter defined below.
    for (QLineEdit *box : {ui->txtMaxBid, ui->txtQuantity, ui->txtBidSecs})
        box->installEventFilter(this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmSchedule::cmdOK_Click);
    connect(ui->cmdUnschedule, &QPushButton::clicked, this, &frmSchedule::cmdUnschedule_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmSchedule::cmdCancel_Click);

    runGuarded("Form_Load", ErrorReport::Message, [this] { load(); });
}

frmSchedule::~frmSchedule() = default;

ScheduleAnswer frmSchedule::answer() const
{
    // Everything but Accepted counts as Cancelled, including a failed write, which closes with
    // done(Rejected).
    if (result() != QDialog::Accepted)
        return ScheduleAnswer::Cancelled;
    return m_unscheduled ? ScheduleAnswer::Unscheduled : ScheduleAnswer::Scheduled;
}

void frmSchedule::load()
{
    const std::optional<auction_store::SnipeTerms> terms =
        auction_store::loadSnipeTerms(dialogDatabase(), m_auctionKey);
    if (!terms) {
        warn(QStringLiteral("This auction is no longer in the database (it may have been deleted), so its snipe "
                            "cannot be changed."),
             QStringLiteral("Auction Not Found"));
        return;
    }
    ui->lblAuction->setText(terms->title);
    // A minimum that does not convert to cents counts as 0, so any maximum passes the minimum
    // check.
    m_minBidCents = Values::toCents(terms->minBid).value_or(0);
    ui->lblMinBid->setText(QStringLiteral("Minimum Bid: ") + Values::formatMoney(terms->minBid));
    // The maximum as it is bid: in whole cents.
    ui->txtMaxBid->setText(plainNumber(static_cast<double>(Values::toCents(terms->maxBid).value_or(0)) / 100.0));
    m_loadedStatus = terms->status;
    // Unscheduling is offered only for an auction loaded as Scheduled.
    ui->cmdUnschedule->setEnabled(m_loadedStatus == AuctionStatus::Scheduled);
    mintQuantityAvailable = terms->quantity;
    ui->lblQuantityAvailable->setText(QStringLiteral("Quantity Available: ") + QString::number(mintQuantityAvailable));
    ui->txtBidSecs->setText(QString::number(terms->bidSeconds));
    // A stored bid quantity of 0 or less shows as 1.
    ui->txtQuantity->setText(terms->bidQuantity > 0 ? QString::number(terms->bidQuantity) : QStringLiteral("1"));
    ui->lblAuctionEnds->setText(QStringLiteral("Auction Ends: ") + Values::formatGeneralDate(terms->ended) +
                                QStringLiteral(" (eBay Time)"));
    // Set only after every field is filled, so any early return leaves exec refusing to open.
    m_loaded = true;
}

int frmSchedule::exec()
{
    // When loading failed, the dialog is never shown.
    if (!m_loaded)
        return QDialog::Rejected;
    return QDialog::exec();
}

bool frmSchedule::ValidateSnipe()
{
    const QString secondsText = ui->txtBidSecs->text();
    const QString maxBidText = ui->txtMaxBid->text();
    const QString quantityText = ui->txtQuantity->text();
    const QString badSeconds = secondsText + QStringLiteral(" is not a valid number of seconds.");
    const QString badMaxBid = QStringLiteral("Maxbid: ") + maxBidText + QStringLiteral(" is not a valid number.");
    const QString badQuantity = QStringLiteral("Quantity: ") + quantityText + QStringLiteral(" is not a valid number.");

    // Each text is first checked for number form; seconds and quantity are then checked for fit
    // and range.
    if (!Values::isTypedNumber(secondsText))
        return warn(badSeconds, QStringLiteral("Invalid Number of Seconds"));
    if (!Values::isTypedNumber(maxBidText))
        return warn(badMaxBid, QStringLiteral("Invalid Bid Amount"));
    if (!Values::isTypedNumber(quantityText))
        return warn(badQuantity, QStringLiteral("Invalid Quantity"));

    const auto seconds = toInt32(secondsText);
    if (!seconds)
        return warn(badSeconds, QStringLiteral("Invalid Number of Seconds"));
    if (*seconds < 1)
        return warn(QStringLiteral("Seconds must be a positive number."), QStringLiteral("Invalid Number of Seconds."));

    const double typedMaxBid = Values::toTypedNumber(maxBidText);
    // The next line dereferences toCents without a check, so only finite amounts no larger than
    // kLargestBid may reach it.
    if (!std::isfinite(typedMaxBid) || std::fabs(typedMaxBid) > kLargestBid)
        return warn(badMaxBid, QStringLiteral("Invalid Bid Amount"));
    // Compared, stored, shown and bid as the same whole cents.
    const qint64 maxBidCents = *Values::toCents(typedMaxBid);
    // For a 1.00 minimum (100 cents), a typed 0.99 (99 cents) is refused.
    if (maxBidCents < m_minBidCents)
        return warn(QStringLiteral("Your maximum bid is lower than the selected auction's minimum bid.  Please choose "
                                   "a higher Maximum Bid."),
                    QStringLiteral("Invalid Maximum Bid"));

    // The quantity must fit 16 bits and lie between 1 and the available quantity.
    const auto quantity = toInt16(quantityText);
    if (!quantity)
        return warn(badQuantity, QStringLiteral("Invalid Quantity"));
    if (*quantity < 1)
        return warn(QStringLiteral("Quantity must be a positive number."), QStringLiteral("Invalid Quantity Amount"));
    if (*quantity > mintQuantityAvailable)
        return warn(QStringLiteral("The quantity that you have selected exceeds the available quantity for this "
                                   "item.  Please adjust the quantity."),
                    QStringLiteral("Invalid Quantity Amount"));

    if (*seconds < 5) {
        const MsgBox::Answer a = MsgBox::show(
            QStringLiteral("You are cutting it very close with (") + QString::number(*seconds) +
                QStringLiteral(" seconds) to the end of the auction.  Its is recomended that you give Zandrift "
                               "atleast 5 seconds to submit a bid so that the auction server has enough time to "
                               "accept and log your bid.  If you are confident that the bid will be accepted, click "
                               "YES. Otherwise click NO to edit this bid."),
            QStringLiteral("Confirm this Bid?"), MsgBox::Icon::Exclamation, MsgBox::Buttons::YesNo);
        // Only an explicit No returns to editing, unlike the profile wizard's refresh question,
        // which needs an explicit Yes.
        if (a == MsgBox::Answer::No)
            return false;
    }
    // Stored only after every check has passed. The maximum is rebuilt from the same cents that
    // were compared.
    m_seconds = *seconds;
    m_maxBid = static_cast<double>(maxBidCents) / 100.0;
    m_quantity = *quantity;
    return true;
}

// Returns true only for Written. Otherwise it shows why nothing was saved.
bool frmSchedule::written(auction_store::SnipeWrite result)
{
    switch (result) {
    case auction_store::SnipeWrite::Written:
        return true;
    case auction_store::SnipeWrite::Missing:
        warn(QStringLiteral("This auction is no longer in the database (it may have been deleted), so its snipe "
                            "cannot be changed."),
             QStringLiteral("Auction Not Found"));
        break;
    case auction_store::SnipeWrite::StatusChanged:
        warn(QStringLiteral("While the scheduler was open, this auction's status changed (a bid was placed or the "
                            "auction ended), so your changes were not saved."),
             QStringLiteral("Auction Changed"));
        break;
    }
    return false;
}

bool frmSchedule::SaveSnipe()
{
    if (!ValidateSnipe())
        return false;
    // The status seen at load lets the store refuse the write when the auction has changed since.
    if (!written(auction_store::scheduleSnipe(dialogDatabase(), m_auctionKey, m_loadedStatus, m_maxBid, m_seconds,
                                              m_quantity))) {
        // Nothing was written and the dialog closes: the caller must not treat it as saved.
        done(QDialog::Rejected);
        return false;
    }
    return true;
}

void frmSchedule::cmdOK_Click()
{
    runGuarded("cmdOK_Click", ErrorReport::Message, [this] {
        // A validation failure keeps the dialog open. A failed write has already closed it as
        // rejected.
        if (SaveSnipe())
            accept();
    });
}

void frmSchedule::cmdUnschedule_Click()
{
    runGuarded("cmdUnschedule_Click", ErrorReport::Message, [this] {
        // done(Rejected) closes the dialog without the cancel question that reject() would ask.
        if (!written(auction_store::unscheduleSnipe(dialogDatabase(), m_auctionKey, m_loadedStatus))) {
            done(QDialog::Rejected);
            return;
        }
        // Set only after a successful write and before accept, so answer() gives Unscheduled.
        m_unscheduled = true;
        accept();
    });
}

void frmSchedule::cmdCancel_Click()
{
    const MsgBox::Answer a =
        MsgBox::show(QStringLiteral("Are you sure you want to Exit the Scheduler Without Saving changes?"),
                     QStringLiteral("Exit Without Saving?"), MsgBox::Icon::Question, MsgBox::Buttons::YesNo);
    if (a != MsgBox::Answer::Yes)
        return;
    // Calls the base class directly, because this class's reject() would ask the question again.
    QDialog::reject();
}

void frmSchedule::reject()
{
    // Escape and the close box arrive here, so they ask the same question as the Cancel button.
    cmdCancel_Click();
}

bool frmSchedule::eventFilter(QObject *watched, QEvent *event)
{
    // Each box selects its whole text on entry, also when entered by a click.
    if (event->type() == QEvent::FocusIn) {
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}
