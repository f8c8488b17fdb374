/*
 * Tests for a GameNetworkService that keeps its data in a file under a fresh temporary folder:
 * sign-in flows, leaderboards, achievements, declaration files and persistence. The fixture builds
 * the service and silences the log. Its helpers set handlers or issue calls and then drain the
 * main operation queue, because the service answers asynchronously there rather than during the
 * call. The persistence tests rebuild the service on the same path to see what survives. One of
 * them holds the SQLite database exclusively locked while reports are made, then checks that they
 * are joined in once the lock is released.
 */
#include "platform/gamenetwork/GameNetworkService.h"

#include "platform/Log.h"
#include "platform/gamenetwork/GameNetworkSignInView.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/RunLoop.h"
#include "support/SqliteLockHolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::GameNetworkAchievement;
using platform::GameNetworkCall;
using platform::GameNetworkError;
using platform::GameNetworkScore;
using platform::GameNetworkService;
using platform::GameNetworkSignInView;

// One invocation of the authenticate handler: whether it was given a sign-in view, and the error
// it carried, if any.
struct AuthenticationCall {
    bool hadView = false;
    std::optional<GameNetworkError> error;
};

class GameNetworkServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main();
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal; it returns nullptr on failure, which stops the test here.
        char pattern[] = "/tmp/tiku-gamenetwork-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder_ = made;
        // The "tiku" subfolder does not exist yet. The restart test shows the service keeps its
        // SQLite database beside this path, named game.gamenetwork.sqlite.
        path_ = folder_ + "/tiku/game.gamenetwork.json";
        service_ = std::make_unique<GameNetworkService>(path_);
        // Log lines are discarded so tests stay quiet; the tests that check log output install
        // their own sink.
        platform::Log::setSink([](std::string_view) {});
    }
    void TearDown() override
    {
        // The service is destroyed before its folder is removed, so nothing still uses the
        // database files when remove_all runs; the error_code overload keeps a failed removal from
        // throwing.
        service_.reset();
        platform::Log::setSink(nullptr);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Blocks until every operation queued on the main OperationQueue has run, which is where the
    // service delivers its answers; tests call it before reading anything a callback sets.
    static void drain() { platform::OperationQueue::main().waitUntilAllOperationsAreFinished(); }

    // Replaces the handler, which also starts a sign-in. Each answer is appended to calls_ and
    // lastView_ takes its view, so an answer without a view resets lastView_ to nullptr.
    void authenticate()
    {
        service_->setAuthenticateHandler(
            [this](std::shared_ptr<GameNetworkSignInView> view, const GameNetworkService::Error& error) {
                calls_.push_back({view != nullptr, error});
                lastView_ = view;
            });
        drain();
    }

    // Reports one score with context 7 and ignores its completion; it does not drain, so callers
    // drain before checking the result.
    void report(int64_t value, const std::string& board = "best")
    {
        GameNetworkScore score;
        score.leaderboardID = board;
        score.value = value;
        score.context = 7;
        service_->reportScores({score}, [](const GameNetworkService::Error&) {});
    }

    // The callback captures out and failed by reference; that is only sound because drain runs it
    // before this function returns.
    std::vector<GameNetworkScore> load(GameNetworkService::ScoreRequest request, bool* failed = nullptr)
    {
        std::vector<GameNetworkScore> out;
        service_->loadScores(request, [&](std::vector<GameNetworkScore> scores, const GameNetworkService::Error& e) {
            out = std::move(scores);
            if (failed)
                *failed = e.has_value();
        });
        drain();
        return out;
    }

    std::string folder_;
    std::string path_;
    std::unique_ptr<GameNetworkService> service_;
    std::vector<AuthenticationCall> calls_;
    std::shared_ptr<GameNetworkSignInView> lastView_;
};

