/*
 * Implements IDialogs by building each form on the stack with the given owner and running it
 * modally with exec. Methods whose answer the caller needs read it from the form after exec
 * returns. Compaction and user deletion hand the form the engine member, which stays null unless
 * it has been set.
 */
#include "dialogs/Dialogs.h"

#include "dialogs/frmAbout.h"
#include "dialogs/frmAppSettings.h"
#include "dialogs/frmAucNewUser.h"
#include "dialogs/frmCloseZandrift.h"
#include "dialogs/frmComment.h"
#include "dialogs/frmDBCompact.h"
#include "dialogs/frmDeleteUser.h"
#include "dialogs/frmLegend.h"
#include "dialogs/frmSchedule.h"
#include "dialogs/frmSignin.h"
#include "dialogs/frmSplash.h"
#include "store/Globals.h"

void Dialogs::showSplash(QWidget *owner)
{
    frmSplash splash(owner);
    splash.exec();
}

void Dialogs::signIn(QWidget *owner)
{
    frmSignin dialog(owner);
    dialog.exec();
}

void Dialogs::profileWizard(QWidget *owner)
{
    frmAucNewUser dialog(owner);
    dialog.exec();
}

void Dialogs::columnChooser(QWidget *owner)
{
    // The column chooser edits the signed-in user, so with nobody signed in nothing opens.
    if (!gCurrentUser)
        return;
    // Set before the wizard is built, so it opens on the signed-in user instead of adding a new
    // one.
    gCurrentUser->Editing = true;
    frmAucNewUser dialog(owner);
    dialog.showPage(frmAucNewUser::ColumnsPage);
    dialog.exec();
}

void Dialogs::systemSettings(QWidget *owner)
{
    frmAppSettings dialog(owner);
    dialog.exec();
}

ScheduleAnswer Dialogs::scheduleSnipe(QWidget *owner, qint32 auctionKey)
{
    frmSchedule dialog(auctionKey, owner);
    dialog.exec();
    // Read after exec, when the form's result is final.
    return dialog.answer();
}

CloseAnswer Dialogs::closeConfirmation(QWidget *owner)
{
    frmCloseZandrift dialog(owner);
    dialog.exec();
    return dialog.answer();
}

bool Dialogs::comment(QWidget *owner, const QString &auctionTitle, QString &text)
{
    frmComment dialog(owner);
    dialog.setAuction(auctionTitle, text);
    // On cancel the caller's text is left exactly as it came in.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.comment();
    return true;
}

void Dialogs::compactDatabase(QWidget *owner)
{
    frmDBCompact dialog(owner, engine);
    dialog.exec();
}

void Dialogs::deleteUser(QWidget *owner)
{
    frmDeleteUser dialog(owner, engine);
    dialog.exec();
}

void Dialogs::about(QWidget *owner)
{
    frmAbout dialog(owner);
    dialog.exec();
}

void Dialogs::legend(QWidget *owner)
{
    frmLegend dialog(owner);
    dialog.exec();
}
