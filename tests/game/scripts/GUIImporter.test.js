// The layout importer: placement rules, fitting a design to a target size,
// sequential building with callbacks, atlases and placeholders.
var manager = K4.SceneManager();
var Importer = K4GUI.Importer;

function parent(exportRect, importSize, scale) {
    return {
        exportRect: new PIXI.Rectangle(exportRect[0], exportRect[1], exportRect[2], exportRect[3]),
        importRect: new PIXI.Rectangle(0, 0, importSize[0], importSize[1]),
        preferredScale: scale
    };
}

function placed(rect, horizontal, vertical, relativeScale, snapH, snapV) {
    return {
        rect: { x: rect[0], y: rect[1], width: rect[2], height: rect[3] },
        maintainRelativeScale: relativeScale,
        horizontalPosition: horizontal, verticalPosition: vertical,
        horizontalSnapTo: snapH, verticalSnapTo: snapV
    };
}

function rectOf(r) {
    return [r.x, r.y, r.width, r.height];
}

// [what, parent, element, expected rectangle]
var TALL = parent([0, 0, 1080, 1920], [640, 1136], 640 / 1080);
var HALF = parent([0, 0, 1080, 1920], [1080, 960], 0.5);
var SNAP = parent([0, 0, 1080, 1920], [640, 1136], 0.5);
var GROUP = parent([100, 200, 400, 400], [200, 200], 0.5);
var PLACEMENTS = [
    ['absolute, scaled then floored and ceiled', TALL, placed([100, 200, 300, 400], 'K4GUI_absolute', 'K4GUI_absolute', true),
        [59, 118, 178, 238]],
    ['absolute', HALF, placed([100, 200, 300, 400], 'K4GUI_absolute', 'K4GUI_absolute', true), [50, 100, 150, 200]],
    ['relative keeps the centre\'s share', HALF, placed([100, 200, 300, 400], 'K4GUI_relative', 'K4GUI_relative', true),
        [175, 100, 150, 200]],
    ['relative, design size', HALF, placed([100, 200, 300, 400], 'K4GUI_relative', 'K4GUI_relative', false),
        [100, 0, 300, 400]],
    ['snap left and top', HALF, placed([100, 200, 300, 400], 'K4GUI_snap', 'K4GUI_snap', true, 'K4GUI_left', 'K4GUI_top'),
        [50, 100, 150, 200]],
    ['snap right and bottom', SNAP, placed([960, 1800, 100, 100], 'K4GUI_snap', 'K4GUI_snap', true, 'K4GUI_right',
        'K4GUI_bottom'), [580, 1076, 50, 50]],
    ['a stretched snap keeps both margins', SNAP, placed([100, 200, 880, 1520], 'K4GUI_snap', 'K4GUI_snap', true,
        'K4GUI_stretch', undefined), [50, 100, 540, 936]],
    ['elastic', TALL, placed([270, 480, 540, 960], 'K4GUI_elastic', 'K4GUI_elastic', true), [160, 284, 320, 568]],
    ['no rule keeps the design place, scales the size', HALF, placed([100, 200, 300, 400], undefined, 'other', true),
        [100, 200, 150, 200]],
    ['no rule, design size', HALF, placed([100, 200, 300, 400], undefined, undefined, false), [100, 200, 300, 400]],
    ['inside a group, from its design origin', GROUP, placed([150, 250, 100, 100], 'K4GUI_absolute', 'K4GUI_absolute',
        true), [25, 25, 50, 50]],
    ['inside a group, within its computed size', GROUP, placed([100, 300, 400, 100], 'K4GUI_elastic', 'K4GUI_snap', true,
        undefined, 'K4GUI_bottom'), [0, 50, 200, 50]]
];

test('PlacesElementsByTheirRules', function (t) {
    PLACEMENTS.forEach(function (row) {
        t.eq(rectOf(Importer.calculateDesiredRectForElement(row[2], row[1])), row[3], row[0]);
    });
});