// Setting the handler must not answer synchronously; in the default mode the answer arrives on
// draining with no view and no error.
TEST_F(GameNetworkServiceTest, AutomaticSignInAnswersLaterOnTheMainQueue)
{
    bool called = false;
    service_->setAuthenticateHandler([&](auto view, const auto& error) {
        called = true;
        EXPECT_EQ(view, nullptr);
        EXPECT_FALSE(error);
    });
    EXPECT_FALSE(called);
    drain();
    EXPECT_TRUE(called);
    EXPECT_TRUE(service_->isAuthenticated());
}

// In NeedsSignInView mode the first answer hands over a view, which is also the service's pending
// view, and the player is not yet signed in. Cancelling produces a second answer with Cancelled
// and clears the pending view.
TEST_F(GameNetworkServiceTest, SignInThroughTheViewOrCancelOrFailure)
{
    service_->setSignInMode(GameNetworkService::SignInMode::NeedsSignInView);
    authenticate();
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_TRUE(calls_[0].hadView);
    EXPECT_FALSE(service_->isAuthenticated());
    ASSERT_EQ(service_->pendingSignInView(), lastView_);
    lastView_->cancel();
    drain();
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_FALSE(calls_[1].hadView);
    ASSERT_TRUE(calls_[1].error);
    EXPECT_EQ(calls_[1].error->code, GameNetworkError::Code::Cancelled);
    EXPECT_EQ(service_->pendingSignInView(), nullptr);

    // Setting the handler again starts a fresh sign-in with a new view, and signing in through it
    // succeeds.
    authenticate();
    ASSERT_TRUE(lastView_);
    lastView_->signIn();
    drain();
    EXPECT_TRUE(service_->isAuthenticated());
    EXPECT_FALSE(calls_.back().error);

    service_->signOut();
    // After signing out, Fails mode makes the next sign-in answer with an error.
    service_->setSignInMode(GameNetworkService::SignInMode::Fails);
    authenticate();
    EXPECT_FALSE(service_->isAuthenticated());
    ASSERT_TRUE(calls_.back().error);
}

TEST_F(GameNetworkServiceTest, AFinishedOrStaleSignInViewAnswersNothing)
{
    service_->setSignInMode(GameNetworkService::SignInMode::NeedsSignInView);
    authenticate();
    std::shared_ptr<GameNetworkSignInView> first = lastView_;
    // The first view is finished directly, so its later signIn must change nothing, even after a
    // second sign-in has begun.
    first->finishAuthentication(std::nullopt);
    first->signIn();
    authenticate();
    std::shared_ptr<GameNetworkSignInView> second = lastView_;
    drain();
    EXPECT_FALSE(service_->isAuthenticated());
    EXPECT_EQ(first->outcome(), GameNetworkSignInView::Outcome::Finished);
    // Only the current view can still complete the sign-in.
    second->signIn();
    drain();
    EXPECT_TRUE(service_->isAuthenticated());
}

