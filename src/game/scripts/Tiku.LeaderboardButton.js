// The leaderboard button is active while the player is signed in to the game
// network or can be shown the sign-in view, and follows status updates while
// its scene runs.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};
    var K4 = global.K4;

    var kStatusUpdated = 'K4GameCenterStatusUpdated';

    Tiku.LeaderboardButton = function (name, content) {
        this.m_statusRoute = null;
        K4.ButtonShrink.call(this, name, content);
    };

    Tiku.LeaderboardButton.prototype = Object.create(K4.ButtonShrink.prototype);
    Tiku.LeaderboardButton.prototype.constructor = Tiku.LeaderboardButton;

    function dropRoute(button) {
        if (button.m_statusRoute !== null) {
            K4.SceneManager().eventCenter.off(button.m_statusRoute);
            button.m_statusRoute = null;
        }
    }

    // A button enters when it is added and again with its scene; it keeps
    // one route.
    Tiku.LeaderboardButton.prototype.onEnter = function () {
        K4.ButtonShrink.prototype.onEnter.call(this);
        this.checkGameCenterStatus();
        dropRoute(this);
        this.m_statusRoute = K4.SceneManager().eventCenter.on(kStatusUpdated, this.checkGameCenterStatus.bind(this));
    };

    Tiku.LeaderboardButton.prototype.onExit = function () {
        K4.ButtonShrink.prototype.onExit.call(this);
        dropRoute(this);
    };

    Tiku.LeaderboardButton.prototype.checkGameCenterStatus = function () {
        var handler = global.K4GameCenterHandler && global.K4GameCenterHandler.instance;
        this.active = !!(handler && (handler.isLoggedIn || handler.canDoLogin));
    };

    Tiku.LeaderboardButton.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        K4.ButtonShrink.createK4GUIClassInstance(Tiku.LeaderboardButton, layout, element, rect, callbacks,
            completion);
    };
}(this));
