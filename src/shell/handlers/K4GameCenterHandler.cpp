/*
 * Connects scripts to the game network service. One shared handler signs the player in and
 * presents the sign-in, leaderboard, achievement and challenge screens. It also reports and loads
 * scores and caches achievements by identifier. Results reach scripts as named notifications,
 * posted with the handler as sender. Callbacks hold only weak pointers, so a pending service call
 * never keeps its target alive. The sign-in view that the service hands over waits in
 * m_loginViewController until showLoginView presents it. Scores reported without a context carry a
 * hash of their value, which isScoreValid checks.
 */
#include "shell/handlers/K4GameCenterHandler.h"

#include "platform/Log.h"
#include "platform/gamenetwork/GameNetworkChallengeComposer.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gamenetwork/GameNetworkSignInView.h"
#include "platform/gamenetwork/GameNetworkViewController.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXDictionary.h"
#include "shell/bridge/BXMember.h"
#include "shell/bridge/BXNotificationPayload.h"
#include "shell/handlers/GKAchievement.h"
#include "shell/handlers/GKScore.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

// Prefixes the service error with the routine name: routine "x" and description "y" give
// "K4GameCenterHandler ERROR (x): y".
void logError(const char* routine, const platform::GameNetworkError& error)
{
    platform::Log::line(std::string("K4GameCenterHandler ERROR (") + routine + "): " + error.description);
}

} // namespace

std::shared_ptr<K4GameCenterHandler> K4GameCenterHandler::instance()
{
    // Built on first use as a function-local static, so init runs only once and every later call
    // returns the same handler.
    static const std::shared_ptr<K4GameCenterHandler> shared = [] {
        auto handler = std::make_shared<K4GameCenterHandler>();
        handler->init();
        return handler;
    }();
    return shared;
}

std::shared_ptr<K4GameCenterHandler> K4GameCenterHandler::init()
{
    // Drops any pending sign-in view, then empties the achievement cache; only the cache is
    // touched under m_lock. Returns the handler itself, so it must already be owned by a
    // shared_ptr.
    m_loginViewController.reset();
    std::lock_guard lock(m_lock);
    m_achievements.clear();
    return std::static_pointer_cast<K4GameCenterHandler>(shared_from_this());
}

platform::GameNetworkService& K4GameCenterHandler::service() const
{
    // A service stored in service_ takes the place of the shared one; without it, every call goes
    // to the process-wide service.
    return service_ ? *service_ : platform::GameNetworkService::shared();
}

std::weak_ptr<K4GameCenterHandler> K4GameCenterHandler::weakSelf()
{
    // Callbacks capture this pointer, so a late answer from the service never touches a handler
    // that is gone.
    return std::static_pointer_cast<K4GameCenterHandler>(shared_from_this());
}

void K4GameCenterHandler::post(const std::string& name) const
{
    // The handler is the sender, so observers can filter these notifications by it.
    platform::NotificationCenter::defaultCenter().post(name, this);
}

bool K4GameCenterHandler::isLoggedIn() const
{
    return service().isAuthenticated();
}

uint64_t K4GameCenterHandler::contextForScore(int64_t score)
{
    // Hashes the decimal text of the score. Each byte is xored into a 32-bit state, which is then
    // multiplied, wrapping modulo 2^32. For -7 the bytes hashed are '-' and '7'. The result always
    // fits in 32 bits, so the upper half of the returned context is zero.
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, score);
    uint32_t hash = 2166136261u;
    for (const char* c = text; *c; ++c) {
        hash ^= static_cast<unsigned char>(*c);
        hash *= 16777619u;
    }
    return hash;
}

// ---- Sign-in -------------------------------------------------------------------

