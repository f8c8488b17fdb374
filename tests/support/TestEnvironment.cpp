// Defaults every test process runs with, whatever ctest passes on: no audio
// device, no real video driver, and sanitizer options the script engine
// needs (fake stacks hide roots from its conservative collector; its own
// allocations at exit are not ours to report).
#include <cstdlib>

extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0:detect_leaks=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

namespace {
const bool environmentSet = [] {
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return true;
}();
} // namespace
