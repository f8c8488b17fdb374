// The game scene played by a bot on a fixed time step with a seeded random
// source: the first tap, jumps and landings with their speeds, the counter
// and achievements, being caught, falling after an early tap, the tutorial
// freeze with its ghost, and the score handed over on exit.
var manager = K4.SceneManager();
var kStep = 1 / 60;
var kPrefix = Tiku.bundleIdentifier || 'test.tiku';
Tiku.bundleIdentifier = kPrefix;

function seededRandom(seed) {
    var state = seed >>> 0;
    return function () {
        state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
        return state / 4294967296;
    };
}

// What the game reports to the game network.
var reported = [];
var completed = {};
if (!window.K4GameCenterHandler) {
    window.K4GameCenterHandler = { instance: {
        getAchievementForIdentifier: function (id) { return { completed: !!completed[id] }; },
        reportAchievementIdentifier: function (id, percent) {
            reported.push(id.slice(kPrefix.length) + ' ' + percent);
            completed[id] = true;
        },
        reportScore: function () {}
    } };
}

// Starts a game as the given game of the player's life with the given best
// score, then calls play(game) once it has loaded.
function startGame(t, gamesBefore, best, play) {
    manager.storage.setIntForKey(kPrefix + '.gamesPlayed', gamesBefore);
    window.g_tikuHighScore = best;
    window.g_tikuCurrentScore = 0;
    window.g_muteSFX = true;
    window.g_tikuCurrentSkin = 1;
    Math.random = seededRandom(1234);
    var game = new Tiku.Game();
    manager.setStartScene(game);
    // The counter's font loads after the scene; its text width places the
    // handcuffs.
    t.waitFor(function () { return game.loaded && game.m_counterLabel.textRect.width > 0; }, function () {
        play(game);
        t.done();
    });
}

function step(game) {
    game.update(kStep);
}

// Frames until the condition holds; gives the number of frames, or -1 after
// the limit.
function runUntil(game, condition, limit) {
    for (var frame = 0; frame < (limit || 3000); ++frame) {
        if (condition())
            return frame;
        step(game);
    }
    return condition() ? limit : -1;
}

// Taps whenever a jump is possible (and the ghost has shown the way).
function botTaps(game) {
    if (game.m_playerCanTriggerJump && !game.m_playerShouldJump &&
        (!game.m_tutorialInProgress || game.m_ghostState === 4)) {
        game.pointerInputBegan();
        return true;
    }
    return false;
}

function isOver() {
    return manager.runningScene.name === 'GameOver';
}

test('FirstTapCapsTheStartingLadder', function (t) {
    startGame(t, 10, 10, function (game) {
        var first = game.m_leftLadders[0];
        t.eq([first.endless, game.m_gameSpeed, game.m_wallSpeed, game.m_ghost], [true, 0.3, 286, null],
            'before the first tap; no ghost from the fifth game with a best of 3');
        t.eq(manager.storage.intForKey(kPrefix + '.gamesPlayed'), 11, 'games played counted');
        t.eq(game.m_tap.parent === game, true, 'tap hint shown');
        for (var i = 0; i < 30; ++i)
            step(game);
        t.eq([game.m_rightLadders.length, game.m_leftLadders.length], [0, 1], 'no ladders spawn while endless');
        t.clearLog();
        game.pointerInputBegan();
        t.eq([first.endless, game.m_gameSpeed, game.m_playerState], [false, 1, 0], 'capped, full speed, no jump');
        t.eq(!game.m_tap.parent, true, 'the hint leaves');
        t.eq([game.m_tap.position.x, game.m_tap.position.y], [320, 0.61804697156984 * 1136], 'the hint moved');
        t.ok(t.logLines().indexOf('Changing skin') >= 0, 'skin changed');
        t.eq(game.m_tapSpine.skeleton.skin.name, 'Meru_tapToJump', 'to tap to jump');
    });
});

// A damaged count of games played reads as none: this is the first game,
// with the tutorial, and the count starts again at 1.
test('DamagedGamesPlayedCountStartsAgain', function (t) {
    startGame(t, '-7', 0, function (game) {
        t.eq(localStorage.getItem(kPrefix + '.gamesPlayed'), '1', 'stored');
        t.eq(game.m_tutorialEnabled, true, 'the first game has the tutorial');
    });
});

