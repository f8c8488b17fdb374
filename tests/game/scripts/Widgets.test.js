// The layout widgets: buttons and switches with their input, states, actions
// and events; tiled, nine-slice and skeleton elements and their import.
var manager = K4.SceneManager();
var bus = manager.eventCenter;
var input = manager.inputManager;
var PATHS = { fonts: 'resources/fonts', atlases: 'resources/graphics/atlases' };

function listen(log) {
    [K4.Button.buttonPressedEvent, K4.Button.buttonUnpressedEvent, K4.Button.buttonActionEvent,
        K4.Switch.switchToggleEvent].forEach(function (name) {
        bus.on(name, function (sender) { log.push(name.replace(/^K4(Button|Switch)_/, '') + ' ' + sender.name); });
    });
}

// A w x h look: a K4 node holding one sprite, as layouts make them.
function look(w, h) {
    var content = new K4.Node();
    content.addChild(new PIXI.Sprite(frame('Look_' + w + 'x' + h + '.png', w, h)));
    return content;
}

// The node in a running scene, drawn once so its world bounds hold.
function inRunningScene(node) {
    var scene = new K4.Scene('Widgets');
    manager.setStartScene(scene);
    scene.addChild(node);
    manager.render(16);
    return scene;
}

function pointer(x, y, id) {
    return new K4.PointerEvent(x, y, id === undefined ? 7 : id);
}

// A frame of w x h in the library's texture cache.
function frame(name, w, h) {
    var canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    PIXI.TextureCache[name] = PIXI.Texture.fromCanvas(canvas);
    return PIXI.TextureCache[name];
}

test('ButtonEventsFollowThePress', function (t) {
    var log = [];
    listen(log);
    var button = new K4.Button('B', look(100, 50));
    button.position.set(100, 100);
    button.horizontalPadding = 0.1;
    button.verticalPadding = 0.2;
    var scene = inRunningScene(button);
    t.eq([input.findHandler(button) !== null, button.active, button.pressed], [true, true, false], 'a target while running');
    t.eq(rectOf(button.hitRectangle()), [90, 90, 120, 70], 'the widened hit rectangle');

    input.triggerPointerInputBegan(pointer(0, 0));
    t.eq(log, [], 'outside: nothing');
    // The hit rectangle is widened to (90, 90) - (210, 160).
    input.triggerPointerInputBegan(pointer(91, 91));
    input.triggerPointerInputBegan(pointer(150, 120, 8));
    input.triggerPointerInputMoved(pointer(50, 50, 9));
    input.triggerPointerInputMoved(pointer(150, 120, 9));
    input.triggerPointerInputEnded(pointer(209, 159, 9));
    t.eq(log, ['buttonPressedEvent B', 'buttonUnpressedEvent B', 'buttonPressedEvent B', 'buttonUnpressedEvent B',
        'buttonActionEvent B'], 'slide out and back, release inside');

    log.length = 0;
    input.triggerPointerInputBegan(pointer(150, 120));
    input.triggerPointerInputEnded(pointer(300, 300));
    t.eq(log, ['buttonPressedEvent B', 'buttonUnpressedEvent B'], 'released outside: no action');

    log.length = 0;
    input.triggerPointerInputBegan(pointer(150, 120));
    input.triggerPointerInputCancelled(pointer(150, 120));
    input.triggerPointerInputEnded(pointer(150, 120));
    t.eq(log, ['buttonPressedEvent B', 'buttonUnpressedEvent B'], 'cancelled, then no longer tracking');

    log.length = 0;
    button.active = false;
    input.triggerPointerInputBegan(pointer(150, 120));
    t.eq(log, [], 'inactive');
    button.active = true;

    manager.setStartScene(new K4.Scene('Other'));
    scene.onExit();
    t.eq(input.findHandler(button), null, 'no target after its scene exits');
    input.triggerPointerInputBegan(pointer(150, 120));
    t.eq(log, [], 'no input');
});

