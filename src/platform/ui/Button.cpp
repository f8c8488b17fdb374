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
    const Rect area = frame();
    // Touches are in window points; the button's own place in the window
    // is its frame offset by every superview's.
    float left = area.x;
    float top = area.y;
    for (View* parent = superview(); parent; parent = parent->superview()) {
        left += parent->frame().x;
        top += parent->frame().y;
    }
    for (const auto& touch : touches) {
        if (touch->x() >= left && touch->y() >= top && touch->x() < left + area.width && touch->y() < top + area.height) {
            // The action may remove the button: keep it for the call.
            const auto keep = shared_from_this();
            const auto action = action_;
            guardedCall("Button: the action", action);
            return;
        }
    }
}

} // namespace platform
