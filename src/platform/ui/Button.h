#pragma once

#include "platform/ui/OverlayCanvas.h"
#include "platform/ui/View.h"

#include <functional>
#include <string>

namespace platform {

// A button drawn above the game: an optional background, border and
// centred title (a plain button with none of them is an invisible tap
// target). Its action runs when a touch that began on it ends inside it.
class Button : public View {
public:
    explicit Button(Rect frame) : View(frame) {}

    void setTitle(std::string title, Color color, float size)
    {
        title_ = std::move(title);
        titleColor_ = color;
        titleSize_ = size;
        setNeedsDisplay();
    }
    // Moves the title from its centred place (points; top and left).
    void setTitleOffset(float dx, float dy)
    {
        titleDX_ = dx;
        titleDY_ = dy;
        setNeedsDisplay();
    }
    void setBackgroundColor(Color color)
    {
        background_ = color;
        hasBackground_ = true;
        setNeedsDisplay();
    }
    void setBorder(float width, Color color)
    {
        borderWidth_ = width;
        borderColor_ = color;
        setNeedsDisplay();
    }
    void setCornerRadius(float radius)
    {
        cornerRadius_ = radius;
        setNeedsDisplay();
    }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    const std::string& title() const { return title_; }

    bool drawsOverlay() const override { return hasBackground_ || borderWidth_ > 0 || !title_.empty(); }
    void draw(OverlayCanvas& canvas) override;
    void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;

private:
    std::string title_;
    Color titleColor_;
    float titleSize_ = 17;
    float titleDX_ = 0;
    float titleDY_ = 0;
    Color background_;
    bool hasBackground_ = false;
    float borderWidth_ = 0;
    Color borderColor_;
    float cornerRadius_ = 0;
    std::function<void()> action_;
};

} // namespace platform
