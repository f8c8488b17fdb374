// A rectangle filled with tiles picked at random from a list of atlas frames,
// row by row or column by column, cut to its size by a mask.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var PIXI = global.PIXI;

    K4.TiledSprite = function (size, direction, scale, frames) {
        K4.Node.call(this);
        direction = direction || 'horizontal';
        scale = scale === undefined || scale === null ? 1 : scale;
        this.m_tiles = new PIXI.DisplayObjectContainer();
        this.addChild(this.m_tiles);
        this.fill(size, direction === 'horizontal', scale, frames || []);

        // The mask is no part of the node tree.
        var mask = new PIXI.Graphics();
        mask.beginFill(0xFFFFFF);
        mask.drawRect(0, 0, size.width, size.height);
        mask.endFill();
        this.mask = mask;
    };

    K4.TiledSprite.prototype = Object.create(K4.Node.prototype);
    K4.TiledSprite.prototype.constructor = K4.TiledSprite;

    K4.TiledSprite.prototype.makeTile = function (frames, scale) {
        var tile = PIXI.Sprite.fromFrame(frames[Math.floor(Math.random() * frames.length)]);
        tile.scale.set(scale, scale);
        tile.width = Math.floor(tile.width);
        tile.height = Math.floor(tile.height);
        return tile;
    };

    // A line (row or column) ends once it reaches the size, so its last tile
    // may stick out; the next line starts past that last tile. Tiles without
    // extent would never fill anything and end the filling.
    K4.TiledSprite.prototype.fill = function (size, horizontal, scale, frames) {
        if (!frames.length)
            return;
        var along = horizontal ? 'width' : 'height';
        var across = horizontal ? 'height' : 'width';
        var lineStart = 0;
        while (lineStart < size[across]) {
            var position = 0;
            var last = null;
            while (position < size[along]) {
                last = this.makeTile(frames, scale);
                if (horizontal)
                    last.position.set(position, lineStart);
                else
                    last.position.set(lineStart, position);
                this.m_tiles.addChild(last);
                if (last[along] <= 0)
                    return;
                position += last[along];
            }
            if (!last || last[across] <= 0)
                return;
            lineStart += last[across];
        }
    };

    K4.TiledSprite.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        var misc = element.misc;
        var scale = element.maintainRelativeScale === true ? layout.preferredScale : 1;
        var node = new K4.TiledSprite({ width: rect.width, height: rect.height }, misc.direction, scale, misc.tiles);
        node.position.set(rect.x, rect.y);
        completion(node, element.name, element.id);
    };
}(this));