// Every kind of control answers only where the last frame drawn shows it:
// not before its scene's first frame (nothing has placed it yet, and its
// bounds lie at the canvas's corner), not where it has moved to until a
// frame shows it there, not while hidden, and not while the screen still
// shows the scene that was over its own.
test('ControlsAnswerOnlyWhereTheLastFrameShowsThem', function (t) {
    [K4.Button, K4.ButtonShrink, K4.Switch, K4.SwitchShrink].forEach(function (Control, index) {
        var control = new Control('Control' + index, look(100, 50));
        var answers = 0;
        [K4.Button.buttonActionEvent, K4.Switch.switchToggleEvent].forEach(function (name) {
            bus.on(name, function (sender) { answers += sender === control ? 1 : 0; });
        });
        var time = 0;
        function draw() {
            time += 16;
            manager.render(time);
        }
        function tapsAnswered(x, y) {
            var before = answers;
            input.triggerPointerInputBegan(pointer(x, y));
            input.triggerPointerInputEnded(pointer(x, y));
            return answers - before;
        }
        function expectAnswers(x, y, expected, what) {
            t.eq(tapsAnswered(x, y), expected, control.name + ' at ' + x + ', ' + y + ' ' + what);
        }
        control.position.set(200, 300);
        var scene = new K4.Scene('Controls');
        manager.setStartScene(scene);
        scene.addChild(control);
        expectAnswers(10, 10, 0, 'before its first frame');
        expectAnswers(250, 325, 0, 'before its first frame');

        draw();
        expectAnswers(10, 10, 0, 'once drawn');
        expectAnswers(250, 325, 1, 'once drawn');

        control.position.set(400, 300);
        expectAnswers(450, 325, 0, 'moved, before a frame shows it there');
        expectAnswers(250, 325, 1, 'moved, where the screen still shows it');
        draw();
        expectAnswers(450, 325, 1, 'moved and drawn');

        control.visible = false;
        draw();
        expectAnswers(450, 325, 0, 'hidden');
        control.visible = true;
        draw();
        expectAnswers(450, 325, 1, 'shown again');

        manager.pushScene(new K4.Scene('Over'));
        draw();
        manager.popScene();
        expectAnswers(450, 325, 0, 'back on its scene, before a frame shows it');
        draw();
        expectAnswers(450, 325, 1, 'back on its scene and drawn');
    });
});

test('ShrinkingWidgetsShrinkWhilePressed', function (t) {
    var seen = [];
    bus.on(K4.Button.buttonPressedEvent, function (b) { seen.push(['pressed', b.scale.x, b.scale.y]); });
    bus.on(K4.Button.buttonUnpressedEvent, function (b) { seen.push(['unpressed', b.scale.x, b.scale.y]); });
    [new K4.ButtonShrink('S', look(10, 10)), new K4.SwitchShrink('W', look(10, 10))].forEach(function (button) {
        seen.length = 0;
        t.eq(button.shrinkScale, 0.9, 'default shrink scale');
        button.scale.set(0.5, 0.4);
        button.pressed = true;
        button.pressed = true;
        var pressed = [button.scale.x, button.scale.y].map(function (v) { return Math.round(v * 1000) / 1000; });
        button.pressed = false;
        t.eq([pressed, button.scale.x, button.scale.y], [[0.45, 0.36], 0.5, 0.4], button.name + ' scale');
        t.eq(seen.map(function (e) { return e[0]; }), ['pressed', 'unpressed'], button.name + ' events once each');
        t.eq([Math.round(seen[0][1] * 1000), seen[1][1]], [450, 0.5], button.name + ' scale changes before the event');
    });
});

