/*
 * Connects a script-side GameCenter object to a game network service for sign-in, score and
 * achievement reports, the leaderboard and achievement screens, and loading friends, players and
 * scores. A script callback is held under a numeric id in callbacks_, and the service answers
 * through lambdas that keep only a weak reference to the binding and drop the answer once it is
 * gone. invoke takes each callback out of the map before calling it, so each id is answered at
 * most once. The authed flag gates most calls and is saved in user defaults, so softAuthenticate
 * can skip sign-in after a failure. Achievement percentages are cached in achievements, filled
 * after sign-in, raised before each report and restored when the report fails.
 */
#include "services/gamecenter/QZBindingGameCenter.h"

#include "host/QZJavaScriptView.h"
#include "host/QZNumber.h"
#include "host/QZScriptDeliveryScope.h"
#include "host/QZScriptValue.h"
#include "platform/Log.h"
#include "platform/Value.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gamenetwork/GameNetworkSignInView.h"
#include "platform/gamenetwork/GameNetworkViewController.h"
#include "platform/net/Url.h"
#include "platform/system/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

// User-defaults key holding the outcome of the last sign-in; signInCompleted writes it and
// _func_softAuthenticate reads it.
const char* const kAutoAuthKey = "QZGameCenter.AutoAuth";

// Service set through setService; while it is null, service() falls back to the shared one.
platform::GameNetworkService* g_service = nullptr;

bool isObject(JSContextRef context, JSValueRef value)
{
    return value && JSValueIsObject(context, value);
}

// Gives an empty string when the value cannot be converted, so identifiers are never missing, only
// empty.
std::string textOf(JSContextRef context, JSValueRef value)
{
    return scriptValueToString(context, value).value_or("");
}

// The root controller of the window the view is in, else of the key window.
std::shared_ptr<platform::ViewController> rootViewControllerFor(platform::View* view)
{
    // Climbs to the topmost view; if that view is a window, its root controller is used, otherwise
    // the key window's, and null when there is no key window either.
    while (view && view->superview())
        view = view->superview();
    if (auto* window = dynamic_cast<platform::Window*>(view))
        return window->rootViewController();
    platform::Window* key = platform::Application::shared().keyWindow();
    return key ? key->rootViewController() : nullptr;
}

} // namespace

platform::GameNetworkService& QZBindingGameCenter::service()
{
    // Every service call and the screen's service go through here, so a service set with
    // setService redirects all of them.
    return g_service ? *g_service : platform::GameNetworkService::shared();
}

void QZBindingGameCenter::setService(platform::GameNetworkService* service)
{
    g_service = service;
}

std::weak_ptr<QZBindingGameCenter> QZBindingGameCenter::weakSelf()
{
    // Needs the binding to be owned by a shared_ptr; the weak result is what every service
    // completion captures.
    return std::static_pointer_cast<QZBindingGameCenter>(shared_from_this());
}

void QZBindingGameCenter::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingBase::createWithJSObject(object, view);
    watchScriptObject();
}

void QZBindingGameCenter::detachFromScriptObject()
{
    JSContextRef context = scriptContext();
    // Every held callback is released with the script context before the base class detaches, and
    // the map is emptied, so an answer that comes later finds no id and calls nothing.
    for (auto& [id, callback] : callbacks_)
        callback.release(context);
    callbacks_.clear();
    signInListener_.reset();
    waitingSignIns_.clear();
    QZBindingBase::detachFromScriptObject();
}

// ---- Callbacks -----------------------------------------------------------------

QZBindingGameCenter::CallbackID QZBindingGameCenter::holdCallback(JSContextRef context, JSValueRef callback)
{
    // A value that is not an object is not held and gives 0, the id callers pass on when there is
    // no callback.
    if (!isObject(context, callback))
        return 0;
    const CallbackID id = nextCallback_++;
    callbacks_.emplace(id, QZProtectedValue(context, callback));
    return id;
}

void QZBindingGameCenter::callBack(CallbackID id, bool error)
{
    // One argument, the error flag, for answers that carry no data.
    invoke(id, 1, error, nullptr);
}

void QZBindingGameCenter::callBack(CallbackID id, bool error, const std::optional<platform::Value>& data)
{
    // Two arguments; an empty optional still passes undefined as the second.
    invoke(id, 2, error, &data);
}

