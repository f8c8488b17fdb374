/*
 * Wraps the platform text responder. Focus notices reach the delegate only on real changes, by
 * comparing the focus before and after the base call. Typed text, deletes and the next-responder
 * query are passed straight to the delegate. When no delegate is set, all of these do nothing.
 */
#include "host/input/QZKeyInputResponder.h"

#include "host/input/QZKeyInputDelegate.h"

bool QZKeyInputResponder::becomeFirstResponder()
{
    const bool hadFocus = isFirstResponder();
    const bool granted = platform::TextInputResponder::becomeFirstResponder();
    // The delegate hears only a granted change from unfocused to focused; asking again while
    // already focused stays silent.
    if (granted && !hadFocus && delegate)
        delegate->keyInputDidBecomeFirstResponder(*this);
    return granted;
}

bool QZKeyInputResponder::resignFirstResponder()
{
    const bool hadFocus = isFirstResponder();
    const bool granted = platform::TextInputResponder::resignFirstResponder();
    if (granted && hadFocus && delegate)
        delegate->keyInputDidResignFirstResponderStatus(*this);
    return granted;
}

platform::View* QZKeyInputResponder::nextResponder()
{
    return delegate ? delegate->nextResponderForKeyInput(*this) : nullptr;
}

void QZKeyInputResponder::insertText(const std::string& text)
{
    if (delegate)
        delegate->keyInputInsertText(*this, text);
}

void QZKeyInputResponder::deleteBackward()
{
    if (delegate)
        delegate->keyInputDidDeleteBackwards(*this);
}
