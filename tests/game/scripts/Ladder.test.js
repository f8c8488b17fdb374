// The ladder game's world: its measures for two screens, ladder lengths and
// their chances, the jump easing, ladders built from the game's sprite
// sheet, the starting ladder and the brick wall.

// A random source with a fixed seed (a 32-bit linear congruential
// generator), so a run can be repeated.
function seededRandom(seed) {
    var state = seed >>> 0;
    return function () {
        state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
        return state / 4294967296;
    };
}

// Gives each call the next of the values, then repeats the last one.
function scriptedRandom(values) {
    var index = 0;
    return function () {
        return values[Math.min(index++, values.length - 1)];
    };
}

function withRandom(random, body) {
    var saved = Math.random;
    Math.random = random;
    try {
        return body();
    } finally {
        Math.random = saved;
    }
}

function measuredGame(width, height) {
    var game = Object.create(Tiku.Game.prototype);
    game.computeMetrics(width, height);
    return game;
}

// Runs then() once the game's sprite sheet is in the texture cache.
function withSheet(t, then) {
    var loader = new PIXI.AssetLoader(['resources/graphics/atlases/In_game.json']);
    loader.onComplete = t.step(function () {
        then();
        t.done();
    });
    t.async();
    loader.load();
}

function frameNames(ladder) {
    return ladder.children.map(function (piece) { return piece.frameName; });
}

test('MeasuresForTwoScreens', function (t) {
    var table = [
        // width, height: s, g, step height, p, first step, width, G, v
        [640, 1136, [640 / 1080, 17, 17 * (640 / 1080), 44, 1136 - 17 - 17 * (640 / 1080), 126, 132, 286]],
        [1080, 1920, [1, 29, 17, 75, 1920 - 29 - 17, 214, 225, 487]],
        // Landscape: the height sets the scale.
        [2048, 1536, [0.8, 23, 17 * 0.8, 60, 1536 - 23 - 17 * 0.8, 171, 180, 390]]
    ];
    table.forEach(function (row) {
        var game = measuredGame(row[0], row[1]);
        t.eq([game.m_scale, game.m_stepTopBotGap, game.m_stepHeight, game.m_stepToStepHeight, game.m_stepFirst,
            game.m_ladderWidth, game.m_ladderGap, game.m_ladderSpeed], row[2], row[0] + 'x' + row[1]);
    });
    var game = measuredGame(640, 1136);
    t.eq([game.m_animationStepTime, game.m_animationsTimeRatio, game.m_animationsPreJumpTime],
        [1 / 1.5, 6.5 / 1.5, 0.56666666666667 / (6.5 / 1.5)], 'climb timing');
    t.eq([game.m_gameSpeed, game.m_wallSpeed, game.m_globalTimeScale, game.m_gameSpeedBase,
        game.m_gameSpeedOffset], [0.3, 286, 1, 1, 0.15], 'speeds before the first tap');
    t.eq([game.m_contentMidPoint.x, game.m_contentMidPoint.y], [320, 568], 'mid point');
});

test('RungPositions', function (t) {
    [[640, 1136, [17, 61, 149, 237]], [1080, 1920, [29, 104, 254, 404]]].forEach(function (row) {
        var game = measuredGame(row[0], row[1]);
        var ladder = { position: { y: 0 } };
        t.eq([0, 1, 3, 5].map(function (k) { return game.rung(ladder, k); }), row[2], row[0] + 'x' + row[1]);
        ladder.position.y = -100;
        t.eq(game.rung(ladder, 3), row[2][2] - 100, 'moves with the ladder');
    });
});

test('LadderLengthsByCumulativeChance', function (t) {
    var game = measuredGame(640, 1136);
    var table = [
        // first draw picks the entry, second the added length
        [[0, 0], 4], [[0.5, 0.99], 5], [[0.5000001, 0], 6], [[0.8, 0.5], 7],
        [[0.8000001, 0.49], 8], [[0.999, 0.5], 9], [[1, 0], 8]
    ];
    table.forEach(function (row) {
        t.eq(withRandom(scriptedRandom(row[0]), function () { return game.getRandomLadderLength(); }), row[1],
            'draws ' + row[0].join(', '));
    });
});