void QZBindingGameCenter::invoke(CallbackID id, size_t argc, bool error, const std::optional<platform::Value>* data)
{
    auto it = callbacks_.find(id);
    if (it == callbacks_.end())
        return;
    // The entry leaves the map before the call, so a repeated callBack with the same id, as
    // signInAnswered and signInChanged can make, finds nothing.
    QZProtectedValue callback = std::move(it->second);
    callbacks_.erase(it);
    // Nothing is called once the script object is dead (its finalizer lets
    // go of every callback) or the view let go of its context; making the
    // data may finalize it otherwise.
    QZScriptDeliveryScope delivery(*this);
    if (JSContextRef context = delivery.context(); context && callback) {
        JSValueRef argv[2] = {JSValueMakeBoolean(context, error), JSValueMakeUndefined(context)};
        if (data && *data)
            argv[1] = nativeObjectToScriptValue(context, **data);
        scriptView->invokeCallback(callback.object(), nullptr, argc, argv);
    }
    // Released whether or not it was delivered, so a dead script object or a lost context leaves
    // no protected value behind.
    callback.release(scriptContext());
}

// Builds a service completion that drops the answer when the binding is gone, answers the callback
// with error true and no data on failure, and otherwise hands the binding and the results to
// success, which must answer the callback itself.
template <typename Results, typename Success>
auto QZBindingGameCenter::answering(CallbackID callback, Success success)
{
    return [weak = weakSelf(), callback, success = std::move(success)](
               Results results, const platform::GameNetworkService::Error& error) {
        std::shared_ptr<QZBindingGameCenter> self = weak.lock();
        if (!self)
            return;
        if (error)
            self->callBack(callback, true, std::nullopt);
        else
            success(*self, results);
    };
}

// ---- Sign-in -------------------------------------------------------------------

JSValueRef QZBindingGameCenter::_func_authenticate(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    authenticate(context, argc, argv);
    return nullptr;
}

void QZBindingGameCenter::authenticate(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Each call has its own sign-in, whose answer goes to its own callback;
    // the one listener of this binding hears the changes others make.
    const CallbackID callback = argc >= 1 ? holdCallback(context, argv[0]) : 0;
    // Only held callbacks wait, so signInChanged answers each script callback once.
    if (callback)
        waitingSignIns_.insert(callback);
    std::weak_ptr<QZBindingGameCenter> weak = weakSelf();
    // One listener per binding, made on the first call and kept until detach; every later
    // authenticate passes the same one.
    if (!signInListener_) {
        signInListener_ = service().listenToSignIns(
            [weak](std::shared_ptr<platform::GameNetworkSignInView>, const platform::GameNetworkService::Error& error) {
                if (std::shared_ptr<QZBindingGameCenter> self = weak.lock())
                    self->signInChanged(error);
            });
    }
    // Each call's own handler either gets a sign-in screen to show or the final outcome.
    service().authenticate(signInListener_, [weak, callback](std::shared_ptr<platform::GameNetworkSignInView> view,
                                                             const platform::GameNetworkService::Error& error) {
        if (std::shared_ptr<QZBindingGameCenter> self = weak.lock())
            self->signInAnswered(callback, std::move(view), error);
    });
}

void QZBindingGameCenter::signInAnswered(CallbackID callback, std::shared_ptr<platform::GameNetworkSignInView> view,
                                         const platform::GameNetworkService::Error& error)
{
    // A view means the player must sign in by hand; when there is no root controller or it refuses
    // the screen, the screen is cancelled. In both cases the callback stays waiting, to be
    // answered by a later answer or by signInChanged.
    if (view) {
        // The player signs in by hand; the answer comes when the screen ends.
        std::shared_ptr<platform::ViewController> root = rootViewControllerFor(scriptView);
        if (!root || !root->presentViewController(view, true))
            view->cancel();
        return;
    }
    // Runs first so that authed already holds this outcome when the callback is told !authed.
    signInCompleted(error);
    // Only the first answer finds the callback still held.
    waitingSignIns_.erase(callback);
    callBack(callback, !authed);
}

void QZBindingGameCenter::signInChanged(const platform::GameNetworkService::Error& error)
{
    signInCompleted(error);
    // Moved out before calling back because the callbacks run script that may call authenticate
    // again and add to waitingSignIns_; the clear leaves the moved-from set empty for those
    // additions.
    std::set<CallbackID> waiting = std::move(waitingSignIns_);
    waitingSignIns_.clear();
    for (CallbackID callback : waiting)
        callBack(callback, !authed);
}

