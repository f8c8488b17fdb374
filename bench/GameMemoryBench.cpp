// Memory while the game is played, as a player plays it: the root view
// controller in a key window, headless, Math.random seeded, and a bot whose
// fingers go through the touch tracker. The bot waits on the menu (banner
// up), then plays game after game: it taps whenever a jump is possible until
// it has made the game's number of jumps, lets the police catch the hero,
// and starts the next game from the game-over screen (every fourth through
// the home button, the interstitial that it brings, and the menu's play
// button). Last it waits on the game-over screen.
//
// Printed for each point: resident memory, the C heap in use and the free
// memory kept in it, the script heap and its capacity, and the protected
// script values. The counters give the growth per refresh on the menu and on
// the game-over screen, and from the start of the second game to the end of
// the last (the first game loads what every later one reuses). Sizes swing
// with the collector's cycle, a few games long; what matters is that they
// stop rising.
//
// Two clocks: the fixed step (repeatable, as fast as the machine goes) and
// the real 60 Hz refresh, which also gives the collector's timers their
// real time.
#include "game/K4AppViewController.h"
#include "host/QZJSString.h"
#include "host/QZJavaScriptView.h"
#include "host/QZScriptValue.h"
#include "platform/Log.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/runloop/RunLoop.h"
#include "platform/system/Bundle.h"
#include "platform/system/HeapPolicy.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TouchTracker.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <JavaScriptCore/JavaScript.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <malloc.h>
#include <unistd.h>

// Exported by the engine's library with its C interface, though its public
// headers leave it out.
extern "C" JSObjectRef JSGetMemoryUsageStatistics(JSContextRef);

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeed = 27;
constexpr int kWaitRefreshes = 1200;
constexpr double kMB = 1024.0 * 1024.0;

enum class GameClock { FixedStep, RealTime };

// mulberry32, as the game tests use.
std::string seededRandom(uint32_t seed)
{
    return "(function (global) { var state = " + std::to_string(seed) + " >>> 0;"
           "global.Math.random = function () { state = (state + 0x6D2B79F5) >>> 0; var t = state;"
           "t = Math.imul(t ^ (t >>> 15), t | 1); t ^= t + Math.imul(t ^ (t >>> 7), t | 61);"
           "return ((t ^ (t >>> 14)) >>> 0) / 4294967296; }; }(this));";
}

struct MemorySample {
    double residentMB = 0;
    double heapMB = 0;
    double heapFreeMB = 0;
    double scriptHeapMB = 0;
    double scriptCapacityMB = 0;
    double protectedValues = 0;
};

double residentMB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMB;
}

void print(const std::string& label, const MemorySample& s)
{
    std::fprintf(stderr,
                 "%-18s resident %6.1f MB  heap %6.1f MB (free in it %5.1f MB)  script heap %5.1f of %5.1f MB  "
                 "protected %4.0f\n",
                 label.c_str(), s.residentMB, s.heapMB, s.heapFreeMB, s.scriptHeapMB, s.scriptCapacityMB,
                 s.protectedValues);
}

class GamePlayer {
public:
    explicit GamePlayer(GameClock clock) : clock_(clock)
    {
        char pattern[] = "/tmp/tiku-game-memory-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::copy(fs::path(TIKU_BINARY_DIR) / "App", root_ / "App", fs::copy_options::recursive);
        fs::copy_file(fs::path(TIKU_BINARY_DIR) / "Info.json", root_ / "Info.json");
        std::ofstream(root_ / "Quazel.js") << seededRandom(kSeed);
        // The game's stored settings go to this run's folder.
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);

        platform::HeapPolicy::keepFreedMemoryForReuse();
        platform::Log::setSink([](std::string_view) {});
        platform::RunLoop::main();
        auto& refresh = platform::DisplayRefresh::shared();
        if (clock_ == GameClock::FixedStep) {
            platform::Clock::useVirtualTime(true);
            refresh.setMode(platform::DisplayRefresh::Mode::Manual);
        } else {
            platform::Clock::useVirtualTime(false);
            refresh.setMode(platform::DisplayRefresh::Mode::RealTime60Hz);
        }
        platform::Screen::main().configure(320, 568, 2);
        platform::Bundle::main().setResourcePath(root_.string());
        platform::Bundle::main().loadInfoFile();
        platform::GameNetworkService::resetShared();
        platform::GameNetworkService::shared().setSignInMode(platform::GameNetworkService::SignInMode::Automatic);

