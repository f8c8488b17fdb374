// GUI scenes built from the game's generated layout files, atlases, skeletons
// and font.
var manager = K4.SceneManager();
// The layouts' own game classes (Tiku.*) are the game's to test; here they
// stay placeholders, so these cases see the framework alone.
window.Tiku = undefined;
var PATHS = { fonts: 'resources/fonts', atlases: 'resources/graphics/atlases' };
var LOADING_NOTE = 'K4.GUIScene overrides the loading sequence of K4.Scene. '
    + 'onLoaded will be called once the layout has finished loading.';

function whenLoaded(t, scene, then) {
    t.waitFor(function () { return scene.loaded; }, then);
}

function classOf(node) {
    var classes = [['K4.SwitchShrink', K4.SwitchShrink], ['K4.Switch', K4.Switch],
        ['K4.ButtonShrink', K4.ButtonShrink], ['K4.Button', K4.Button], ['K4.Spine', K4.Spine],
        ['K4.TiledSprite', K4.TiledSprite], ['K4.Scale9', K4.Scale9], ['K4TTF.Label', K4TTF.Label],
        ['PIXI.Sprite', PIXI.Sprite], ['placeholder', PIXI.Graphics], ['K4.Node', K4.Node],
        ['PIXI.DisplayObjectContainer', PIXI.DisplayObjectContainer]];
    for (var i = 0; i < classes.length; ++i) {
        if (node instanceof classes[i][1])
            return classes[i][0];
    }
    return 'other';
}

function classesOf(layout, names) {
    var out = {};
    names.forEach(function (name) {
        out[name] = layout.elements[name] ? classOf(layout.elements[name].element) : 'missing';
    });
    return out;
}

// Every K4 and library class the three layouts name is built as that class;
// the game's own classes (Tiku.*) are the game's.
var EXPECTED = {
    'resources/gui/Tiku_settings.json': {
        Settings_background: 'K4.Scale9', Settings_panel: 'K4.Scale9', SETTINGS: 'K4TTF.Label',
        Settings_rows: 'K4.Node', MUSIC: 'K4TTF.Label', MusicSwitch: 'K4.SwitchShrink', SFXSwitch: 'K4.Switch',
        Settings_music_on: 'PIXI.Sprite', Settings_character: 'K4.Spine', BackButton: 'K4.ButtonShrink'
    },
    'resources/gui/Tiku_menu.json': {
        Menu_background: 'K4.TiledSprite', Menu_title: 'PIXI.Sprite', Menu_score_panel: 'K4.Scale9',
        BEST: 'K4TTF.Label', PlayButton: 'K4.ButtonShrink', SettingsButton: 'K4.Button'
    },
    'resources/gui/Tiku_gameOver.json': {
        GameOver_background: 'K4.TiledSprite', GameOver_title: 'PIXI.Sprite', SCORE: 'K4TTF.Label',
        GameOver_buttons: 'PIXI.DisplayObjectContainer', HomeButton: 'K4.ButtonShrink',
        RetryButton: 'K4.ButtonShrink'
    }
};

function checkRealLayout(t, path) {
    var scene = new K4.GUIScene(path, 'Real', PATHS);
    t.eq(scene.loaded, false, 'loads the file first');
    manager.setStartScene(scene);
    whenLoaded(t, scene, function () {
        var layout = scene.layout;
        t.eq([layout instanceof K4GUI.Layout, layout.parent === scene], [true, true], 'the layout is the scene\'s child');
        t.eq([layout.importRect.width, layout.importRect.height], [manager.canvasWidth, manager.canvasHeight],
            'fitted to the canvas');
        var expected = EXPECTED[path];
        t.eq(classesOf(layout, Object.keys(expected)), expected, 'element classes');
        t.eq(t.logLines().filter(function (line) { return /ERROR|WARNING/.test(line); }), [], 'nothing went wrong');
        t.eq(scene.running, true, 'entered once loaded');
        manager.render(16);
        t.done();
    });
}

test('BuildsTheRealLayoutTiku_settings', function (t) { checkRealLayout(t, 'resources/gui/Tiku_settings.json'); });
test('BuildsTheRealLayoutTiku_menu', function (t) { checkRealLayout(t, 'resources/gui/Tiku_menu.json'); });
test('BuildsTheRealLayoutTiku_gameOver', function (t) { checkRealLayout(t, 'resources/gui/Tiku_gameOver.json'); });

test('LoadsInTwoPartsAndEntersWhenRunning', function (t) {
    var events = [];
    function Recording() {
        K4.GUIScene.call(this, 'resources/gui/Tiku_settings.json', 'Settings', PATHS);
    }
    Recording.prototype = Object.create(K4.GUIScene.prototype);
    Recording.prototype.onLoaded = function () { events.push('onLoaded ' + this.running); };
    Recording.prototype.update = function () { events.push('update'); };
    var scene = new Recording();
    t.ok(t.logLines().indexOf(LOADING_NOTE) !== -1, 'the loading note');
    t.eq([scene.m_sceneLoaded, scene.m_layoutLoaded, scene.loaded, scene.updateLoaded], [true, false, false, null],
        'the scene part is loaded at once');
    manager.setStartScene(scene);
    manager.render(16);
    t.eq(events, [], 'not updated while loading');
    whenLoaded(t, scene, function () {
        t.eq(events, ['onLoaded false'], 'onLoaded before it enters');
        t.eq([scene.running, scene.updateLoaded === Recording.prototype.update], [true, true], 'running, updated');
        manager.render(32);
        t.eq(events, ['onLoaded false', 'update'], 'updated');
        t.done();
    });
});