void QZBindingGameCenter::signInCompleted(const platform::GameNetworkService::Error& error)
{
    // error is treated as present or absent; an absent error means signed in.
    authed = !error;
    if (authed) {
        platform::Log::line("GameKit: Authed.");
        // Fills the achievement cache, so later reports compare against the network's percentages.
        loadAchievements();
    } else {
        platform::Log::line("GameKit: Auth failed: " + (error ? error->description : std::string()));
    }
    // Written only when it changes: a script asking again and again writes
    // nothing more.
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::standard();
    const platform::Value outcome = platform::Value::number(authed ? kAutoAuthSucceeded : kAutoAuthFailed);
    // Compared with the stored value first; a missing or different value is replaced.
    if (std::optional<platform::Value> stored = defaults->object(kAutoAuthKey); !stored || !(*stored == outcome))
        defaults->setObject(kAutoAuthKey, outcome);
    // Runs on every sign-in outcome, even when nothing was written.
    defaults->synchronize();
}

JSValueRef QZBindingGameCenter::_func_softAuthenticate(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // A missing or non-number stored value counts as unknown, so the first run signs in.
    int64_t stored = kAutoAuthUnknown;
    if (std::optional<platform::Value> value = platform::UserDefaults::standard()->object(kAutoAuthKey);
        value && value->isNumber())
        stored = QZCheckedInteger<int64_t>(value->asNumber());
    // Unknown or a past success signs in as authenticate does; any other stored number skips
    // sign-in.
    if (stored == kAutoAuthUnknown || stored == kAutoAuthSucceeded) {
        authenticate(context, argc, argv);
        return nullptr;
    }
    // Skipped sign-in answers the callback at once with error true, directly and without holding
    // it; a non-object first argument gets no answer.
    if (argc >= 1 && isObject(context, argv[0])) {
        platform::Log::line("GameKit: Skipping soft auth.");
        JSValueRef args[1] = {JSValueMakeBoolean(context, true)};
        if (scriptView)
            scriptView->invokeCallback(JSValueToObject(context, argv[0], nullptr), nullptr, 1, args);
    }
    return nullptr;
}

void QZBindingGameCenter::loadAchievements()
{
    std::weak_ptr<QZBindingGameCenter> weak = weakSelf();
    // Results are merged by identifier: listed achievements replace their cached entries, others
    // stay, and a failed load changes nothing.
    service().loadAchievements([weak](std::vector<platform::GameNetworkAchievement> list,
                                      const platform::GameNetworkService::Error& error) {
        std::shared_ptr<QZBindingGameCenter> self = weak.lock();
        if (!self || error)
            return;
        for (platform::GameNetworkAchievement& achievement : list)
            self->achievements[achievement.identifier] = std::move(achievement);
    });
}

JSValueRef QZBindingGameCenter::_get_authed(JSContextRef context)
{
    return JSValueMakeBoolean(context, authed);
}

// ---- Reports -------------------------------------------------------------------

JSValueRef QZBindingGameCenter::_func_reportScore(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Fewer than two arguments, or no sign-in, returns before the callback is held, so the script
    // gets no answer.
    if (argc < 2)
        return nullptr;
    if (!authed) {
        platform::Log::line("GameKit Error: Not authed. Can't report score.");
        return nullptr;
    }
    platform::GameNetworkScore score;
    score.leaderboardID = textOf(context, argv[0]);
    score.value = QZCheckedInteger<int64_t>(scriptValueToNumberFast(context, argv[1]));
    const CallbackID callback = argc >= 3 ? holdCallback(context, argv[2]) : 0;
    std::weak_ptr<QZBindingGameCenter> weak = weakSelf();
    // The error flag is true when the service reports a failure; an id of 0 makes the answer a
    // no-op.
    service().reportScores({score}, [weak, callback](const platform::GameNetworkService::Error& error) {
        if (std::shared_ptr<QZBindingGameCenter> self = weak.lock())
            self->callBack(callback, error.has_value());
    });
    return nullptr;
}

JSValueRef QZBindingGameCenter::_func_reportAchievement(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    reportAchievement(context, argc, argv, false);
    return nullptr;
}

JSValueRef QZBindingGameCenter::_func_reportAchievementAdd(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    reportAchievement(context, argc, argv, true);
    return nullptr;
}