test('LadderLengthChancesOverASeededRun', function (t) {
    var game = measuredGame(640, 1136);
    var counts = { 4: 0, 5: 0, 6: 0, 7: 0, 8: 0, 9: 0 };
    var runs = 20000;
    var first = [];
    withRandom(seededRandom(27), function () {
        for (var i = 0; i < runs; ++i) {
            var length = game.getRandomLadderLength();
            if (i < 8)
                first.push(length);
            counts[length] = (counts[length] || 0) + 1;
        }
    });
    t.eq(Object.keys(counts).sort(), ['4', '5', '6', '7', '8', '9'], 'only lengths 4 to 9');
    var share = function (a, b) { return (counts[a] + counts[b]) / runs; };
    t.ok(Math.abs(share(4, 5) - 0.5) < 0.015, '4 or 5 half of the time: ' + share(4, 5));
    t.ok(Math.abs(share(6, 7) - 0.3) < 0.015, '6 or 7 three tenths of the time: ' + share(6, 7));
    t.ok(Math.abs(share(8, 9) - 0.2) < 0.015, '8 or 9 a fifth of the time: ' + share(8, 9));
    t.ok(Math.abs(counts[4] - counts[5]) / runs < 0.02, 'both lengths of an entry alike');
    // The same seed gives the same ladders.
    var again = withRandom(seededRandom(27), function () {
        var lengths = [];
        for (var i = 0; i < 8; ++i)
            lengths.push(game.getRandomLadderLength());
        return lengths;
    });
    t.eq(again, first, 'repeatable');
});

test('JumpEasing', function (t) {
    var game = measuredGame(640, 1136);
    t.eq([game.jumpEasingX(0, 10, 100, 0.2), game.jumpEasingY(0, 10, 100, 0.2)], [10, 10], 'start');
    t.ok(Math.abs(game.jumpEasingX(0.2, 10, 100, 0.2) - 109) < 1e-9, 'x ends at 99% of its change');
    t.ok(Math.abs(game.jumpEasingY(0.2, 10, 100, 0.2) - 110) < 1e-9, 'y ends at its change');
    var t5 = 0.5;
    t.ok(Math.abs(game.jumpEasingY(0.1, 0, 1, 0.2) -
        (-11.05 * Math.pow(t5, 5) + 27.85 * Math.pow(t5, 4) - 24 * Math.pow(t5, 3) + 5.1 * t5 * t5 + 3.1 * t5)) < 1e-12,
        'y polynomial halfway');
    t.ok(Math.abs(game.jumpEasingX(0.1, 0, 1, 0.2) -
        (0.09 * Math.pow(t5, 5) - 1.05 * Math.pow(t5, 4) + 1.9 * Math.pow(t5, 3) - 1.9 * t5 * t5 + 1.95 * t5)) < 1e-12,
        'x polynomial halfway');

    // Both times advance together and stop at the duration.
    var node = { position: { x: 0, y: 0 } };
    var easing = { x: { start: 100, change: -50, time: 0.05, duration: 0.2 },
        y: { start: 500, change: -80, time: 0.05, duration: 0.2 } };
    game.updateEasingPosition(node, easing, 0.1);
    t.eq([easing.x.time, easing.y.time], [0.15000000000000002, 0.15000000000000002], 'advanced');
    game.updateEasingPosition(node, easing, 0.1);
    t.eq([easing.x.time, easing.y.time], [0.2, 0.2], 'stopped at the duration');
    t.ok(Math.abs(node.position.x - 50.5) < 1e-9 && Math.abs(node.position.y - 420) < 1e-9,
        'at the curves\' ends: ' + node.position.x + ',' + node.position.y);
});

test('LaddersFromTheSheet', function (t) {
    withSheet(t, function () {
        var L = Tiku.Ladder;
        t.clearLog();
        t.eq(L.newLadderWithLength(1, 1, 4), null, 'too short');
        t.ok(t.logLines().indexOf('ERROR: Cannot create ladders with length less than 2!') >= 0, 'logged');

        var mid = function (name) { return L.middleSegmentNames.indexOf(name) >= 0 ? 'mid' : name; };
        var table = [
            [2, 0, [L.topCapName, L.bottomCapName]],
            [4, 4, [L.topCapName, 'mid', 'mid', L.markBotCapName]],
            [5, 4, [L.topCapName, 'mid', 'mid', L.markSegmentName, L.bottomCapName]],
            [9, 4, [L.topCapName, 'mid', 'mid', L.markSegmentName, 'mid', 'mid', 'mid', 'mid', L.bottomCapName]],
            [5, undefined, [L.topCapName, 'mid', 'mid', 'mid', L.bottomCapName]]
        ];
        table.forEach(function (row) {
            var ladder = L.newLadderWithLength(row[0], 0.5926, row[1]);
            t.eq(frameNames(ladder).map(mid), row[2], 'length ' + row[0] + ' mark ' + row[1]);
            ladder.recycle();
        });

        // Pieces stack from the top: the cap's full height, then floors.
        var scale = 640 / 1080;
        var ladder = L.newLadderWithLength(4, scale, 4);
        var cap = 75 * scale;
        t.eq(ladder.children.map(function (piece) { return piece.position.y; }),
            [0, cap, cap + Math.floor(cap), cap + 2 * Math.floor(cap)], 'piece positions');
        t.eq(ladder.children.map(function (piece) { return piece.scale.x; }), [scale, scale, scale, scale], 'scaled');
        t.ok(Math.abs(ladder.height - (2 * cap + 2 * Math.floor(cap))) < 1e-9, 'height ' + ladder.height);

        // Recycling pools the ladder and its pieces; the next ladder reuses them.
        var pieces = ladder.children.slice();
        ladder.recycle();
        t.eq(ladder.children.length, 0, 'emptied');
        t.eq(L.ladderCache[L.ladderCache.length - 1] === ladder, true, 'ladder pooled');
        t.eq(L.segmentCache[L.topCapName].indexOf(pieces[0]) >= 0, true, 'top cap pooled');
        var again = L.newLadderWithLength(4, scale, 4);
        t.eq(again === ladder, true, 'the pooled ladder is reused');
        t.eq(again.children[0] === pieces[0] && again.children[3] === pieces[3], true, 'with its caps');
        again.moveBy(3, -7);
        t.eq([again.position.x, again.position.y], [3, -7], 'moved');
        again.recycle();
    });
});