test('JumpsSpeedUpTheWorld', function (t) {
    startGame(t, 10, 10, function (game) {
        var v = game.m_ladderSpeed;
        game.pointerInputBegan();
        var sides = [];
        var speeds = [];
        var frames = runUntil(game, function () {
            botTaps(game);
            if (game.m_successfulJumps > speeds.length) {
                speeds.push([game.m_wallSpeed, game.m_gameSpeed]);
                sides.push(game.isLeftOfCentre(game.m_playerCurrentLadder) ? 'L' : 'R');
            }
            return game.m_successfulJumps >= 12;
        }, 20000);
        t.ok(frames > 0, 'twelve jumps made');
        t.eq(sides.join(''), 'RLRLRLRLRLRL', 'ladders alternate');
        speeds.forEach(function (speed, i) {
            t.ok(Math.abs(speed[0] - v * (1 + 0.02 * (i + 1))) < 1e-6, 'wall speed after jump ' + (i + 1));
            t.ok(speed[1] >= 0.85 && speed[1] <= 1.15, 'game speed ' + speed[1]);
        });
        t.ok(Math.abs(speeds[9][0] - 1.2 * v) < 1e-6, 'the 10th landing makes the wall 1.2 v');
        t.eq(game.m_counterLabel.text, '12', 'counter');
        t.eq(game.m_playerState < 5, true, 'still climbing');
    });
});

test('CounterTextPopAndHandcuffs', function (t) {
    startGame(t, 10, 10, function (game) {
        var texts = [];
        game.m_counterLabel.text = '00';
        for (var i = 1; i <= 11; ++i) {
            game.countJump();
            texts.push(game.m_counterLabel.text);
            for (var frame = 0; frame < 120; ++frame)
                game.updateCounter(kStep);
            if (i === 9)
                t.eq(game.m_counterScale, 1, 'the pop of the 9th jump shrank back');
            if (i === 10) {
                t.eq(game.m_counterScale, 1.16, 'the 10th jump stays popped');
                t.eq([game.m_counterDecorationLeft.parent === game, game.m_counterDecorationAlpha], [true, 1],
                    'handcuffs shown');
                t.ok(game.m_counterDecorationLeft.position.x < game.m_counterLabelContainer.position.x &&
                    game.m_counterDecorationRight.position.x > game.m_counterLabelContainer.position.x, 'either side');
            }
        }
        t.eq(texts, ['01', '02', '03', '04', '05', '06', '07', '08', '09', '10', '11'], 'texts');
        t.eq(game.m_counterScale, 1, 'the 11th jump shrinks back without a pop');
        t.eq([game.m_counterDecorationAlpha, !game.m_counterDecorationLeft.parent], [0, true], 'handcuffs faded out');
    });
});

test('HandcuffsFadeInFastAndOutSlowly', function (t) {
    startGame(t, 10, 10, function (game) {
        game.m_successfulJumps = 9;
        game.countJump();
        var framesIn = 0;
        while (game.m_counterDecorationAlpha < 1 && framesIn < 1000) {
            game.updateCounter(kStep);
            ++framesIn;
        }
        game.countJump();
        var framesOut = 0;
        while (game.m_counterDecorationAlpha > 0 && framesOut < 1000) {
            game.updateCounter(kStep);
            ++framesOut;
        }
        // Sums of the frame step may fall a hair short of the end.
        t.ok(framesIn >= 6 && framesIn <= 7, 'in over 0.1 scaled seconds: ' + framesIn + ' frames');
        t.ok(framesOut >= 60 && framesOut <= 61, 'out over 1 scaled second: ' + framesOut + ' frames');
    });
});

test('AchievementsReportedOnceEach', function (t) {
    startGame(t, 10, 10, function (game) {
        reported.length = 0;
        completed = {};
        for (var i = 1; i <= 100; ++i)
            game.countJump();
        t.eq(reported, ['.jumps_x2 100', '.jumps_x3 100', '.jumps_x5 100', '.jumps_x10 100', '.jumps_x20 100',
            '.jumps_x30 100', '.jumps_x40 100', '.jumps_x50 100', '.jumps_x60 100', '.jumps_x70 100',
            '.jumps_x80 100', '.jumps_x90 100', '.jumps_x100 100']);
        reported.length = 0;
        game.m_successfulJumps = 0;
        for (i = 1; i <= 10; ++i)
            game.countJump();
        t.eq(reported, [], 'completed achievements are not reported again');
    });
});