// Reports only raises. With 40 cached, an increment of 30 sends 70, and one of 70 sends 100
// (capped). A plain report of 50 over 60 sends nothing. An achievement not yet cached is sent with
// the given percent as is, even when incrementing.
void QZBindingGameCenter::reportAchievement(JSContextRef context, size_t argc, const JSValueRef argv[], bool increment)
{
    if (argc < 2)
        return;
    if (!authed) {
        platform::Log::line("GameKit Error: Not authed. Can't report achievment.");
        return;
    }
    const std::string identifier = textOf(context, argv[0]);
    const float percent = QZCheckedFloat(scriptValueToNumberFast(context, argv[1]));
    // NaN is refused here because every comparison below would be false for it.
    if (std::isnan(percent)) {
        platform::Log::line("GameKit Error: the percentage of \"" + platform::Url::redactedOnOneLine(identifier) +
                            "\" is not a number.");
        return;
    }
    platform::GameNetworkAchievement sent{identifier, percent};
    std::optional<double> previous;
    // The cache is raised before sending, so a second report made before the answer compares
    // against the new value.
    if (auto cached = achievements.find(identifier); cached != achievements.end()) {
        double& current = cached->second.percentComplete;
        // A completed achievement sends nothing and its callback is neither held nor answered.
        if (current == 100)
            return;
        if (increment) {
            const double sum = current + percent;
            sent.percentComplete = sum < 100 ? sum : 100;
        } else if (!(percent > current)) {
            return;
        }
        // Kept for the rollback when the report fails.
        previous = current;
        current = sent.percentComplete;
        // Sends a copy of the cached entry, carrying its other fields, with the new percentage
        // already written into it.
        sent = cached->second;
    }
    // The network announces the report that completes it, once.
    sent.showsCompletionBanner = true;
    const CallbackID callback = argc >= 3 ? holdCallback(context, argv[2]) : 0;
    std::weak_ptr<QZBindingGameCenter> weak = weakSelf();
    // sent and previous are captured by value; the cache may change before the answer arrives.
    service().reportAchievements({sent}, [weak, sent, previous, callback](const platform::GameNetworkService::Error& error) {
        std::shared_ptr<QZBindingGameCenter> self = weak.lock();
        if (!self)
            return;
        // On failure the old value comes back only while the cache still holds this report's
        // percentage; a later report that changed it meanwhile is left as it is.
        auto cached = self->achievements.find(sent.identifier);
        if (!error) {
            // A later report may have raised it meanwhile.
            if (cached == self->achievements.end() || cached->second.percentComplete < sent.percentComplete)
                self->achievements[sent.identifier] = sent;
        } else if (cached != self->achievements.end() && cached->second.percentComplete == sent.percentComplete) {
            // Not sent, so not cached as sent: the next report tries again.
            if (previous)
                cached->second.percentComplete = *previous;
            else
                self->achievements.erase(cached);
        }
        // Answered after the cache update, whether or not the report went through.
        self->callBack(callback, error.has_value());
    });
}

// ---- Screens -------------------------------------------------------------------

JSValueRef QZBindingGameCenter::_func_showLeaderboard(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // A screen already up ignores further requests; a missing leaderboard argument does too.
    if (argc < 1 || viewIsActive)
        return nullptr;
    if (!authed) {
        platform::Log::line("GameKit Error: Not authed. Can't show leaderboard.");
        return nullptr;
    }
    showScreen(textOf(context, argv[0]));
    return nullptr;
}

JSValueRef QZBindingGameCenter::_func_showAchievements(JSContextRef, size_t, const JSValueRef[])
{
    if (viewIsActive)
        return nullptr;
    if (!authed) {
        platform::Log::line("GameKit Error: Not authed. Can't show achievements.");
        return nullptr;
    }
    showScreen(std::nullopt);
    return nullptr;
}

