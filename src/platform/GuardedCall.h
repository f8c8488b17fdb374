#pragma once

#include <functional>
#include <string_view>

namespace platform {

// Runs a callback where nothing may unwind (a C callback of GLib or curl, a
// worker thread's loop): an exception it throws ends the call with one log
// line, "<who> threw: <reason>". Answers whether the callback returned
// normally.
bool guardedCall(std::string_view who, const std::function<void()>& callback);

} // namespace platform
