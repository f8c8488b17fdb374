// The framework's data loader: a skeleton, its atlas or its page damaged in
// any way ends in one "error" and one log line naming the damaged file, and
// a scene preloading it goes on without it. The fixtures are written by the
// runner next to a copy of the game's menu skeleton.
var cache = new K4.AssetCache();

// Loads each path; done(results) once all have reported, each result holding
// the events heard.
function loadAll(paths, done) {
    var results = {};
    var pending = paths.length;
    paths.forEach(function (path) {
        var loader = new K4.DataLoader(path);
        var result = results[path] = { loader: loader, events: [] };
        ['loaded', 'error'].forEach(function (type) {
            loader.on(type, function () {
                result.events.push(type);
                if (result.events.length === 1 && --pending === 0)
                    setTimeout(function () { done(results); }, 0);
            });
        });
        loader.load();
    });
}

var DAMAGED = [
    // path, the file its log line names, and how
    ['fixtures/truncated-skeleton.json', 'fixtures/truncated-skeleton.json', 'JSON'],
    ['fixtures/garbled-atlas.json', 'fixtures/garbled-atlas.atlas', 'Invalid line'],
    ['fixtures/pageless-atlas.json', 'fixtures/pageless-atlas.atlas', 'fixtures/nowhere.png'],
    ['fixtures/atlasless.json', 'fixtures/atlasless.atlas', 'missing'],
    ['fixtures/none.json', 'fixtures/none.json', 'missing']
];

test('DamagedSkeletonsFailNamingTheirFile', function (t) {
    t.async();
    loadAll(DAMAGED.map(function (row) { return row[0]; }).concat(['resources/spine/Tiku_menu.json']),
        t.step(function (results) {
            var lines = t.logLines();
            DAMAGED.forEach(function (row) {
                var result = results[row[0]];
                t.eq([result.events, result.loader.failed, PIXI.AnimCache[row[0]] === undefined],
                    [['error'], true, true], row[0]);
                var named = lines.filter(function (line) {
                    return line.indexOf('K4.DataLoader ERROR: Cannot load ' + row[1] + ': ') === 0;
                });
                t.eq(named.length, 1, row[0] + ' names ' + row[1] + ' once');
                t.ok(named.length === 1 && named[0].indexOf(row[2]) !== -1, row[0] + ': ' + named[0]);
            });
            var good = results['resources/spine/Tiku_menu.json'];
            t.eq([good.events, good.loader.failed, !!PIXI.AnimCache['resources/spine/Tiku_menu.json']],
                [['loaded'], false, true], 'an undamaged skeleton');
            t.eq(lines.filter(function (line) { return line.indexOf('K4.DataLoader ERROR') === 0; }).length,
                DAMAGED.length, 'one line a fault');
            t.done();
        }));
});

function AssetScene(assets) {
    this.assetsToLoad = assets;
    this.m_progress = [];
    K4.Scene.call(this, 'Assets');
}
AssetScene.prototype = Object.create(K4.Scene.prototype);
AssetScene.prototype.onLoadProgress = function (loader) {
    this.m_progress.push(loader.url);
};

test('AScenePreloadsWithoutItsDamagedAssets', function (t) {
    var scene = new AssetScene(['fixtures/garbled-atlas.json', 'resources/spine/Tiku_menu.json']);
    K4.SceneManager().setStartScene(scene);
    t.waitFor(function () { return scene.loaded; }, function () {
        t.eq([scene.running, Object.keys(cache.cache)], [true, ['resources/spine/Tiku_menu.json']],
            'loaded and entered; only the good asset is registered');
        t.eq(scene.m_progress.sort(), ['fixtures/garbled-atlas.json', 'resources/spine/Tiku_menu.json'],
            'both counted');
        t.done();
    });
});
