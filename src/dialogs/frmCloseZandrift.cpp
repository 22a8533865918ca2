/*
 * Each of the three buttons records its CloseAnswer, applies the do-not-show box and accepts, so
 * answer() is read after exec whichever button was used. Escape without modifiers takes the Cancel
 * path. The closing warning is switched off and saved only when the box is checked and settings
 * exist.
 */
#include "dialogs/frmCloseZandrift.h"

#include "dialogs/DialogArt.h"
#include "store/AppSettings.h"
#include "store/Globals.h"
#include "ui_frmCloseZandrift.h"

#include <QKeyEvent>

frmCloseZandrift::frmCloseZandrift(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::frmCloseZandrift>())
{
    initDialogArt();
    ui->setupUi(this);
    connect(ui->cmdClose, &QPushButton::clicked, this, &frmCloseZandrift::cmdClose_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmCloseZandrift::cmdCancel_Click);
    connect(ui->Command1, &QPushButton::clicked, this, &frmCloseZandrift::Command1_Click);
}

frmCloseZandrift::~frmCloseZandrift() = default;

void frmCloseZandrift::cmdClose_Click()
{
    finish(CloseAnswer::Close);
}

void frmCloseZandrift::cmdCancel_Click()
{
    finish(CloseAnswer::DoNotClose);
}

void frmCloseZandrift::Command1_Click()
{
    finish(CloseAnswer::ToTray);
}

void frmCloseZandrift::keyPressEvent(QKeyEvent *event)
{
    // Escape with any modifier falls through to QDialog's own handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmCloseZandrift::SetDoNotShow()
{
    if (!ui->chkDoNotShow->isChecked() || !gSettings)
        return;
    gSettings->ShowClosingWarning = 0;
    // A failed save has shown its message; the choice still holds for this run.
    gSettings->SaveSettings();
}

void frmCloseZandrift::finish(CloseAnswer answer)
{
    // Stored before accept, so the answer is in place when exec returns.
    m_answer = answer;
    SetDoNotShow();
    accept();
}
