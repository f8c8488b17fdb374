// What a script pays for a storm of service calls in one frame: 20,000
// watchPosition and clearWatch calls, and 20,000 authenticate calls with
// their answers. Each call's cost must not grow with the calls before it, so
// a storm ends in well under a second.

#include "BenchSetUp.h"
#include "host/QZJavaScriptView.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/location/LocationService.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/system/UserDefaults.h"
#include "services/gamecenter/QZBindingGameCenter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kStormCalls = 20000;

// A view of its own per run, and the settings in a folder of its own.
class StormView {
public:
    StormView()
    {
        quietHeadlessSetUp();
        char pattern[] = "/tmp/tiku-storm-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            previousConfig_ = config;
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        platform::UserDefaults::resetStandard();
        platform::LocationService::shared().setSimulated(true);
        service_ = std::make_unique<platform::GameNetworkService>("");
        QZBindingGameCenter::setService(service_.get());
        view_ = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, 320, 568});
        view_->evaluateScript(std::string(
            "var geo = new Quazel.Geolocation(); var gc = new Quazel.GameCenter(); var answers = 0;"
            "function watchStorm(n) {"
            "  var ids = [];"
            "  for (var i = 0; i < n; ++i) ids.push(geo.watchPosition(function () {}, function () {}));"
            "  for (var i = 0; i < n; ++i) geo.clearWatch(ids[i]);"
            "}"
            "function signInStorm(n) {"
            "  for (var i = 0; i < n; ++i) gc.authenticate(function () { ++answers; });"
            "}"));
    }
    ~StormView()
    {
        view_.reset();
        platform::OperationQueue::main().waitUntilAllOperationsAreFinished();
        QZBindingGameCenter::setService(nullptr);
        service_.reset();
        platform::UserDefaults::resetStandard();
        if (previousConfig_)
            setenv("XDG_CONFIG_HOME", previousConfig_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void call(const char* global)
    {
        callWithNumber(*view_, scriptFunction(*view_, global), kStormCalls);
    }

private:
    std::string folder_;
    std::optional<std::string> previousConfig_;
    std::unique_ptr<platform::GameNetworkService> service_;
    std::shared_ptr<QZJavaScriptView> view_;
};

void BM_GeolocationWatchStorm(benchmark::State& state)
{
    StormView storm;
    for (auto _ : state) {
        storm.call("watchStorm");
        // The fresh deliveries the watches asked for.
        platform::OperationQueue::main().waitUntilAllOperationsAreFinished();
    }
    state.SetItemsProcessed(state.iterations() * kStormCalls);
}
BENCHMARK(BM_GeolocationWatchStorm)->Unit(benchmark::kMillisecond);

void BM_GameCenterAuthenticateStorm(benchmark::State& state)
{
    StormView storm;
    for (auto _ : state) {
        storm.call("signInStorm");
        // Every call's answer.
        platform::OperationQueue::main().waitUntilAllOperationsAreFinished();
    }
    state.SetItemsProcessed(state.iterations() * kStormCalls);
}
BENCHMARK(BM_GameCenterAuthenticateStorm)->Unit(benchmark::kMillisecond);

} // namespace
