#pragma once

#include <memory>

namespace platform {
class GLContext;
} // namespace platform

// Glyph uploads need a GL context of the shared group, also when text is
// only measured and nothing (or a context of another group) is current. The
// scope makes the given context current only then, and puts the previous
// one back when it ends.
class QZShareGroupContextScope {
public:
    explicit QZShareGroupContextScope(const std::shared_ptr<platform::GLContext>& groupContext);
    ~QZShareGroupContextScope();
    QZShareGroupContextScope(const QZShareGroupContextScope&) = delete;
    QZShareGroupContextScope& operator=(const QZShareGroupContextScope&) = delete;

    // True when some context of the group is current inside the scope.
    bool active() const { return active_; }

private:
    bool switched_ = false;
    bool active_ = false;
    std::shared_ptr<platform::GLContext> previous_;
};