// The local player's handler and two callers of their own: each sign-in's
// answer goes to its caller; a change of the state goes to all, once each.
TEST_F(GameNetworkServiceTest, EachSignInIsAnsweredToItsOwnCaller)
{
    // Each listener logs "name:view" when handed a view, otherwise "name:" plus the error
    // description, or "name:in" on success.
    struct Heard {
        std::vector<std::string> log;
        std::shared_ptr<GameNetworkSignInView> view;
    };
    auto listen = [](Heard& heard, const std::string& name) {
        return [&heard, name](std::shared_ptr<GameNetworkSignInView> view, const GameNetworkService::Error& error) {
            heard.log.push_back(name + (view ? ":view" : error ? ":" + error->description : ":in"));
            if (view)
                heard.view = view;
        };
    };
    service_->setSignInMode(GameNetworkService::SignInMode::NeedsSignInView);
    Heard shell, first, second;
    service_->setAuthenticateHandler(listen(shell, "shell"));
    // authenticate returns a handle; while it is held, that caller also hears later state changes,
    // and releasing it stops them (see firstSignIn below).
    auto firstSignIn = service_->authenticate(listen(first, "first"));
    auto secondSignIn = service_->authenticate(listen(second, "second"));
    drain();
    ASSERT_TRUE(shell.view && first.view && second.view);
    EXPECT_NE(first.view, second.view);

    // A cancel answers only the sign-in it belongs to and changes no state, so shell and second
    // hear nothing new.
    first.view->cancel();
    drain();
    EXPECT_EQ(first.log, (std::vector<std::string>{"first:view", "first:The player cancelled the sign-in."}));
    EXPECT_EQ(shell.log, std::vector<std::string>{"shell:view"});
    EXPECT_EQ(second.log, std::vector<std::string>{"second:view"});

    // Signing in is a state change, so each of the three hears ":in" once; first's log becomes
    // view, cancel, in, which makes three entries.
    second.view->signIn();
    drain();
    EXPECT_TRUE(service_->isAuthenticated());
    for (const Heard* heard : {&shell, &first, &second})
        EXPECT_EQ(heard->log.back().substr(heard->log.back().find(':')), ":in");
    EXPECT_EQ(first.log.size(), 3u);

    // Signed in already: only the new caller hears its answer.
    Heard third;
    // Already signed in: the new caller is answered at once and nothing changes, so shell's log
    // stays at its two entries.
    auto thirdSignIn = service_->authenticate(listen(third, "third"));
    drain();
    EXPECT_EQ(third.log, std::vector<std::string>{"third:in"});
    EXPECT_EQ(shell.log.size(), 2u);

    // A caller that let go hears nothing more.
    firstSignIn.reset();
    // After first's handle is released, the sign-out reaches every remaining listener with the
    // not-signed-in error, and first's log stays at three.
    service_->signOut();
    drain();
    EXPECT_EQ(first.log.size(), 3u);
    for (const Heard* heard : {&shell, &second, &third})
        EXPECT_EQ(heard->log.back(), heard->log.front().substr(0, heard->log.front().find(':')) +
                                         ":The local player is not signed in.");
}

// A caller with many sign-ins is one listener: every sign-in's answer goes
// to its own answer, the change one of them makes reaches the others'
// listeners and not the caller's, and a change made elsewhere reaches the
// caller once.
TEST_F(GameNetworkServiceTest, ACallerWithManySignInsIsOneListener)
{
    std::vector<std::string> heard;
    auto note = [&heard](const std::string& name) {
        return [&heard, name](std::shared_ptr<GameNetworkSignInView>, const GameNetworkService::Error& error) {
            heard.push_back(name + (error ? ":out" : ":in"));
        };
    };
    // Each call returns a listener handle; passing caller to authenticate ties every sign-in to
    // that one listener.
    auto caller = service_->listenToSignIns(note("caller"));
    auto other = service_->listenToSignIns(note("other"));
    for (int i = 0; i < 3; ++i)
        service_->authenticate(caller, note("answer" + std::to_string(i)));
    drain();
    // answer0's sign-in changes the state, which other hears but caller does not, since the change
    // came through it. answer1 and answer2 find the player already signed in, so only their
    // answers are heard.
    EXPECT_EQ(heard, (std::vector<std::string>{"answer0:in", "other:in", "answer1:in", "answer2:in"}));
    EXPECT_EQ(service_->signInListenerCount(), 2u);

    heard.clear();
    // A sign-out made outside both listeners reaches each of them once.
    service_->signOut();
    drain();
    EXPECT_EQ(heard, (std::vector<std::string>{"caller:out", "other:out"}));

    // A caller that let go is answered no more.
    heard.clear();
    service_->authenticate(caller, note("late"));
    // caller is released before draining, so "late" is never answered, yet the sign-in still
    // happens and other hears it.
    caller.reset();
    drain();
    EXPECT_EQ(heard, std::vector<std::string>{"other:in"});
    EXPECT_EQ(service_->signInListenerCount(), 1u);
}

