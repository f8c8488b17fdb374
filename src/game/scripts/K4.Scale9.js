// A nine-slice sprite: the corners keep their look, the edges stretch along
// one axis and the centre along both. It is centred on its origin.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var K4GUI = global.K4GUI;
    var PIXI = global.PIXI;

    K4.Scale9 = function (texture, size, centerRect, elementScale) {
        PIXI.DisplayObjectContainer.call(this);
        var frame = texture.frame;
        size = size || { width: frame.width, height: frame.height };
        this.m_elementScale = elementScale || 1;
        var centre = centerRect || K4.Scale9.defaultCenterRect(frame.width, frame.height);
        var columns = [frame.x, frame.x + centre.x, frame.x + centre.x + centre.width, frame.x + frame.width];
        var rows = [frame.y, frame.y + centre.y, frame.y + centre.y + centre.height, frame.y + frame.height];
        this.m_sprites = [];
        for (var p = 0; p < 9; ++p) {
            var column = p % 3;
            var row = Math.floor(p / 3);
            var slice = new PIXI.Rectangle(columns[column], rows[row],
                columns[column + 1] - columns[column], rows[row + 1] - rows[row]);
            var sprite = new PIXI.Sprite(new PIXI.Texture(texture.baseTexture, slice));
            this.m_sprites.push(sprite);
            this.addChild(sprite);
        }
        this.setSize(size);
    };

    K4.Scale9.prototype = Object.create(PIXI.DisplayObjectContainer.prototype);
    K4.Scale9.prototype.constructor = K4.Scale9;

    // The middle pixel of the frame (one pixel where the side is even).
    K4.Scale9.defaultCenterRect = function (w, h) {
        return new PIXI.Rectangle(Math.floor(w / 2), Math.floor(h / 2),
            Math.ceil(w / 2 - Math.floor(w / 2)) || 1, Math.ceil(h / 2 - Math.floor(h / 2)) || 1);
    };

    // A slice cut with no extent (a centre rectangle on the frame's edge)
    // keeps its scale: no scale gives it any.
    function setExtent(sprite, side, value) {
        if (sprite.texture.frame[side] > 0)
            sprite[side] = value;
    }

    // Corners shrink only when the size is smaller than they are together.
    K4.Scale9.prototype.setSize = function (size) {
        var s = this.m_sprites;
        var e = this.m_elementScale;
        s.forEach(function (sprite) { sprite.scale.set(e, e); });
        var cornersWidth = s[0].width + s[2].width;
        var cornersHeight = s[0].height + s[6].height;
        var cornerX = size.width < cornersWidth ? (size.width / cornersWidth) * e : e;
        var cornerY = size.height < cornersHeight ? (size.height / cornersHeight) * e : e;
        [0, 2, 6, 8].forEach(function (i) { s[i].scale.set(cornerX, cornerY); });
        [1, 7].forEach(function (i) { s[i].scale.set(e, cornerY); });
        [3, 5].forEach(function (i) { s[i].scale.set(cornerX, e); });

        var middleWidth = size.width - s[0].width - s[2].width;
        var middleHeight = size.height - s[0].height - s[6].height;
        var y = -size.height / 2;
        for (var row = 0; row < 3; ++row) {
            var x = -size.width / 2;
            for (var column = 0; column < 3; ++column) {
                var sprite = s[row * 3 + column];
                sprite.position.set(Math.floor(x), Math.floor(y));
                if (column === 1)
                    setExtent(sprite, 'width', middleWidth);
                if (row === 1)
                    setExtent(sprite, 'height', middleHeight);
                setExtent(sprite, 'width', Math.round(sprite.width));
                setExtent(sprite, 'height', Math.round(sprite.height));
                x += sprite.width;
            }
            y += s[row * 3].height;
        }
    };

    K4.Scale9.prototype.destroy = function () {
        this.m_sprites.forEach(function (sprite) {
            this.removeChild(sprite);
            sprite.texture.destroy(false);
        }, this);
        this.m_sprites = [];
    };

    K4.Scale9.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        var texture = K4GUI.Importer.frameForElement(element);
        if (!texture) {
            K4GUI.Importer.createMissingAssetImporterElement(layout, element, rect, callbacks, completion);
            return;
        }
        var misc = element.misc || {};
        var size;
        if (misc.arbitraryScale) {
            size = new K4GUI.Size(rect.width, rect.height);
        } else {
            var design = element.rect;
            var scale = Math.min(rect.width / design.width, rect.height / design.height);
            size = new K4GUI.Size(Math.floor(design.width * scale), Math.floor(design.height * scale));
        }
        var elementScale = misc.arbitraryLook ? 1 : layout.preferredScale;
        var node = new K4.Scale9(texture, size, misc.centerRect || null, elementScale);
        node.position.set(rect.x + Math.floor(size.width / 2), rect.y + Math.floor(size.height / 2));
        completion(node, element.name, element.id);
    };
}(this));
