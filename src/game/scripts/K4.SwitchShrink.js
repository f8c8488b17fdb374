// A switch that shrinks about its centre while pressed.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var PIXI = global.PIXI;

    K4.SwitchShrink = function (name, content) {
        K4.Switch.call(this, name, content);
        this.shrinkScale = 0.9;
        this.m_originalScale = new PIXI.Point(1, 1);
    };

    K4.SwitchShrink.prototype = Object.create(K4.Switch.prototype);
    K4.SwitchShrink.prototype.constructor = K4.SwitchShrink;

    Object.defineProperty(K4.SwitchShrink.prototype, 'pressed', K4.ButtonShrink.pressedProperty);

    K4.SwitchShrink.prototype.applyMiscOptions = function (misc, layout) {
        K4.Switch.prototype.applyMiscOptions.call(this, misc, layout);
        K4.ButtonShrink.applyShrinkScale(this, misc);
    };

    K4.SwitchShrink.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        K4.Button.createK4GUIClassInstance(K4.SwitchShrink, layout, element, rect, callbacks, completion);
    };
}(this));
