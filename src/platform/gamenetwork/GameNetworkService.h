#pragma once

#include "platform/gamenetwork/GameNetworkRecords.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

class GameNetworkBannerPresenter;
class GameNetworkChallengeComposer;
class GameNetworkSignInView;
class UserDefaults;
class Value;
struct Notification;

// The game network, as a local simulation: one local player who signs in
// (automatically, through a sign-in view, or never), friends and other
// players, leaderboards and achievements. The game's achievements and
// leaderboards are declared in a file that ships with it; scores and
// achievements reached are kept in a database under the user's configuration
// folder, written after each change. Every completion runs later, on the main
// queue, never inside the call that asked for it. An achievement reported
// complete for the first time, with its completion banner asked for, is
// announced by a banner over the game as its report completes. Tests drive
// it through the controls at the end. Main thread only.
class GameNetworkService {
public:
    using Error = std::optional<GameNetworkError>;
    // Called with the answer to its own sign-in (a sign-in view when the
    // player has to sign in by hand, else none and the error) and at each
    // later change of the sign-in state.
    using AuthenticateHandler = std::function<void(std::shared_ptr<GameNetworkSignInView>, const Error&)>;
    using Completion = std::function<void(const Error&)>;
    using ScoresCompletion = std::function<void(std::vector<GameNetworkScore>, const Error&)>;
    using AchievementsCompletion = std::function<void(std::vector<GameNetworkAchievement>, const Error&)>;
    using PlayerIDsCompletion = std::function<void(std::vector<std::string>, const Error&)>;
    using PlayersCompletion = std::function<void(std::vector<GameNetworkPlayer>, const Error&)>;
    using ChallengeCompletion = std::function<void(bool issued, const std::vector<std::string>& playerIDs)>;

    enum class SignInMode { Automatic, NeedsSignInView, Fails };

    // A leaderboard range, or the scores of the named players when playerIDs
    // is not empty (then the range is ignored). rangeStart is 1-based.
    struct ScoreRequest {
        std::string leaderboardID;
        std::vector<std::string> playerIDs;
        int64_t rangeStart = 1;
        int64_t rangeLength = 25;
    };

    // The service of the main bundle, its file in the configuration folder.
    static GameNetworkService& shared();
    // Drops the shared service, so that the next shared() reads the file of
    // the folder of that moment again (tests).
    static void resetShared();
    // The file of the shared service under the current configuration folder;
    // empty when there is none.
    static std::string defaultStorePath();
    // The declarations that ship with the game, beside its Info.json.
    static std::string definitionsPath();

    // A service over one file, read now; an empty path keeps it in memory.
    explicit GameNetworkService(std::string storePath);
    ~GameNetworkService();
    GameNetworkService(const GameNetworkService&) = delete;
    GameNetworkService& operator=(const GameNetworkService&) = delete;

    const GameNetworkPlayer& localPlayer() const { return localPlayer_; }
    bool isAuthenticated() const { return authenticated_; }

    // The local player's one handler (the service holds it): replaces the
    // last one and starts a sign-in.
    void setAuthenticateHandler(AuthenticateHandler handler);
    // A caller of its own, beside the local player's handler: the listener
    // hears every change of the sign-in state that the caller's own
    // sign-ins do not answer, for as long as the caller holds what is
    // returned.
    [[nodiscard]] std::shared_ptr<AuthenticateHandler> listenToSignIns(AuthenticateHandler listener);
    // A sign-in of such a caller: its answer goes to answer alone, and not
    // once the caller has let go of its listener; a change it makes reaches
    // every other listener, not the caller's. However many sign-ins a caller
    // asks for, it is one listener.
    void authenticate(const std::shared_ptr<AuthenticateHandler>& listener, AuthenticateHandler answer);
    // Both at once, for a caller with one sign-in: this handler hears the
    // answer to this sign-in and every later change for as long as the
    // caller holds what is returned.
    [[nodiscard]] std::shared_ptr<AuthenticateHandler> authenticate(AuthenticateHandler handler);

    void reportScores(std::vector<GameNetworkScore> scores, Completion completion);
    // Best first; ranks and formatted values filled in.
    void loadScores(const ScoreRequest& request, ScoresCompletion completion);
    void loadAchievements(AchievementsCompletion completion);
    // Progress never goes back. Each achievement that this report completes
    // (kept below 100 percent before, or not at all) and whose banner is
    // asked for gets one, titled as declared, shown before the completion
    // runs.
    void reportAchievements(std::vector<GameNetworkAchievement> achievements, Completion completion);
    void loadFriendIDs(PlayerIDsCompletion completion);
    void loadPlayers(const std::vector<std::string>& playerIDs, PlayersCompletion completion);

    // The screen that sends the score as a challenge, to the given players or,
    // with none given, to the local player's friends; null where the network
    // offers no challenges.
    std::shared_ptr<GameNetworkChallengeComposer> challengeComposer(const GameNetworkScore& score,
                                                                    const std::string& message,
                                                                    std::vector<std::string> playerIDs,
                                                                    ChallengeCompletion completion);

