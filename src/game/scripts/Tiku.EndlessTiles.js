// The brick wall behind the ladders: rows of randomly chosen tiles that
// scroll down; rows leaving the bottom go back to per-frame pools and new
// rows are laid above the top as it comes into view.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};
    var K4 = global.K4;
    var PIXI = global.PIXI;

    Tiku.EndlessTiles = function (size, scale, frames) {
        K4.Node.call(this);
        this.m_size = { width: size.width, height: size.height };
        this.m_tileScale = scale;
        this.m_frames = frames;
        this.m_unusedTiles = {};
        this.m_container = new PIXI.DisplayObjectContainer();
        this.addChild(this.m_container);

        var y = 0;
        var rowHeight = 1;
        while (y < this.m_size.height && rowHeight > 0) {
            rowHeight = this.addRow(y, false);
            y += rowHeight;
        }

        var mask = new PIXI.Graphics();
        mask.beginFill(0xFFFFFF);
        mask.drawRect(0, 0, this.m_size.width, this.m_size.height);
        mask.endFill();
        this.mask = mask;
    };

    Tiku.EndlessTiles.prototype = Object.create(K4.Node.prototype);
    Tiku.EndlessTiles.prototype.constructor = Tiku.EndlessTiles;

    Tiku.EndlessTiles.prototype.obtainTile = function (frameName) {
        var free = this.m_unusedTiles[frameName];
        if (free && free.length > 0)
            return free.pop();
        var tile = PIXI.Sprite.fromFrame(frameName);
        tile.frameName = frameName;
        return tile;
    };

    // Lays one row of tiles from the left edge until it reaches the width,
    // its tops at y, or its bottoms at y when `above`; gives the row's
    // height, that of its last tile.
    Tiku.EndlessTiles.prototype.addRow = function (y, above) {
        var x = 0;
        var height = 0;
        while (x < this.m_size.width) {
            var frameName = this.m_frames[Math.floor(Math.random() * this.m_frames.length)];
            var tile = this.obtainTile(frameName);
            tile.scale.set(this.m_tileScale, this.m_tileScale);
            tile.width = Math.floor(tile.width);
            tile.height = Math.floor(tile.height);
            tile.position.set(x, above ? y - tile.height : y);
            this.m_container.addChild(tile);
            x += tile.width;
            height = tile.height;
        }
        return height;
    };

    Tiku.EndlessTiles.prototype.moveBy = function (dy) {
        var tiles = this.m_container.children;
        var top = this.m_size.height;
        for (var i = tiles.length - 1; i >= 0; --i) {
            var tile = tiles[i];
            tile.position.y += dy;
            top = Math.min(top, tile.position.y);
            if (tile.position.y > this.m_size.height) {
                if (!this.m_unusedTiles[tile.frameName])
                    this.m_unusedTiles[tile.frameName] = [];
                this.m_unusedTiles[tile.frameName].push(tile);
                this.m_container.removeChild(tile);
            }
        }
        var rowHeight = 1;
        while (top > 0 && rowHeight > 0) {
            rowHeight = this.addRow(top, true);
            top -= rowHeight;
        }
    };

    Tiku.EndlessTiles.prototype.destroy = function () {
        K4.Node.prototype.destroy.call(this);
        this.m_unusedTiles = {};
        this.m_container = null;
        this.mask = null;
    };
}(this));
