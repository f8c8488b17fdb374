// The loaders of every asset a scene preloaded, by URL, so scenes made later
// skip what is loaded and a memory warning can let assets go.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var PIXI = global.PIXI;

    K4.AssetCache = K4.makeSingleton(function () {
        this.m_cache = {};
    });

    Object.defineProperty(K4.AssetCache.prototype, 'cache', { get: function () { return this.m_cache; } });

    function assetTypeOf(loader) {
        if (loader instanceof PIXI.JsonLoader) {
            if (loader.texture)
                return 'Image';
            return loader.spine ? 'Spine' : 'JSON';
        }
        if (loader instanceof PIXI.ImageLoader)
            return 'Image';
        return undefined;
    }

    K4.AssetCache.prototype.registerAsset = function (loader) {
        if (!loader || loader instanceof PIXI.AssetLoader)
            return;
        var type = assetTypeOf(loader);
        if (type === undefined)
            console.log('K4.AssetCache WARNING: Unknown loader.');
        loader.k4_assetType = type;
        this.m_cache[loader.url] = loader;
    };

    K4.AssetCache.prototype.unloadAsset = function (url) {
        var loader = this.m_cache[url];
        if (!loader)
            return;
        switch (loader.k4_assetType) {
        case 'Image':
            if (loader.texture)
                loader.texture.destroy(true);
            loader.texture = null;
            loader.json = null;
            break;
        case 'Spine':
            if (loader.spineAtlas)
                loader.spineAtlas.dispose();
            loader.spineAtlas = null;
            if (loader.spineAtlasLoader)
                loader.spineAtlasLoader.ajaxRequest = null;
            loader.spineAtlasLoader = null;
            loader.spine = null;
            delete PIXI.AnimCache[url];
            loader.json = null;
            break;
        case 'JSON':
            loader.json = null;
            break;
        default:
            console.log('K4.AssetCache WARNING: Attempted to unload an unknown asset type: ' + url);
            break;
        }
        loader.ajaxRequest = null;
        delete this.m_cache[url];
    };

    K4.AssetCache.prototype.filterLoadedAssets = function (urls) {
        var cache = this.m_cache;
        return (urls || []).filter(function (url) { return !cache.hasOwnProperty(url); });
    };
}(this));