// Imports an empty design of the given size to the target size, without an
// atlas; gives the layout.
function fit(exportSize, target) {
    var result = null;
    var callbacks = new K4GUI.ImportCallbacks(null);
    callbacks.provideLayoutSize = function () { return new K4GUI.Size(target[0], target[1]); };
    callbacks.providePathForAsset = function () { return null; };
    callbacks.onLayoutLoaded = function (layout) { result = layout; };
    Importer.layoutFromDescriptor({ 'export-name': 'Fit', 'export-rect': { x: 5, y: 5, width: exportSize[0],
        height: exportSize[1] }, layout: [] }, null, callbacks);
    return result;
}

function round4(value) {
    return Math.round(value * 10000) / 10000;
}

test('FitsTheDesignToTheTarget', function (t) {
    var phone = fit([1080, 1920], [640, 1136]);
    t.eq([round4(phone.importScale.x), round4(phone.importScale.y), round4(phone.preferredScale)],
        [0.5926, 0.5917, 0.5926], 'taller than wide: the x scale');
    t.eq([rectOf(phone.exportRect), rectOf(phone.importRect)], [[0, 0, 1080, 1920], [0, 0, 640, 1136]], 'rectangles');
    var same = fit([1080, 1920], [1080, 1920]);
    t.eq([same.importScale.x, same.importScale.y, same.preferredScale], [1, 1, 1], 'the same size');
    var unknown = fit([1080, 1920], [0, -5]);
    t.eq([rectOf(unknown.importRect), unknown.preferredScale], [[0, 0, 1080, 1920], 1], 'no target: the design size');
    t.eq(round4(fit([1080, 1920], [1920, 1080]).preferredScale), 0.5625, 'wider than tall: the y scale');
    t.eq(round4(fit([1080, 1920], [540, 540]).preferredScale), 0.5, 'square, tall design: the x scale');
    t.eq(round4(fit([1920, 1080], [540, 540]).preferredScale), 0.5, 'square, wide design: the y scale');
    t.eq(round4(fit([1000, 1000], [500, 250]).preferredScale), 0.25, 'square design to a wide target');
    t.eq([fit([1000, 1000], [500, 250]).name, fit([1080, 1920], [1, 1]).classContainer === window], ['Fit', true],
        'name and the global object as class container');
});

// Records every import; "Later" completes one frame after it was asked.
function fixtureClasses(log) {
    function recorder(later) {
        return {
            createK4GUIInstance: function (layout, element, rect, callbacks, completion) {
                log.push('import ' + element.name + ' ' + JSON.stringify(rectOf(rect)) + ' ' + JSON.stringify(element.misc));
                var node = new PIXI.DisplayObjectContainer();
                if (later)
                    setTimeout(function () { completion(node, element.name, element.id); }, 0);
                else
                    completion(node, element.name, element.id);
            }
        };
    }
    return { K4: K4, Fixture: { Now: recorder(false), Later: recorder(true) } };
}

function item(cls, name, rect, extra) {
    var out = { 'class': cls, name: name, rect: { x: rect[0], y: rect[1], width: rect[2], height: rect[3] },
        maintainRelativeScale: true, horizontalPosition: 'K4GUI_absolute', verticalPosition: 'K4GUI_absolute' };
    Object.keys(extra || {}).forEach(function (key) { out[key] = extra[key]; });
    return out;
}

var FIXTURE = {
    'export-name': 'Fixture',
    'export-rect': { width: 1080, height: 1920 },
    layout: [
        item('K4.Node', 'Group', [100, 200, 400, 400], { children: [item('Fixture.Now', 'Child', [150, 250, 100, 100])] }),
        item('Fixture.Later', 'Twice', [0, 0, 10, 10], { id: 'first', misc: '{"arbitraryScale": true}' }),
        item('Fixture.Now', 'Twice', [0, 0, 20, 20], { id: 'second', misc: 'not { json' }),
        item('Game.Unknown', 'Provided', [0, 0, 30, 30]),
        item('Fixture.Nowhere', 'Missing', [0, 0, 40, 40])
    ]
};