TEST_F(GameNetworkServiceTest, InjectedErrorsFailOneCallOfTheirKind)
{
    // An injected error fails only the next call of that kind; the retry succeeds.
    service_->failNextCall(GameNetworkCall::Authenticate, {GameNetworkError::Code::Injected, "down"});
    authenticate();
    EXPECT_FALSE(service_->isAuthenticated());
    ASSERT_TRUE(calls_.back().error);
    EXPECT_EQ(calls_.back().error->description, "down");
    authenticate();
    EXPECT_TRUE(service_->isAuthenticated());

    // An empty error still counts: the load reports failure once, then works again.
    service_->failNextCall(GameNetworkCall::LoadScores, {});
    bool failed = false;
    load({"best"}, &failed);
    EXPECT_TRUE(failed);
    load({"best"}, &failed);
    EXPECT_FALSE(failed);
}

TEST_F(GameNetworkServiceTest, CallsWhileSignedOutFail)
{
    std::optional<GameNetworkError> error;
    // While signed out, a report fails with NotAuthenticated instead of being stored.
    service_->reportScores({GameNetworkScore{}}, [&](const auto& e) { error = e; });
    drain();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, GameNetworkError::Code::NotAuthenticated);
}

TEST_F(GameNetworkServiceTest, LeaderboardsKeepTheBestScoreAndRankRanges)
{
    authenticate();
    // The true flag marks G:2 as a friend. G:3 is never added as a player, yet its score is still
    // ranked.
    service_->addPlayer({"G:2", "two", "Two"}, true);
    service_->addScore({"best", "G:2", 50});
    service_->addScore({"best", "G:3", 10});
    report(30);
    // The local player's 20 does not replace its earlier 30: the board keeps each player's best.
    report(20);
    drain();

    // Ranked by value descending: G:2 with 50 is rank 1, the local player with 30 rank 2, G:3 with
    // 10 rank 3.
    std::vector<GameNetworkScore> all = load({"best"});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].playerID, "G:2");
    EXPECT_EQ(all[1].value, 30);
    EXPECT_EQ(all[1].rank, 2);
    EXPECT_EQ(all[1].formattedValue, "30");
    EXPECT_EQ(all[1].context, 7u);

    // A range starting at rank 2 yields only ranks 2 and 3, because the board has three scores.
    std::vector<GameNetworkScore> range = load({"best", {}, 2, 5});
    ASSERT_EQ(range.size(), 2u);
    EXPECT_EQ(range[0].rank, 2);
    // Filtering by player keeps the player's rank within the whole board, here 2.
    std::vector<GameNetworkScore> mine = load({"best", {service_->localPlayer().playerID}});
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].rank, 2);
    EXPECT_TRUE(load({"other", {service_->localPlayer().playerID}}).empty());
    // A range starting at 0 yields nothing, since ranks start at 1.
    EXPECT_TRUE(load({"best", {}, 0, 5}).empty());
}

// A score's date, which reaches scripts, and an achievement's are read from
// the engine's wall clock: a fixed-step run dates them on its virtual time.
TEST_F(GameNetworkServiceTest, ReportsAreDatedOnTheEnginesClock)
{
    // Virtual time advanced by three days' worth of seconds; the previous mode is restored before
    // the assertions, so a failing ASSERT cannot leave virtual time switched on.
    const bool wasVirtual = platform::Clock::isVirtual();
    platform::Clock::useVirtualTime(true);
    platform::Clock::advance(3 * 86400.0);
    authenticate();
    service_->defineAchievement("jump");
    report(30);
    service_->reportAchievements({{"jump", 50}}, [](const auto&) {});
    drain();
    // The clock is read after the reports were drained; the exact equality below relies on virtual
    // time moving only when advanced.
    const double now = platform::Clock::wallTime();
    std::vector<GameNetworkScore> scores = load({"best"});
    std::vector<GameNetworkAchievement> achievements;
    service_->loadAchievements([&](std::vector<GameNetworkAchievement> found, const auto&) { achievements = found; });
    drain();
    platform::Clock::useVirtualTime(wasVirtual);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].date, now);
    ASSERT_EQ(achievements.size(), 1u);
    EXPECT_EQ(achievements[0].lastReportedDate, now);
}

