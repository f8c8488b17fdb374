#include "platform/gl/GLShareGroup.h"

#include "platform/gl/GLBackend.h"
#include "platform/Log.h"

namespace platform {

std::shared_ptr<GLShareGroup> GLShareGroup::create()
{
    // The anchor is never drawn with; members share with it rather than with
    // each other, so any member may be destroyed first.
    void* anchor = GLBackend::shared().createContext(nullptr);
    if (!anchor) {
        Log::line("GL: no share group: its anchor context could not be made");
        return nullptr;
    }
    std::shared_ptr<GLShareGroup> group(new GLShareGroup());
    group->anchor_ = anchor;
    return group;
}

GLShareGroup::~GLShareGroup()
{
    // Members hold the group, so none is left when the anchor goes.
    GLBackend::shared().destroyContext(anchor_);
}

void* GLShareGroup::anchorHandle() const
{
    return anchor_;
}

} // namespace platform
