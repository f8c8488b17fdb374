/*
 * Passes each focus operation of a responder to the shared keyboard focus, which holds the one
 * current responder.
 */
#include "platform/ui/TextInputResponder.h"

#include "platform/ui/KeyboardFocus.h"

namespace platform {

TextInputResponder::~TextInputResponder()
{
    // Keeps the focus from pointing at a destroyed responder.
    KeyboardFocus::shared().forget(this);
}

bool TextInputResponder::becomeFirstResponder()
{
    return KeyboardFocus::shared().requestFocus(this);
}

bool TextInputResponder::resignFirstResponder()
{
    return KeyboardFocus::shared().releaseFocus(this);
}

bool TextInputResponder::isFirstResponder() const
{
    return KeyboardFocus::shared().firstResponder() == this;
}

} // namespace platform
