// A scene made from one layout file. It counts as loaded once both its own
// (empty) preload and the layout import have finished; the layout file stays
// in the asset cache, so the next scene of the same file imports at once.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var K4GUI = global.K4GUI;

    K4.GUIScene = function (layoutPath, sceneName, assetPaths) {
        var manager = K4.SceneManager();
        this.m_contentSize = manager.canvasSize;
        this.m_assetPaths = assetPaths || {};
        this.m_sceneLoaded = false;
        this.m_layoutLoaded = false;
        this.m_layout = null;
        this.m_layoutPath = layoutPath;
        K4.Scene.call(this, sceneName);

        var assetCache = new K4.AssetCache();
        var cached = assetCache.cache.hasOwnProperty(layoutPath) ? assetCache.cache[layoutPath] : null;
        this.m_callbacks = this.makeCallbacks(!!cached);
        if (cached) {
            K4GUI.Importer.layoutFromDescriptor(cached.json, global, this.m_callbacks);
            return;
        }
        var self = this;
        K4GUI.Importer.loadJSON(layoutPath, function (loader) {
            if (!self.m_callbacks)
                return;
            if (!loader) {
                self.m_callbacks.onLayoutLoaded(null);
                return;
            }
            assetCache.registerAsset(loader);
            K4GUI.Importer.layoutFromDescriptor(loader.json, global, self.m_callbacks);
        });
    };

    K4.GUIScene.prototype = Object.create(K4.Scene.prototype);
    K4.GUIScene.prototype.constructor = K4.GUIScene;

    Object.defineProperty(K4.GUIScene.prototype, 'layout', { get: function () { return this.m_layout; } });
    Object.defineProperty(K4.GUIScene.prototype, 'assetPaths', {
        get: function () { return this.m_assetPaths; },
        set: function (paths) { this.m_assetPaths = paths; }
    });

    function extensionOf(path) {
        return path.substring(path.lastIndexOf('.') + 1);
    }

    // With the layout file cached its atlas was loaded with it, so the
    // import need not fetch it again.
    K4.GUIScene.prototype.makeCallbacks = function (layoutCached) {
        var callbacks = new K4GUI.ImportCallbacks(this);
        callbacks.onLayoutLoaded = function (layout) {
            if (!this.m_callbacks)
                return;
            if (!layout) {
                // Shown empty rather than loading for ever.
                console.log('K4.GUIScene ERROR: The layout ' + this.m_layoutPath
                    + ' could not be imported; the scene shows an empty layout.');
                layout = new K4GUI.Layout(this.m_layoutPath, global);
            }
            this.m_layout = layout;
            this.addChild(layout);
            this.m_layoutLoaded = true;
            this.onLayoutLoadComplete();
        };
        callbacks.provideLayoutSize = function () {
            return this.m_contentSize;
        };
        callbacks.providePathForAsset = function (layoutName, asset) {
            asset = String(asset);
            if (asset === layoutName + '.json')
                return layoutCached ? null : this.m_assetPaths.atlases + '/' + asset;
            var extension = extensionOf(asset);
            if (extension === 'ttf' || extension === 'otf')
                return this.m_assetPaths.fonts + '/' + asset;
            return asset;
        };
        return callbacks;
    };

    K4.GUIScene.prototype.onInitialLoadComplete = function () {
        console.log('K4.GUIScene overrides the loading sequence of K4.Scene. '
            + 'onLoaded will be called once the layout has finished loading.');
        this.m_sceneLoaded = true;
        if (this.m_layoutLoaded)
            this.onSceneAndLayoutLoadComplete();
    };

    K4.GUIScene.prototype.onLayoutLoadComplete = function () {
        if (this.m_sceneLoaded)
            this.onSceneAndLayoutLoadComplete();
    };

    // The scene's own completion: onLoaded, loaded, updated, and entered when
    // it is already the running scene.
    K4.GUIScene.prototype.onSceneAndLayoutLoadComplete = function () {
        K4.Scene.prototype.onInitialLoadComplete.call(this);
    };

    K4.GUIScene.prototype.destroy = function () {
        this.m_callbacks = null;
        K4.Scene.prototype.destroy.call(this);
    };
}(this));