test('StartingLadderGrowsUntilCapped', function (t) {
    withSheet(t, function () {
        var scale = 640 / 1080;
        var H = 1136;
        var ladder = new Tiku.EndlessLadder(scale, H);
        t.eq(ladder.endless, true, 'endless at first');
        t.ok(ladder.height > H, 'taller than the screen: ' + ladder.height);
        var tallest = ladder.height;
        ladder.position.set(100, H - ladder.height);
        var piece = Math.floor(75 * scale);

        // Scrolling drops the pieces below the screen and refills the top.
        for (var i = 0; i < 20; ++i)
            ladder.moveBy(0, 13);
        var bounds = ladder.getLocalBounds();
        t.ok(ladder.position.y + bounds.y <= 0, 'the top stays above the screen');
        t.ok(ladder.children.every(function (p) { return p.position.y + ladder.position.y <= H; }),
            'no piece below the screen');
        t.ok(ladder.height <= tallest + piece, 'does not grow without end');

        // Capping: mark, two rungs and a top cap, and nothing moves on screen.
        var lowest = ladder.children.reduce(function (a, b) { return a.position.y > b.position.y ? a : b; });
        var lowestOnScreen = lowest.position.y + ladder.position.y;
        var count = ladder.children.length;
        ladder.endless = false;
        t.eq(ladder.children.length, count + 4, 'four pieces added');
        var names = frameNames(ladder).slice(-4);
        t.eq([names[0], names[3]], [Tiku.Ladder.markSegmentName, Tiku.Ladder.topCapName], 'mark first, cap last');
        t.ok(Math.abs(ladder.getLocalBounds().y) < 1e-9, 'origin at the top of the cap');
        t.ok(Math.abs(lowest.position.y + ladder.position.y - lowestOnScreen) < 1e-9, 'nothing moved on screen');

        // Capped, the whole ladder moves and keeps its pieces.
        ladder.moveBy(0, 500);
        t.eq(ladder.children.length, count + 4, 'pieces kept when capped');
        ladder.recycle();
        t.eq(ladder.children.length, 0, 'recycled');
    });
});

test('WallScrollsAndReusesTiles', function (t) {
    withSheet(t, function () {
        var scale = 640 / 1080;
        var frames = ['Brick_01.png', 'Brick_02.png', 'Brick_03.png', 'Brick_04.png', 'Brick_05.png'];
        var wall = withRandom(seededRandom(5), function () {
            return new Tiku.EndlessTiles({ width: 640, height: 1136 }, scale, frames);
        });
        var tiles = wall.m_container.children;
        var tileWidth = Math.floor(216 * scale);
        var tileHeight = Math.floor(108 * scale);
        var columns = Math.ceil(640 / tileWidth);
        var rows = Math.ceil(1136 / tileHeight);
        t.eq(tiles.length, columns * rows, 'rows from the top left until the size is covered');
        t.eq([tiles[0].position.x, tiles[0].position.y, tiles[1].position.x], [0, 0, tileWidth], 'first row');
        t.eq([tiles[0].width, tiles[0].height], [tileWidth, tileHeight], 'floored size');
        t.ok(tiles.every(function (tile) { return frames.indexOf(tile.frameName) >= 0; }), 'brick frames');
        t.ok(wall.mask instanceof PIXI.Graphics, 'masked');

        for (var i = 0; i < 60; ++i)
            wall.moveBy(7.5);
        var top = Math.min.apply(null, tiles.map(function (tile) { return tile.position.y; }));
        var bottom = Math.max.apply(null, tiles.map(function (tile) { return tile.position.y; }));
        t.ok(top <= 0 && top > -tileHeight, 'the top stays covered: ' + top);
        t.ok(bottom <= 1136, 'tiles below the wall leave it');
        t.ok(tiles.length <= columns * (rows + 1), 'rows that leave make room for new ones: ' + tiles.length);
        wall.destroy();
    });
});
