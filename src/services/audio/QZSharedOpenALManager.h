#pragma once

#include <memory>

// The process's OpenAL device and buffer cache. One object at a time, made
// on the first request and not held by the class; the script view keeps it
// alive. The device opens at first use.
class QZSharedOpenALManager {
public:
    static std::shared_ptr<QZSharedOpenALManager> instance();

private:
    QZSharedOpenALManager() = default;
};
