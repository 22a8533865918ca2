#pragma once

#include "dialogs/IDialogs.h"

#include <QStringList>
#include <functional>

// Records every dialog the window asks for; a test sets what each one does (sign a user in,
// answer the close question...) through the matching hook.
class FakeDialogs : public IDialogs
{
public:
    void showSplash(QWidget *) override { call("splash"); }
    void signIn(QWidget *) override { call("signIn"); }
    void profileWizard(QWidget *) override { call("profileWizard"); }
    void columnChooser(QWidget *) override { call("columnChooser"); }
    void systemSettings(QWidget *) override { call("systemSettings"); }
    ScheduleAnswer scheduleSnipe(QWidget *, qint32 auctionKey) override
    {
        call("scheduleSnipe");
        return onSchedule ? onSchedule(auctionKey) : ScheduleAnswer::Cancelled;
    }
    CloseAnswer closeConfirmation(QWidget *) override
    {
        call("closeConfirmation");
        return onClose ? onClose() : CloseAnswer::Close;
    }
    bool comment(QWidget *, const QString &title, QString &text) override
    {
        calls << QStringLiteral("comment");
        commentTitle = title;
        if (!onComment)
            return false;
        return onComment(text);
    }
    void compactDatabase(QWidget *) override { call("compactDatabase"); }
    void deleteUser(QWidget *) override { call("deleteUser"); }
    void about(QWidget *) override { call("about"); }
    void legend(QWidget *) override { call("legend"); }

    QStringList calls;
    QString commentTitle;
    // Runs when the named dialog is opened (as the modal dialog would, before it returns).
    std::function<void(const QString &name)> onOpen;
    std::function<bool(QString &text)> onComment;
    // The schedule dialog's answer for the auction it was opened for (Cancelled when unset), and
    // the close question's (Close when unset).
    std::function<ScheduleAnswer(qint32 auctionKey)> onSchedule;
    std::function<CloseAnswer()> onClose;

private:
    void call(const char *name)
    {
        calls << QLatin1String(name);
        if (onOpen)
            onOpen(QLatin1String(name));
    }
};