TEST_F(GameNetworkServiceTest, FriendsAndPlayerLookup)
{
    authenticate();
    service_->addPlayer({"G:2", "two", "Two"}, true);
    // G:3 is added as a non-friend, so only G:2 appears among the friend IDs.
    service_->addPlayer({"G:3", "three", "Three"}, false);
    std::vector<std::string> friends;
    service_->loadFriendIDs([&](std::vector<std::string> ids, const auto&) { friends = std::move(ids); });
    std::vector<platform::GameNetworkPlayer> players;
    service_->loadPlayers({"G:3", "G:nobody", service_->localPlayer().playerID},
                          [&](std::vector<platform::GameNetworkPlayer> found, const auto&) { players = std::move(found); });
    drain();
    EXPECT_EQ(friends, std::vector<std::string>{"G:2"});
    // The unknown ID is skipped, and the rest come back in the order they were asked for.
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].alias, "three");
    EXPECT_EQ(players[1].playerID, service_->localPlayer().playerID);
}

TEST_F(GameNetworkServiceTest, AchievementsOfUnknownIdentifiersFailAndProgressNeverGoesBack)
{
    authenticate();
    service_->defineAchievement("jump");
    std::optional<GameNetworkError> error;
    // Only identifiers defined earlier can be reported; any other fails with UnknownAchievement.
    service_->reportAchievements({{"nope", 10}}, [&](const auto& e) { error = e; });
    drain();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, GameNetworkError::Code::UnknownAchievement);

    service_->reportAchievements({{"jump", 60}}, [](const auto&) {});
    // A lower report after 60 leaves the progress at 60, which is not yet complete.
    service_->reportAchievements({{"jump", 40}}, [](const auto&) {});
    std::vector<GameNetworkAchievement> list;
    service_->loadAchievements([&](std::vector<GameNetworkAchievement> found, const auto&) { list = std::move(found); });
    drain();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].identifier, "jump");
    EXPECT_DOUBLE_EQ(list[0].percentComplete, 60);
    EXPECT_FALSE(list[0].isCompleted());
}

// What the game declares: sound entries are known in their order, titled;
// the others are left out with a line each.
TEST_F(GameNetworkServiceTest, DeclarationsFromAFile)
{
    std::vector<std::string> lines;
    platform::Log::setSink([&](std::string_view line) { lines.emplace_back(line); });
    const std::string file = folder_ + "/GameNetwork.json";
    // Kept: g.two, g.secret and g.untitled, whose title falls back to its identifier and whose
    // points default to 0. Five achievements (no identifier, -3, 2.5, a non-boolean hidden, a bare
    // 7) and the empty leaderboard identifier are each left out with one log line, six in all.
    std::ofstream(file) << R"({
  "achievements": [
    {"identifier": "g.two", "title": "Two", "points": 5, "hidden": false},
    {"identifier": "g.secret", "title": "Secret", "points": 50, "hidden": true},
    {"identifier": "g.untitled"},
    {"title": "No identifier"},
    {"identifier": "g.badPoints", "points": -3},
    {"identifier": "g.fraction", "points": 2.5},
    {"identifier": "g.badHidden", "hidden": "yes"},
    7
  ],
  "leaderboards": [{"identifier": "g.best", "title": "Best Climbs"}, {"identifier": ""}]
})";
    EXPECT_TRUE(service_->loadDefinitions(file));
    std::vector<std::string> known;
    for (const auto& description : service_->achievementDescriptions())
        known.push_back(description.identifier + "|" + description.title + "|" + std::to_string(description.points) +
                        (description.hidden ? "|hidden" : ""));
    EXPECT_EQ(known, (std::vector<std::string>{"g.two|Two|5", "g.secret|Secret|50|hidden", "g.untitled|g.untitled|0"}));
    EXPECT_EQ(lines.size(), 6u);
    // Achievements are counted from 0 in the messages, so g.badPoints is number 4.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "GameNetworkService: achievement 4 of " + file +
                            " is left out: its points are not a whole number of 0 or more"),
              lines.end());
    EXPECT_EQ(service_->leaderboardTitle("g.best"), "Best Climbs");
    // An unknown leaderboard's title falls back to its identifier.
    EXPECT_EQ(service_->leaderboardTitle("g.other"), "g.other");
    EXPECT_EQ(service_->leaderboardIDs(), std::vector<std::string>{"g.best"});

    authenticate();
    std::vector<bool> failed;
    for (const char* identifier : {"g.two", "g.secret", "g.badPoints"})
        service_->reportAchievements({{identifier, 100}}, [&](const auto& e) { failed.push_back(e.has_value()); });
    drain();
    EXPECT_EQ(failed, (std::vector<bool>{false, false, true}));

    lines.clear();
    // A top-level array and a missing file are both rejected, each with one line, and the three
    // achievements declared earlier remain.
    std::ofstream(file) << "[1, 2]";
    EXPECT_FALSE(service_->loadDefinitions(file));
    EXPECT_FALSE(service_->loadDefinitions(folder_ + "/missing.json"));
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(service_->achievementDescriptions().size(), 3u);
}

