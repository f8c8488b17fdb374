/*
 * Runs a callback and turns any exception it throws into a log line and a false result.
 */
#include "platform/GuardedCall.h"

#include "platform/Log.h"

#include <exception>
#include <string>

namespace platform {

bool guardedCall(std::string_view who, const std::function<void()>& callback)
{
    // An empty callback counts as returning normally.
    if (!callback)
        return true;
    try {
        callback();
        return true;
    } catch (const std::exception& error) {
        Log::line(std::string(who) + " threw: " + error.what());
    } catch (...) {
        Log::line(std::string(who) + " threw an unknown exception");
    }
    return false;
}

} // namespace platform
