/*
 * Keeps a tree of views in which each view owns its subviews through shared pointers and points
 * back to its parent only by a raw pointer, which the destructor and removeFromSuperview clear.
 * Frames are relative to the superview, so frameInWindow adds the ancestors' offsets and hitTest
 * subtracts each level's. Frame changes and added subviews mark layout as needed, and
 * layoutIfNeeded then runs layoutSubviews from the top down.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

uint64_t nextViewIdentity()
{
    static std::atomic<uint64_t> next{1};
    // Relaxed order is enough here: fetch_add still hands each caller a distinct number.
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

View::View(Rect frame) : identity_(nextViewIdentity()), frame_(frame) {}

View::~View()
{
    for (auto& child : subviews_)
        child->superview_ = nullptr;
}

void View::setFrame(Rect frame)
{
    frame_ = frame;
    setNeedsLayout();
}

Rect View::frameInWindow() const
{
    Rect place = frame_;
    for (const View* parent = superview_; parent; parent = parent->superview_) {
        place.x += parent->frame_.x;
        place.y += parent->frame_.y;
    }
    return place;
}

void View::addSubview(std::shared_ptr<View> view)
{
    if (!view || view.get() == this)
        return;
    // Taken out of any earlier parent first, so a view is in one subview list only; re-adding it
    // to the same parent moves it to the end, where hitTest tries it first.
    view->removeFromSuperview();
    view->superview_ = this;
    subviews_.push_back(std::move(view));
    setNeedsLayout();
}

void View::removeFromSuperview()
{
    View* parent = superview_;
    if (!parent)
        return;
    superview_ = nullptr;
    auto& siblings = parent->subviews_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
    if (it != siblings.end())
        siblings.erase(it); // may release this view: touch nothing after
}

View* View::hitTest(float x, float y)
{
    if (hidden_ || !userInteraction_)
        return nullptr;
    // Half-open: with frame x 10 and width 20, x from 10 up to but not including 30 is inside.
    if (!(x >= frame_.x && y >= frame_.y && x < frame_.x + frame_.width && y < frame_.y + frame_.height))
        return nullptr;
    const float localX = x - frame_.x;
    const float localY = y - frame_.y;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (View* hit = (*it)->hitTest(localX, localY))
            return hit;
    }
    return this;
}

void View::setNeedsLayout()
{
    needsLayout_ = true;
}

void View::layoutIfNeeded()
{
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    // Children may be removed by a layout pass; walk a copy.
    auto children = subviews_;
    for (auto& child : children)
        child->layoutIfNeeded();
}

} // namespace platform