void K4GameCenterHandler::checkGameCenterStatus()
{
    // A sign-in view still pending from an earlier call is finished with no result and dropped
    // before a new authenticate handler is installed.
    if (m_loginViewController)
        m_loginViewController->finishAuthentication(std::nullopt);
    m_loginViewController.reset();
    std::weak_ptr<K4GameCenterHandler> weak = weakSelf();
    // The service calls this with a view to show or with none. A view is kept until showLoginView
    // presents it. With no view, the achievements of a signed-in player are loaded; otherwise any
    // error is logged. Every call posts StatusUpdated.
    service().setAuthenticateHandler([weak](std::shared_ptr<platform::GameNetworkSignInView> view,
                                            const platform::GameNetworkService::Error& error) {
        std::shared_ptr<K4GameCenterHandler> self = weak.lock();
        if (!self)
            return;
        if (view) {
            self->m_loginViewController = std::move(view);
        } else {
            self->m_loginViewController.reset();
            if (self->isLoggedIn())
                self->loadAchievements();
            else if (error)
                platform::Log::line("K4GameCenterHandler ERROR: " + error->description);
        }
        self->post(StatusUpdated());
    });
}

// ---- Screens -------------------------------------------------------------------

std::shared_ptr<platform::ViewController> K4GameCenterHandler::rootViewController()
{
    // Null when the application has no key window, in which case callers present nothing.
    platform::Window* window = platform::Application::shared().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

void K4GameCenterHandler::showLoginView()
{
    std::shared_ptr<platform::GameNetworkSignInView> view = m_loginViewController;
    std::shared_ptr<platform::ViewController> root = rootViewController();
    // There is nothing to do without a pending view, or without a window to show it on.
    if (!view || !root)
        return;
    std::weak_ptr<K4GameCenterHandler> weak = weakSelf();
    // A refused presentation leaves the view pending, so it can be shown later.
    root->presentViewController(view, true, [weak, view] {
        std::shared_ptr<K4GameCenterHandler> self = weak.lock();
        // Only the view shown: the network may have handed over a newer one.
        if (self && self->m_loginViewController == view)
            self->m_loginViewController.reset();
    });
}

const std::shared_ptr<platform::GameNetworkViewController>& K4GameCenterHandler::leaderboardViewController()
{
    // One controller serves the whole process; each show sets its delegate, service and state
    // again.
    static const auto controller = std::make_shared<platform::GameNetworkViewController>();
    return controller;
}

const std::shared_ptr<platform::GameNetworkViewController>& K4GameCenterHandler::achievementViewController()
{
    static const auto controller = std::make_shared<platform::GameNetworkViewController>();
    return controller;
}

void K4GameCenterHandler::showLeaderboardsView()
{
    showGameNetworkView(leaderboardViewController(), platform::GameNetworkViewController::Leaderboards);
}

void K4GameCenterHandler::showAchievementsView()
{
    showGameNetworkView(achievementViewController(), platform::GameNetworkViewController::Achievements);
}

void K4GameCenterHandler::showGameNetworkView(const std::shared_ptr<platform::GameNetworkViewController>& controller,
                                              int state)
{
    // Re-pointed on every show because the controller is shared, so the handler that showed it
    // last receives its finish callback.
    controller->setDelegate(std::weak_ptr<K4GameCenterHandler>(weakSelf()));
    controller->setService(&service());
    controller->setViewState(static_cast<platform::GameNetworkViewController::ViewState>(state));
    // Without a root view controller, the configured controller is not shown.
    if (std::shared_ptr<platform::ViewController> root = rootViewController())
        root->presentViewController(controller, true);
}

void K4GameCenterHandler::gameCenterViewControllerDidFinish(platform::ViewController& controller)
{
    // Dismisses whatever presented the finished controller; a controller that was never presented
    // has no presenter, and nothing happens.
    if (platform::ViewController* presenter = controller.presentingViewController())
        presenter->dismissViewController(true);
}

void K4GameCenterHandler::gameNetworkViewControllerDidFinish(platform::GameNetworkViewController& controller)
{
    // Forwarded so that both delegate callbacks dismiss in the same way.
    gameCenterViewControllerDidFinish(controller);
}

void K4GameCenterHandler::showChallengeViewWithLeaderboardID(const std::string& leaderboardID, int64_t score,
                                                             const std::string& message)
{
    platform::GameNetworkScore record;
    record.leaderboardID = leaderboardID;
    record.value = score;
    // The callback needs the composer in order to dismiss it, but the composer exists only once
    // challengeComposer returns. This box is filled afterwards and read weakly, so the callback
    // does not keep the composer alive.
    auto composer = std::make_shared<std::weak_ptr<platform::GameNetworkChallengeComposer>>();
    std::weak_ptr<K4GameCenterHandler> weak = weakSelf();
    std::shared_ptr<platform::GameNetworkChallengeComposer> controller = service().challengeComposer(
        record, message, {}, [weak, composer](bool issued, const std::vector<std::string>& playerIDs) {
            std::shared_ptr<K4GameCenterHandler> self = weak.lock();
            if (!self)
                return;
            // A challenge counts as issued only when it went out to at least one player.
            self->post(issued && !playerIDs.empty() ? IssueChallengeSuccess() : IssueChallengeFailed());
            if (auto shown = composer->lock())
                shown->dismiss();
        });
    // A network without challenges: nothing happens.
    if (!controller)
        return;
    *composer = controller;
    std::shared_ptr<platform::ViewController> root = rootViewController();
    // IssueChallengeStart is posted even when presentation fails, so observers then see Start
    // followed by Failed.
    const bool presented = root && root->presentViewController(controller, true);
    post(IssueChallengeStart());
    if (!presented) {
        // Never on screen, it can never answer: the challenge did not go out.
        platform::Log::line("K4GameCenterHandler ERROR: the challenge view could not be presented");
        post(IssueChallengeFailed());
    }
}

// ---- Scores --------------------------------------------------------------------

void K4GameCenterHandler::reportScore(int64_t score, const std::string& leaderboardID)
{
    // The context is derived from the score, so isScoreValid accepts this report as long as its
    // value and context stay unchanged.
    reportScore(score, leaderboardID, contextForScore(score));
}

void K4GameCenterHandler::reportScore(int64_t score, const std::string& leaderboardID, uint64_t context)
{
    platform::GameNetworkScore record;
    record.leaderboardID = leaderboardID;
    record.value = score;
    record.context = context;
    std::weak_ptr<K4GameCenterHandler> weak = weakSelf();
    // Each report posts exactly one of ReportScoreFailed and ReportScoreSuccess, unless the
    // handler is gone by the time the answer arrives.
    service().reportScores({record}, [weak](const platform::GameNetworkService::Error& error) {
        std::shared_ptr<K4GameCenterHandler> self = weak.lock();
        if (!self)
            return;
        if (error) {
            platform::Log::line("K4GameCenterHandler ERROR: Cannot submit score to GameCenter. " + error->description);
            self->post(ReportScoreFailed());
            return;
        }
        self->post(ReportScoreSuccess());
    });
}

void K4GameCenterHandler::loadPlayerScoreFromLeaderboard(const std::string& leaderboardID)
{
    // With nobody signed in there is no player to ask about.
    if (!isLoggedIn() || leaderboardID.empty()) {
        post(LoadPlayerScoreFailed());
        return;
    }
    platform::GameNetworkService::ScoreRequest request;
    request.leaderboardID = leaderboardID;
    // Asks only for the local player's score on this leaderboard.
    request.playerIDs = {service().localPlayer().playerID};
    std::weak_ptr<K4GameCenterHandler> weak = weakSelf();
    service().loadScores(request, [weak](std::vector<platform::GameNetworkScore> scores,
                                         const platform::GameNetworkService::Error& error) {
        std::shared_ptr<K4GameCenterHandler> self = weak.lock();
        if (!self)
            return;
        // An empty list fails just like an error does, and is logged with a description of its
        // own.
        if (error || scores.empty()) {
            logError("loadScoresWithCompletionHandler",
                     error.value_or(platform::GameNetworkError{platform::GameNetworkError::Code::Injected,
                                                               "No score of the player in this leaderboard."}));
            self->post(LoadPlayerScoreFailed());
            return;
        }
        // On success the notification carries the first score, wrapped as a GKScore under the key
        // "score" of its dictionary.
        auto info = std::make_shared<BXDictionary>(
            std::vector<BXDictionary::Entry>{{"score", std::make_shared<GKScore>(std::move(scores.front()))}});
        BXNotificationPayload::post(LoadPlayerScoreSuccess(), self.get(), std::move(info));
    });
}

bool K4GameCenterHandler::isScoreValid(const std::shared_ptr<BXObject>& object) const
{
    // Anything that is not a GKScore, null included, is invalid.
    auto score = std::dynamic_pointer_cast<GKScore>(object);
    if (!score)
        return false;
    // Valid only when the context equals the hash of the value. A score sent through
    // reportScore:toLeaderboardID: passes; one reported with some other context fails unless that
    // context happens to match.
    return score->context() == contextForScore(score->value());
}

// ---- Achievements --------------------------------------------------------------

void K4GameCenterHandler::loadAchievements()
{
    std::weak_ptr<K4GameCenterHandler> weak = weakSelf();
    // On error the previous cache is kept. On success the cache is replaced as a whole, so cached
    // achievements the network no longer lists are dropped.
    service().loadAchievements([weak](std::vector<platform::GameNetworkAchievement> list,
                                      const platform::GameNetworkService::Error& error) {
        std::shared_ptr<K4GameCenterHandler> self = weak.lock();
        if (!self)
            return;
        if (error) {
            logError("loadAchievementsWithCompletionHandler", *error);
            return;
        }
        std::lock_guard lock(self->m_lock);
        self->m_achievements.clear();
        for (const platform::GameNetworkAchievement& record : list) {
            // Built from the network's record, so it is already marked as reported.
            auto achievement = std::make_shared<GKAchievement>(record);
            achievement->setShowsCompletionBanner(true);
            self->m_achievements[record.identifier] = std::move(achievement);
        }
    });
}

std::shared_ptr<GKAchievement> K4GameCenterHandler::getAchievementForIdentifier(
    const std::optional<std::string>& identifier)
{
    // A null and an empty identifier both log and give null, and reportAchievementIdentifier then
    // reports nothing.
    if (!identifier || identifier->empty()) {
        platform::Log::line("K4GameCenterHandler ERROR: an achievement needs an identifier.");
        return nullptr;
    }
    return cachedAchievement(*identifier);
}

std::shared_ptr<GKAchievement> K4GameCenterHandler::cachedAchievement(const std::string& identifier)
{
    std::lock_guard lock(m_lock);
    // operator[] inserts an empty slot for a new identifier, so the first lookup creates the
    // achievement and later lookups return that same object.
    std::shared_ptr<GKAchievement>& slot = m_achievements[identifier];
    if (!slot) {
        // A new achievement has not been reported yet, so isCompleted stays false until a report
        // succeeds.
        slot = std::make_shared<GKAchievement>();
        slot->setIdentifier(identifier);
        slot->setShowsCompletionBanner(true);
    }
    return slot;
}

void K4GameCenterHandler::reportAchievementIdentifier(const std::optional<std::string>& identifier,
                                                      float percentComplete)
{
    std::lock_guard lock(m_lock);
    std::shared_ptr<GKAchievement> achievement = getAchievementForIdentifier(identifier);
    if (!achievement)
        return;
    // The float widens to double, and setPercentComplete turns NaN into 0.
    achievement->setPercentComplete(percentComplete);
    // A copy of the record is sent, so later changes to the achievement do not alter this report.
    platform::GameNetworkAchievement sent = achievement->record();
    std::weak_ptr<GKAchievement> weakAchievement = achievement;
    service().reportAchievements({sent}, [weakAchievement, sent](const platform::GameNetworkService::Error& error) {
        if (error) {
            // Not marked as sent: the next game reports it again.
            logError("reportAchievementWithCompletionHandler", *error);
            return;
        }
        std::shared_ptr<GKAchievement> reported = weakAchievement.lock();
        // Marked only if the progress is unchanged since this report; a newer value reported in
        // the meantime waits for its own answer.
        if (reported && reported->percentComplete() == sent.percentComplete)
            reported->markReported();
    });
}

const BXClass& K4GameCenterHandler::classRecord()
{
    // Each entry maps a selector name to a member. The two reportScore overloads need casts to
    // pick one. The declared properties use the "c" code for booleans and are read-only.
    static const BXClass record("K4GameCenterHandler", &BXObject::classRecord(), BXAlloc<K4GameCenterHandler>, {
        BXClassMethod<&K4GameCenterHandler::instance>("instance"),
        BXInstanceMethod<&K4GameCenterHandler::init>("init"),
        BXInstanceMethod<&K4GameCenterHandler::isLoggedIn>("isLoggedIn"),
        BXInstanceMethod<&K4GameCenterHandler::canDoLogin>("canDoLogin"),
        BXInstanceMethod<&K4GameCenterHandler::checkGameCenterStatus>("checkGameCenterStatus"),
        BXInstanceMethod<&K4GameCenterHandler::showLoginView>("showLoginView"),
        BXInstanceMethod<&K4GameCenterHandler::showLeaderboardsView>("showLeaderboardsView"),
        BXInstanceMethod<&K4GameCenterHandler::showAchievementsView>("showAchievementsView"),
        BXInstanceMethod<&K4GameCenterHandler::showChallengeViewWithLeaderboardID>(
            "showChallengeViewWithLeaderboardID:score:andMessage:"),
        BXInstanceMethod<static_cast<void (K4GameCenterHandler::*)(int64_t, const std::string&)>(
            &K4GameCenterHandler::reportScore)>("reportScore:toLeaderboardID:"),
        BXInstanceMethod<static_cast<void (K4GameCenterHandler::*)(int64_t, const std::string&, uint64_t)>(
            &K4GameCenterHandler::reportScore)>("reportScore:toLeaderboardID:withContext:"),
        BXInstanceMethod<&K4GameCenterHandler::loadPlayerScoreFromLeaderboard>("loadPlayerScoreFromLeaderboard:"),
        BXInstanceMethod<&K4GameCenterHandler::isScoreValid>("isScoreValid:"),
        BXInstanceMethod<&K4GameCenterHandler::loadAchievements>("loadAchievements"),
        BXInstanceMethod<&K4GameCenterHandler::getAchievementForIdentifier>("getAchievementForIdentifier:"),
        BXInstanceMethod<&K4GameCenterHandler::reportAchievementIdentifier>(
            "reportAchievementIdentifier:percentComplete:"),
        BXClassMethod<&K4GameCenterHandler::StatusUpdated>("StatusUpdated"),
        BXClassMethod<&K4GameCenterHandler::IssueChallengeStart>("IssueChallengeStart"),
        BXClassMethod<&K4GameCenterHandler::IssueChallengeFailed>("IssueChallengeFailed"),
        BXClassMethod<&K4GameCenterHandler::IssueChallengeSuccess>("IssueChallengeSuccess"),
        BXClassMethod<&K4GameCenterHandler::ReportScoreFailed>("ReportScoreFailed"),
        BXClassMethod<&K4GameCenterHandler::ReportScoreSuccess>("ReportScoreSuccess"),
        BXClassMethod<&K4GameCenterHandler::LoadPlayerScoreFailed>("LoadPlayerScoreFailed"),
        BXClassMethod<&K4GameCenterHandler::LoadPlayerScoreSuccess>("LoadPlayerScoreSuccess"),
        BXDeclaredProperty("isLoggedIn", "Tc,R,N"),
        BXDeclaredProperty("canDoLogin", "Tc,R,N"),
    });
    return record;
}
