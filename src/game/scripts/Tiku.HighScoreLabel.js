// The best score on the menu and game-over screens. A new best is stored,
// reported to the leaderboard and marked with a pulsing icon in place of the
// plain one.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};
    var K4 = global.K4;
    var K4TTF = global.K4TTF;

    var kBestIcon = 'Menu_bestScore_icon';
    var kNewBestIcon = 'Menu_new_bestScore_icon';

    Tiku.HighScoreLabel = function (box, text, fontFile, fontSize) {
        this.m_newBest = null;
        this.m_lastUpdateTime = null;
        K4TTF.Label.call(this, box, null, fontFile, fontSize);
    };

    Tiku.HighScoreLabel.prototype = Object.create(K4TTF.Label.prototype);
    Tiku.HighScoreLabel.prototype.constructor = Tiku.HighScoreLabel;

    // The node of an element of the running scene's layout, or null.
    function layoutElement(name) {
        var scene = K4.SceneManager().runningScene;
        var layout = scene && scene.layout;
        var entry = layout && layout.elements ? layout.elements[name] : null;
        return entry ? entry.element : null;
    }

    // The label enters again each time its scene does (a pushed settings
    // scene popped, for one): an icon already taken out stays out.
    function takeOut(node) {
        if (node && node.parent)
            node.parent.removeChild(node);
    }

    Tiku.HighScoreLabel.prototype.onEnter = function () {
        if (K4TTF.Label.prototype.onEnter)
            K4TTF.Label.prototype.onEnter.call(this);
        var best = global.g_tikuHighScore;
        this.text = Tiku.formatScore(best);

        var storage = K4.SceneManager().storage;
        var key = Tiku.bundleIdentifier + '.highScore';
        var stored = storage.wholeNumberForKey(key, null);
        if (stored === null ? best > 0 : stored < best) {
            storage.setIntForKey(key, best);
            takeOut(layoutElement(kBestIcon));
            var mark = layoutElement(kNewBestIcon);
            if (mark)
                this.m_newBest = { node: mark, baseScale: mark.scale.x, time: 0, amplitude: 0.1 };
        } else {
            takeOut(layoutElement(kNewBestIcon));
        }

        var handler = global.K4GameCenterHandler && global.K4GameCenterHandler.instance;
        if (handler)
            handler.reportScore(best, Tiku.bundleIdentifier + '.highScores');
    };

    // The renderer calls this every frame; the pulse runs on the wall clock.
    Tiku.HighScoreLabel.prototype.updateTransform = function () {
        var now = Date.now();
        var step = this.m_lastUpdateTime === null ? 0 : (now - this.m_lastUpdateTime) / 1000;
        this.m_lastUpdateTime = now;
        this.update(step);
        K4TTF.Label.prototype.updateTransform.call(this);
    };

    Tiku.HighScoreLabel.prototype.update = function (step) {
        var mark = this.m_newBest;
        if (!mark)
            return;
        mark.time += 4 * step;
        var scale = mark.baseScale * (1 + mark.amplitude * Math.sin(mark.time));
        mark.node.scale.set(scale, scale);
    };

    Tiku.HighScoreLabel.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        K4TTF.Label.createK4GUIClassInstance(Tiku.HighScoreLabel, layout, element, rect, callbacks, completion);
    };
}(this));
