#pragma once

#include "engine/ScheduleAnswer.h"

#include <QString>

class QWidget;

// The close question's answers.
enum class CloseAnswer
{
    Close,
    DoNotClose,
    ToTray
};

// How the main window opens its dialogs. A dialog whose answer only its caller needs returns
// it; the others leave their result where the program keeps it (gCurrentUser, gSettings,
// database rows). The real implementation opens the forms, tests fake it and read back what was
// asked.
class IDialogs
{
public:
    virtual ~IDialogs() = default;

    // Modal for about two seconds, then closes by itself.
    virtual void showSplash(QWidget *owner) = 0;
    // frmSignin: leaves gCurrentUser signed in, or as it was when cancelled.
    virtual void signIn(QWidget *owner) = 0;
    // frmAucNewUser: adds a user, or edits the signed-in user when its Editing flag is set.
    virtual void profileWizard(QWidget *owner) = 0;
    // The column page of the profile wizard for the signed-in user.
    virtual void columnChooser(QWidget *owner) = 0;
    // frmAppSettings.
    virtual void systemSettings(QWidget *owner) = 0;
    // frmSchedule for one auction: what the user did with its snipe.
    virtual ScheduleAnswer scheduleSnipe(QWidget *owner, qint32 auctionKey) = 0;
    // frmCloseZandrift.
    virtual CloseAnswer closeConfirmation(QWidget *owner) = 0;
    // frmComment: true when the user confirmed; text holds the comment in and out.
    virtual bool comment(QWidget *owner, const QString &auctionTitle, QString &text) = 0;
    // frmDBCompact.
    virtual void compactDatabase(QWidget *owner) = 0;
    // frmDeleteUser.
    virtual void deleteUser(QWidget *owner) = 0;
    virtual void about(QWidget *owner) = 0;
    virtual void legend(QWidget *owner) = 0;
};
