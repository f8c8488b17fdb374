// A stage that preloads its assets, is updated and drawn by the scene
// manager while it runs, and enters and exits its children with itself.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var PIXI = global.PIXI;

    K4.Scene = function (name, interactive) {
        PIXI.Stage.call(this, 0x000000, interactive || true);
        ignoreTouchesBegunElsewhere(this.interactionManager);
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
        var loader = this.m_loader = new PIXI.AssetLoader(toLoad);
        loader.loadersByType.json = K4.DataLoader;
        loader.onProgress = this.onInitialLoadProgress.bind(this);
        loader.onComplete = this.onInitialLoadComplete.bind(this);
        loadCountingFailures(loader);
    };

    // The library's asset loader waits only for "loaded": one file missing or
    // damaged would hold the scene for ever. A failed asset, which its loader
    // has named, counts as done, and the scene goes on without it.
    function loadCountingFailures(assets) {
        assets.loadCount = assets.assetURLs.length;
        assets.assetURLs.forEach(function (url) {
            var type = url.split('?').shift().split('.').pop().toLowerCase();
            var Loader = assets.loadersByType[type];
            if (!Loader)
                throw new Error(type + ' is an unsupported file type');
            var loader = new Loader(url, assets.crossorigin);
            var counted = false;
            var count = function () {
                if (counted)
                    return;
                counted = true;
                assets.onAssetLoaded(loader);
            };
            loader.on('loaded', count);
            loader.on('error', count);
            loader.load();
        });
    }

    // Every stage's interaction manager listens to the screen canvas from its
    // first drawing on, and it knows only the touches that began since then:
    // a finger put down in one scene and lifted (or moved) in the next would
    // make the library read a touch it never recorded. Such touches are left
    // out; the scene's own input goes through the input manager anyway.
    function ignoreTouchesBegunElsewhere(interaction) {
        ['onTouchMove', 'onTouchEnd'].forEach(function (name) {
            var handle = interaction[name];
            interaction[name] = function (event) {
                var changed = event && event.changedTouches ? event.changedTouches : [];
                var known = [];
                for (var i = 0; i < changed.length; ++i) {
                    if (changed[i] && interaction.touches[changed[i].identifier])
                        known.push(changed[i]);
                }
                if (!known.length)
                    return;
                if (known.length === changed.length) {
                    handle(event);
                    return;
                }
                var filtered = Object.create(event);
                Object.defineProperty(filtered, 'changedTouches', { value: known });
                handle(filtered);
            };
        });
    }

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
        if (!loader.failed)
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
        // ever shown (and each would hear every later touch).
        if (this.interactionManager)
            this.interactionManager.removeEvents();
    };
}(this));
