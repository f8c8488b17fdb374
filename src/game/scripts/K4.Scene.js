// A stage that preloads its assets, is updated and drawn by the scene
// manager while it runs, and enters and exits its children with itself.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var PIXI = global.PIXI;

    K4.Scene = function (name, interactive) {
        PIXI.Stage.call(this, 0x000000, interactive || true);
        this.name = name;
        this.m_loaded = false;
        this.m_running = false;
        this.m_loader = null;
        this.updateLoaded = null;

        var toLoad = new K4.AssetCache().filterLoadedAssets(this.assetsToLoad);
        if (toLoad.length === 0) {
            this.onInitialLoadComplete();
            return;
        }
        this.m_loader = new PIXI.AssetLoader(toLoad);
        this.m_loader.onProgress = this.onInitialLoadProgress.bind(this);
        this.m_loader.onComplete = this.onInitialLoadComplete.bind(this);
        this.m_loader.load();
    };

    K4.Scene.prototype = Object.create(PIXI.Stage.prototype);
    K4.Scene.prototype.constructor = K4.Scene;

    Object.defineProperty(K4.Scene.prototype, 'name', {
        get: function () { return this.m_name; },
        set: function (name) { this.m_name = name || 'unnamed_scene'; }
    });
    Object.defineProperty(K4.Scene.prototype, 'loaded', { get: function () { return this.m_loaded; } });
    Object.defineProperty(K4.Scene.prototype, 'running', { get: function () { return this.m_running; } });

    // Subclasses list their assets either by assigning the list to their
    // prototype or by defining their own getter.
    Object.defineProperty(K4.Scene.prototype, 'assetsToLoad', {
        get: function () { return this.m_assetsToLoad || []; },
        set: function (list) { this.m_assetsToLoad = list; },
        configurable: true
    });

    // Over the children of the moment: a child may take a sibling out while
    // it enters (the best-score label takes out an icon), which must not
    // make the loop skip the next one.
    K4.Scene.makeChildrenPerformMethod = function (children, method) {
        if (!children)
            return;
        var list = children.slice();
        for (var i = 0; i < list.length; ++i) {
            if (list[i])
                K4.Node.performOnChild(list[i], method);
        }
    };

    K4.Scene.prototype.onInitialLoadProgress = function (loader) {
        new K4.AssetCache().registerAsset(loader);
        this.onLoadProgress(loader);
    };

    K4.Scene.prototype.onInitialLoadComplete = function () {
        this.onLoaded();
        this.m_loaded = true;
        this.updateLoaded = this.update;
        var manager = K4.SceneManager.sharedInstance;
        if (!this.m_running && manager && manager.runningScene === this)
            this.onEnter();
    };

    K4.Scene.prototype.onLoadProgress = function (loader) {};
    K4.Scene.prototype.onLoaded = function () {};

    K4.Scene.prototype.onEnter = function () {
        this.m_running = true;
        if (this.m_loaded)
            K4.Scene.makeChildrenPerformMethod(this.children, 'onEnter');
    };

    K4.Scene.prototype.onExit = function () {
        this.m_running = false;
        if (this.m_loaded)
            K4.Scene.makeChildrenPerformMethod(this.children, 'onExit');
    };

    K4.Scene.prototype.addChildAt = function (child, index) {
        PIXI.Stage.prototype.addChildAt.call(this, child, index);
        if (this.m_loaded && this.m_running)
            K4.Node.performOnChild(child, 'onEnter');
    };

    K4.Scene.prototype.removeChild = function (child) {
        if (this.m_loaded && this.m_running)
            K4.Node.performOnChild(child, 'onExit');
        return PIXI.Stage.prototype.removeChild.call(this, child);
    };

    K4.Scene.prototype.destroy = function () {
        if (this.m_loaded && this.m_running)
            this.onExit();
        K4.Scene.makeChildrenPerformMethod(this.children, 'destroy');
        for (var i = this.children.length - 1; i >= 0; --i)
            this.removeChild(this.children[i]);
        this.m_loader = null;
        // The renderer gave the stage's interaction manager listeners on the
        // screen canvas when it first drew it; they would keep every scene
        // ever shown (and each gets every later touch).
        if (this.interactionManager)
            this.interactionManager.removeEvents();
    };
}(this));
