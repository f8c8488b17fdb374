#pragma once

#include "host/QZBindingBase.h"
#include "host/QZProtectedValue.h"
#include "platform/gamenetwork/GameNetworkRecords.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gamenetwork/GameNetworkViewControllerDelegate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
class GameNetworkSignInView;
class Value;
} // namespace platform

// The script's game network: sign-in (remembered under
// "QZGameCenter.AutoAuth" so a soft sign-in can skip a player who failed
// last time), score and achievement reports with a local achievement cache,
// the network's leaderboard and achievement screens, and friends, players
// and scores as plain records. Callbacks get (error) or (error, data); each
// is protected from the call that takes it until it has been called, and
// one whose script view is gone by then is only let go of.
class QZBindingGameCenter : public QZBindingBase, public platform::GameNetworkViewControllerDelegate {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    // The stored outcomes of the last sign-in.
    enum AutoAuth : int64_t { kAutoAuthUnknown = 0, kAutoAuthFailed = 1, kAutoAuthSucceeded = 2 };

    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void detachFromScriptObject() override;

    JSValueRef _func_authenticate(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_softAuthenticate(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_reportScore(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_showLeaderboard(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_showAchievements(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_reportAchievement(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_reportAchievementAdd(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_loadFriends(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_loadPlayers(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_loadScores(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getLocalPlayerInfo(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _get_authed(JSContextRef context);

    // The network's screen is done: it goes, and another may be shown.
    void gameNetworkViewControllerDidFinish(platform::GameNetworkViewController& controller) override;

    // Where the binding reaches the network; the shared service unless set
    // (tests).
    static void setService(platform::GameNetworkService* service);

    // The achievement cache (tests).
    const std::map<std::string, platform::GameNetworkAchievement>& cachedAchievements() const { return achievements; }
    bool isViewActive() const { return viewIsActive; }

private:
    using CallbackID = uint64_t;
    static platform::GameNetworkService& service();
    std::weak_ptr<QZBindingGameCenter> weakSelf();

    // Protects a callback until it is called; 0 for none.
    CallbackID holdCallback(JSContextRef context, JSValueRef callback);
    // Calls the held callback with (error) or, with data, (error, data) and
    // lets go of it; (error, undefined) when data is wanted but missing.
    void callBack(CallbackID id, bool error);
    void callBack(CallbackID id, bool error, const std::optional<platform::Value>& data);
    void invoke(CallbackID id, size_t argc, bool error, const std::optional<platform::Value>* data);
    // The network's completion for a held callback that wants data: nothing
    // once the binding is gone, the error answer on an error, else
    // success(binding, results).
    template <typename Results, typename Success>
    auto answering(CallbackID callback, Success success);

    void authenticate(JSContextRef context, size_t argc, const JSValueRef argv[]);
    void signInAnswered(CallbackID callback, std::shared_ptr<platform::GameNetworkSignInView> view,
                        const platform::GameNetworkService::Error& error);
    void signInChanged(const platform::GameNetworkService::Error& error);
    // What every sign-in answer and change does to this object.
    void signInCompleted(const platform::GameNetworkService::Error& error);
    void loadAchievements();
    void reportAchievement(JSContextRef context, size_t argc, const JSValueRef argv[], bool increment);
    void showScreen(std::optional<std::string> leaderboardID);
    // Loads the players and gives the callback the records made of them.
    using RecordsOfPlayers = std::function<platform::Value(const std::vector<platform::GameNetworkPlayer>&)>;
    void reportPlayers(const std::vector<std::string>& playerIDs, CallbackID callback, RecordsOfPlayers records);
    static platform::Value playerRecords(const std::vector<platform::GameNetworkPlayer>& players);

    static platform::Value playerRecord(const platform::GameNetworkPlayer& player);
    static platform::Value scoreRecord(const platform::GameNetworkScore& score,
                                       const platform::GameNetworkPlayer* player);

    bool authed = false;
    bool viewIsActive = false;
    std::map<std::string, platform::GameNetworkAchievement> achievements;

    std::map<CallbackID, QZProtectedValue> callbacks_;
    CallbackID nextCallback_ = 1;
    // Made at the first authenticate call and held while the binding lives:
    // one listener however many calls, so that a change reaches this object
    // once.
    std::shared_ptr<platform::GameNetworkService::AuthenticateHandler> signInListener_;
    // The callbacks of sign-ins not answered yet: the first change that
    // comes answers them too.
    std::set<CallbackID> waitingSignIns_;
};
