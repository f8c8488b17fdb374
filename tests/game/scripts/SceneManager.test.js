// The scene manager: singleton, renderer, frame loop, scene stack and path,
// events on the bus.
var manager = K4.SceneManager();
var bus = manager.eventCenter;

function RecordingScene(name, log, assets) {
    this.m_log = log;
    if (assets)
        this.assetsToLoad = assets;
    K4.Scene.call(this, name);
}
RecordingScene.prototype = Object.create(K4.Scene.prototype);
['onEnter', 'onExit', 'destroy'].forEach(function (method) {
    RecordingScene.prototype[method] = function () {
        this.m_log.push(this.name + '.' + method);
        K4.Scene.prototype[method].call(this);
    };
});

// A scene whose update is the given function; a scene's update is taken when
// its loading completes, so it belongs on the prototype.
function updatingScene(name, update) {
    function UpdatingScene() {
        K4.Scene.call(this, name);
    }
    UpdatingScene.prototype = Object.create(K4.Scene.prototype);
    UpdatingScene.prototype.update = update;
    return new UpdatingScene();
}

function recordPaths(log) {
    bus.on(K4.SceneManager.scenePathChangedEvent, function (sender, path) {
        log.push('event ' + path + (sender === manager ? '' : ' from another sender'));
    });
}

test('IsOneObjectWithOrWithoutNew', function (t) {
    t.eq(new K4.SceneManager() === manager, true, 'new');
    t.eq(K4.SceneManager() === manager, true, 'called');
    t.eq(K4.SceneManager.sharedInstance === manager, true, 'shared');
    t.eq([manager.storage === new K4.Storage(), manager.assetCache === new K4.AssetCache(),
        manager.audioManager === K4.AudioManager(), manager.inputManager === new K4.InputManager()],
        [true, true, true, true], 'the other singletons');
});

test('Constants', function (t) {
    t.eq([K4.SceneManager.memoryWarningEvent, K4.SceneManager.scenePathChangedEvent,
        K4.SceneManager.appBecameInvisible, K4.SceneManager.appBecameVisible],
        ['UIApplicationDidReceiveMemoryWarningNotification', 'K4SceneManager_scenePathChanged',
            'K4SceneManager_appBecameInvisible', 'K4SceneManager_appBecameVisible']);
});

test('RendersWithWebGLOnTheScreenCanvas', function (t) {
    t.eq(manager.canvas === window.canvas, true, 'canvas');
    t.eq(manager.renderer instanceof PIXI.WebGLRenderer, true, 'renderer');
    t.eq(manager.renderer.view === window.canvas, true, 'view');
    t.eq([manager.canvasScale, manager.canvasWidth, manager.canvasHeight], [devicePixelRatio,
        innerWidth * devicePixelRatio, innerHeight * devicePixelRatio], 'canvas pixels');
    t.eq([manager.canvasSize instanceof K4GUI.Size, manager.canvasSize.width, manager.canvasSize.height],
        [true, manager.canvasWidth, manager.canvasHeight], 'size');
    t.eq([window.canvas.width, window.canvas.height], [manager.canvasWidth, manager.canvasHeight], 'buffer');
    t.eq([manager.scenePath, manager.runningScene, manager.animating, manager.animationID], ['', null, false, 0]);
    t.eq(manager.inputManager.pointerScale, devicePixelRatio, 'pointer scale');
});

test('PageLifecycleBecomesBusEvents', function (t) {
    var log = [];
    bus.on(K4.SceneManager.appBecameInvisible, function (sender) { log.push('invisible ' + (sender === manager)); });
    bus.on(K4.SceneManager.appBecameVisible, function (sender) { log.push('visible ' + (sender === manager)); });
    document.dispatchEvent({ type: 'pagehide' });
    document.dispatchEvent({ type: 'pageshow' });
    t.eq(log, ['invisible true', 'visible true']);
});

