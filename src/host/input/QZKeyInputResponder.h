#pragma once

#include "platform/ui/TextInputResponder.h"

class QZKeyInputDelegate;

// An invisible responder that can take the keyboard focus (bringing up the
// keyboard) and hands what is typed to its delegate. Focus changes reach the
// delegate only when they really happen: taking a focus already held, or
// giving up one not held, tells nothing.
class QZKeyInputResponder : public platform::TextInputResponder {
public:
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    platform::View* nextResponder() override;

    // Always: the keyboard's delete key always works.
    bool hasText() const override { return true; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    // Not held.
    QZKeyInputDelegate* delegate = nullptr;
};
