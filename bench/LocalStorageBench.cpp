#include "platform/system/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// setItem's work: one change, written through at once, in a store that
// already holds `range(0)` keys of about 400 bytes each (10,000 of them are
// the 4 MB store that took most of a second per write as one JSON file).
void BM_SetItemWriteThrough(benchmark::State& state)
{
    char pattern[] = "/tmp/tiku-storage-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    {
        platform::UserDefaults defaults(folder + "/store.sqlite");
        const std::string filler(400, 'x');
        for (int64_t i = 0; i < state.range(0); ++i)
            defaults.setString("key" + std::to_string(i), filler);
        defaults.synchronize();
        int64_t n = 0;
        for (auto _ : state) {
            const int64_t written = n++;
            defaults.setString("key" + std::to_string(written % state.range(0)), std::to_string(written + 1));
            benchmark::DoNotOptimize(defaults.synchronize());
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_SetItemWriteThrough)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