// A declarations file that cannot be read declares nothing and says why in
// one line naming it; a named pipe nobody writes is refused at once.
TEST_F(GameNetworkServiceTest, AnUnreadableDeclarationsFileIsNamedInOneLine)
{
    std::vector<std::string> lines;
    platform::Log::setSink([&](std::string_view line) { lines.emplace_back(line); });
    // Each case builds something at the path that must be refused, together with the reason
    // expected in its log line.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string reason;
    };
    const Case cases[] = {
        {"Folder", [](const std::string& path) { fs::create_directories(path); }, "it is a folder"},
        {"NamedPipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "it is not a regular file"},
        {"TooLarge",
         [](const std::string& path) {
             std::ofstream(path) << "{}";
             // One byte over the service's size limit.
             fs::resize_file(path, GameNetworkService::kMaxDefinitionsBytes + 1);
         },
         "it is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder_ + "/" + c.name + ".json";
        c.make(file);
        lines.clear();
        EXPECT_FALSE(service_->loadDefinitions(file));
        EXPECT_EQ(lines, std::vector<std::string>{"GameNetworkService: Cannot read " + file + ": " + c.reason +
                                                  "; nothing is declared from it."});
    }
    // None of the refused files declared anything.
    EXPECT_TRUE(service_->achievementDescriptions().empty());
    // At the limit it is still read.
    const std::string file = folder_ + "/AtTheLimit.json";
    const std::string json = R"({"achievements": [{"identifier": "g.one"}]})";
    // Padded with spaces to exactly kMaxDefinitionsBytes, so the limit itself is allowed.
    std::ofstream(file) << json << std::string(GameNetworkService::kMaxDefinitionsBytes - json.size(), ' ');
    ASSERT_EQ(fs::file_size(file), GameNetworkService::kMaxDefinitionsBytes);
    EXPECT_TRUE(service_->loadDefinitions(file));
    EXPECT_EQ(service_->achievementDescriptions().size(), 1u);
}

TEST_F(GameNetworkServiceTest, ScoresAndAchievementsSurviveARestart)
{
    authenticate();
    service_->defineAchievement("jump");
    GameNetworkScore big;
    big.leaderboardID = "best";
    // Extreme values check that value and context round-trip through storage without loss.
    big.value = INT64_MIN + 1;
    big.context = UINT64_MAX;
    service_->addScore(big);
    report(42, "other");
    service_->reportAchievements({{"jump", 100}}, [](const auto&) {});
    drain();
    // Nothing but the store's database and its own log files.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // SQLite may or may not leave its -wal and -shm files depending on its journal mode, so they
    // are dropped; anything else in the folder fails the check.
    std::erase(names, "game.gamenetwork.sqlite-wal");
    std::erase(names, "game.gamenetwork.sqlite-shm");
    EXPECT_EQ(names, std::vector<std::string>{"game.gamenetwork.sqlite"});

    // A fresh service on the same path starts signed out, and calls fail while signed out, so it
    // signs in again before loading.
    service_ = std::make_unique<GameNetworkService>(path_);
    authenticate();
    std::vector<GameNetworkScore> scores = load({"best"});
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].value, INT64_MIN + 1);
    EXPECT_EQ(scores[0].context, UINT64_MAX);
    std::vector<GameNetworkScore> other = load({"other"});
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].value, 42);
    EXPECT_EQ(other[0].context, 7u);
    std::vector<GameNetworkAchievement> list;
    service_->loadAchievements([&](std::vector<GameNetworkAchievement> found, const auto&) { list = std::move(found); });
    drain();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].isCompleted());
}

