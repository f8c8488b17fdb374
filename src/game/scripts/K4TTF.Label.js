// One line of text drawn from a font's glyph outlines into an offscreen 2D
// canvas, shown as a tinted sprite. The glyph size fits the font's overall
// bounding box into the label's box, so every text in one box has the same
// size and a long text may be cut at the box's edges.
(function (global) {
    'use strict';
    var K4TTF = global.K4TTF = global.K4TTF || {};
    var K4GUI = global.K4GUI;
    var PIXI = global.PIXI;

    K4TTF.Label = function (box, text, fontFile, fontSize) {
        PIXI.DisplayObjectContainer.call(this);
        this.m_text = text;
        this.m_size = { width: box ? box.width : 0, height: box ? box.height : 0 };
        this.m_sizeScaled = new K4GUI.Size(0, 0);
        this.m_textRect = new PIXI.Rectangle(0, 0, 0, 0);
        this.m_textRectScaled = new PIXI.Rectangle(0, 0, 0, 0);
        this.m_fontFile = fontFile;
        this.m_fontSize = fontSize;
        this.m_fontLoaded = false;
        this.m_font = null;
        this.m_labelSprite = null;
        this.m_tint = 0xFFFFFF;
        this.m_destroyed = false;
        this.m_boundFontLoaderHandler = this.onFontLoaded.bind(this);
        // A cached font comes back at once, so the text is drawn here.
        K4TTF.FontManager.loadFont(fontFile, this.m_boundFontLoaderHandler);
    };

    K4TTF.Label.prototype = Object.create(PIXI.DisplayObjectContainer.prototype);
    K4TTF.Label.prototype.constructor = K4TTF.Label;

    Object.defineProperty(K4TTF.Label.prototype, 'text', {
        get: function () { return this.m_text; },
        set: function (text) {
            if (text === this.m_text)
                return;
            this.m_text = text;
            if (this.m_fontLoaded)
                this.drawText();
        }
    });

    Object.defineProperty(K4TTF.Label.prototype, 'tint', {
        get: function () { return this.m_tint; },
        set: function (tint) {
            this.m_tint = tint;
            if (this.m_labelSprite)
                this.m_labelSprite.tint = tint;
        }
    });

    Object.defineProperty(K4TTF.Label.prototype, 'size', {
        get: function () {
            this.m_sizeScaled.set(this.m_size.width * this.scale.x, this.m_size.height * this.scale.y);
            return this.m_sizeScaled;
        }
    });

    Object.defineProperty(K4TTF.Label.prototype, 'textRect', {
        get: function () {
            var rect = this.m_textRect;
            var scaled = this.m_textRectScaled;
            scaled.x = rect.x * this.scale.x;
            scaled.y = rect.y * this.scale.y;
            scaled.width = rect.width * this.scale.x;
            scaled.height = rect.height * this.scale.y;
            return scaled;
        }
    });

    // A label whose font failed keeps its text and shows nothing.
    K4TTF.Label.prototype.onFontLoaded = function (error, font) {
        if (this.m_destroyed)
            return;
        if (error) {
            this.m_fontLoaded = false;
            this.m_font = null;
            console.log('K4TTF.Label ERROR: No font for the label from ' + this.m_fontFile);
            console.log(String(error));
            return;
        }
        this.m_font = font;
        this.m_fontLoaded = true;
        this.drawText();
    };

    // The fit of a box to a font: k scales font units to pixels.
    K4TTF.Label.metrics = function (font, width, height) {
        var head = font.tables.head;
        var ascender = 1.025 * font.tables.os2.sTypoAscender;
        var k = Math.min(width / (head.xMax - head.xMin), height / ascender);
        return { k: k, glyphSize: k * font.unitsPerEm, baseline: 0.95 * height };
    };

    K4TTF.Label.prototype.removeLabelSprite = function () {
        var sprite = this.m_labelSprite;
        if (!sprite)
            return;
        this.removeChild(sprite);
        var canvas = sprite.texture.baseTexture.source;
        sprite.texture.destroy(true);
        // The canvas goes with its texture: shrunk to nothing it gives back
        // its pixels now, not whenever the collector gets to it (a label
        // drops one at every text change).
        if (canvas)
            canvas.width = 0;
        this.m_labelSprite = null;
    };

    K4TTF.Label.prototype.drawText = function () {
        this.removeLabelSprite();
        var text = this.m_text;
        if (text === null || text === undefined || text === '')
            return;
        var width = this.m_size.width;
        var height = this.m_size.height;
        var canvas = global.document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;

        var font = this.m_font;
        var fit = K4TTF.Label.metrics(font, width, height);
        var glyphs = font.stringToGlyphs(String(text));
        var advance = 0;
        glyphs.forEach(function (glyph) {
            if (glyph.advanceWidth)
                advance += glyph.advanceWidth * fit.k;
        });
        var startX = 0.5 * (width - advance);
        var path = new global.opentype.Path();
        var pen = 0;
        glyphs.forEach(function (glyph) {
            path.extend(glyph.getPath(startX + pen, fit.baseline, fit.glyphSize));
            if (glyph.advanceWidth)
                pen += glyph.advanceWidth * fit.k;
        });
        path.fill = '#ffffff';
        path.draw(canvas.getContext('2d'));

        var base = PIXI.Texture.fromCanvas(canvas).baseTexture;
        var sprite = new PIXI.Sprite(new PIXI.Texture(base, new PIXI.Rectangle(0, 0, width, height)));
        sprite.tint = this.m_tint;
        this.addChild(sprite);
        this.m_labelSprite = sprite;
        this.m_textRect.x = startX;
        this.m_textRect.y = height;
        this.m_textRect.width = advance;
        this.m_textRect.height = height;
    };

    K4TTF.Label.prototype.destroy = function () {
        this.text = null;
        this.removeLabelSprite();
        this.m_destroyed = true;
    };

    K4TTF.Label.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        K4TTF.Label.createK4GUIClassInstance(K4TTF.Label, layout, element, rect, callbacks, completion);
    };

    function fontType(technology) {
        if (technology === 0)
            return 'otf';
        if (technology === 1)
            return 'ttf';
        console.log('K4TTF.Label WARNING: Unknown font technology, defaulting to TTF.');
        return 'ttf';
    }

    // Builds a label of the given class from a layout's text layer.
    K4TTF.Label.createK4GUIClassInstance = function (cls, layout, element, rect, callbacks, completion) {
        var layer = element.properties && element.properties.textKey;
        if (!layer) {
            console.log('K4TTF.Label ERROR: Element ' + element.name + ' is not a text element');
            K4GUI.Importer.createMissingClassImporterElement(layout, element, rect, callbacks, completion);
            return;
        }
        var transform = layer.transform;
        var scaleY = transform ? Number(transform.yy) : 1;
        var ranges = layer.textStyleRange;
        var style = (ranges && ranges[0] && ranges[0].textStyle) || {};
        var fileName = style.fontPostScriptName + '.' + fontType(style.fontTechnology);
        var fontSize = Math.round(style.size * scaleY);
        var fontPath = callbacks.providePathForAsset(layout.name, fileName) || fileName;
        var caption = callbacks.provideCaptionForLabel(layout.name, element.name, element.id) || layer.textKey;
        var label = new cls(rect, caption, fontPath, fontSize);
        label.position.set(rect.x, rect.y);
        completion(label, element.name, element.id);
    };
}(this));
