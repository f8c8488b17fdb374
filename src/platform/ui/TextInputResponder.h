#pragma once

#include <string>

namespace platform {

class View;

// Something that can hold the keyboard focus and, while it does, receives
// the typed text and the delete key. Only one responder holds the focus at a
// time (KeyboardFocus); subclasses override the focus operations to learn
// about changes and run the inherited step to ask the platform.
class TextInputResponder {
public:
    TextInputResponder() = default;
    // A responder that goes away while it holds the focus leaves the focus
    // free (without being told: it is already going).
    virtual ~TextInputResponder();
    TextInputResponder(const TextInputResponder&) = delete;
    TextInputResponder& operator=(const TextInputResponder&) = delete;

    virtual bool canBecomeFirstResponder() const { return false; }
    // Asks the platform for the focus; true when this responder holds it
    // afterwards. The platform takes it from the responder holding it first,
    // through that responder's resignFirstResponder.
    virtual bool becomeFirstResponder();
    // Asks the platform to take the focus back; the platform's answer (true
    // also for a responder that did not hold it).
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // The object after this one in the chain of responders; none by default.
    virtual View* nextResponder() { return nullptr; }

    // Key input while holding the focus. Text is UTF-8 and may hold more
    // than one character.
    virtual bool hasText() const { return false; }
    virtual void insertText(const std::string& text) {}
    virtual void deleteBackward() {}
};

} // namespace platform
