/*
 * Draws a button's optional background, border and title on the overlay canvas. It runs its action
 * when an ended touch lies inside the button's frame in window coordinates.
 */
#include "platform/ui/Button.h"

#include "platform/GuardedCall.h"

namespace platform {

void Button::draw(OverlayCanvas& canvas)
{
    const Rect area = bounds();
    if (hasBackground_)
        canvas.fillRoundedRect(area, cornerRadius_, background_);
    if (borderWidth_ > 0)
        canvas.strokeRoundedRect(area, cornerRadius_, borderWidth_, borderColor_);
    if (!title_.empty())
        canvas.drawCentredText({titleDX_, titleDY_, area.width, area.height}, title_, titleSize_, titleColor_);
}

void Button::touchesEnded(const TouchSet& touches, const TouchEvent& event)
{
    if (!action_)
        return;
    const Rect area = frameInWindow();
    for (const auto& touch : touches) {
        // Half-open test: a touch exactly on the right or bottom edge misses. The first touch
        // found inside runs the action once, then the loop stops.
        if (touch->x() >= area.x && touch->y() >= area.y && touch->x() < area.x + area.width
            && touch->y() < area.y + area.height) {
            // The action may remove the button: keep it for the call.
            const auto keep = shared_from_this();
            const auto action = action_;
            guardedCall("Button: the action", action);
            return;
        }
    }
}

} // namespace platform