test('BuildsAFixtureLayoutInOrder', function (t) {
    var log = [];
    var target = { name: 'target' };
    var callbacks = new K4GUI.ImportCallbacks(target);
    callbacks.provideLayoutSize = function (name) {
        log.push('size ' + name + (this === target ? '' : ' (wrong this)'));
        return new K4GUI.Size(540, 960);
    };
    callbacks.providePathForAsset = function (name, asset) {
        log.push('path ' + name + ' ' + asset);
        return null;
    };
    callbacks.provideImporterFunctionForClass = function (name, className) {
        log.push('importer ' + name + ' ' + className);
        return className === 'Game.Unknown' ? fixtureClasses(log).Fixture.Now.createK4GUIInstance : null;
    };
    callbacks.onElementCreated = function (name, node, elementName, id) {
        log.push('created ' + elementName + ' ' + id);
    };
    callbacks.onLayoutLoaded = t.step(function (layout) {
        t.eq(arguments.length, 1, 'onLayoutLoaded gets the layout only');
        t.eq(log, [
            'size Fixture',
            'path Fixture Fixture.json',
            'import Child [25,25,50,50] undefined',
            'created Child undefined',
            'created Group undefined',
            'import Twice [0,0,5,5] {"arbitraryScale":true}',
            'created Twice first',
            'import Twice [0,0,10,10] "not { json"',
            'created Twice second',
            'importer Fixture Game.Unknown',
            'import Provided [0,0,15,15] undefined',
            'created Provided undefined',
            'importer Fixture Fixture.Nowhere',
            'created Missing undefined'
        ], 'one element after the other');
        t.eq(layout.children.length, 5, 'every element is a child of the layout, in order');
        var group = layout.elements.Group.element;
        t.eq([group instanceof K4.Node, group.preferredScale, rectOf(group.exportRect), rectOf(group.importRect),
            group.position.x, group.position.y], [true, 0.5, [100, 200, 400, 400], [50, 100, 200, 200], 50, 100],
        'a group carries what its children are placed by');
        t.eq([group.children.length, group.children[0] === layout.elements.Child.element], [1, true], 'its child');
        t.eq([layout.elements.Twice.ID, layout.elements.Twice.element === layout.children[2]], ['second', true],
            'the later element of a name wins');
        t.eq(layout.elements.Group.ID, '', 'no id: empty');
        t.eq(layout.elements.Missing.element instanceof PIXI.Graphics, true, 'a placeholder for a missing class');
        t.ok(t.logLines().indexOf('K4GImporter WARNING: The misc field could not be imported as a JSON string.') !== -1,
            'the misc warning');
        t.done();
    });
    Importer.layoutFromDescriptor(JSON.parse(JSON.stringify(FIXTURE)), fixtureClasses(log), callbacks);
    t.async();
});

// A class the file names but nobody has is named in the log.
test('AnUnknownClassIsLogged', function (t) {
    var callbacks = new K4GUI.ImportCallbacks(null);
    callbacks.providePathForAsset = function () { return null; };
    callbacks.onLayoutLoaded = t.step(function (layout) {
        t.eq(layout.elements.Ghost.element instanceof PIXI.Graphics, true, 'a placeholder');
        t.ok(t.logLines().indexOf('K4GUI.Importer: The class Game.NoSuchClass of the element Ghost was not found; '
            + 'a placeholder takes its place.') !== -1, 'logged');
        t.done();
    });
    t.async();
    Importer.layoutFromDescriptor({ 'export-name': 'Unknown', 'export-rect': { width: 100, height: 100 },
        layout: [item('Game.NoSuchClass', 'Ghost', [0, 0, 10, 10])] }, null, callbacks);
});