test('StateNodesFollowActiveAndIsOn', function (t) {
    function names(node) {
        return node.children.map(function (child) { return child.name; });
    }
    function child(name) {
        var node = new PIXI.DisplayObjectContainer();
        node.name = name;
        return node;
    }
    var content = new K4.Node();
    ['a', 'b', 'c'].forEach(function (name) { content.addChild(child(name)); });
    var button = new K4.Button('B', content);
    var a = content.children[0];
    var b = content.children[1];
    button.activeState = a;
    button.inactiveState = b;
    t.eq(names(content), ['a', 'c'], 'the inactive-state node is out while active');
    button.active = false;
    t.eq(names(content), ['b', 'c'], 'inactive: its node first, the other out');
    button.active = true;
    t.eq(names(content), ['a', 'c'], 'active again');
    button.activeState = child('stranger');
    t.eq([button.activeState, names(content)], [null, ['c', 'a']], 'a node outside the content is refused; the old '
        + 'one goes back to the end');

    var switchContent = new K4.Node();
    ['on', 'off'].forEach(function (name) { switchContent.addChild(child(name)); });
    var toggle = new K4.Switch('S', switchContent);
    toggle.onState = switchContent.children[0];
    toggle.offState = switchContent.children[1];
    t.eq([toggle.isOn, names(switchContent)], [true, ['on']], 'on at creation');
    toggle.isOn = false;
    t.eq(names(switchContent), ['off'], 'off');
    toggle.isOn = true;
    t.eq(names(switchContent), ['on'], 'on');
});

test('ButtonActions', function (t) {
    var log = [];
    listen(log);
    bus.on('StartGame', function (content) { log.push('StartGame ' + JSON.stringify(content)); });
    var paths = [];
    bus.on(K4.SceneManager.scenePathChangedEvent, function (sender, path) { paths.push(path); });
    var button = new K4.Button('B', look(10, 10));

    button.autoAction = { name: 'PostEvent', eventName: 'StartGame', eventContent: { level: 1 } };
    button.triggerAction();
    t.eq(log, ['StartGame {"level":1}', 'buttonActionEvent B'], 'the event, then the action event');

    log.length = 0;
    button.autoAction = { name: 'Dance' };
    button.triggerAction();
    button.autoAction = null;
    button.triggerAction();
    manager.setStartScene(new K4.Scene('Plain'));
    button.autoAction = { name: 'PopLayoutScene' };
    button.triggerAction();
    t.eq(log, ['buttonActionEvent B', 'buttonActionEvent B', 'buttonActionEvent B'], 'always the action event');
    var lines = t.logLines();
    t.ok(lines.indexOf('B unknown auto action: Dance') !== -1, 'unknown action');
    t.ok(lines.indexOf('WARNING: PopLayoutScene needs an instance of K4.GUIScene to pop.') !== -1, 'pop outside');

    paths.length = 0;
    var menu = new K4.GUIScene('resources/gui/Tiku_settings.json', 'Menu', PATHS);
    manager.setStartScene(menu);
    button.autoAction = { name: 'PushLayoutScene', filePath: 'resources/gui/Tiku_settings.json', sceneName: 'Settings' };
    button.triggerAction();
    var pushed = manager.runningScene;
    t.eq([pushed instanceof K4.GUIScene, pushed.name, pushed.assetPaths === PATHS, pushed.m_layoutPath],
        [true, 'Settings', true, 'resources/gui/Tiku_settings.json'], 'push: a GUI scene with the running scene\'s paths');
    button.autoAction = { name: 'PopLayoutScene' };
    button.triggerAction();
    t.eq(manager.runningScene === menu, true, 'popped');
    button.autoAction = { name: 'ReplaceLayoutScene', filePath: 'resources/gui/Tiku_gameOver.json', sceneName: 'Game' };
    button.triggerAction();
    t.eq([manager.runningScene.name, manager.sceneStack.length, menu.m_callbacks], ['Game', 1, null], 'replaced');
    t.eq(paths, ['/Menu', '/Menu/Settings', '/Menu', '/Game'], 'scene paths');
});