        window_ = std::make_shared<platform::Window>(platform::Rect{0, 0, 320, 568});
        controller_ = std::make_shared<K4AppViewController>();
        window_->setRootViewController(controller_);
        window_->makeKeyAndVisible();
        view_ = std::static_pointer_cast<QZJavaScriptView>(controller_->view());
    }

    ~GamePlayer()
    {
        view_.reset();
        window_->setRootViewController(nullptr);
        controller_.reset();
        window_.reset();
        platform::GameNetworkService::resetShared();
        platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::Manual);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    GamePlayer(const GamePlayer&) = delete;
    GamePlayer& operator=(const GamePlayer&) = delete;

    // One display refresh, after whatever the run loop has ready (loads,
    // the collector's timers): 1/60 s after the last on the fixed step, the
    // next one of the 60 Hz refresh on the real clock.
    void frame()
    {
        auto& loop = platform::RunLoop::main();
        auto& refresh = platform::DisplayRefresh::shared();
        if (clock_ == GameClock::RealTime) {
            const uint64_t before = refresh.refreshCount();
            loop.runUntil([&] { return refresh.refreshCount() > before; }, 1.0);
            return;
        }
        while (loop.iterate(false)) {
        }
        platform::Clock::advance(1.0 / 60);
        refresh.tick();
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }

    // Refreshes until the condition holds; false after the limit.
    bool runUntil(const std::function<bool()>& condition, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (condition())
                return true;
            frame();
        }
        return condition();
    }

    void tap(float x, float y)
    {
        auto& tracker = platform::TouchTracker::shared();
        tracker.down({1, 1}, x, y);
        frame();
        tracker.up({1, 1}, x, y);
        frame();
    }

    std::string eval(const std::string& script)
    {
        JSValueRef result = view_->evaluateScript(script, std::string("bench.js"));
        if (!result)
            return "";
        return scriptValueToString(view_->jsGlobalContext(), result).value_or("");
    }
    bool evalBool(const std::string& script) { return eval("!!(" + script + ")") == "true"; }
    double evalNumber(const std::string& script) { return std::atof(eval(script).c_str()); }

    std::string scenePath() { return eval("K4.SceneManager.sharedInstance ? K4.SceneManager().scenePath : ''"); }
    bool sceneReady(const std::string& path)
    {
        return scenePath() == path && evalBool("K4.SceneManager().runningScene.loaded");
    }

    // Taps the centre of a layout element of the running scene.
    void tapElement(const std::string& name)
    {
        const std::string bounds = "K4.SceneManager().runningScene.layout.elements['" + name + "'].element.getBounds()";
        const double x = evalNumber("(" + bounds + ".x + " + bounds + ".width / 2) / devicePixelRatio");
        const double y = evalNumber("(" + bounds + ".y + " + bounds + ".height / 2) / devicePixelRatio");
        tap(static_cast<float>(x), static_cast<float>(y));
    }

    // One game from the menu or the game-over screen to the next game-over
    // screen, with `jumps` jumps before the bot lets go.
    bool playGame(bool fromMenu, int jumps)
    {
        tapElement(fromMenu ? "PlayButton" : "RetryButton");
        if (!runUntil([&] { return sceneReady("/Game"); }, 600))
            return false;
        const std::string game = "K4.SceneManager().runningScene";
        if (!runUntil([&] { return evalBool(game + ".m_counterLabel.textRect.width > 0"); }, 600))
            return false;
        tap(160, 300);
        const std::string canJump = game + ".m_playerCanTriggerJump && !" + game + ".m_playerShouldJump && (!" +
                                    game + ".m_tutorialInProgress || " + game + ".m_ghostState === 4)";
        const bool jumped = runUntil([&] {
            if (evalBool(canJump))
                tap(160, 300);
            return evalNumber(game + ".m_successfulJumps") >= jumps;
        }, 60 * 120);
        return jumped && runUntil([&] { return sceneReady("/GameOver"); }, 60 * 60);
    }

    // The home button, and the interstitial it shows when one is ready
    // (closed with its button once that shows, a second later).
    bool goHome()
    {
        tapElement("HomeButton");
        if (!runUntil([&] { return sceneReady("/MainMenu"); }, 600))
            return false;
        frames(30);
        if (!evalBool("K4.SceneManager().animating")) {
            frames(90);
            tap(17, 17);
        }
        if (!runUntil([&] { return evalBool("K4.SceneManager().animating"); }, 600))
            return false;
        frames(30);
        return true;
    }

    MemorySample sample()
    {
        MemorySample s;
        s.residentMB = residentMB();
        const struct mallinfo2 info = mallinfo2();
        s.heapMB = static_cast<double>(info.uordblks + info.hblkhd) / kMB;
        s.heapFreeMB = static_cast<double>(info.fordblks) / kMB;
        JSContextRef ctx = view_->jsGlobalContext();
        JSObjectRef stats = JSGetMemoryUsageStatistics(ctx);
        auto number = [&](const char* name) {
            return JSValueToNumber(ctx, JSObjectGetProperty(ctx, stats, QZJSString(name), nullptr), nullptr);
        };
        s.scriptHeapMB = number("heapSize") / kMB;
        s.scriptCapacityMB = number("heapCapacity") / kMB;
        s.protectedValues = number("protectedObjectCount");
        return s;
    }