// Imports a descriptor whose classes come from the fixture container; done
// gets the layout.
function importFixture(elements, done) {
    var callbacks = new K4GUI.ImportCallbacks(null);
    callbacks.providePathForAsset = function () { return null; };
    callbacks.onLayoutLoaded = done;
    var classes = fixtureClasses([]);
    classes.PIXI = PIXI;
    Importer.layoutFromDescriptor({ 'export-name': 'Large', 'export-rect': { width: 1080, height: 1920 },
        layout: elements }, classes, callbacks);
}

// A long list imports whole and in order, its elements completing at once
// (the last a frame later).
test('FiveThousandElementsImport', function (t) {
    var elements = [];
    for (var i = 0; i < 5000; ++i)
        elements.push(item(i === 4999 ? 'Fixture.Later' : 'K4.Node', 'E' + i, [0, 0, 1, 1]));
    importFixture(elements, t.step(function (layout) {
        t.eq([layout.children.length, Object.keys(layout.elements).length], [5000, 5000], 'every element');
        t.eq([layout.children[0] === layout.elements.E0.element, layout.children[4999] === layout.elements.E4999.element],
            [true, true], 'in order');
        t.done();
    }));
    t.async();
});

// Groups inside groups, each holding the next, 5000 deep.
test('DeeplyNestedGroupsImport', function (t) {
    var depth = 5000;
    var root = item('PIXI.DisplayObjectContainer', 'G0', [0, 0, 1080, 1920]);
    var at = root;
    for (var i = 1; i < depth; ++i) {
        at.children = [item('PIXI.DisplayObjectContainer', 'G' + i, [0, 0, 1080, 1920])];
        at = at.children[0];
    }
    at.children = [item('Fixture.Later', 'Leaf', [540, 960, 10, 10])];
    importFixture([root], t.step(function (layout) {
        t.eq(Object.keys(layout.elements).length, depth + 1, 'every group and the leaf');
        var levels = 0;
        for (var node = layout.elements.Leaf.element; node && node !== layout; node = node.parent)
            ++levels;
        t.eq(levels, depth + 1, 'each inside the one before');
        t.done();
    }));
    t.async();
});

test('InvalidLayoutsReportNoLayout', function (t) {
    var results = [];
    var callbacks = new K4GUI.ImportCallbacks(null);
    callbacks.onLayoutLoaded = function (layout) { results.push(layout); };
    Importer.layoutFromDescriptor({ 'export-rect': { width: 1, height: 1 } }, null, callbacks);
    Importer.layoutFromDescriptor({ 'export-name': 'NoRect' }, null, callbacks);
    Importer.layoutFromString('null', null, callbacks);
    Importer.layoutFromString('""', null, callbacks);
    t.eq(results, [null, null, null, null], 'onLayoutLoaded with null');
    var lines = t.logLines();
    t.eq(lines.filter(function (line) { return line === 'K4GUI.Importer: Layout name or rect are invalid.'; }).length,
        2, 'invalid descriptors');
    t.ok(lines.indexOf('K4GUI.Importer: Cannot parse JSON string null') !== -1, 'empty parse result');
    t.ok(/SyntaxError|JSON/.test(t.thrown(function () { Importer.layoutFromString('{oops', null, callbacks); })),
        'text that is not JSON throws to the caller');
    t.eq(results.length, 4, 'and reports nothing');
});

test('LayoutFromStringAndFromFile', function (t) {
    var fromString = null;
    var callbacks = new K4GUI.ImportCallbacks(null);
    callbacks.providePathForAsset = function () { return null; };
    callbacks.onLayoutLoaded = function (layout) { fromString = layout; };
    Importer.layoutFromString('{"export-name": "Text", "export-rect": {"width": 10, "height": 10}, "layout": []}',
        null, callbacks);
    t.eq(fromString && fromString.name, 'Text', 'from text');
    var fromFile = [];
    var fileCallbacks = new K4GUI.ImportCallbacks(null);
    fileCallbacks.onLayoutLoaded = function (layout) { fromFile.push(layout); };
    Importer.layoutFromFile('resources/gui/Tiku_settings.json', null, fileCallbacks);
    Importer.layoutFromFile('resources/gui/None.json', null, fileCallbacks);
    t.waitFor(function () { return fromFile.length === 2; }, function () {
        var names = fromFile.map(function (layout) { return layout && layout.name; }).sort();
        t.eq(names, ['Tiku_settings', null], 'a file, and a missing file as no layout');
        t.done();
    });
});