test('CaughtWithoutATapThenGameOver', function (t) {
    startGame(t, 10, 10, function (game) {
        game.pointerInputBegan();
        var policeY = game.m_police.position.y;
        t.ok(runUntil(game, function () { return game.m_playerState === 5; }, 5000) > 0, 'caught');
        // It leaves its catching state in the frame of the catch.
        t.eq(game.m_policeState, 6, 'the police goes to catch him');
        var frames = runUntil(game, isOver, 600);
        // The world's time scale falls below 0.1 when sin(1.3 t) > 0.9.
        var expected = Math.asin(0.9) / 1.3 / kStep;
        t.ok(Math.abs(frames - expected) <= 2, 'game over ' + frames + ' frames after being caught');
        t.ok(game.m_police.position.y !== policeY || game.m_policeState === 6, 'the police climbed');
        t.eq(window.g_tikuCurrentScore, 0, 'score handed over');
    });
});

test('EarlyTapFalls', function (t) {
    startGame(t, 10, 10, function (game) {
        game.pointerInputBegan();
        runUntil(game, function () { botTaps(game); return game.m_successfulJumps === 1; }, 5000);
        runUntil(game, function () {
            var track = game.m_playerSpine.state.getCurrent(0);
            return game.m_playerState === 0 && track.animation.name === 'Climbing' && track.time > 1.2 * game.m_animationStepTime &&
                game.findNextLadder(game.m_playerCurrentLadder);
        }, 5000);
        game.pointerInputBegan();
        t.eq(game.m_playerState, 6, 'an early tap');
        step(game);
        t.eq(game.m_playerState, 7, 'a failed crouch');
        t.ok(runUntil(game, function () { return game.m_playerState === 9; }, 600) > 0, 'then a fall');
        var frames = runUntil(game, isOver, 600);
        t.ok(frames > 30 && frames < 90, 'game over ' + frames + ' frames later');
        t.eq(window.g_tikuCurrentScore, 1, 'one jump');
    });
});

// From the third game on there is no tutorial: a quick second tap right
// after the first comes before any ladder across exists; the hero falls
// instead of the game failing every frame.
test('QuickSecondTapWithoutANextLadderFalls', function (t) {
    startGame(t, 2, 0, function (game) {
        t.eq([game.m_tutorialEnabled, game.m_tutorialSecondaryEnabled], [false, true], 'third game');
        game.pointerInputBegan();
        step(game);
        game.pointerInputBegan();
        t.eq([game.m_playerState, game.m_rightLadders.length], [6, 0], 'early tap, nothing across');
        var thrown = null;
        var frames = -1;
        try {
            frames = runUntil(game, isOver, 600);
        } catch (error) {
            thrown = String(error);
        }
        t.eq(thrown, null, 'nothing thrown');
        t.ok(frames > 0 && frames < 120, 'game over after the fall: ' + frames);
    });
});

test('TutorialFreezesUntilTheGhostHasJumped', function (t) {
    startGame(t, 0, 0, function (game) {
        t.eq([game.m_tutorialEnabled, game.m_ghost !== null], [true, true], 'first game');
        t.eq([game.m_ghost.position.x, game.m_ghost.position.y], [game.m_player.position.x, game.m_player.position.y],
            'the ghost at the hero\'s height');
        t.eq(game.children.indexOf(game.m_ghost) + 1, game.children.indexOf(game.m_player), 'just below the hero');
        game.pointerInputBegan();
        t.ok(runUntil(game, function () { return game.m_playerState === 11; }, 5000) > 0, 'frozen at the window');
        t.ok(runUntil(game, function () { return game.m_globalTimeScale === 0; }, 600) > 0, 'the world stops');
        t.ok(game.m_ghostState > 0 && game.m_ghostState < 4, 'the ghost jumps first: ' + game.m_ghostState);
        game.pointerInputBegan();
        t.eq(game.m_playerState, 11, 'a tap before the ghost lands is ignored');
        t.ok(runUntil(game, function () { return game.m_ghostState === 4; }, 600) > 0, 'the ghost lands');
        t.eq(game.m_tap.parent === game, true, 'the tap hint appears');
        game.pointerInputBegan();
        t.eq([game.m_playerState, game.m_playerShouldJump, !game.m_tap.parent], [1, true, true], 'released');
        var h = game.m_animationStepTime / game.m_animationsTimeRatio * 10;
        var frames = runUntil(game, function () { return !game.m_tutorialInProgress; }, 600);
        t.ok(Math.abs(frames - h / kStep) <= 2, 'full speed again after ' + frames + ' frames');
        t.eq(game.m_globalTimeScale, 1, 'at full speed');
        t.eq(game.m_successfulJumps, 1, 'the jump landed');
    });
});
