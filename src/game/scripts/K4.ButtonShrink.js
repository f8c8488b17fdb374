// A button that shrinks about its centre while pressed.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var PIXI = global.PIXI;

    K4.ButtonShrink = function (name, content) {
        K4.Button.call(this, name, content);
        this.shrinkScale = 0.9;
        this.m_originalScale = new PIXI.Point(1, 1);
    };

    K4.ButtonShrink.prototype = Object.create(K4.Button.prototype);
    K4.ButtonShrink.prototype.constructor = K4.ButtonShrink;

    // Also the pressed setter of the shrinking switch: the scale changes
    // before the pressed or unpressed event goes out.
    K4.ButtonShrink.setPressed = function (button, pressed) {
        if (pressed && !button.m_pressed) {
            button.m_originalScale = new PIXI.Point(button.scale.x, button.scale.y);
            button.scale.set(button.m_originalScale.x * button.shrinkScale, button.m_originalScale.y * button.shrinkScale);
        } else if (!pressed && button.m_pressed) {
            button.scale.set(button.m_originalScale.x, button.m_originalScale.y);
        }
        K4.Button.setPressed(button, pressed);
    };

    K4.ButtonShrink.pressedProperty = {
        get: function () { return this.m_pressed; },
        set: function (pressed) { K4.ButtonShrink.setPressed(this, pressed); },
        configurable: true
    };
    Object.defineProperty(K4.ButtonShrink.prototype, 'pressed', K4.ButtonShrink.pressedProperty);

    K4.ButtonShrink.applyShrinkScale = function (button, misc) {
        button.shrinkScale = misc.shrinkScale !== undefined ? misc.shrinkScale : 0.9;
    };

    K4.ButtonShrink.prototype.applyMiscOptions = function (misc, layout) {
        K4.Button.prototype.applyMiscOptions.call(this, misc, layout);
        K4.ButtonShrink.applyShrinkScale(this, misc);
    };

    K4.ButtonShrink.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        K4.Button.createK4GUIClassInstance(K4.ButtonShrink, layout, element, rect, callbacks, completion);
    };
    K4.ButtonShrink.createK4GUIClassInstance = K4.Button.createK4GUIClassInstance;
}(this));
