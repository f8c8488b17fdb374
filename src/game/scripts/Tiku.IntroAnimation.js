// The title intro on white, fitted to the screen by its safe frame; it ends
// in the menu when the animation is over or at the first lifted finger.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};
    var K4 = global.K4;
    var PIXI = global.PIXI;

    var kAsset = 'resources/spine/Tiku_introAnimation.json';

    Tiku.IntroAnimation = function () {
        this.m_spine = null;
        this.m_container = null;
        this.m_leaving = false;
        K4.Scene.call(this, 'IntroAnimation');
        this.setBackgroundColor(0xFFFFFF);
    };

    Tiku.IntroAnimation.prototype = Object.create(K4.Scene.prototype);
    Tiku.IntroAnimation.prototype.constructor = Tiku.IntroAnimation;
    Tiku.IntroAnimation.prototype.assetsToLoad = [kAsset];

    // A skeleton that could not be loaded (its loader named the file) leaves
    // the scene empty, and the menu follows at once.
    Tiku.IntroAnimation.prototype.onLoaded = function () {
        if (!PIXI.AnimCache[kAsset])
            return;
        var manager = K4.SceneManager.sharedInstance;
        var width = manager.canvasWidth;
        var height = manager.canvasHeight;

        var spine = this.m_spine = new PIXI.Spine(kAsset);
        spine.autoUpdate = false;
        var container = this.m_container = new PIXI.DisplayObjectContainer();
        container.addChild(spine);
        // The safe frame's pose is what must fit on every screen.
        spine.state.setAnimationByName(0, 'Safe_frame', false);
        spine.update(0);
        var bounds = spine.getLocalBounds();
        spine.position.set(-bounds.x, -bounds.y);
        var scale = width < height ? width / container.width : height / container.height;
        container.scale.set(scale, scale);
        container.position.set(width / 2 - 0.5 * container.width, 0.5 * (height - container.height));
        spine.state.setAnimationByName(0, 'Intro_animation', false);
        // The intro is first drawn in the frame whose update ended the logo,
        // before its own first update: that frame shows the animation's
        // first pose, not the safe frame's.
        spine.update(0);
        this.addChild(container);
    };

    Tiku.IntroAnimation.prototype.update = function (dt) {
        if (this.m_spine)
            this.m_spine.update(dt);
        if (!this.m_spine || !this.m_spine.state.getCurrent(0))
            this.showMenu();
    };

    Tiku.IntroAnimation.prototype.onEnter = function () {
        K4.Scene.prototype.onEnter.call(this);
        K4.SceneManager.sharedInstance.inputManager.addTarget(this, 0);
    };

    Tiku.IntroAnimation.prototype.onExit = function () {
        K4.SceneManager.sharedInstance.inputManager.removeTarget(this);
        K4.Scene.prototype.onExit.call(this);
    };

    Tiku.IntroAnimation.prototype.pointerInputEnded = function () {
        this.showMenu();
    };

    // Once: a lifted finger and the animation's end may come in one frame.
    Tiku.IntroAnimation.prototype.showMenu = function () {
        if (this.m_leaving)
            return;
        this.m_leaving = true;
        var menu = new K4.GUIScene('resources/gui/Tiku_menu.json', 'MainMenu',
            { fonts: 'resources/fonts', atlases: 'resources/graphics/atlases' });
        K4.SceneManager.sharedInstance.replaceRunningScene(menu);
    };

    Tiku.IntroAnimation.prototype.destroy = function () {
        K4.Scene.prototype.destroy.call(this);
        new K4.AssetCache().unloadAsset(kAsset);
    };
}(this));
