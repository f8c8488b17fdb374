#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class TextInputResponder;

// The keyboard focus of the application: at most one first responder, which
// receives the typed text and the delete key. The window host feeds it from
// the keyboard (and turns the desktop's text input on while a responder
// holds the focus); without a keyboard (headless) tests drive it through the
// same calls. Main thread only.
class KeyboardFocus {
public:
    using Observer = std::function<void(TextInputResponder* firstResponder)>;

    static KeyboardFocus& shared();

    TextInputResponder* firstResponder() const { return first_; }

    // Gives the focus to the responder: true when it holds it afterwards.
    // The responder holding the focus first is asked to give it up (through
    // its resignFirstResponder); when it cannot, nothing changes.
    bool requestFocus(TextInputResponder* responder);
    // Takes the focus back from the responder; true also when it did not
    // hold it.
    bool releaseFocus(TextInputResponder* responder);
    // Drops a responder that is going away, telling no one but the observers.
    void forget(TextInputResponder* responder);
    // The platform takes the focus away from whoever holds it (the keyboard
    // is dismissed).
    void dismiss();

    // Key input, for the first responder; nothing without one. Text is UTF-8.
    void insertText(const std::string& text);
    void deleteBackward();

    // Told after every change of the first responder (none included).
    // Returns a token for removeObserver.
    int addObserver(Observer observer);
    void removeObserver(int token);

    // Simulation control: while set, every focus change is refused, as a
    // platform that keeps the focus where it is.
    void setRefusesFocusChanges(bool refuses) { refusesChanges_ = refuses; }
    bool refusesFocusChanges() const { return refusesChanges_; }

private:
    KeyboardFocus() = default;
    void setFirstResponder(TextInputResponder* responder);

    struct ObserverEntry {
        int token;
        Observer observer;
    };

    TextInputResponder* first_ = nullptr; // not held
    bool refusesChanges_ = false;
    int nextToken_ = 1;
    std::vector<ObserverEntry> observers_;
};

} // namespace platform
