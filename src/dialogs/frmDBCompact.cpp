/*
 * Asks to compact the auction database and runs CompactAuctionDatabase only when the engine is
 * idle, then reports the outcome. A failure is handled by the kind of trouble reported: no copy
 * made, a failure before the swap, or a failure after the swap, when the compacted file is already
 * in place.
 */
#include "dialogs/frmDBCompact.h"
#include "ui_frmDBCompact.h"

#include "dialogs/DialogArt.h"
#include "dialogs/DialogGuard.h"
#include "engine/AuctionEngine.h"
#include "engine/EventGuard.h"
#include "platform/InetTransfer.h"
#include "platform/MsgBox.h"
#include "store/AuctionDatabase.h"
#include "store/CompactAuctionDatabase.h"

#include <QApplication>
#include <QLocale>

namespace {

// "#,###": thousands separated, and no digits at all for 0.
QString sizeText(qint64 bytes)
{
    // The locale is fixed so the separators never follow the system locale. For example, 1234567
    // gives "1,234,567".
    return bytes == 0 ? QString() : QLocale(QLocale::English, QLocale::UnitedStates).toString(bytes);
}

} // namespace

frmDBCompact::frmDBCompact(QWidget *owner, AuctionEngine *engine)
    : QDialog(owner), ui(std::make_unique<Ui::frmDBCompact>()), m_engine(engine)
{
    initDialogArt();
    ui->setupUi(this);
    connect(ui->cmdCompact, &QPushButton::clicked, this, &frmDBCompact::cmdCompact_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmDBCompact::cmdCancel_Click);
}

frmDBCompact::~frmDBCompact() = default;

bool frmDBCompact::engineBusy(AuctionEngine &engine)
{
    // The engine counts as busy while any of three holds: the queue has items, the connection is
    // not available, or a transfer is still running.
    return engine.queue().Count() > 0 || !engine.queue().InetAvailable || engine.Inet1().StillExecuting();
}

void frmDBCompact::cmdCancel_Click()
{
    reject();
}

void frmDBCompact::cmdCompact_Click()
{
    runGuarded("cmdCompact_Click", ErrorReport::Message, [this] { compact(); });
}

void frmDBCompact::compact()
{
    // Without an engine the busy check is skipped.
    if (m_engine && engineBusy(*m_engine)) {
        MsgBox::show(QStringLiteral("Zandrift cannot compact the database while requests to eBay are waiting or "
                                    "under way.  Please try again once the queue is empty."),
                     QStringLiteral("Compact Zandrift's Database"), MsgBox::Icon::Information);
        return;
    }
    QString error;
    CompactionSizes sizes;
    CompactionTrouble trouble;
    // The cursor is restored before any message box, so the boxes show the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = CompactAuctionDatabase(&error, &sizes, beforeSwap, &trouble);
    QApplication::restoreOverrideCursor();
    const QString failure = QStringLiteral("Compact Operation Failure");
    // The dialog closes after this generic message.
    if (!ok && trouble.kind == CompactionTrouble::Kind::NoCopy) {
        MsgBox::show(QStringLiteral("The compact database function failed for unknown reasons, Zandrift will restore "
                                    "the database to it's original form."),
                     failure, MsgBox::Icon::Information);
        accept();
        return;
    }
    // For a failure before the swap, the trailing period is dropped so the path can follow it, and
    // the dialog stays open. For example, "Disk full." becomes "...: Disk full (path).".
    if (!ok && trouble.kind != CompactionTrouble::Kind::AfterSwap) {
        // The original is open again (the error says so when even that failed).
        QString description = error;
        if (description.endsWith(QLatin1Char('.')))
            description.chop(1);
        MsgBox::show(QStringLiteral("The compact database function failed, Error Returned Was: ") + description +
                         QStringLiteral(" (") + trouble.path +
                         QStringLiteral(").  Zandrift will restore the database to it's original form."),
                     failure, MsgBox::Icon::Information);
        return;
    }
    // Reached on success and on AfterSwap. Both show the before and after sizes, and an empty size
    // text stands for 0 bytes.
    const QString crlf = QStringLiteral("\r\n");
    MsgBox::show(QStringLiteral("Zandrift successfully compacted the database.") + crlf +
                     QStringLiteral("File Size Before Compacting - ") + sizeText(sizes.before) +
                     QStringLiteral(" Bytes") + crlf + QStringLiteral("File Size After Compacting - ") +
                     sizeText(sizes.after) + QStringLiteral(" Bytes"),
                 QStringLiteral("Operation Complete"));
    // The compacted database is in place: nothing is restored, whatever came after.
    if (!ok)
        MsgBox::show(error, QStringLiteral("Compact Zandrift's Database"), MsgBox::Icon::Exclamation);
    accept();
}
