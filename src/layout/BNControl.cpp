/*
 * Moves one registered control by the change its resizer measured on the reference, and puts the
 * control back when a step of that change is refused. Init records which edges follow the
 * reference and takes the control's present rectangle as the baseline. Resize applies dx and dy
 * edge by edge and throws BNLayoutError on the first refusal. SaveLastSize and Reacquire move the
 * baseline forward, and Rollback writes it back. The resizer calls Resize on every entry, then
 * SaveLastSize on all of them after a full pass, or Rollback on all of them when any entry threw.
 */
#include "layout/BNControl.h"

#include "layout/BNLayoutError.h"
#include "layout/IResizable.h"

void BNControl::Init(IResizable *control, bool slideRight, bool stretchRight, bool slideDown, bool stretchDown)
{
    m_control = control;
    // The name is kept apart from the control so an error can still name an entry whose control is
    // null.
    m_name = control ? control->name() : QString();
    m_slideRight = slideRight;
    m_stretchRight = stretchRight;
    m_slideDown = slideDown;
    m_stretchDown = stretchDown;
    SaveLastSize();
}

void BNControl::Reacquire()
{
    // The present state becomes the baseline, so a later rollback agrees with the reference's
    // baseline that the resizer reacquires at the same time.
    SaveLastSize();
}

void BNControl::write(bool (IResizable::*setter)(double), double value)
{
    if (!tryWrite(m_control, setter, value))
        throw BNLayoutError(BNLayoutError::ControlFailed, m_name);
}

void BNControl::Resize(qint32 dx, qint32 dy, bool exclusiveOnly)
{
    // In exclusive mode, unmarked entries are left where they are.
    if (exclusiveOnly && !Exclusive)
        return;
    // A missing control counts as a refusal, so the resizer rolls every entry back.
    if (!m_control)
        throw BNLayoutError(BNLayoutError::ControlFailed, m_name);

    if (m_slideRight)
        write(&IResizable::setLeft, m_control->left() + dx);
    if (m_slideDown)
        write(&IResizable::setTop, m_control->top() + dy);
    if (m_stretchRight) {
        if (PercentXOverride != 0) {
            if (!PercentRef)
                throw BNLayoutError(BNLayoutError::ControlFailed, m_name);
            // The override sets an absolute size and ignores dx: a reference 6000 twips wide with
            // a factor of 0.5 gives a width of 3000.
            write(&IResizable::setWidth, PercentRef->width() * double(PercentXOverride));
        } else {
            write(&IResizable::setWidth, m_control->width() + dx);
        }
    }
    if (m_stretchDown) {
        if (PercentYOverride != 0) {
            if (!PercentRef)
                throw BNLayoutError(BNLayoutError::ControlFailed, m_name);
            write(&IResizable::setHeight, PercentRef->height() * double(PercentYOverride));
        } else {
            write(&IResizable::setHeight, m_control->height() + dy);
        }
    }
    // Paired with a slide, this keeps the far edge in place: with dx = 300, left grows by 300 and
    // width shrinks by 300, so the right edge does not move.
    if (m_constrainX)
        write(&IResizable::setWidth, m_control->width() - dx);
    if (m_constrainY)
        write(&IResizable::setHeight, m_control->height() - dy);
}

void BNControl::SaveLastSize()
{
    if (m_control)
        m_lastSaved = LayoutRect::of(*m_control);
}

void BNControl::ConstrainSlide(bool constrainX, bool constrainY)
{
    m_constrainX = constrainX;
    m_constrainY = constrainY;
}

bool BNControl::Rollback()
{
    if (!m_control)
        return false;
    // Only what differs is written, and one refusal does not stop the others going back.
    bool ok = true;
    if (m_control->left() != m_lastSaved.left)
        ok = tryWrite(m_control, &IResizable::setLeft, m_lastSaved.left) && ok;
    if (m_control->top() != m_lastSaved.top)
        ok = tryWrite(m_control, &IResizable::setTop, m_lastSaved.top) && ok;
    if (m_control->width() != m_lastSaved.width)
        ok = tryWrite(m_control, &IResizable::setWidth, m_lastSaved.width) && ok;
    if (m_control->height() != m_lastSaved.height)
        ok = tryWrite(m_control, &IResizable::setHeight, m_lastSaved.height) && ok;
    return ok;
}