void QZBindingGameCenter::showScreen(std::optional<std::string> leaderboardID)
{
    // A leaderboard id opens that leaderboard; none opens the achievements.
    auto screen = std::make_shared<platform::GameNetworkViewController>();
    screen->setViewState(leaderboardID ? platform::GameNetworkViewController::Leaderboards
                                       : platform::GameNetworkViewController::Achievements);
    screen->setLeaderboardID(leaderboardID.value_or(""));
    screen->setService(&service());
    // The screen gets only a weak reference to the binding as its delegate.
    screen->setDelegate(std::weak_ptr<QZBindingGameCenter>(weakSelf()));
    std::shared_ptr<platform::ViewController> root = rootViewControllerFor(scriptView);
    // Set only when a root controller exists and accepts the screen;
    // gameNetworkViewControllerDidFinish clears it.
    viewIsActive = root && root->presentViewController(screen, true);
    // Refused, the screen never reports done: no flag left set for good.
    if (!viewIsActive)
        platform::Log::line("GameKit Error: the screen could not be shown.");
}

void QZBindingGameCenter::gameNetworkViewControllerDidFinish(platform::GameNetworkViewController& controller)
{
    // Dismissed through whoever presented it, when there is one; the flag is cleared either way.
    if (platform::ViewController* presenter = controller.presentingViewController())
        presenter->dismissViewController(true);
    viewIsActive = false;
}

// ---- Players and scores ----------------------------------------------------------

platform::Value QZBindingGameCenter::playerRecord(const platform::GameNetworkPlayer& player)
{
    // Record shape shared by loadFriends, loadPlayers and getLocalPlayerInfo.
    return platform::Value::dictionary({{"alias", platform::Value::string(player.alias)},
                                        {"displayName", platform::Value::string(player.displayName)},
                                        {"playerID", platform::Value::string(player.playerID)},
                                        {"isFriend", platform::Value::boolean(player.isFriend)}});
}

platform::Value QZBindingGameCenter::scoreRecord(const platform::GameNetworkScore& score,
                                                 const platform::GameNetworkPlayer* player)
{
    // value and rank are passed to script as doubles.
    platform::Value::Dictionary record{{"category", platform::Value::string(score.leaderboardID)},
                                       {"date", platform::Value::date(score.date)},
                                       {"formattedValue", platform::Value::string(score.formattedValue)},
                                       {"value", platform::Value::number(static_cast<double>(score.value))},
                                       {"rank", platform::Value::number(static_cast<double>(score.rank))}};
    // A player the network did not return: the record has what it knows.
    if (player)
        record["player"] = playerRecord(*player);
    return platform::Value::dictionary(std::move(record));
}

void QZBindingGameCenter::reportPlayers(const std::vector<std::string>& playerIDs, CallbackID callback,
                                        RecordsOfPlayers records)
{
    // The record builder moves into the completion, and the same callback id answers with its
    // records as data.
    auto answer = [callback, records = std::move(records)](QZBindingGameCenter& self,
                                                          const std::vector<platform::GameNetworkPlayer>& players) {
        self.callBack(callback, false, records(players));
    };
    // A failed player load answers error true with no data through answering.
    service().loadPlayers(playerIDs, answering<std::vector<platform::GameNetworkPlayer>>(callback, std::move(answer)));
}

platform::Value QZBindingGameCenter::playerRecords(const std::vector<platform::GameNetworkPlayer>& players)
{
    platform::Value::Array records;
    // Records keep the order in which the service returned the players.
    for (const platform::GameNetworkPlayer& player : players)
        records.push_back(playerRecord(player));
    return platform::Value::array(std::move(records));
}

JSValueRef QZBindingGameCenter::_func_loadFriends(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1 || !isObject(context, argv[0]))
        return nullptr;
    if (!authed) {
        platform::Log::line("GameKit Error: Not authed. Can't load Friends.");
        return nullptr;
    }
    // Held only after the checks, so an early return holds nothing.
    const CallbackID callback = holdCallback(context, argv[0]);
    // Two steps, friend ids then their players, share one callback id; it is answered once, with
    // an error after either step or with the records at the end.
    service().loadFriendIDs(answering<std::vector<std::string>>(
        callback, [callback](QZBindingGameCenter& self, const std::vector<std::string>& playerIDs) {
            self.reportPlayers(playerIDs, callback, playerRecords);
        }));
    return nullptr;
}

JSValueRef QZBindingGameCenter::_func_loadPlayers(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 2 || !isObject(context, argv[1]))
        return nullptr;
    if (!authed) {
        platform::Log::line("GameKit Error: Not authed. Can't load Players.");
        return nullptr;
    }
    // Anything but an array returns without answering; items that are not strings are dropped from
    // the list.
    std::optional<platform::Value> list = scriptValueToNativeObject(context, argv[0]);
    if (!list || !list->isArray())
        return nullptr;
    std::vector<std::string> playerIDs;
    for (const platform::Value& item : list->asArray()) {
        if (item.isString())
            playerIDs.push_back(item.asString());
    }
    // The callback was checked to be an object above, so it is held here.
    reportPlayers(playerIDs, holdCallback(context, argv[1]), playerRecords);
    return nullptr;
}

