#pragma once

#include "host/QZProtectedValue.h"

#include <vector>

// A copy of a list of protected script values, each protected again for the
// length of a walk that may run script: the script may unlist (and so
// unprotect) entries meanwhile, and the walk must still be able to use them.
// Main thread, outside finalizers, with a context that outlives the walk.
class QZProtectedSnapshot {
public:
    QZProtectedSnapshot(JSContextRef context, const std::vector<QZProtectedValue>& values);
    ~QZProtectedSnapshot();
    QZProtectedSnapshot(const QZProtectedSnapshot&) = delete;
    QZProtectedSnapshot& operator=(const QZProtectedSnapshot&) = delete;

    const std::vector<QZProtectedValue>& values() const { return values_; }

private:
    JSContextRef context_;
    std::vector<QZProtectedValue> values_;
};
