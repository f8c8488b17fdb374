// A ladder of piece sprites stacked downwards from its origin, the top of its
// top cap. Ladders and their pieces scroll off the screen all game long, so
// both are pooled: a recycled ladder goes back to `ladderCache` and each of
// its pieces to `segmentCache` under its frame name.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};
    var K4 = global.K4;
    var PIXI = global.PIXI;

    Tiku.Ladder = function () {
        K4.Node.call(this);
    };

    Tiku.Ladder.prototype = Object.create(K4.Node.prototype);
    Tiku.Ladder.prototype.constructor = Tiku.Ladder;

    Tiku.Ladder.topCapName = 'inGame_ladder_topPart.png';
    Tiku.Ladder.bottomCapName = 'inGame_ladder_bottomPart.png';
    Tiku.Ladder.middleSegmentNames = [
        'inGame_ladder_middlePart_01.png',
        'inGame_ladder_middlePart_02.png',
        'inGame_ladder_middlePart_03.png',
        'inGame_ladder_middlePart_04.png'
    ];
    Tiku.Ladder.markSegmentName = 'inGame_ladder_middlePart_06.png';
    Tiku.Ladder.markBotCapName = 'inGame_ladder_bottomPart_02.png';
    Tiku.Ladder.ladderCache = [];
    Tiku.Ladder.segmentCache = {};

    Tiku.Ladder.randomMiddleSegmentName = function () {
        var names = Tiku.Ladder.middleSegmentNames;
        return names[Math.floor(Math.random() * names.length)];
    };

    Tiku.Ladder.recycleSegment = function (segment) {
        var cache = Tiku.Ladder.segmentCache;
        if (!cache[segment.frameName])
            cache[segment.frameName] = [];
        cache[segment.frameName].push(segment);
    };

    Tiku.Ladder.obtainSegment = function (frameName) {
        var free = Tiku.Ladder.segmentCache[frameName];
        if (free && free.length > 0)
            return free.pop();
        var segment = PIXI.Sprite.fromFrame(frameName);
        segment.frameName = frameName;
        return segment;
    };

    // A scaled piece of the frame, placed at (0, y) and added to the ladder.
    Tiku.Ladder.addSegment = function (ladder, frameName, scale, y) {
        var segment = Tiku.Ladder.obtainSegment(frameName);
        segment.scale.set(scale, scale);
        segment.position.set(0, y);
        segment.rotation = 0;
        ladder.addChild(segment);
        return segment;
    };

    // Pieces go back to their pools last first, so the next ladder built
    // takes them in the same order.
    Tiku.Ladder.recycleSegmentsOf = function (node) {
        for (var i = node.children.length - 1; i >= 0; --i) {
            var segment = node.children[i];
            node.removeChild(segment);
            Tiku.Ladder.recycleSegment(segment);
        }
    };

    // The piece whose index is mark - 1 shows the mark; a ladder of exactly
    // `mark` pieces carries it on its bottom cap instead.
    Tiku.Ladder.newLadderWithLength = function (length, scale, mark) {
        if (length < 2) {
            console.log('ERROR: Cannot create ladders with length less than 2!');
            return null;
        }
        mark = mark || 0;
        var cache = Tiku.Ladder.ladderCache;
        var ladder = cache.length > 0 ? cache.pop() : new Tiku.Ladder();
        ladder.position.set(0, 0);
        var y = Tiku.Ladder.addSegment(ladder, Tiku.Ladder.topCapName, scale, 0).height;
        for (var i = 1; i <= length - 2; ++i) {
            var name = i === mark - 1 ? Tiku.Ladder.markSegmentName : Tiku.Ladder.randomMiddleSegmentName();
            y += Math.floor(Tiku.Ladder.addSegment(ladder, name, scale, y).height);
        }
        var bottom = length === mark ? Tiku.Ladder.markBotCapName : Tiku.Ladder.bottomCapName;
        Tiku.Ladder.addSegment(ladder, bottom, scale, y);
        return ladder;
    };

    Tiku.Ladder.prototype.moveBy = function (dx, dy) {
        this.position.x += dx;
        this.position.y += dy;
    };

    Tiku.Ladder.prototype.recycle = function () {
        Tiku.Ladder.recycleSegmentsOf(this);
        Tiku.Ladder.ladderCache.push(this);
    };
}(this));
