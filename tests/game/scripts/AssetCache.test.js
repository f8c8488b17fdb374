// The registry of loaded assets: types, unloading, and reloading through a
// scene after an unload. Loaders are the library's, with their network step
// replaced by a counting fake.
var cache = new K4.AssetCache();
var fetches = {};
var payloads = {
    'data/level.json': { level: 1 },
    'data/skeleton.json': { bones: [] },
    'data/sheet.json': { frames: {}, meta: { image: 'sheet.png' } }
};

// The fake answers at the next frame, as a request would.
PIXI.JsonLoader.prototype.load = function () {
    var loader = this;
    fetches[loader.url] = (fetches[loader.url] || 0) + 1;
    setTimeout(function () {
        loader.json = payloads[loader.url];
        if (loader.json.bones) {
            loader.spine = { fake: true };
            loader.spineAtlas = { disposed: 0, dispose: function () { this.disposed += 1; } };
            loader.spineAtlasLoader = { ajaxRequest: {} };
            PIXI.AnimCache[loader.url] = loader.spine;
        } else if (loader.json.frames) {
            loader.texture = { destroyed: [], destroy: function (base) { this.destroyed.push(base); } };
        }
        loader.ajaxRequest = {};
        loader.onLoaded();
    }, 0);
};

function AssetScene(name, assets) {
    this.assetsToLoad = assets;
    K4.Scene.call(this, name);
}
AssetScene.prototype = Object.create(K4.Scene.prototype);

function whenLoaded(t, scene, then) {
    t.waitFor(function () { return scene.loaded; }, then);
}

test('IsASingleton', function (t) {
    t.eq(new K4.AssetCache() === cache, true);
    t.eq(K4.AssetCache() === cache, true);
});

test('SceneRegistersEachLoaderWithItsType', function (t) {
    var urls = Object.keys(payloads);
    var scene = new AssetScene('Assets', urls);
    t.eq(scene.loaded, false, 'loading');
    whenLoaded(t, scene, function () {
        t.eq(urls.map(function (url) { return cache.cache[url].k4_assetType; }), ['JSON', 'Spine', 'Image']);
        t.eq(cache.filterLoadedAssets(urls.concat(['other.json'])), ['other.json'], 'only what is not cached');
        t.eq(cache.filterLoadedAssets(undefined), [], 'no list');
        t.done();
    });
});

test('UnloadingDropsWhatTheLoaderHeld', function (t) {
    var scene = new AssetScene('Assets', Object.keys(payloads));
    whenLoaded(t, scene, function () {
        var json = cache.cache['data/level.json'];
        var skeleton = cache.cache['data/skeleton.json'];
        var sheet = cache.cache['data/sheet.json'];
        var atlas = skeleton.spineAtlas;
        var atlasLoader = skeleton.spineAtlasLoader;
        var texture = sheet.texture;
        Object.keys(payloads).forEach(function (url) { cache.unloadAsset(url); });
        t.eq([json.json, json.ajaxRequest], [null, null], 'JSON');
        t.eq([atlas.disposed, skeleton.spineAtlas, skeleton.spineAtlasLoader, atlasLoader.ajaxRequest, skeleton.spine,
            'data/skeleton.json' in PIXI.AnimCache, skeleton.json], [1, null, null, null, null, false, null], 'Spine');
        t.eq([texture.destroyed, sheet.texture, sheet.json], [[true], null, null], 'Image');
        t.eq(Object.keys(cache.cache), [], 'entries removed');
        cache.unloadAsset('never/loaded.json');
        t.done();
    });
});

test('UnloadedAssetIsLoadedAgainByTheNextScene', function (t) {
    var first = new AssetScene('First', ['data/skeleton.json']);
    whenLoaded(t, first, function () {
        var second = new AssetScene('Second', ['data/skeleton.json']);
        t.eq(second.loaded, true, 'cached: loaded within the constructor');
        t.eq(fetches['data/skeleton.json'], 1, 'fetched once');
        cache.unloadAsset('data/skeleton.json');
        var third = new AssetScene('Third', ['data/skeleton.json']);
        t.eq(third.loaded, false, 'unloaded: loads again');
        whenLoaded(t, third, function () {
            t.eq(fetches['data/skeleton.json'], 2, 'fetched again from its files');
            t.done();
        });
    });
});

test('UnknownLoadersAndTypes', function (t) {
    t.clearLog();
    cache.registerAsset(new PIXI.AssetLoader([]));
    t.eq(Object.keys(cache.cache), [], 'the multi-asset loader is not registered');
    var atlas = new PIXI.AtlasLoader('some.atlas');
    cache.registerAsset(atlas);
    t.eq([cache.cache['some.atlas'] === atlas, atlas.k4_assetType], [true, undefined], 'registered without a type');
    cache.unloadAsset('some.atlas');
    t.eq(t.logLines(), ['K4.AssetCache WARNING: Unknown loader.',
        'K4.AssetCache WARNING: Attempted to unload an unknown asset type: some.atlas']);
    t.eq(cache.cache['some.atlas'], undefined, 'removed anyway');
    var image = new PIXI.ImageLoader('pic.png');
    cache.registerAsset(image);
    t.eq(image.k4_assetType, 'Image', 'an image loader');
});
