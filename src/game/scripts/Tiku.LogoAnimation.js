// The maker's logo on white: one skeleton animation, played once. The intro
// is made as soon as the logo has loaded, so its assets load meanwhile.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};
    var K4 = global.K4;
    var PIXI = global.PIXI;

    var kAsset = 'resources/spine/Vorla_introAnimation.json';

    Tiku.LogoAnimation = function () {
        this.m_spine = null;
        this.m_container = null;
        this.m_introAnimation = null;
        this.m_firstFrameDone = false;
        K4.Scene.call(this, 'LogoAnimation');
        this.setBackgroundColor(0xFFFFFF);
    };

    Tiku.LogoAnimation.prototype = Object.create(K4.Scene.prototype);
    Tiku.LogoAnimation.prototype.constructor = Tiku.LogoAnimation;
    Tiku.LogoAnimation.prototype.assetsToLoad = [kAsset];

    // The design is 1080 x 1920 portrait; a landscape screen fits by height.
    function designScale(width, height) {
        return height < width ? height / 1920 : width / 1080;
    }

    // Without its skeleton (its loader named the file) the logo scene shows
    // nothing and hands over to the intro at its first update.
    Tiku.LogoAnimation.prototype.onLoaded = function () {
        if (!PIXI.AnimCache[kAsset]) {
            this.m_introAnimation = new Tiku.IntroAnimation();
            return;
        }
        var manager = K4.SceneManager.sharedInstance;
        var width = manager.canvasWidth;
        var height = manager.canvasHeight;
        var scale = designScale(width, height);

        var spine = this.m_spine = new PIXI.Spine(kAsset);
        spine.autoUpdate = false;
        spine.state.setAnimationByName(0, 'Vorla_iconAnimation', false);
        // The first frame draws before the first update moves the
        // animation on: it shows the animation's first pose, not the
        // skeleton's set-up pose, and the bounds are those of that pose.
        spine.update(0);
        var container = this.m_container = new PIXI.DisplayObjectContainer();
        container.addChild(spine);
        container.scale.set(scale, scale);
        var bounds = spine.getLocalBounds();
        spine.position.set(-bounds.x, -bounds.y);
        container.position.set(width / 2 - 0.5 * container.width, 0.45 * (height - container.height));
        this.addChild(container);

        this.m_introAnimation = new Tiku.IntroAnimation();
    };

    Tiku.LogoAnimation.prototype.update = function (dt) {
        // The first frame after loading may carry the whole loading time.
        if (!this.m_firstFrameDone) {
            this.m_firstFrameDone = true;
            return;
        }
        if (this.m_spine)
            this.m_spine.update(dt);
        if (!this.m_spine || !this.m_spine.state.getCurrent(0))
            K4.SceneManager.sharedInstance.replaceRunningScene(this.m_introAnimation);
    };

    Tiku.LogoAnimation.prototype.destroy = function () {
        K4.Scene.prototype.destroy.call(this);
        new K4.AssetCache().unloadAsset(kAsset);
    };
}(this));