test('SwitchesTrackAVariable', function (t) {
    var log = [];
    listen(log);
    window.shouldPlayMusic = false;
    var music = new K4.Switch('Music', look(10, 10));
    music.autoTrackingVariable = 'global.shouldPlayMusic';
    inRunningScene(music);
    t.eq(music.isOn, false, 'shows the variable when it enters');
    music.triggerAction();
    t.eq([music.isOn, window.shouldPlayMusic, log], [true, true, ['switchToggleEvent Music']],
        'toggled, written back, no action event');

    var unset = new K4.Switch('Unset', look(10, 10));
    unset.autoTrackingVariable = 'global.neverDefinedAnywhere';
    unset.onEnter();
    t.eq(unset.isOn, false, 'an undefined variable shows off');
    unset.triggerAction();
    t.eq([unset.isOn, 'neverDefinedAnywhere' in window], [true, false], 'and is not written');

    window.settings = { sound: { on: 'yes' } };
    var nested = new K4.Switch('Nested', look(10, 10));
    nested.autoTrackingVariable = 'settings.sound.on';
    t.eq(nested.autoTrackingVariableValue, 'yes', 'a nested path');
    nested.autoTrackingVariableValue = 'no';
    t.eq(window.settings.sound.on, 'no', 'written');

    var broken = new K4.Switch('Broken', look(10, 10));
    broken.autoTrackingVariable = 'nowhere.shouldPlayMusic';
    t.eq(broken.autoTrackingVariableValue, true, 'a broken path falls back to the global object');
    t.ok(t.logLines().indexOf('K4Switch WARNING: Error parsing variable path at nowhere') !== -1, 'logged');
    t.eq(new K4.Switch('None', look(1, 1)).autoTrackingVariableValue, false, 'no path: false');
});

// A layout at the canvas size (no scaling) with the given elements.
function importLayout(elements, done) {
    var callbacks = new K4GUI.ImportCallbacks(null);
    callbacks.provideLayoutSize = function () { return manager.canvasSize; };
    callbacks.providePathForAsset = function (name, asset) { return asset === name + '.json' ? null : asset; };
    callbacks.onLayoutLoaded = done;
    K4GUI.Importer.layoutFromDescriptor({ 'export-name': 'Widgets', layout: elements,
        'export-rect': { width: manager.canvasWidth, height: manager.canvasHeight } }, null, callbacks);
}

function element(cls, name, rect, extra) {
    var out = { 'class': cls, name: name, rect: { x: rect[0], y: rect[1], width: rect[2], height: rect[3] },
        horizontalPosition: 'K4GUI_absolute', verticalPosition: 'K4GUI_absolute' };
    Object.keys(extra || {}).forEach(function (key) { out[key] = extra[key]; });
    return out;
}

test('ImportsButtonsAndSwitches', function (t) {
    frame('Fixture_on.png', 100, 60);
    frame('Fixture_off.png', 100, 60);
    window.fixtureFlag = false;
    var action = { name: 'PostEvent', eventName: 'Go' };
    importLayout([
        element('K4.SwitchShrink', 'Sw', [100, 200, 100, 60], {
            children: [element('PIXI.Sprite', 'On', [100, 200, 100, 60], { id: 'Fixture_on' }),
                element('PIXI.Sprite', 'Off', [100, 200, 100, 60], { id: 'Fixture_off' })],
            misc: { onState: 'On', offState: 'Off', tracking: 'global.fixtureFlag', horizontalPadding: 0.5 }
        }),
        element('K4.ButtonShrink', 'Bt', [10, 20, 100, 60], {
            children: [element('PIXI.Sprite', 'Up', [10, 20, 100, 60], { id: 'Fixture_on' }),
                element('PIXI.Sprite', 'Down', [10, 20, 100, 60], { id: 'Fixture_off' })],
            misc: JSON.stringify({ shrinkScale: 0.8, verticalPadding: 0.25, action: action,
                activeState: 'Up', inactiveState: 'Down' })
        }),
        element('K4.Button', 'Plain', [0, 0, 10, 10]),
        element('K4.Switch', 'PlainSwitch', [0, 0, 10, 10])
    ], t.step(function (layout) {
        var sw = layout.elements.Sw.element;
        t.eq([sw instanceof K4.SwitchShrink, sw.name, sw.position.x, sw.position.y, sw.m_content.position.x,
            sw.m_content.position.y], [true, 'Sw', 150, 230, -50, -30], 'centred on its look');
        t.eq([sw.onState === layout.elements.On.element, sw.offState === layout.elements.Off.element,
            sw.m_content.children.length, sw.shrinkScale, sw.horizontalPadding, sw.autoTrackingVariable],
        [true, true, 1, 0.9, 0.5, 'global.fixtureFlag'], 'switch options');
        var bt = layout.elements.Bt.element;
        t.eq([bt instanceof K4.ButtonShrink, bt.shrinkScale, bt.verticalPadding, bt.horizontalPadding,
            bt.autoAction, bt.activeState === layout.elements.Up.element, bt.m_content.children.length],
        [true, 0.8, 0.25, 0, action, true, 1], 'button options from misc text');
        var plain = layout.elements.Plain.element;
        t.eq([plain instanceof K4.Button, plain.m_content instanceof K4.Node, plain.autoAction],
            [true, true, null], 'a button without look or options');
        t.eq(layout.elements.PlainSwitch.element.autoTrackingVariable, null, 'a switch without tracking');
        var scene = new K4.Scene('Imported');
        manager.setStartScene(scene);
        scene.addChild(layout);
        t.eq([sw.isOn, sw.m_content.children[0] === sw.offState], [false, true], 'entering shows the variable');
        t.done();
    }));
    t.async();
});

