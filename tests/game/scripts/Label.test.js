// Font labels: the fit of the game's font to a box, text drawn from glyph
// outlines into a tinted sprite, redraws and the label import.
var manager = K4.SceneManager();
var FONT = 'resources/fonts/SohoStd-Bold.otf';

function withFont(t, then) {
    K4TTF.FontManager.loadFont(FONT, t.step(function (error, font) {
        t.eq(error, null, 'the game\'s font loads');
        then(font);
    }));
    t.async();
}

// The label's box drawn on a black stage; the bounding box of lit pixels
// within (x0, y0, w, h), with the colour of the brightest pixel.
function litBox(label, x0, y0, w, h) {
    var stage = new PIXI.Stage(0x000000);
    stage.addChild(label);
    manager.renderer.render(stage);
    var gl = manager.renderer.gl;
    var pixels = new Uint8Array(w * h * 4);
    gl.readPixels(x0, manager.canvasHeight - y0 - h, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    var box = { left: Infinity, right: -Infinity, top: Infinity, bottom: -Infinity, colour: [0, 0, 0] };
    var brightest = -1;
    for (var row = 0; row < h; ++row) {
        for (var col = 0; col < w; ++col) {
            var i = 4 * (row * w + col);
            var sum = pixels[i] + pixels[i + 1] + pixels[i + 2];
            if (sum < 96)
                continue;
            var x = x0 + col;
            var y = y0 + (h - 1 - row);
            box.left = Math.min(box.left, x);
            box.right = Math.max(box.right, x);
            box.top = Math.min(box.top, y);
            box.bottom = Math.max(box.bottom, y);
            if (sum > brightest) {
                brightest = sum;
                box.colour = [pixels[i], pixels[i + 1], pixels[i + 2]];
            }
        }
    }
    stage.removeChild(label);
    return box;
}

test('FitsTheGameFontToItsBox', function (t) {
    withFont(t, function (font) {
        var fit = K4TTF.Label.metrics(font, 363, 107);
        t.eq([Math.round(fit.k * 10000) / 10000, Math.round(fit.glyphSize * 100) / 100,
            Math.round(fit.baseline * 100) / 100], [0.1305, 130.49, 101.65], 'k, glyph size and baseline');
        t.eq(Math.round(K4TTF.Label.metrics(font, 100, 1000).k * 1e6) / 1e6,
            Math.round(100 / (font.tables.head.xMax - font.tables.head.xMin) * 1e6) / 1e6,
            'a narrow box: the head box width decides');
        t.done();
    });
});

test('DrawsItsTextCentredInItsBoxWithItsTint', function (t) {
    withFont(t, function () {
        var label = new K4TTF.Label({ width: 200, height: 80 }, 'HI', FONT, 60);
        label.position.set(40, 100);
        var sprite = label.m_labelSprite;
        t.eq([sprite instanceof PIXI.Sprite, sprite.parent === label, sprite.texture.frame.width,
            sprite.texture.frame.height], [true, true, 200, 80], 'a sprite of the box');
        var rect = label.m_textRect;
        t.eq([Math.round((rect.x + rect.width / 2) * 100) / 100, rect.y, rect.height], [100, 80, 80],
            'text rectangle centred in the box');
        var white = litBox(label, 20, 80, 240, 120);
        t.eq(white.colour, [255, 255, 255], 'filled white');
        t.ok(Math.abs((white.left + white.right + 1) / 2 - 140) <= 2, 'centred: ' + JSON.stringify(white));
        t.ok(white.left >= 40 && white.right < 240 && white.top >= 100 && white.bottom < 180, 'inside its box');
        t.ok(white.bottom > 160, 'sits on the baseline near the bottom');
        label.tint = 0xFF0000;
        t.eq(litBox(label, 20, 80, 240, 120).colour, [255, 0, 0], 'tinted');
        t.done();
    });
});

test('RedrawsOnlyForANewText', function (t) {
    withFont(t, function () {
        var label = new K4TTF.Label({ width: 120, height: 40 }, '12', FONT, 30);
        var first = label.m_labelSprite;
        label.text = '12';
        t.eq(label.m_labelSprite === first, true, 'the same text: no redraw');
        label.text = '13';
        var second = label.m_labelSprite;
        t.eq([second !== first, second.parent === label, first.parent, label.children.length, first.texture.baseTexture.source],
            [true, true, undefined, 1, null], 'a new text: a new sprite, the old texture destroyed');
        label.text = '';
        t.eq([label.m_labelSprite, label.children.length], [null, 0], 'no text: nothing shown');
        label.text = 'x';
        label.scale.set(2, 0.5);
        t.eq([label.size instanceof K4GUI.Size, label.size.width, label.size.height], [true, 240, 20], 'size scaled');
        var rect = label.m_textRect;
        t.eq([label.textRect.x, label.textRect.width, label.textRect.height], [rect.x * 2, rect.width * 2, 20],
            'text rectangle scaled');
        label.destroy();
        t.eq([label.text, label.children.length], [null, 0], 'destroyed');
        t.done();
    });
});

// A label makes a canvas at every text change; the one it drops gives its
// pixels back at once instead of holding them until the collector takes it.
test('ACanvasTheLabelDropsHoldsNoPixels', function (t) {
    withFont(t, function () {
        var label = new K4TTF.Label({ width: 120, height: 40 }, '0', FONT, 30);
        var dropped = [];
        for (var count = 1; count <= 10; ++count) {
            dropped.push(label.m_labelSprite.texture.baseTexture.source);
            label.text = String(count);
        }
        var shown = label.m_labelSprite.texture.baseTexture.source;
        t.eq(dropped.map(function (canvas) { return canvas.width; }), [0, 0, 0, 0, 0, 0, 0, 0, 0, 0], 'dropped');
        t.eq([shown.width, shown.height], [120, 40], 'shown');
        label.destroy();
        t.eq(shown.width, 0, 'dropped when the label goes');
        t.done();
    });
});

test('TintBeforeTheFontLoadsAndAFailedFont', function (t) {
    var label = new K4TTF.Label({ width: 120, height: 40 }, 'AB', FONT, 30);
    label.tint = 0x00FF00;
    t.eq([label.m_labelSprite, label.tint], [null, 0x00FF00], 'waits for its font');
    var broken = new K4TTF.Label({ width: 120, height: 40 }, 'AB', 'fonts/broken.otf', 30);
    t.waitFor(function () { return label.m_labelSprite && t.logLines().some(function (line) {
        return line.indexOf('fonts/broken.otf') !== -1;
    }); }, function () {
        t.eq(label.m_labelSprite.tint, 0x00FF00, 'the tint applies once it draws');
        t.eq([broken.m_fontLoaded, broken.m_labelSprite, broken.text], [false, null, 'AB'], 'a failed font shows nothing');
        broken.text = 'CD';
        t.eq([broken.m_labelSprite, broken.text], [null, 'CD'], 'and setting a text does not draw');
        t.done();
    });
});

function textElement(name, properties, rect) {
    return { 'class': 'K4TTF.Label', name: name, rect: { x: rect[0], y: rect[1], width: rect[2], height: rect[3] },
        horizontalPosition: 'K4GUI_absolute', verticalPosition: 'K4GUI_absolute', properties: properties };
}

function layer(text, stem, technology, size, yy) {
    var out = { textKey: { textKey: text,
        textStyleRange: [{ textStyle: { fontPostScriptName: stem, fontTechnology: technology, size: size } }],
        paragraphStyleRange: [{ paragraphStyle: {} }] } };
    if (yy !== undefined)
        out.textKey.transform = { xx: '1', yy: String(yy) };
    return out;
}

test('ImportsLabelsFromTextLayers', function (t) {
    var captions = { Caption: 'Provided', Empty: '' };
    var callbacks = new K4GUI.ImportCallbacks(null);
    callbacks.provideLayoutSize = function () { return manager.canvasSize; };
    callbacks.providePathForAsset = function (name, asset) {
        if (asset === name + '.json')
            return null;
        return asset === 'SohoStd-Bold.otf' ? FONT : undefined;
    };
    callbacks.onLayoutLoaded = t.step(function (layout) {
        var e = layout.elements;
        var stat = e.STATIC.element;
        t.eq([stat instanceof K4TTF.Label, stat.text, stat.m_fontFile, stat.m_fontSize, stat.position.x, stat.position.y,
            stat.m_size.width, stat.m_size.height], [true, 'STATIC', FONT, 45, 10, 20, 200, 60],
        'a static label shows its element name');
        t.eq([e.Caption.element.text, e.Empty.element.text], ['Provided', 'layer text'], 'captions');
        t.eq([e.Truetype.element.m_fontFile, e.Truetype.element.m_fontSize], ['Other.ttf', 20],
            'no path from the callback: the file name; size without a transform');
        t.eq(e.Unknown.element.m_fontFile, 'Other.ttf', 'unknown technology: TrueType');
        t.eq(e.NoText.element instanceof PIXI.Graphics, true, 'no text layer: placeholder');
        var lines = t.logLines();
        t.ok(lines.indexOf('K4TTF.Label WARNING: Unknown font technology, defaulting to TTF.') !== -1, 'warning');
        t.ok(lines.indexOf('K4TTF.Label ERROR: Element NoText is not a text element') !== -1, 'error');
        t.waitFor(function () { return stat.m_labelSprite; }, function () { t.done(); });
    });
    callbacks.provideCaptionForLabel = function (layoutName, name) {
        return captions.hasOwnProperty(name) ? captions[name] : name;
    };
    K4GUI.Importer.layoutFromDescriptor({ 'export-name': 'Labels', 'export-rect': { width: manager.canvasWidth,
        height: manager.canvasHeight }, layout: [
        textElement('STATIC', layer('layer text', 'SohoStd-Bold', 0, 30, 1.5), [10, 20, 200, 60]),
        textElement('Caption', layer('layer text', 'SohoStd-Bold', 0, 30), [0, 0, 100, 30]),
        textElement('Empty', layer('layer text', 'SohoStd-Bold', 0, 30), [0, 0, 100, 30]),
        textElement('Truetype', layer('x', 'Other', 1, 20), [0, 0, 100, 30]),
        textElement('Unknown', layer('x', 'Other', 7, 20), [0, 0, 100, 30]),
        textElement('NoText', undefined, [0, 0, 100, 30])
    ] }, null, callbacks);
    t.async();
});