    // Declares the game's achievements and leaderboards from a JSON file:
    // {"achievements": [{"identifier", "title", "points", "hidden"}, ...],
    //  "leaderboards": [{"identifier", "title"}, ...]}. Entries that are not
    // sound are left out with a log line; false, with one line naming the
    // file and why, when it cannot be read (a folder, a named pipe, larger
    // than kMaxDefinitionsBytes) or holds no JSON object.
    bool loadDefinitions(const std::string& path);
    static constexpr uint64_t kMaxDefinitionsBytes = 1024 * 1024;
    void defineAchievement(GameNetworkAchievementDescription description);
    void defineLeaderboard(GameNetworkLeaderboard leaderboard);

    // What the network's own screens show, read at once.
    // Declared leaderboards first, then any other that holds scores.
    std::vector<std::string> leaderboardIDs() const;
    // The declared title, else the identifier.
    std::string leaderboardTitle(const std::string& leaderboardID) const;
    // Declared achievements in their order, then any other the local player
    // reported.
    std::vector<GameNetworkAchievementDescription> achievementDescriptions() const;
    std::vector<GameNetworkScore> rankedScores(const std::string& leaderboardID) const;
    std::vector<GameNetworkAchievement> localAchievements() const;
    // The player's alias, or the identifier for a player the network does not know.
    std::string aliasOf(const std::string& playerID) const;
    // Where the completion banners are shown from.
    GameNetworkBannerPresenter& banners() { return *banners_; }

    // ---- Test controls ------------------------------------------------------
    void setSignInMode(SignInMode mode) { signInMode_ = mode; }
    // Whether challenges can be sent (older networks have no composer).
    void setOffersChallenges(bool offers) { offersChallenges_ = offers; }
    void setLocalPlayer(GameNetworkPlayer player);
    // Signs the local player out; the handler hears it.
    void signOut();
    void addPlayer(GameNetworkPlayer player, bool isFriend);
    // An achievement the game may report, titled with its identifier;
    // reports of undeclared ones fail.
    void defineAchievement(const std::string& identifier);
    // A score of another player, as if reported elsewhere.
    void addScore(GameNetworkScore score);
    // The next call of that kind fails with this error (queued per kind).
    void failNextCall(GameNetworkCall call, GameNetworkError error);
    // The sign-in view last handed out, if it is still waiting.
    std::shared_ptr<GameNetworkSignInView> pendingSignInView() const;
    // The callers' listeners still held.
    size_t signInListenerCount() const;

private:
    using HandlerRef = std::weak_ptr<AuthenticateHandler>;

    // One sign-in under way: whose it is (not held: the sign-in of a
    // caller gone answers nothing) and where its answer goes.
    struct SignIn {
        HandlerRef listener;
        AuthenticateHandler answer;
    };
    using Delivery = std::function<void(const std::shared_ptr<GameNetworkSignInView>&, const Error&)>;

    Error takeInjectedError(GameNetworkCall call);
    void startSignIn(const SignIn& signIn);
    // The caller's answer; every other listener hears it when the state
    // changed.
    void finishSignIn(const SignIn& signIn, bool signedIn, Error error);
    std::vector<HandlerRef> listeners();
    static Delivery answerTo(const SignIn& signIn);
    static Delivery through(const HandlerRef& listener);
    void deliverAuthentication(std::vector<Delivery> deliveries, std::shared_ptr<GameNetworkSignInView> view,
                               Error error);
    bool keepScore(const GameNetworkScore& score);
    const GameNetworkAchievementDescription* describedAchievement(const std::string& identifier) const;
    std::string achievementTitle(const std::string& identifier) const;
    bool isKnownAchievement(const std::string& identifier) const;
    void load();
    // Adds stored scores and achievements (either may be null) to those
    // known: a player's best score and the furthest progress win.
    void merge(const Value* scores, const Value* achievements);
    // The rows of a database that was locked when the service started,
    // read since.
    void mergeReadLate(const Notification& notification);
    void save();

    std::unique_ptr<UserDefaults> store_;
    GameNetworkPlayer localPlayer_{"G:1000000001", "Player", "Player"};
    bool authenticated_ = false;
    SignInMode signInMode_ = SignInMode::Automatic;
    bool offersChallenges_ = true;
    std::shared_ptr<AuthenticateHandler> authenticateHandler_;
    // The callers' listeners, not held: each goes with its caller. Entries
    // of callers gone are dropped whenever the list has doubled since the
    // last time, so that listening stays cheap.
    std::vector<HandlerRef> signIns_;
    size_t pruneSignInsAt_ = 16;
    std::weak_ptr<GameNetworkSignInView> signInView_;
    std::map<std::string, GameNetworkPlayer> players_;
    std::set<std::string> friendIDs_;
    // In the order declared.
    std::vector<GameNetworkAchievementDescription> definedAchievements_;
    std::vector<GameNetworkLeaderboard> definedLeaderboards_;
    // leaderboard → player → best score
    std::map<std::string, std::map<std::string, GameNetworkScore>> scores_;
    // player → identifier → achievement
    std::map<std::string, std::map<std::string, GameNetworkAchievement>> achievements_;
    std::map<GameNetworkCall, std::deque<GameNetworkError>> injectedErrors_;
    std::unique_ptr<GameNetworkBannerPresenter> banners_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace platform