test('ImportCallbacksStoreFunctionsOnly', function (t) {
    var target = { tag: 'target' };
    var callbacks = new K4GUI.ImportCallbacks(target);
    t.eq([callbacks.provideLayoutSize('x') instanceof K4GUI.Size, callbacks.provideLayoutSize('x').width,
        callbacks.providePathForAsset('L', 'a.png'), callbacks.provideCaptionForLabel('L', 'Name', 'id'),
        callbacks.provideImporterFunctionForClass('L', 'C'), callbacks.onLayoutLoaded(null),
        callbacks.onElementCreated('L')], [true, 0, 'a.png', 'Name', undefined, undefined, undefined], 'defaults');
    callbacks.provideCaptionForLabel = function (layout, name, id) { return this.tag + ' ' + layout + name + id; };
    t.eq(callbacks.provideCaptionForLabel('L', 'N', 'I'), 'target LNI', 'called with the target as this');
    callbacks.provideCaptionForLabel = 'not a function';
    t.eq(callbacks.provideCaptionForLabel('L', 'N', 'I'), 'N', 'anything else: the default again');
    var seen = null;
    callbacks.onLayoutLoaded = function () { seen = Array.prototype.slice.call(arguments); };
    callbacks.onLayoutLoaded('layout', 'more');
    t.eq(seen, ['layout'], 'onLayoutLoaded passes one argument');
});

test('FindsImportersByDottedClassPath', function (t) {
    var container = { A: { B: { createK4GUIInstance: function () { return this; } }, C: {} } };
    t.eq(Importer.findImporterForClass('A.B', container)() === container.A.B, true, 'called on its class');
    t.eq([Importer.findImporterForClass('A.C', container), Importer.findImporterForClass('A.X.Y', container),
        Importer.findImporterForClass('', container), Importer.findImporterForClass(undefined, container)],
    [undefined, undefined, undefined, undefined], 'none without an importer');
    t.eq([typeof Importer.findImporterForClass('PIXI.Sprite'), typeof Importer.findImporterForClass('K4.Node'),
        typeof Importer.findImporterForClass('PIXI.DisplayObjectContainer'),
        typeof Importer.findImporterForClass('K4TTF.Label')], ['function', 'function', 'function', 'function'],
    'the framework\'s importers, from the global object');
});