test('TiledSpritesFillTheirSize', function (t) {
    frame('Tile_a.png', 30, 30);
    frame('Tile_b.png', 30, 30);
    var tiles = new K4.TiledSprite({ width: 100, height: 100 }, undefined, undefined, ['Tile_a.png', 'Tile_b.png']);
    var placed = tiles.m_tiles.children.map(function (tile) { return [tile.position.x, tile.position.y]; });
    var expected = [];
    [0, 30, 60, 90].forEach(function (y) { [0, 30, 60, 90].forEach(function (x) { expected.push([x, y]); }); });
    t.eq(placed, expected, 'four rows of four');
    t.eq([tiles.children.length, tiles.mask instanceof PIXI.Graphics, tiles.mask.parent], [1, true, null],
        'one child; the mask is not part of the tree');
    var frames = tiles.m_tiles.children.map(function (tile) { return tile.texture; });
    t.ok(frames.every(function (f) { return f === PIXI.TextureCache['Tile_a.png'] || f === PIXI.TextureCache['Tile_b.png']; }),
        'tiles of the given frames');

    var columns = new K4.TiledSprite({ width: 40, height: 50 }, 'vertical', 0.55, ['Tile_a.png']);
    var sizes = columns.m_tiles.children.map(function (tile) {
        return [tile.position.x, tile.position.y, tile.width, tile.height];
    });
    t.eq(sizes, [[0, 0, 16, 16], [0, 16, 16, 16], [0, 32, 16, 16], [0, 48, 16, 16], [16, 0, 16, 16], [16, 16, 16, 16],
        [16, 32, 16, 16], [16, 48, 16, 16], [32, 0, 16, 16], [32, 16, 16, 16], [32, 32, 16, 16], [32, 48, 16, 16]],
    'column by column, tiles scaled and floored');

    importLayout([element('K4.TiledSprite', 'Bg', [5, 6, 60, 60], { maintainRelativeScale: true,
        misc: { tiles: ['Tile_a.png'] } })], t.step(function (layout) {
        var bg = layout.elements.Bg.element;
        t.eq([bg instanceof K4.TiledSprite, bg.position.x, bg.position.y, bg.m_tiles.children.length], [true, 5, 6, 4],
            'imported at its rectangle');
        t.done();
    }));
    t.async();
});

function sliceBoxes(node) {
    return node.m_sprites.map(function (s) { return [s.position.x, s.position.y, s.width, s.height]; });
}