test('ScenePathTable', function (t) {
    var log = [];
    recordPaths(log);
    var logo = new RecordingScene('LogoAnimation', log);
    var menu = new RecordingScene('MainMenu', log);
    var settings = new RecordingScene('Settings', log);
    var game = new RecordingScene('Game', log);
    var steps = [
        [function () { manager.setStartScene(logo); }, '/LogoAnimation',
            'LogoAnimation.onEnter event /LogoAnimation'],
        [function () { manager.replaceRunningScene(menu); }, '/MainMenu',
            'LogoAnimation.onExit MainMenu.onEnter event /MainMenu LogoAnimation.destroy'],
        [function () { manager.pushScene(settings); }, '/MainMenu/Settings',
            'MainMenu.onExit Settings.onEnter event /MainMenu/Settings'],
        [function () { manager.popScene(); }, '/MainMenu',
            'Settings.onExit MainMenu.onEnter event /MainMenu Settings.destroy'],
        [function () { manager.replaceRunningScene(game); }, '/Game',
            'MainMenu.onExit Game.onEnter event /Game MainMenu.destroy']
    ];
    steps.forEach(function (step) {
        log.length = 0;
        step[0]();
        t.eq(manager.scenePath, step[1], 'path');
        t.eq(log.join(' '), step[2], 'order for ' + step[1]);
    });
    t.eq(manager.sceneStack.length, 1, 'stack');
    t.eq(manager.runningScene === game, true, 'running');
    log.length = 0;
    t.eq(t.thrown(function () { manager.popScene(); }), 'K4SceneManager cannot pop the last scene in the stack!');
    t.eq([manager.scenePath, log.join(' ')], ['/Game', ''], 'nothing changed');
});

test('ScenePathChangesAreLogged', function (t) {
    t.clearLog();
    manager.setStartScene(new K4.Scene('Menu'));
    manager.pushScene(new K4.Scene('Settings'));
    t.eq(t.logLines(), ['Scene path: /Menu', 'Scene path: /Menu/Settings']);
});

test('MissingScenesAreIgnored', function (t) {
    var log = [];
    recordPaths(log);
    manager.setStartScene(null);
    t.eq(manager.scenePath, '', 'no start scene');
    manager.setStartScene(new K4.Scene('A'));
    manager.pushScene(undefined);
    manager.replaceRunningScene(null);
    t.eq([manager.scenePath, manager.sceneStack.length, log.join(' ')], ['/A', 1, 'event /A']);
    t.eq(new K4.Scene('').name, 'unnamed_scene', 'a scene without a name');
});

test('FirstFrameHasZeroStepAndLaterFramesTheTimeBetween', function (t) {
    var steps = [];
    var scene = updatingScene('Stepper', function (dt) { steps.push(dt); });
    manager.setStartScene(scene);
    t.eq(typeof scene.updateLoaded, 'function', 'a scene without assets is loaded at once');
    manager.render(1000);
    manager.render(1250);
    t.eq(steps, [1, 0.25], 'without the flag the first step counts from 0');
    manager.animating = true;
    t.waitFor(function () { return steps.length >= 4; }, function () {
        t.eq(steps[2], 0, 'the first frame after switching on');
        t.ok(Math.abs(steps[3] - 1 / 60) < 1e-6, 'the next frame has the time between frames (' + steps[3] + ')');
        manager.animating = false;
        var count = steps.length;
        setTimeout(t.step(function () {
            setTimeout(t.step(function () {
                t.eq(steps.length, count, 'no frames once switched off');
                manager.animating = true;
                t.waitFor(function () { return steps.length > count; }, function () {
                    t.eq(steps[count], 0, 'a zero step again after resuming');
                    t.done();
                });
            }), 0);
        }), 0);
    });
});

test('AThrowingUpdateDoesNotStopTheLoop', function (t) {
    var calls = 0;
    var scene = updatingScene('Broken', function () {
        calls += 1;
        throw new Error('update failed');
    });
    manager.setStartScene(scene);
    manager.animating = true;
    t.waitFor(function () { return calls >= 3; }, function () {
        t.ok(manager.animationID > 0, 'a frame is requested');
        manager.animating = false;
        t.done();
    });
});