// RGBA of a canvas pixel (y down) after rendering the stage.
function pixelsAt(stage, points) {
    manager.renderer.render(stage);
    var gl = manager.renderer.gl;
    var out = new Uint8Array(4);
    return points.map(function (p) {
        gl.readPixels(p[0], manager.canvasHeight - 1 - p[1], 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
        return [out[0], out[1], out[2], out[3]];
    });
}

// Imports elements into a layout the size of the canvas (no scaling), with
// an atlas path (or none).
function importAtCanvasSize(elements, atlasPath, done) {
    var callbacks = new K4GUI.ImportCallbacks(null);
    callbacks.provideLayoutSize = function () { return manager.canvasSize; };
    callbacks.providePathForAsset = function (name, asset) { return asset === name + '.json' ? atlasPath : asset; };
    callbacks.onLayoutLoaded = done;
    Importer.layoutFromDescriptor({ 'export-name': 'Pixels', 'layout': elements,
        'export-rect': { width: manager.canvasWidth, height: manager.canvasHeight } }, null, callbacks);
}

test('PlaceholdersShowTheirColours', function (t) {
    importAtCanvasSize([
        item('Nowhere.Class', 'NoClass', [20, 20, 100, 80]),
        item('PIXI.Sprite', 'NoFrame', [160, 20, 100, 80])
    ], null, t.step(function (layout) {
        var stage = new PIXI.Stage(0x000000);
        stage.addChild(layout);
        t.eq(pixelsAt(stage, [[70, 60], [20, 60], [119, 60], [210, 60], [160, 60], [210, 99], [140, 60]]), [
            [255, 85, 255, 255], [0, 255, 255, 255], [0, 255, 255, 255],
            [0, 0, 255, 255], [170, 170, 255, 255], [170, 170, 255, 255], [0, 0, 0, 255]
        ], 'fill and line of each, nothing between');
        t.ok(t.logLines().indexOf('ERROR: The frame name "NoFrame.png" was not loaded. '
            + 'Make sure the frame is available in a loaded texture atlas!') !== -1, 'the missing frame');
        t.done();
    }));
    t.async();
});

test('SpritesFromAtlasFrames', function (t) {
    var misc = { arbitraryScale: true };
    importAtCanvasSize([
        item('PIXI.Sprite', 'Menu_play_button', [10, 20, 200, 200]),
        item('PIXI.Sprite', 'Play', [10, 300, 101, 101], { id: 'Menu_play_button', misc: misc }),
        item('PIXI.Sprite', 'Menu_title', [0, 0, 1, 1])
    ], 'resources/graphics/atlases/Tiku_menu.json', t.step(function (layout) {
        var fitted = layout.elements.Menu_play_button.element;
        // 400 x 170 fitted into 200 x 200: scale 0.5, centred anchor.
        t.eq([fitted.texture === PIXI.TextureCache['Menu_play_button.png'], fitted.width, fitted.height,
            fitted.anchor.x, fitted.anchor.y, fitted.position.x, fitted.position.y],
        [true, 200, 85, 0.5, 0.5, 110, 62], 'uniform fit');
        var stretched = layout.elements.Play.element;
        t.eq([stretched.texture === fitted.texture, stretched.width, stretched.height, stretched.position.x,
            stretched.position.y], [true, 101, 101, 60, 350], 'arbitrary scale, frame from the id');
        var tiny = layout.elements.Menu_title.element;
        t.eq([tiny.width, tiny.height], [1, 0], 'sizes floored');
        t.done();
    }));
    t.async();
});

// Each way an atlas can fail lets the import go on without it.
test('AtlasFaultsDoNotStopTheImport', function (t) {
    var cases = ['fixtures/missing-atlas.json', 'fixtures/text-atlas.json', 'fixtures/broken-atlas.json',
        'fixtures/imageless-atlas.json', 'fixtures/empty-atlas.json'];
    var layouts = {};
    cases.forEach(function (path) {
        importAtCanvasSize([item('PIXI.Sprite', 'FixtureFrame', [0, 0, 10, 10])], path, function (layout) {
            layouts[path] = layout;
        });
    });
    t.waitFor(function () { return Object.keys(layouts).length === cases.length; }, function () {
        cases.forEach(function (path) {
            var node = layouts[path].elements.FixtureFrame.element;
            t.eq(node instanceof PIXI.Graphics || node instanceof PIXI.Sprite, true, path);
        });
        // Each fault names its file.
        var lines = t.logLines();
        ['fixtures/text-atlas.json', 'fixtures/broken-atlas.json'].forEach(function (path) {
            t.ok(lines.indexOf('K4GImporter.tryToLoadAtlas ERROR: Received response but failed to parse JSON! '
                + path) !== -1, path);
        });
        ['fixtures/missing-atlas.json', 'fixtures/empty-atlas.json'].forEach(function (path) {
            t.ok(lines.indexOf('K4GImporter.tryToLoadAtlas ERROR: Could not load the atlas ' + path) !== -1, path);
        });
        t.ok(lines.some(function (line) {
            return line.indexOf('K4.DataLoader ERROR: Cannot load fixtures/imageless-atlas.json: its image '
                + 'fixtures/imageless.png') === 0;
        }), 'the image');
        t.done();
    });
});
