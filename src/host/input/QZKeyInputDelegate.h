#pragma once

#include <string>

namespace platform {
class View;
}

class QZKeyInputResponder;

// What a key-input responder tells its owner. Only the next responder is
// required; the other operations do nothing unless overridden.
class QZKeyInputDelegate {
public:
    virtual ~QZKeyInputDelegate() = default;
    virtual platform::View* nextResponderForKeyInput(QZKeyInputResponder& responder) = 0;
    // Text is UTF-8 and may hold more than one character.
    virtual void keyInputInsertText(QZKeyInputResponder& responder, const std::string& text) {}
    virtual void keyInputDidDeleteBackwards(QZKeyInputResponder& responder) {}
    virtual void keyInputDidResignFirstResponderStatus(QZKeyInputResponder& responder) {}
    virtual void keyInputDidBecomeFirstResponder(QZKeyInputResponder& responder) {}
};