test('SwitchingAnimatingTwiceRequestsOneFrame', function (t) {
    var frames = 0;
    var scene = updatingScene('Counter', function () { frames += 1; });
    manager.setStartScene(scene);
    manager.animating = true;
    manager.animating = true;
    setTimeout(t.step(function () {
        setTimeout(t.step(function () {
            manager.animating = false;
            t.ok(frames >= 1 && frames <= 3, 'one chain of frames (' + frames + ')');
            t.done();
        }), 0);
    }), 0);
    t.async();
});

test('ALoadingSceneIsRenderedNotUpdatedAndEntersWhenLoaded', function (t) {
    var log = [];
    var updates = 0;
    var originalLoad = PIXI.JsonLoader.prototype.load;
    var pending = [];
    PIXI.JsonLoader.prototype.load = function () { pending.push(this); };
    var scene = new RecordingScene('Loading', log, ['data/level.json']);
    scene.update = function () { updates += 1; };
    PIXI.JsonLoader.prototype.load = originalLoad;
    manager.setStartScene(scene);
    t.eq([scene.loaded, scene.running, log.join(' ')], [false, false, ''], 'not entered while loading');
    manager.render(16);
    t.eq(updates, 0, 'not updated while loading');
    pending[0].json = { level: 1 };
    pending[0].onLoaded();
    t.eq([scene.loaded, scene.running, log.join(' ')], [true, true, 'Loading.onEnter'], 'entered when loaded');
    manager.render(32);
    t.eq(updates, 1, 'updated once loaded');
    t.eq(manager.assetCache.cache['data/level.json'] === pending[0], true, 'the loader is in the asset cache');
});

// A scene still loading has nothing to show but its cleared background. The
// first scene is drawn all the same (the screen shows nothing yet); once a
// frame is on the screen, a scene still loading draws nothing, and the
// screen keeps that frame until the scene has loaded and draws itself.
test('TheScreenKeepsItsLastFrameWhileTheNextSceneLoads', function (t) {
    var drawn = [];
    var render = manager.renderer.render;
    manager.renderer.render = function (stage) {
        drawn.push(stage.name + (stage.loaded ? '' : ' loading'));
        return render.apply(this, arguments);
    };
    var originalLoad = PIXI.JsonLoader.prototype.load;
    var pending = {};
    PIXI.JsonLoader.prototype.load = function () { pending[this.url] = this; };
    var scenes = {};
    ['First', 'Game', 'Settings'].forEach(function (name) {
        scenes[name] = new RecordingScene(name, [], ['data/' + name + '.json']);
    });
    PIXI.JsonLoader.prototype.load = originalLoad;
    function loaded(name) {
        pending['data/' + name + '.json'].json = { name: name };
        pending['data/' + name + '.json'].onLoaded();
    }

    manager.setStartScene(scenes.First);
    manager.render(16);
    loaded('First');
    manager.render(32);
    manager.replaceRunningScene(scenes.Game);
    manager.render(48);
    manager.render(64);
    loaded('Game');
    manager.render(80);
    manager.pushScene(scenes.Settings);
    manager.render(96);
    loaded('Settings');
    manager.render(112);
    manager.popScene();
    manager.render(128);
    t.eq(drawn, ['First loading', 'First', 'Game', 'Settings', 'Game']);
});

// The renderer gives every stage it draws listeners on the screen canvas;
// a scene that goes (replaced or popped) takes its listeners with it, so
// the canvas does not keep every scene ever shown, nor call each of them at
// every touch.
test('ScenesThatGoLeaveNoListenersOnTheCanvas', function (t) {
    var types = ['touchstart', 'touchmove', 'touchend', 'mousemove', 'mousedown', 'mouseout', 'mouseup'];
    function listenerCounts() {
        return types.map(function (type) {
            return type + ' ' + (document.events.hasOwnProperty(type) ? document.events[type].length : 0);
        });
    }
    manager.setStartScene(new K4.Scene('Menu'));
    manager.render(16);
    var counts = listenerCounts();
    for (var i = 0; i < 10; ++i) {
        manager.pushScene(new K4.Scene('Settings'));
        manager.render(32 + 32 * i);
        manager.popScene();
        manager.replaceRunningScene(new K4.Scene('Game'));
        manager.render(48 + 32 * i);
    }
    t.eq(listenerCounts(), counts);
});
