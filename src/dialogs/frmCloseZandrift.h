#pragma once

#include "dialogs/IDialogs.h"

#include <QDialog>
#include <memory>

namespace Ui {
class frmCloseZandrift;
}

// Asked when the program is closed with snipes scheduled; answer() holds the choice. Its own
// close box answers Close; Escape is "Do Not Close", so a key pressed to get rid of the question
// never stops the snipes.
class frmCloseZandrift : public QDialog
{
    Q_OBJECT
public:
    explicit frmCloseZandrift(QWidget *owner = nullptr);
    ~frmCloseZandrift() override;

    void cmdClose_Click();
    void cmdCancel_Click();
    void Command1_Click();
    // Switches the warning off for good when the box is checked.
    void SetDoNotShow();
    CloseAnswer answer() const { return m_answer; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(CloseAnswer answer);
    std::unique_ptr<Ui::frmCloseZandrift> ui;
    CloseAnswer m_answer = CloseAnswer::Close;
};
