#pragma once

#include <memory>

// The "one object at a time" rule of the engine's shared objects (GL
// context, texture cache, audio manager, font cache): made on the first
// request, not held by the class, and made anew once the last holder let go.
// Main thread only.
template <typename T>
class QZSharedInstance {
public:
    static std::shared_ptr<T> get(std::shared_ptr<T> (*make)())
    {
        if (auto existing = slot().lock())
            return existing;
        std::shared_ptr<T> made = make();
        slot() = made;
        return made;
    }

private:
    static std::weak_ptr<T>& slot()
    {
        static std::weak_ptr<T> instance;
        return instance;
    }
};