test('ASecondOpenIsSynchronousAndSkipsTheAtlas', function (t) {
    var first = new K4.GUIScene('resources/gui/Tiku_menu.json', 'MainMenu', PATHS);
    manager.setStartScene(first);
    // Labels fetch their font on their own, after the import.
    t.waitFor(function () {
        return first.loaded && K4TTF.FontManager.fontCache['resources/fonts/SohoStd-Bold.otf'];
    }, function () {
        var Request = window.XMLHttpRequest;
        var requests = 0;
        window.XMLHttpRequest = function () {
            requests += 1;
            return new Request();
        };
        var second;
        try {
            second = new K4.GUIScene('resources/gui/Tiku_menu.json', 'MainMenu', PATHS);
        } finally {
            window.XMLHttpRequest = Request;
        }
        t.eq(second.loaded, true, 'loaded inside the constructor');
        t.eq(requests, 0, 'nothing fetched');
        t.eq(second.m_callbacks.providePathForAsset('Tiku_menu', 'Tiku_menu.json'), null, 'no atlas path');
        t.eq(Object.keys(second.layout.elements).sort(), Object.keys(first.layout.elements).sort(), 'same elements');
        manager.replaceRunningScene(second);
        t.eq([first.m_callbacks, second.running], [null, true], 'the first is destroyed, the second runs');
        t.done();
    });
});

test('ProvidesAssetPathsFromItsFolders', function (t) {
    var scene = new K4.GUIScene('resources/gui/Tiku_settings.json', 'Settings', { fonts: 'F', atlases: 'A' });
    var callbacks = scene.m_callbacks;
    t.eq([callbacks.providePathForAsset('Tiku_settings', 'Tiku_settings.json'),
        callbacks.providePathForAsset('Tiku_settings', 'Soho.otf'),
        callbacks.providePathForAsset('Tiku_settings', 'Soho.ttf'),
        callbacks.providePathForAsset('Tiku_settings', 'resources/spine/x.json'),
        callbacks.providePathForAsset('Tiku_settings', 'Other.json')],
        ['A/Tiku_settings.json', 'F/Soho.otf', 'F/Soho.ttf', 'resources/spine/x.json', 'Other.json']);
    var size = callbacks.provideLayoutSize('Tiku_settings');
    t.eq([size.width, size.height], [manager.canvasWidth, manager.canvasHeight], 'the content size');
    t.eq(new K4.GUIScene('resources/gui/Tiku_settings.json', 'x').assetPaths, {}, 'no paths: an empty object');
    scene.destroy();
    t.eq(scene.m_callbacks, null, 'destroy drops the callbacks');
    // The file arriving after the scene went changes nothing.
    var frames = 0;
    t.waitFor(function () { return ++frames > 30; }, function () {
        t.eq([scene.m_layoutLoaded, scene.layout], [false, null], 'no layout after destroy');
        t.done();
    });
});

// A layout file that is missing or no JSON still completes, with an empty
// layout, instead of leaving the scene loading for ever.
test('AnUnreadableLayoutGivesAnEmptyLayout', function (t) {
    var missing = new K4.GUIScene('resources/gui/None.json', 'None', PATHS);
    var garbage = new K4.GUIScene('fonts/broken.otf', 'Garbage', PATHS);
    var invalid = new K4.GUIScene('resources/spine/Tiku_menu.atlas', 'Invalid', PATHS);
    t.waitFor(function () { return missing.loaded && garbage.loaded && invalid.loaded; }, function () {
        [missing, garbage, invalid].forEach(function (scene) {
            t.eq([scene.layout instanceof K4GUI.Layout, scene.layout.children.length], [true, 0], scene.name);
        });
        t.ok(t.logLines().some(function (line) {
            return line.indexOf('K4.GUIScene ERROR: The layout resources/gui/None.json could not be imported') === 0;
        }), 'logged');
        t.done();
    });
});

// The centre of a node on the canvas, drawn first so its bounds hold.
function centreOf(node) {
    manager.render(16);
    var bounds = node.getBounds();
    return new K4.PointerEvent(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2, 3);
}

function tap(node) {
    var event = centreOf(node);
    manager.inputManager.triggerPointerInputBegan(event);
    manager.inputManager.triggerPointerInputEnded(event);
}

// Taps on the real layouts' buttons: the settings button pushes the settings
// layout, its switch writes the tracked variable, the back button pops it, and
// the play button posts "StartGame".
test('RealButtonsDriveTheScenes', function (t) {
    var events = [];
    manager.eventCenter.on('StartGame', function () { events.push('StartGame'); });
    window.shouldPlayMusic = true;
    var menu = new K4.GUIScene('resources/gui/Tiku_menu.json', 'MainMenu', PATHS);
    manager.setStartScene(menu);
    whenLoaded(t, menu, function () {
        tap(menu.layout.elements.SettingsButton.element);
        var settings = manager.runningScene;
        t.eq([manager.scenePath, settings instanceof K4.GUIScene, settings.assetPaths === PATHS],
            ['/MainMenu/Settings', true, true], 'pushed');
        whenLoaded(t, settings, function () {
            var music = settings.layout.elements.MusicSwitch.element;
            t.eq(music.isOn, true, 'the switch shows the variable');
            tap(music);
            t.eq([music.isOn, window.shouldPlayMusic], [false, false], 'a tap toggles it');
            tap(settings.layout.elements.BackButton.element);
            t.eq([manager.scenePath, manager.runningScene === menu, menu.running], ['/MainMenu', true, true], 'popped');
            tap(menu.layout.elements.PlayButton.element);
            t.eq(events, ['StartGame'], 'play');
            t.done();
        });
    });
});