JSValueRef QZBindingGameCenter::_func_loadScores(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 4 || !isObject(context, argv[3]))
        return nullptr;
    if (!authed) {
        platform::Log::line("GameKit Error: Not authed. Can't load Scores.");
        return nullptr;
    }
    platform::GameNetworkService::ScoreRequest request;
    request.leaderboardID = textOf(context, argv[0]);
    request.rangeStart = QZCheckedInteger<int32_t>(scriptValueToNumberFast(context, argv[1]));
    request.rangeLength = QZCheckedInteger<int32_t>(scriptValueToNumberFast(context, argv[2]));
    const CallbackID callback = holdCallback(context, argv[3]);
    // Scores lead to their players' ids, then to one record per score in score order.
    auto withPlayers = [callback](QZBindingGameCenter& self, const std::vector<platform::GameNetworkScore>& scores) {
        std::vector<std::string> playerIDs;
        for (const platform::GameNetworkScore& score : scores)
            playerIDs.push_back(score.playerID);
        // Scores are copied into the builder because it runs after the player load answers.
        self.reportPlayers(playerIDs, callback, [scores](const std::vector<platform::GameNetworkPlayer>& players) {
            platform::Value::Array records;
            for (const platform::GameNetworkScore& score : scores) {
                const platform::GameNetworkPlayer* player = nullptr;
                // A plain scan of the loaded players for each score; the last match wins, and a
                // score whose player was not returned gets a record without "player".
                for (const platform::GameNetworkPlayer& loaded : players) {
                    if (loaded.playerID == score.playerID)
                        player = &loaded;
                }
                records.push_back(scoreRecord(score, player));
            }
            return platform::Value::array(std::move(records));
        });
    };
    service().loadScores(request, answering<std::vector<platform::GameNetworkScore>>(callback, std::move(withPlayers)));
    return nullptr;
}

JSValueRef QZBindingGameCenter::_func_getLocalPlayerInfo(JSContextRef context, size_t, const JSValueRef[])
{
    // Without sign-in the script gets no value, only the log line.
    if (!authed) {
        platform::Log::line("GameKit Error: Not authed. Can't get Player info.");
        return nullptr;
    }
    // Answered at once from the service's local player, with no callback.
    return nativeObjectToScriptValue(context, playerRecord(service().localPlayer()));
}

namespace {
// Script names of the binding's methods; authed is exposed as a read-only property.
constexpr QZBindingMember kQZBindingGameCenterMembers[] = {
    QZFunction<&QZBindingGameCenter::_func_authenticate>("authenticate"),
    QZFunction<&QZBindingGameCenter::_func_softAuthenticate>("softAuthenticate"),
    QZFunction<&QZBindingGameCenter::_func_reportScore>("reportScore"),
    QZFunction<&QZBindingGameCenter::_func_showLeaderboard>("showLeaderboard"),
    QZFunction<&QZBindingGameCenter::_func_showAchievements>("showAchievements"),
    QZFunction<&QZBindingGameCenter::_func_reportAchievement>("reportAchievement"),
    QZFunction<&QZBindingGameCenter::_func_reportAchievementAdd>("reportAchievementAdd"),
    QZFunction<&QZBindingGameCenter::_func_loadFriends>("loadFriends"),
    QZFunction<&QZBindingGameCenter::_func_loadPlayers>("loadPlayers"),
    QZFunction<&QZBindingGameCenter::_func_loadScores>("loadScores"),
    QZFunction<&QZBindingGameCenter::_func_getLocalPlayerInfo>("getLocalPlayerInfo"),
    QZReadOnlyProperty<&QZBindingGameCenter::_get_authed>("authed"),
};
} // namespace

// The script class is named GameCenter and derives from the base binding's class info;
// QZMakeBinding makes its instances.
const QZBindingClassInfo QZBindingGameCenter::classInfo = {"GameCenter", &QZBindingBase::classInfo, kQZBindingGameCenterMembers,
                                                           &QZMakeBinding<QZBindingGameCenter>};
