/*
 * Keeps the single first responder and forwards keyboard text and deletion to it. requestFocus and
 * releaseFocus obey the refuse-changes switch, while forget ignores it. Every actual change goes
 * through setFirstResponder, which tells the observers in the order they were added.
 */
#include "platform/ui/KeyboardFocus.h"

#include "platform/ui/TextInputResponder.h"

#include <algorithm>

namespace platform {

KeyboardFocus& KeyboardFocus::shared()
{
    static KeyboardFocus focus;
    return focus;
}

bool KeyboardFocus::requestFocus(TextInputResponder* responder)
{
    if (!responder)
        return false;
    // Asking again for the current holder succeeds even while changes are refused.
    if (first_ == responder)
        return true;
    if (refusesChanges_ || !responder->canBecomeFirstResponder())
        return false;
    if (first_) {
        // The holder learns of the change through its own resign step, as
        // when the platform takes the focus away.
        TextInputResponder* previous = first_;
        // The request fails if the holder refuses to resign, or reports success yet still holds
        // the focus.
        if (!previous->resignFirstResponder() || first_ == previous)
            return false;
        // Its resign step may have handed the focus on; that stands.
        if (first_)
            return false;
    }
    setFirstResponder(responder);
    return true;
}

bool KeyboardFocus::releaseFocus(TextInputResponder* responder)
{
    if (refusesChanges_)
        return false;
    // A responder that does not hold the focus gets true with nothing changed.
    if (responder && first_ == responder)
        setFirstResponder(nullptr);
    return true;
}

void KeyboardFocus::forget(TextInputResponder* responder)
{
    if (responder && first_ == responder)
        setFirstResponder(nullptr);
}

void KeyboardFocus::dismiss()
{
    if (first_)
        first_->resignFirstResponder();
}

void KeyboardFocus::insertText(const std::string& text)
{
    if (first_ && !text.empty())
        first_->insertText(text);
}

void KeyboardFocus::deleteBackward()
{
    // Deletion is skipped when the responder has no text, so its deleteBackward is never called on
    // an empty buffer.
    if (first_ && first_->hasText())
        first_->deleteBackward();
}

int KeyboardFocus::addObserver(Observer observer)
{
    // Tokens count up from 1 and are not reused, so removing an old token never removes a newer
    // observer.
    const int token = nextToken_++;
    observers_.push_back({token, std::move(observer)});
    return token;
}

void KeyboardFocus::removeObserver(int token)
{
    std::erase_if(observers_, [token](const ObserverEntry& entry) { return entry.token == token; });
}

void KeyboardFocus::setFirstResponder(TextInputResponder* responder)
{
    // Observers are told only of real changes.
    if (first_ == responder)
        return;
    first_ = responder;
    // Copied: an observer may remove itself.
    const std::vector<ObserverEntry> observers = observers_;
    for (const ObserverEntry& entry : observers) {
        if (entry.observer)
            entry.observer(first_);
    }
}

} // namespace platform
