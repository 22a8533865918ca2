#pragma once

#include "layout/BNLayoutError.h"

#include <QString>

// Anything the resizers can move: a name and a rectangle in twips. A setter refuses a value by
// returning false or by throwing BNLayoutError; the resizers then put every control back. Any
// other exception is a fault, not a refusal, and goes on to the caller.
class IResizable
{
public:
    virtual ~IResizable() = default;

    virtual QString name() const = 0;
    virtual double left() const = 0;
    virtual double top() const = 0;
    virtual double width() const = 0;
    virtual double height() const = 0;

    virtual bool setLeft(double value) = 0;
    virtual bool setTop(double value) = 0;
    virtual bool setWidth(double value) = 0;
    virtual bool setHeight(double value) = 0;
};

// One write through a setter: a refusal thrown counts like one returned.
inline bool tryWrite(IResizable *object, bool (IResizable::*setter)(double), double value)
{
    try {
        return (object->*setter)(value);
    } catch (const BNLayoutError &) {
        return false;
    }
}
