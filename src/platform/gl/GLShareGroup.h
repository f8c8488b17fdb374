#pragma once

#include <memory>

namespace platform {

// A group of GL contexts that share objects. It keeps a small anchor context
// of its own, so that members can come and go in any order.
class GLShareGroup {
public:
    static std::shared_ptr<GLShareGroup> create();
    ~GLShareGroup();

    void* anchorHandle() const;

private:
    GLShareGroup() = default;
    void* anchor_ = nullptr;
};

} // namespace platform