// Scores and achievements reported while another program held the
// database locked from the start join those it held once it lets go: each
// player's best score and the furthest progress, nothing of either lost.
TEST_F(GameNetworkServiceTest, WhatIsReportedWhileTheDatabaseIsLockedJoinsWhatItHeld)
{
    // Each start builds a fresh service on the same path, adds the friend and defines both
    // achievements, then signs in.
    auto start = [this] {
        service_ = std::make_unique<GameNetworkService>(path_);
        service_->addPlayer({"G:2", "two", "Two"}, true);
        service_->defineAchievement("jump");
        service_->defineAchievement("climb");
        authenticate();
    };
    auto scoresOf = [this](const std::string& board) {
        std::vector<std::pair<std::string, int64_t>> found;
        for (const GameNetworkScore& score : load({board}))
            found.emplace_back(score.playerID, score.value);
        return found;
    };
    start();
    const std::string me = service_->localPlayer().playerID;
    service_->addScore({"best", "G:2", 50});
    report(30);
    service_->reportAchievements({{"jump", 100}, {"climb", 40}}, [](const auto&) {});
    drain();

    // The first service is destroyed so that only the lock holder has the database open when the
    // lock is taken.
    service_.reset();
    // The database sits beside path_ with its extension replaced by .sqlite.
    const std::string database = fs::path(path_).replace_extension(".sqlite").string();
    {
        SqliteLockHolder holder(database, SqliteLockHolder::kExclusive);
        ASSERT_TRUE(holder.isHolding()) << holder.problem();
        start();
        // Made while the database is locked: 20 is below the stored 30, the "other" board is new,
        // and climb's 20 is below its stored 40.
        report(20);
        report(10, "other");
        service_->reportAchievements({{"climb", 20}}, [](const auto&) {});
        drain();
    }
    // After the lock is released, the test polls with a limit of 10 until the best board lists
    // both players again, meaning the locked-period reports have been joined.
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return scoresOf("best").size() == 2; }, 10));

    start();
    using Scores = std::vector<std::pair<std::string, int64_t>>;
    // Joined without loss: the best scores and furthest progress are kept, and the "other" score
    // is added.
    EXPECT_EQ(scoresOf("best"), (Scores{{"G:2", 50}, {me, 30}}));
    EXPECT_EQ(scoresOf("other"), (Scores{{me, 10}}));
    std::vector<GameNetworkAchievement> list;
    service_->loadAchievements([&](std::vector<GameNetworkAchievement> found, const auto&) { list = std::move(found); });
    drain();
    std::map<std::string, double> progress;
    for (const GameNetworkAchievement& achievement : list)
        progress[achievement.identifier] = achievement.percentComplete;
    EXPECT_EQ(progress, (std::map<std::string, double>{{"climb", 40}, {"jump", 100}}));
}

} // namespace
