/*
 * Simulates the game network for the game and its tests: a signed-in state with its listeners,
 * leaderboards that keep each player's best score, achievements whose progress only rises, friends
 * and other players, and challenge screens. Every answer goes through the main operation queue, so
 * completions run after the call returns. Each call first takes an error that a test may have
 * queued for it. Scores and achievements are mirrored into a UserDefaults store: read at
 * construction, merged again when a locked database is read late, and written synchronously after
 * each change. Declared achievements and leaderboards come from a JSON file in the bundle.
 */
#include "platform/gamenetwork/GameNetworkService.h"

#include "platform/Log.h"
#include "platform/Value.h"
#include "platform/gamenetwork/GameNetworkBannerPresenter.h"
#include "platform/gamenetwork/GameNetworkChallengeComposer.h"
#include "platform/gamenetwork/GameNetworkSignInView.h"
#include "platform/net/Url.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/system/Bundle.h"
#include "platform/system/FileReader.h"
#include "platform/system/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

namespace platform {

namespace {

// The two top-level keys in the store: scores by leaderboard then player, and achievements by
// player then identifier.
const char* const kScoresKey = "scores";
const char* const kAchievementsKey = "achievements";

std::unique_ptr<GameNetworkService>& sharedSlot()
{
    // The single instance behind shared(); resetShared empties it, so the next shared() builds a
    // fresh one.
    static std::unique_ptr<GameNetworkService> slot;
    return slot;
}

// The engine's wall time: a fixed-step run's dates move with its clock.
double now()
{
    return Clock::wallTime();
}

// Later, on the main queue: completions never run inside the call.
void deliver(std::function<void()> block)
{
    OperationQueue::main().addOperation(std::move(block));
}

GameNetworkError notAuthenticated()
{
    return {GameNetworkError::Code::NotAuthenticated, "The local player is not signed in."};
}

// Numbers in the file are plain doubles; integers beyond 2^53 would lose
// digits, so 64-bit values are kept as decimal text.
Value integerText(int64_t value)
{
    // For example, 9007199254740993 (2^53 + 1) is stored as that text; read back as a double it
    // would become 9007199254740992.
    return Value::string(std::to_string(value));
}

// A 64-bit value kept as decimal text; anything else (missing, not a
// string, not whole digits, out of the type's range) reads as 0.
template <typename Int>
Int readInteger(const Value::Dictionary& record, const char* key)
{
    auto it = record.find(key);
    if (it == record.end() || !it->second.isString())
        return 0;
    const std::string& text = it->second.asString();
    Int value = 0;
    // from_chars must consume the whole text. "12x" stops early and reads as 0, as does "-1" for
    // the unsigned context and any value past the type's range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

double readNumber(const Value::Dictionary& record, const char* key)
{
    auto it = record.find(key);
    if (it == record.end() || !it->second.isNumber())
        return 0;
    double number = it->second.asNumber();
    // NaN or infinity reads as 0, the same as a missing number.
    return std::isfinite(number) ? number : 0;
}

} // namespace

// ---- The shared service ------------------------------------------------------

GameNetworkService& GameNetworkService::shared()
{
    // Built lazily on first use, with the default store path; the definitions file is read only at
    // this first build.
    std::unique_ptr<GameNetworkService>& slot = sharedSlot();
    if (!slot) {
        slot = std::make_unique<GameNetworkService>(defaultStorePath());
        // What the game declares is known from the start. A game that
        // declares nothing has no file; one that is there but cannot be read
        // (a loop of links too) is named.
        std::error_code error;
        // When exists fails with an error, loadDefinitions still runs, and its read failure is
        // what gets logged.
        if (std::filesystem::exists(definitionsPath(), error) || error)
            slot->loadDefinitions(definitionsPath());
    }
    return *slot;
}

void GameNetworkService::resetShared()
{
    sharedSlot().reset();
}

std::string GameNetworkService::defaultStorePath()
{
    return UserDefaults::pathForDomain(Bundle::main().bundleIdentifier() + ".gamenetwork");
}

std::string GameNetworkService::definitionsPath()
{
    return Bundle::main().resourcePath() + "/GameNetwork.json";
}

GameNetworkService::GameNetworkService(std::string storePath)
    : store_(std::make_unique<UserDefaults>(std::move(storePath))),
      banners_(std::make_unique<GameNetworkBannerPresenter>())
{
    // The store is read before the observer is added. Later late reads of the locked database,
    // with store_ as the observed object, are merged by mergeReadLate.
    load();
    NotificationCenter::defaultCenter().addObserver(
        this, kUserDefaultsDidReadLockedDatabaseNotification,
        [this](const Notification& notification) { mergeReadLate(notification); }, store_.get());
}

GameNetworkService::~GameNetworkService()
{
    // Queued blocks hold alive_ only weakly and check expired(). It expires when the service's own
    // pointer goes with the service, after which those blocks skip their callbacks.
    NotificationCenter::defaultCenter().removeObserver(this);
    *alive_ = false;
}

// ---- Sign-in -------------------------------------------------------------------

void GameNetworkService::setAuthenticateHandler(AuthenticateHandler handler)
{
    // The service holds the handler. Replacing it releases the old one, whose pending deliveries,
    // holding it weakly, then do nothing. Setting a handler starts a sign-in at once.
    authenticateHandler_ = std::make_shared<AuthenticateHandler>(std::move(handler));
    const HandlerRef listener = authenticateHandler_;
    startSignIn({listener, through(listener)});
}

std::shared_ptr<GameNetworkService::AuthenticateHandler> GameNetworkService::listenToSignIns(AuthenticateHandler listener)
{
    auto held = std::make_shared<AuthenticateHandler>(std::move(listener));
    // Expired entries are pruned only when the list reaches a threshold, which is then reset to
    // twice the survivors, with a minimum of 16. With 20 entries of which 5 are live, the next
    // prune comes at 16 entries.
    if (signIns_.size() >= pruneSignInsAt_) {
        std::erase_if(signIns_, [](const HandlerRef& weak) { return weak.expired(); });
        pruneSignInsAt_ = std::max<size_t>(16, signIns_.size() * 2);
    }
    signIns_.push_back(held);
    // The caller owns the listener. Once it drops the returned pointer, the service stops calling
    // it.
    return held;
}

void GameNetworkService::authenticate(const std::shared_ptr<AuthenticateHandler>& listener, AuthenticateHandler answer)
{
    startSignIn({listener, std::move(answer)});
}

std::shared_ptr<GameNetworkService::AuthenticateHandler> GameNetworkService::authenticate(AuthenticateHandler handler)
{
    std::shared_ptr<AuthenticateHandler> listener = listenToSignIns(std::move(handler));
    // The listener is also the answer, so the caller hears the result through its own handler.
    authenticate(listener, through(listener));
    return listener;
}

void GameNetworkService::startSignIn(const SignIn& signIn)
{
    // An injected error wins over every other state. It goes through finishSignIn as a failure, so
    // a signed-in player is signed out and every listener hears of it.
    if (Error injected = takeInjectedError(GameNetworkCall::Authenticate)) {
        finishSignIn(signIn, false, injected);
        return;
    }
    // Already signed in: only this caller hears, with no error. The other listeners heard when the
    // sign-in happened.
    if (authenticated_) {
        deliverAuthentication({answerTo(signIn)}, nullptr, std::nullopt);
        return;
    }
    switch (signInMode_) {
    case SignInMode::Automatic:
        finishSignIn(signIn, true, std::nullopt);
        return;
    case SignInMode::Fails:
        finishSignIn(signIn, false,
                     GameNetworkError{GameNetworkError::Code::NotAuthenticated, "The player could not sign in."});
        return;
    case SignInMode::NeedsSignInView: {
        // The view's callback checks alive before it touches this, since the view may outlive the
        // service.
        std::weak_ptr<bool> alive = alive_;
        auto view = std::make_shared<GameNetworkSignInView>(
            [this, alive, signIn](bool signedIn) {
                // The view of a caller that is gone (or a handler since
                // replaced) answers nothing.
                if (alive.expired() || signIn.listener.expired())
                    return;
                finishSignIn(signIn, signedIn,
                             signedIn ? Error()
                                      : Error(GameNetworkError{GameNetworkError::Code::Cancelled,
                                                               "The player cancelled the sign-in."}));
            },
            localPlayer_.alias);
        // Held weakly, so pendingSignInView can return it while the player has not decided.
        signInView_ = view;
        // The caller is handed the view to show now. The view's callback answers again through
        // finishSignIn once the player decides.
        deliverAuthentication({answerTo(signIn)}, view, std::nullopt);
        return;
    }
    }
}

void GameNetworkService::finishSignIn(const SignIn& signIn, bool signedIn, Error error)
{
    // With no change (signing in while already in, or failing while out), only the caller hears.
    const bool changed = authenticated_ != signedIn;
    authenticated_ = signedIn;
    if (!changed) {
        deliverAuthentication({answerTo(signIn)}, nullptr, std::move(error));
        return;
    }
    // In the listeners' order, the caller's answer in its listener's place:
    // each caller hears the change once.
    std::vector<Delivery> deliveries;
    bool answered = false;
    for (const HandlerRef& listener : listeners()) {
        // Comparing ownership both ways tells whether the two weak references share one handler,
        // even after either has expired.
        const bool callers = !listener.owner_before(signIn.listener) && !signIn.listener.owner_before(listener);
        deliveries.push_back(callers ? answerTo(signIn) : through(listener));
        answered = answered || callers;
    }
    // A caller whose listener is not registered, or was pruned as expired, is still put first;
    // answerTo skips it at delivery if its listener has gone.
    if (!answered)
        deliveries.insert(deliveries.begin(), answerTo(signIn));
    deliverAuthentication(std::move(deliveries), nullptr, std::move(error));
}

std::vector<GameNetworkService::HandlerRef> GameNetworkService::listeners()
{
    // Prunes expired listeners. The handler from setAuthenticateHandler comes first, then the
    // others in the order they began listening.
    std::erase_if(signIns_, [](const HandlerRef& weak) { return weak.expired(); });
    std::vector<HandlerRef> all;
    if (authenticateHandler_)
        all.push_back(authenticateHandler_);
    all.insert(all.end(), signIns_.begin(), signIns_.end());
    return all;
}

GameNetworkService::Delivery GameNetworkService::answerTo(const SignIn& signIn)
{
    // The listener is checked at delivery, not now, so a listener dropped before the queue runs is
    // skipped.
    return [listener = signIn.listener, answer = signIn.answer](const std::shared_ptr<GameNetworkSignInView>& view,
                                                                const Error& error) {
        if (!listener.expired() && answer)
            answer(view, error);
    };
}

GameNetworkService::Delivery GameNetworkService::through(const HandlerRef& listener)
{
    return [listener](const std::shared_ptr<GameNetworkSignInView>& view, const Error& error) {
        // Held for the call: the handler may replace itself.
        if (std::shared_ptr<AuthenticateHandler> handler = listener.lock())
            (*handler)(view, error);
    };
}

void GameNetworkService::deliverAuthentication(std::vector<Delivery> deliveries,
                                               std::shared_ptr<GameNetworkSignInView> view, Error error)
{
    std::weak_ptr<bool> alive = alive_;
    deliver([alive, deliveries = std::move(deliveries), view = std::move(view), error = std::move(error)] {
        // Checked before each delivery, so a callback that destroys the service stops the rest.
        for (const Delivery& delivery : deliveries) {
            if (alive.expired())
                return;
            delivery(view, error);
        }
    });
}

void GameNetworkService::signOut()
{
    // Signing out while already out tells nobody.
    if (!authenticated_)
        return;
    authenticated_ = false;
    std::vector<Delivery> deliveries;
    for (const HandlerRef& listener : listeners())
        deliveries.push_back(through(listener));
    // Every listener hears, through its own handler, a not-signed-in error.
    deliverAuthentication(std::move(deliveries), nullptr, notAuthenticated());
}

size_t GameNetworkService::signInListenerCount() const
{
    // Counts only the live entries; being const, it does not prune them as listeners() does.
    return static_cast<size_t>(
        std::count_if(signIns_.begin(), signIns_.end(), [](const HandlerRef& weak) { return !weak.expired(); }));
}

std::shared_ptr<GameNetworkSignInView> GameNetworkService::pendingSignInView() const
{
    std::shared_ptr<GameNetworkSignInView> view = signInView_.lock();
    // A view whose player has already decided is no longer pending.
    if (view && view->outcome() == GameNetworkSignInView::Outcome::Pending)
        return view;
    return nullptr;
}

// ---- Scores --------------------------------------------------------------------

void GameNetworkService::reportScores(std::vector<GameNetworkScore> scores, Completion completion)
{
    // The injected error is taken first whatever the sign-in state, so a queued failure is always
    // spent by the next call of its kind.
    Error error = takeInjectedError(GameNetworkCall::ReportScores);
    if (!error && !authenticated_)
        error = notAuthenticated();
    if (!error) {
        bool changed = false;
        for (GameNetworkScore& score : scores) {
            // Every score is stamped with the local player and the current time, whatever the
            // caller set.
            score.playerID = localPlayer_.playerID;
            score.date = now();
            // keepScore comes before the ||, so each score is still kept after changed has become
            // true.
            changed = keepScore(score) || changed;
        }
        if (changed)
            save();
    }
    // The completion runs later on the main queue, with the error copied into the block.
    deliver([completion = std::move(completion), error] {
        if (completion)
            completion(error);
    });
}

bool GameNetworkService::keepScore(const GameNetworkScore& score)
{
    // A leaderboard keeps each player's best score.
    auto& board = scores_[score.leaderboardID];
    auto it = board.find(score.playerID);
    // Ties keep the earlier score: a report of 500 over a kept 500 changes nothing and saves
    // nothing.
    if (it != board.end() && it->second.value >= score.value)
        return false;
    board[score.playerID] = score;
    return true;
}

std::vector<GameNetworkScore> GameNetworkService::rankedScores(const std::string& leaderboardID) const
{
    std::vector<GameNetworkScore> ranked;
    auto board = scores_.find(leaderboardID);
    // An unknown leaderboard yields no scores rather than an error.
    if (board == scores_.end())
        return ranked;
    for (const auto& [playerID, score] : board->second)
        ranked.push_back(score);
    // Highest first. stable_sort keeps equal values in the order the board yields them, and they
    // still get distinct ranks: 900, 700, 700 rank 1, 2, 3.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const GameNetworkScore& a, const GameNetworkScore& b) { return a.value > b.value; });
    for (size_t i = 0; i < ranked.size(); ++i) {
        ranked[i].rank = static_cast<int64_t>(i + 1);
        // formattedValue is the plain decimal value, with no grouping.
        ranked[i].formattedValue = std::to_string(ranked[i].value);
    }
    return ranked;
}

void GameNetworkService::loadScores(const ScoreRequest& request, ScoresCompletion completion)
{
    Error error = takeInjectedError(GameNetworkCall::LoadScores);
    if (!error && !authenticated_)
        error = notAuthenticated();
    std::vector<GameNetworkScore> result;
    if (!error) {
        std::vector<GameNetworkScore> ranked = rankedScores(request.leaderboardID);
        // A list of players takes precedence over a range. The result keeps rank order rather than
        // the order of playerIDs, and leaves out players with no score.
        if (!request.playerIDs.empty()) {
            for (const GameNetworkScore& score : ranked)
                if (std::find(request.playerIDs.begin(), request.playerIDs.end(), score.playerID) !=
                    request.playerIDs.end())
                    result.push_back(score);
        } else if (request.rangeStart >= 1 && request.rangeLength > 0) {
            // The range is 1-based: rangeStart 3 with rangeLength 2 over six scores yields ranks 3
            // and 4, and a start past the end yields none. With neither players nor a valid range,
            // the result is empty.
            const auto first = static_cast<uint64_t>(request.rangeStart - 1);
            for (uint64_t i = first; i < ranked.size() && i - first < static_cast<uint64_t>(request.rangeLength); ++i)
                result.push_back(ranked[i]);
        }
    }
    deliver([completion = std::move(completion), result = std::move(result), error] {
        if (completion)
            completion(result, error);
    });
}

void GameNetworkService::addScore(GameNetworkScore score)
{
    // Meant for tests: the score keeps its date unless that is 0, keeps the playerID it was given,
    // and needs no sign-in.
    if (score.date == 0)
        score.date = now();
    if (keepScore(score))
        save();
}

// ---- Achievements ------------------------------------------------------------

void GameNetworkService::loadAchievements(AchievementsCompletion completion)
{
    Error error = takeInjectedError(GameNetworkCall::LoadAchievements);
    if (!error && !authenticated_)
        error = notAuthenticated();
    std::vector<GameNetworkAchievement> result;
    // Only the local player's achievements are listed.
    if (!error)
        result = localAchievements();
    deliver([completion = std::move(completion), result = std::move(result), error] {
        if (completion)
            completion(result, error);
    });
}

void GameNetworkService::reportAchievements(std::vector<GameNetworkAchievement> achievements, Completion completion)
{
    Error error = takeInjectedError(GameNetworkCall::ReportAchievements);
    if (!error && !authenticated_)
        error = notAuthenticated();
    // Every identifier is checked before any is kept. The first unknown one names the error, and
    // nothing from the report is stored.
    for (const GameNetworkAchievement& achievement : achievements) {
        if (!error && !isKnownAchievement(achievement.identifier))
            error = GameNetworkError{GameNetworkError::Code::UnknownAchievement,
                                     "There is no achievement \"" + Url::redactedOnOneLine(achievement.identifier) +
                                         "\"."};
    }
    std::vector<std::string> bannerTitles;
    if (!error) {
        auto& kept = achievements_[localPlayer_.playerID];
        for (GameNetworkAchievement achievement : achievements) {
            auto it = kept.find(achievement.identifier);
            // Read from the kept record before it is overwritten, so a banner shows only on the
            // report that first reaches 100.
            const bool completedBefore = it != kept.end() && it->second.isCompleted();
            // Progress never goes back.
            if (it != kept.end())
                achievement.percentComplete = std::max(achievement.percentComplete, it->second.percentComplete);
            // Reporting 100 with the flag over a kept 60 queues the title; reporting it again over
            // the kept 100 does not.
            if (achievement.showsCompletionBanner && achievement.isCompleted() && !completedBefore)
                bannerTitles.push_back(achievementTitle(achievement.identifier));
            achievement.showsCompletionBanner = false;
            achievement.lastReportedDate = now();
            kept[achievement.identifier] = achievement;
        }
        // Saved after every successful report, even an empty one.
        save();
    }
    std::weak_ptr<bool> alive = alive_;
    // The block captures this but uses banners_ only while alive has not expired. The completion
    // still runs after the service is gone.
    deliver([this, alive, bannerTitles = std::move(bannerTitles), completion = std::move(completion), error] {
        // The player sees the announcement as the game hears of the report.
        for (const std::string& title : bannerTitles) {
            if (!alive.expired())
                banners_->show(title);
        }
        if (completion)
            completion(error);
    });
}

void GameNetworkService::defineAchievement(const std::string& identifier)
{
    // The identifier doubles as the title.
    defineAchievement({identifier, identifier});
}

void GameNetworkService::defineAchievement(GameNetworkAchievementDescription description)
{
    // Redefining an identifier replaces its description in place, so it keeps its first position.
    for (GameNetworkAchievementDescription& known : definedAchievements_) {
        if (known.identifier == description.identifier) {
            known = std::move(description);
            return;
        }
    }
    definedAchievements_.push_back(std::move(description));
}

void GameNetworkService::defineLeaderboard(GameNetworkLeaderboard leaderboard)
{
    for (GameNetworkLeaderboard& known : definedLeaderboards_) {
        if (known.identifier == leaderboard.identifier) {
            known = std::move(leaderboard);
            return;
        }
    }
    definedLeaderboards_.push_back(std::move(leaderboard));
}

// The pointer is into definedAchievements_ and is only good until a new definition is pushed and
// the vector may reallocate.
const GameNetworkAchievementDescription* GameNetworkService::describedAchievement(const std::string& identifier) const
{
    for (const GameNetworkAchievementDescription& known : definedAchievements_) {
        if (known.identifier == identifier)
            return &known;
    }
    return nullptr;
}

std::string GameNetworkService::achievementTitle(const std::string& identifier) const
{
    const GameNetworkAchievementDescription* description = describedAchievement(identifier);
    // A missing or empty title falls back to the identifier.
    return description && !description->title.empty() ? description->title : identifier;
}

bool GameNetworkService::isKnownAchievement(const std::string& identifier) const
{
    // Defined, or reported before by any player, including records read from the store.
    if (describedAchievement(identifier))
        return true;
    // What was reported once stays reportable.
    return std::any_of(achievements_.begin(), achievements_.end(),
                       [&](const auto& player) { return player.second.contains(identifier); });
}

std::vector<GameNetworkAchievementDescription> GameNetworkService::achievementDescriptions() const
{
    std::vector<GameNetworkAchievementDescription> all = definedAchievements_;
    // Reported achievements with no definition follow the defined ones, titled by their
    // identifier, with 0 points and not hidden.
    for (const GameNetworkAchievement& achievement : localAchievements()) {
        if (!describedAchievement(achievement.identifier))
            all.push_back({achievement.identifier, achievement.identifier});
    }
    return all;
}

// ---- Players -----------------------------------------------------------------

void GameNetworkService::loadFriendIDs(PlayerIDsCompletion completion)
{
    Error error = takeInjectedError(GameNetworkCall::LoadFriends);
    if (!error && !authenticated_)
        error = notAuthenticated();
    std::vector<std::string> result;
    if (!error)
        result.assign(friendIDs_.begin(), friendIDs_.end());
    deliver([completion = std::move(completion), result = std::move(result), error] {
        if (completion)
            completion(result, error);
    });
}

void GameNetworkService::loadPlayers(const std::vector<std::string>& playerIDs, PlayersCompletion completion)
{
    Error error = takeInjectedError(GameNetworkCall::LoadPlayers);
    if (!error && !authenticated_)
        error = notAuthenticated();
    std::vector<GameNetworkPlayer> result;
    if (!error) {
        // Unknown identifiers are left out, as the network does.
        for (const std::string& playerID : playerIDs) {
            // The local player comes back as set, with its isFriend untouched. Others get isFriend
            // from the friend set, whatever their stored record says.
            if (playerID == localPlayer_.playerID)
                result.push_back(localPlayer_);
            else if (auto it = players_.find(playerID); it != players_.end()) {
                result.push_back(it->second);
                result.back().isFriend = friendIDs_.contains(playerID);
            }
        }
    }
    deliver([completion = std::move(completion), result = std::move(result), error] {
        if (completion)
            completion(result, error);
    });
}

std::shared_ptr<GameNetworkChallengeComposer> GameNetworkService::challengeComposer(
    const GameNetworkScore& score, const std::string& message, std::vector<std::string> playerIDs,
    ChallengeCompletion completion)
{
    // Null when challenges are off, so there is no screen to present. Signed out, the list is
    // emptied, so the screen shows "No players to challenge." and Send reports false. An empty
    // list while signed in means all friends.
    if (!offersChallenges_)
        return nullptr;
    // Nobody to send to unless the player is signed in.
    if (!authenticated_)
        playerIDs.clear();
    else if (playerIDs.empty())
        playerIDs.assign(friendIDs_.begin(), friendIDs_.end());
    std::vector<std::string> names;
    for (const std::string& playerID : playerIDs)
        names.push_back(aliasOf(playerID));
    // The default message comes from the score: a value of 1200 gives "Beat 1200!".
    const std::string text = message.empty() ? "Beat " + std::to_string(score.value) + "!" : message;
    return std::make_shared<GameNetworkChallengeComposer>(text, std::move(playerIDs), names, std::move(completion));
}

std::vector<std::string> GameNetworkService::leaderboardIDs() const
{
    std::vector<std::string> ids;
    for (const GameNetworkLeaderboard& leaderboard : definedLeaderboards_)
        ids.push_back(leaderboard.identifier);
    for (const auto& [leaderboardID, board] : scores_) {
        // Defined leaderboards come first, in declaration order, then any that have scores but no
        // definition.
        if (std::find(ids.begin(), ids.end(), leaderboardID) == ids.end())
            ids.push_back(leaderboardID);
    }
    return ids;
}

std::string GameNetworkService::leaderboardTitle(const std::string& leaderboardID) const
{
    for (const GameNetworkLeaderboard& leaderboard : definedLeaderboards_) {
        if (leaderboard.identifier == leaderboardID && !leaderboard.title.empty())
            return leaderboard.title;
    }
    return leaderboardID;
}

std::vector<GameNetworkAchievement> GameNetworkService::localAchievements() const
{
    std::vector<GameNetworkAchievement> list;
    if (auto it = achievements_.find(localPlayer_.playerID); it != achievements_.end())
        for (const auto& [identifier, achievement] : it->second)
            list.push_back(achievement);
    return list;
}

std::string GameNetworkService::aliasOf(const std::string& playerID) const
{
    if (playerID == localPlayer_.playerID)
        return localPlayer_.alias;
    auto it = players_.find(playerID);
    // An unknown player shows by identifier.
    return it != players_.end() ? it->second.alias : playerID;
}

void GameNetworkService::setLocalPlayer(GameNetworkPlayer player)
{
    localPlayer_ = std::move(player);
}

void GameNetworkService::addPlayer(GameNetworkPlayer player, bool isFriend)
{
    if (isFriend)
        friendIDs_.insert(player.playerID);
    // isFriend true adds the player to the friend set; false never removes one already there. The
    // new record replaces any earlier one.
    players_[player.playerID] = std::move(player);
}

// ---- Error injection -----------------------------------------------------------

void GameNetworkService::failNextCall(GameNetworkCall call, GameNetworkError error)
{
    // Errors queue per call and are spent one per call, oldest first: two failNextCall for
    // LoadScores fail the next two loadScores.
    injectedErrors_[call].push_back(std::move(error));
}

GameNetworkService::Error GameNetworkService::takeInjectedError(GameNetworkCall call)
{
    auto it = injectedErrors_.find(call);
    // A call whose queue has been spent keeps an empty deque, which reads as no error.
    if (it == injectedErrors_.end() || it->second.empty())
        return std::nullopt;
    GameNetworkError error = std::move(it->second.front());
    it->second.pop_front();
    return error;
}

// ---- What the game declares ---------------------------------------------------

namespace {

// A text member that is present and not empty, else none.
std::optional<std::string> gameNetworkText(const nlohmann::json& entry, const char* key)
{
    auto it = entry.find(key);
    // Missing, not a string, or empty all count as absent.
    if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

// One declared achievement, or none with why it is left out.
std::optional<GameNetworkAchievementDescription> gameNetworkAchievementEntry(const nlohmann::json& entry,
                                                                             std::string& why)
{
    // An entry that is not an object counts as having no identifier.
    std::optional<std::string> identifier = entry.is_object() ? gameNetworkText(entry, "identifier") : std::nullopt;
    if (!identifier) {
        why = "it has no identifier";
        return std::nullopt;
    }
    // The title falls back to the identifier when it is absent or empty.
    GameNetworkAchievementDescription description{*identifier, gameNetworkText(entry, "title").value_or(*identifier)};
    // Absent points or hidden flags keep 0 and false.
    if (auto points = entry.find("points"); points != entry.end()) {
        // Points must be an integer from 0 to the int maximum: 10 is kept, while 2.5, -1 or
        // 3000000000 leaves the whole entry out.
        if (!points->is_number_integer() || points->get<int64_t>() < 0 ||
            points->get<int64_t>() > std::numeric_limits<int>::max()) {
            why = "its points are not a whole number of 0 or more";
            return std::nullopt;
        }
        description.points = static_cast<int>(points->get<int64_t>());
    }
    if (auto hidden = entry.find("hidden"); hidden != entry.end()) {
        if (!hidden->is_boolean()) {
            why = "its hidden flag is not true or false";
            return std::nullopt;
        }
        description.hidden = hidden->get<bool>();
    }
    return description;
}

// One declared leaderboard, or none with why it is left out.
std::optional<GameNetworkLeaderboard> gameNetworkLeaderboardEntry(const nlohmann::json& entry, std::string& why)
{
    std::optional<std::string> identifier = entry.is_object() ? gameNetworkText(entry, "identifier") : std::nullopt;
    if (!identifier) {
        why = "it has no identifier";
        return std::nullopt;
    }
    return GameNetworkLeaderboard{*identifier, gameNetworkText(entry, "title").value_or(*identifier)};
}

// Each entry of the named list that reads, in order; a line for each that
// does not.
template <typename Read, typename Keep>
void gameNetworkEntries(const nlohmann::json& file, const char* list, const char* kind, const std::string& path,
                        Read read, Keep keep)
{
    auto entries = file.find(list);
    // A missing list, or one that is not an array, declares nothing and logs nothing.
    if (entries == file.end() || !entries->is_array())
        return;
    for (size_t i = 0; i < entries->size(); ++i) {
        std::string why;
        // A bad entry is logged by its index and skipped; the rest still load.
        if (auto entry = read((*entries)[i], why))
            keep(std::move(*entry));
        else
            Log::line("GameNetworkService: " + std::string(kind) + " " + std::to_string(i) + " of " +
                      Url::redactedOnOneLine(path) + " is left out: " + why);
    }
}

} // namespace

bool GameNetworkService::loadDefinitions(const std::string& path)
{
    std::string text;
    // Reads at most kMaxDefinitionsBytes; a failed read is logged and nothing is declared.
    if (const FileReader::Result read = FileReader::read(path, kMaxDefinitionsBytes, text); !read) {
        Log::line("GameNetworkService: " + FileReader::describe(path, read) + "; nothing is declared from it.");
        return false;
    }
    // With exceptions off, parse returns a discarded value on bad JSON instead of throwing.
    const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
    if (file.is_discarded() || !file.is_object()) {
        Log::line("GameNetworkService: " + Url::redactedOnOneLine(path) +
                  " is not a JSON object; nothing is declared from it.");
        return false;
    }
    // Each entry adds to or replaces an earlier one by identifier, so a second file loaded later
    // overlays the first.
    gameNetworkEntries(file, "achievements", "achievement", path, gameNetworkAchievementEntry,
                       [this](GameNetworkAchievementDescription entry) { defineAchievement(std::move(entry)); });
    gameNetworkEntries(file, "leaderboards", "leaderboard", path, gameNetworkLeaderboardEntry,
                       [this](GameNetworkLeaderboard entry) { defineLeaderboard(std::move(entry)); });
    return true;
}

// ---- The file ------------------------------------------------------------------

void GameNetworkService::load()
{
    const std::optional<Value> scores = store_->object(kScoresKey);
    const std::optional<Value> achievements = store_->object(kAchievementsKey);
    // A key missing from the store passes null, and merge skips that half.
    merge(scores ? &*scores : nullptr, achievements ? &*achievements : nullptr);
}

// What was reported while the database was locked is in memory and wins
// over nothing it has not beaten: the two are merged and stored together.
void GameNetworkService::mergeReadLate(const Notification& notification)
{
    // Only a dictionary in userInfo carries rows to merge.
    if (!notification.userInfo || !notification.userInfo->isDictionary())
        return;
    const Value::Dictionary& rows = notification.userInfo->asDictionary();
    const auto scores = rows.find(kScoresKey);
    const auto achievements = rows.find(kAchievementsKey);
    merge(scores != rows.end() ? &scores->second : nullptr,
          achievements != rows.end() ? &achievements->second : nullptr);
    // Saved so that the merged union replaces what the late read found in the database.
    save();
}

void GameNetworkService::merge(const Value* scores, const Value* achievements)
{
    // Anything not shaped as nested dictionaries is skipped without a word, entry by entry.
    if (scores && scores->isDictionary()) {
        for (const auto& [leaderboardID, board] : scores->asDictionary()) {
            if (!board.isDictionary())
                continue;
            for (const auto& [playerID, item] : board.asDictionary()) {
                if (!item.isDictionary())
                    continue;
                const Value::Dictionary& record = item.asDictionary();
                GameNetworkScore score;
                score.leaderboardID = leaderboardID;
                score.playerID = playerID;
                score.value = readInteger<int64_t>(record, "value");
                score.context = readInteger<uint64_t>(record, "context");
                score.date = readNumber(record, "date");
                // Through keepScore, so the better of the stored and the in-memory score stays.
                // Rank and formattedValue are not stored; rankedScores fills them.
                keepScore(score);
            }
        }
    }
    if (achievements && achievements->isDictionary()) {
        for (const auto& [playerID, list] : achievements->asDictionary()) {
            if (!list.isDictionary())
                continue;
            for (const auto& [identifier, item] : list.asDictionary()) {
                if (!item.isDictionary())
                    continue;
                GameNetworkAchievement achievement;
                achievement.identifier = identifier;
                achievement.percentComplete = readNumber(item.asDictionary(), "percentComplete");
                achievement.lastReportedDate = readNumber(item.asDictionary(), "date");
                // try_emplace leaves a record already in memory in place, date included, and only
                // raises its percentage when the stored one is higher.
                auto [it, added] = achievements_[playerID].try_emplace(identifier, achievement);
                // Progress never goes back.
                if (!added)
                    it->second.percentComplete = std::max(it->second.percentComplete, achievement.percentComplete);
            }
        }
    }
}

void GameNetworkService::save()
{
    // The whole of memory is written each time, not just the change.
    Value::Dictionary scores;
    for (const auto& [leaderboardID, board] : scores_) {
        Value::Dictionary players;
        // The context is unsigned, so it is written with to_string rather than integerText;
        // readInteger<uint64_t> reads it back.
        for (const auto& [playerID, score] : board)
            players[playerID] = Value::dictionary({{"value", integerText(score.value)},
                                                   {"context", Value::string(std::to_string(score.context))},
                                                   {"date", Value::number(score.date)}});
        scores[leaderboardID] = Value::dictionary(std::move(players));
    }
    Value::Dictionary achievements;
    for (const auto& [playerID, list] : achievements_) {
        Value::Dictionary items;
        for (const auto& [identifier, achievement] : list)
            items[identifier] = Value::dictionary({{"percentComplete", Value::number(achievement.percentComplete)},
                                                   {"date", Value::number(achievement.lastReportedDate)}});
        achievements[playerID] = Value::dictionary(std::move(items));
    }
    // Both keys are replaced whole. A failed synchronize is only logged, and the completion of the
    // report still carries no error.
    store_->setObject(kScoresKey, Value::dictionary(std::move(scores)));
    store_->setObject(kAchievementsKey, Value::dictionary(std::move(achievements)));
    // At once rather than a moment later: a report the network confirmed
    // must survive a crash right after.
    if (!store_->synchronize())
        Log::line("GameNetworkService: scores and achievements could not be saved.");
}

} // namespace platform