private:
    GameClock clock_;
    fs::path root_;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<K4AppViewController> controller_;
    std::shared_ptr<QZJavaScriptView> view_;
};

// range(0): games in a row; range(1): 0 for the fixed step, 1 for the real
// clock.
void BM_GameMemoryOverGames(benchmark::State& state)
{
    const int games = static_cast<int>(state.range(0));
    const GameClock clock = state.range(1) == 0 ? GameClock::FixedStep : GameClock::RealTime;
    for (auto _ : state) {
        GamePlayer player(clock);
        if (!player.runUntil([&] { return player.sceneReady("/MainMenu"); }, 3000)) {
            state.SkipWithError("the menu never came");
            return;
        }
        player.frames(300);
        const MemorySample menuStart = player.sample();
        player.frames(kWaitRefreshes);
        const MemorySample menuEnd = player.sample();
        print("menu", menuStart);
        print("menu, later", menuEnd);

        MemorySample secondGame;
        MemorySample last;
        bool fromMenu = true;
        for (int game = 1; game <= games; ++game) {
            if (game == 2)
                secondGame = player.sample();
            if (!player.playGame(fromMenu, 2 + (game * 7) % 9)) {
                const std::string error = "game " + std::to_string(game) + " stopped at " + player.scenePath();
                state.SkipWithError(error.c_str());
                return;
            }
            player.frames(60);
            last = player.sample();
            print("after game " + std::to_string(game), last);
            fromMenu = game % 4 == 0;
            if (fromMenu && game < games && !player.goHome()) {
                state.SkipWithError("the home button did not lead back to the menu");
                return;
            }
        }
        const MemorySample overStart = player.sample();
        player.frames(kWaitRefreshes);
        const MemorySample overEnd = player.sample();
        print("game over, later", overEnd);
        if (games < 2)
            secondGame = last;

        state.counters["menuKBPerRefresh"] = (menuEnd.residentMB - menuStart.residentMB) * 1024 / kWaitRefreshes;
        state.counters["gameOverKBPerRefresh"] = (overEnd.residentMB - overStart.residentMB) * 1024 / kWaitRefreshes;
        state.counters["secondGameMB"] = secondGame.residentMB;
        state.counters["lastGameMB"] = last.residentMB;
        state.counters["growthMB"] = last.residentMB - secondGame.residentMB;
        state.counters["heapGrowthMB"] = last.heapMB - secondGame.heapMB;
        state.counters["protectedGrowth"] = last.protectedValues - secondGame.protectedValues;
    }
}
BENCHMARK(BM_GameMemoryOverGames)->Args({100, 0})->Args({10, 1})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