test('NineSliceSprites', function (t) {
    var texture = frame('Panel.png', 120, 120);
    var centre = { x: 40, y: 40, width: 40, height: 40 };
    t.eq(sliceBoxes(new K4.Scale9(texture, { width: 300, height: 200 }, centre, 1)), [
        [-150, -100, 40, 40], [-110, -100, 220, 40], [110, -100, 40, 40],
        [-150, -60, 40, 120], [-110, -60, 220, 120], [110, -60, 40, 120],
        [-150, 60, 40, 40], [-110, 60, 220, 40], [110, 60, 40, 40]], 'corners kept, middles stretched, centred');
    t.eq(sliceBoxes(new K4.Scale9(texture, { width: 60, height: 40 }, centre, 1)), [
        [-30, -20, 30, 20], [0, -20, 0, 20], [0, -20, 30, 20],
        [-30, 0, 30, 0], [0, 0, 0, 0], [0, 0, 30, 0],
        [-30, 0, 30, 20], [0, 0, 0, 20], [0, 0, 30, 20]], 'smaller than its corners: corners fill it exactly');
    t.eq(sliceBoxes(new K4.Scale9(texture, { width: 100, height: 100 }, centre, 0.5))[0], [-50, -50, 20, 20],
        'the element scale scales the corners');
    t.eq(rectOf(K4.Scale9.defaultCenterRect(120, 121)), [60, 60, 1, 1], 'default centre rectangle');
    var plain = new K4.Scale9(texture);
    t.eq([plain.m_sprites[4].texture.frame.width, plain.width, plain.height], [1, 120, 120],
        'defaults: the frame\'s size, its middle pixel');

    importLayout([
        element('K4.Scale9', 'Panel', [10, 10, 200, 100], { maintainRelativeScale: true, misc: { centerRect: centre } }),
        element('K4.Scale9', 'Stretched', [10, 10, 200, 100], { id: 'Panel', misc: { arbitraryScale: true } }),
        element('K4.Scale9', 'NoFrame', [10, 10, 200, 100])
    ], t.step(function (layout) {
        var panel = layout.elements.Panel.element;
        t.eq([panel.position.x, panel.position.y, Math.round(panel.width), Math.round(panel.height)],
            [110, 60, 200, 100], 'centred in its rectangle');
        var stretched = layout.elements.Stretched.element;
        t.eq([stretched.m_sprites[4].texture.frame.width, Math.round(stretched.width)], [1, 200], 'default centre');
        t.eq(layout.elements.NoFrame.element instanceof PIXI.Graphics, true, 'a missing frame: placeholder');
        t.done();
    }));
    t.async();
});

function rectOf(r) {
    return [r.x, r.y, r.width, r.height];
}

