// The last game's score on the game-over screen.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};
    var K4TTF = global.K4TTF;

    // A score as the labels show it: at least three digits.
    Tiku.formatScore = function (score) {
        var text = String(score);
        while (text.length < 3)
            text = '0' + text;
        return text;
    };

    // The caption of the layout is not shown; the text comes on entering.
    Tiku.ScoreLabel = function (box, text, fontFile, fontSize) {
        K4TTF.Label.call(this, box, null, fontFile, fontSize);
    };

    Tiku.ScoreLabel.prototype = Object.create(K4TTF.Label.prototype);
    Tiku.ScoreLabel.prototype.constructor = Tiku.ScoreLabel;

    Tiku.ScoreLabel.prototype.onEnter = function () {
        if (K4TTF.Label.prototype.onEnter)
            K4TTF.Label.prototype.onEnter.call(this);
        this.text = Tiku.formatScore(global.g_tikuCurrentScore);
    };

    Tiku.ScoreLabel.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        K4TTF.Label.createK4GUIClassInstance(Tiku.ScoreLabel, layout, element, rect, callbacks, completion);
    };
}(this));