// Skeletons without an animation keep their setup pose, so their fit can be
// measured after the import; the animated one shows the misc options.
test('SkeletonElementsFitTheirRectangle', function (t) {
    var skeleton = 'resources/spine/Tiku_menu.json';
    var asked = [];
    var callbacks = new K4GUI.ImportCallbacks(null);
    callbacks.provideLayoutSize = function () { return manager.canvasSize; };
    callbacks.providePathForAsset = function (name, asset) {
        asked.push(asset);
        return asset === name + '.json' ? null : asset;
    };
    callbacks.onLayoutLoaded = t.step(function (layout) {
        var e = layout.elements;
        var animated = e.Animated.element;
        var spine = animated.spine;
        t.eq([animated instanceof K4.Spine, spine instanceof PIXI.Spine, animated.children.length], [true, true, 1],
            'a skeleton node');
        var current = spine.state.getCurrent(0);
        t.eq([current.animation.name, current.loop, spine.state.timeScale, spine.skeleton.skin.name],
            ['Wave', true, 2, 'Meru'], 'misc options');
        var before = current.time;
        animated.update(0.25);
        t.eq(Math.round((spine.state.getCurrent(0).time - before) * 100), 50, 'update advances it (time scale 2)');

        var centred = e.Centred.element;
        var bounds = centred.getLocalBounds();
        t.eq([Math.round(bounds.x), Math.round(bounds.y)], [0, 0], 'bounds start at its origin');
        var w = centred.width;
        var h = centred.height;
        t.ok(Math.abs(w - 100) < 0.01 || Math.abs(h - 300) < 0.01, 'fitted: one side fills');
        t.ok(w <= 100.01 && h <= 300.01, 'fitted inside');
        t.eq([Math.round(centred.position.x * 100), Math.round(centred.position.y * 100)],
            [Math.round((10 + (100 - w) / 2) * 100), Math.round((20 + (300 - h) / 2) * 100)], 'centred');
        var snapped = e.Snapped.element;
        t.eq([Math.round(snapped.position.x + snapped.width), Math.round(snapped.position.y + snapped.height)],
            [300, 500], 'snapped right and bottom');
        var stretched = e.Stretched.element;
        t.eq([stretched.position.x, stretched.position.y, Math.round(stretched.width), Math.round(stretched.height)],
            [5, 6, 70, 30], 'arbitrary scale');
        t.eq(e['resources/spine/Tiku_menu'].element instanceof K4.Spine, true, 'the name + ".json" without an id');
        t.eq(e.Missing.element instanceof PIXI.Graphics, true, 'a missing skeleton: placeholder');
        t.eq(asked, ['Widgets.json', skeleton, skeleton, skeleton, skeleton, skeleton, 'resources/spine/None.json'],
            'paths asked through the callbacks');
        t.ok(new K4.AssetCache().cache[skeleton] !== undefined, 'the skeleton is in the asset cache');
        animated.destroy();
        t.eq([animated.spine, animated.children.length], [null, 0], 'destroyed');
        t.done();
    });
    var snapped = element('K4.Spine', 'Snapped', [200, 100, 100, 400], { id: skeleton });
    snapped.horizontalPosition = snapped.verticalPosition = 'K4GUI_snap';
    snapped.horizontalSnapTo = 'K4GUI_right';
    snapped.verticalSnapTo = 'K4GUI_bottom';
    K4GUI.Importer.layoutFromDescriptor({ 'export-name': 'Widgets', 'export-rect': { width: manager.canvasWidth,
        height: manager.canvasHeight }, layout: [
        element('K4.Spine', 'Animated', [0, 0, 100, 100], { id: skeleton, misc: { defaultAnimation: 'Wave',
            defaultSkin: 'Meru', timeScale: 2 } }),
        element('K4.Spine', 'Centred', [10, 20, 100, 300], { id: skeleton, misc: { defaultSkin: 'Meru' } }),
        snapped,
        element('K4.Spine', 'Stretched', [5, 6, 70, 30], { id: skeleton, misc: { arbitraryScale: true } }),
        element('K4.Spine', 'resources/spine/Tiku_menu', [0, 0, 50, 50]),
        element('K4.Spine', 'Missing', [0, 0, 50, 50], { id: 'resources/spine/None.json' })
    ] }, null, callbacks);
    t.async();
});

// The fit measures the first pose of the default animation however far the
// wall clock moves while the import reads the node's size: the library's
// skeleton animates itself by that clock whenever its transforms update.
test('SkeletonElementsAreFittedInTheirFirstPose', function (t) {
    var skeleton = 'resources/spine/Tiku_menu.json';
    var now = Date.now;
    var clock = now.call(Date);
    Date.now = function () {
        clock += 250;
        return clock;
    };
    importLayout([
        // Taller than wide: its height decides the scale, and the idle
        // animation raises the hero as it goes on.
        element('K4.Spine', 'Idle', [0, 0, 1000, 284], { id: skeleton,
            misc: { defaultAnimation: 'Idle', defaultSkin: 'Tiku' } })
    ], t.step(function (layout) {
        Date.now = now;
        var node = layout.elements.Idle.element;
        var firstPose = new PIXI.Spine(skeleton);
        firstPose.autoUpdate = false;
        firstPose.state.setAnimationByName(0, 'Idle', true);
        firstPose.skeleton.setSkinByName('Tiku');
        firstPose.update(0);
        var height = firstPose.getLocalBounds().height;
        t.eq(Math.round(node.scale.x * 10000), Math.round(284 / height * 10000), 'scaled by the first pose');
        t.eq(node.spine.state.getCurrent(0).time, 0, 'the animation has not moved on');
        t.done();
    }));
    t.async();
});
