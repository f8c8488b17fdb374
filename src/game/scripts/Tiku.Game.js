// The game scene: the hero climbs a ladder that scrolls down past a brick
// wall and must tap in a short window near its top to jump across to the
// next ladder, alternately left and right of the centre. A tap too early
// makes him fall; no tap lets the police below catch him. Each landing
// scores a point and speeds the world up. A grey ghost of the hero shows the
// way in the first games, and the world freezes at the first jump points
// until the player taps.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};
    var K4 = global.K4;
    var PIXI = global.PIXI;

    var kPlayerSkeleton = 'resources/spine/InGame_Tiku.json';
    var kPoliceSkeleton = 'resources/spine/InGame_police.json';
    var kTapSkeleton = 'resources/spine/Tiku_tutorial.json';
    var kCounterFont = 'resources/fonts/SohoStd-Bold.otf';
    var kBrickFrames = ['Brick_01.png', 'Brick_02.png', 'Brick_03.png', 'Brick_04.png', 'Brick_05.png'];
    var kAchievementCounts = [2, 3, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100];
    var kGoldenRatioHeight = 0.61804697156984;

    // Player states.
    var CLIMBING = 0;
    var JUMP_WINDOW = 1;
    var CROUCH = 2;
    var IN_THE_AIR = 3;
    var LANDING = 4;
    var CAUGHT = 5;
    var EARLY_TAP = 6;
    var FAILED_CROUCH = 7;
    var FAILED_JUMP = 8;
    var FALLING = 9;
    var FALL_WITHOUT_JUMP = 10;
    var TUTORIAL_FREEZE = 11;

    // Police states beyond the climbing cycle (0 to 4, as the ghost's).
    var POLICE_CATCHING = 5;
    var POLICE_CAUGHT = 6;

    function playSound(alias) {
        if (!global.g_muteSFX)
            K4.AudioManager().play(alias);
    }

    function evenChance(first, second) {
        return Math.random() < 0.5 ? first : second;
    }

    function newEasingObject() {
        return {
            x: { start: 0, change: 0, time: 0, duration: 0 },
            y: { start: 0, change: 0, time: 0, duration: 0 }
        };
    }

    Tiku.Game = function () {
        this.m_leftLadders = [];
        this.m_rightLadders = [];
        this.m_background = null;
        this.m_successfulJumps = 0;
        this.m_playerSkins = ['Tiku', 'Meru', 'Vever', 'Vizu'];
        this.m_gameOver = false;
        K4.Scene.call(this, 'Game');
    };

    Tiku.Game.prototype = Object.create(K4.Scene.prototype);
    Tiku.Game.prototype.constructor = Tiku.Game;
    Tiku.Game.prototype.assetsToLoad = [
        'resources/graphics/atlases/In_game.json',
        kPlayerSkeleton,
        kPoliceSkeleton,
        kTapSkeleton
    ];

    Tiku.Game.gameOverLayout = 'resources/gui/Tiku_gameOver.json';
    Tiku.Game.assetPaths = { fonts: 'resources/fonts', atlases: 'resources/graphics/atlases' };

    // The world's measures for a canvas of width x height pixels; the design
    // is 1080 x 1920 portrait.
    Tiku.Game.prototype.computeMetrics = function (width, height) {
        var s = height < width ? height / 1920 : width / 1080;
        this.m_contentSize = { width: width, height: height };
        this.m_scale = s;
        this.m_contentMidPoint = new PIXI.Point(width / 2, height / 2);
        this.m_stepTopBotGap = Math.floor(29 * s);
        this.m_stepHeight = 17 * s;
        this.m_stepToStepHeight = Math.floor(75 * s);
        this.m_stepFirst = height - this.m_stepTopBotGap - 17 * s;
        this.m_animationStepsPerSecond = 1.5;
        this.m_animationStepTime = 1 / this.m_animationStepsPerSecond;
        this.m_ladderStepsPerSecond = 6.5;
        this.m_animationsTimeRatio = this.m_ladderStepsPerSecond / this.m_animationStepsPerSecond;
        this.m_animationsPreJumpTime = 0.56666666666667 / this.m_animationsTimeRatio;
        this.m_ladderWidth = Math.floor(214 * s);
        this.m_ladderGapInSteps = 3;
        this.m_ladderGap = Math.floor(this.m_ladderGapInSteps * this.m_stepToStepHeight);
        this.m_ladderSpeed = Math.floor(this.m_ladderStepsPerSecond * this.m_stepToStepHeight);
        this.m_gameSpeedBase = 1;
        this.m_gameSpeedOffset = 0.15;
        this.m_gameSpeed = 0.3;
        this.m_wallSpeed = this.m_ladderSpeed;
        this.m_globalTimeScale = 1;
        this.m_ladderLengths = [
            { chance: 0.5, start: 4, added: 2 },
            { chance: 0.3, start: 6, added: 2 },
            { chance: 0.2, start: 8, added: 2 }
        ];
    };

    Tiku.Game.prototype.getRandomLadderLength = function () {
        var r = Math.random();
        var lengths = this.m_ladderLengths;
        var chosen = lengths[lengths.length - 1];
        var cumulative = 0;
        for (var i = 0; i < lengths.length; ++i) {
            cumulative += lengths[i].chance;
            if (cumulative >= r) {
                chosen = lengths[i];
                break;
            }
        }
        return Math.floor(Math.random() * chosen.added + chosen.start);
    };

    Tiku.Game.prototype.onLoaded = function () {
        var manager = K4.SceneManager();
        var storage = manager.storage;
        var gamesKey = Tiku.bundleIdentifier + '.gamesPlayed';
        var gamesPlayed = (storage.wholeNumberForKey(gamesKey, null) || 0) + 1;
        storage.setIntForKey(gamesKey, gamesPlayed);

        var width = manager.canvasSize.width;
        var height = manager.canvasSize.height;
        this.computeMetrics(width, height);
        this.m_leftLadders = [];
        this.m_rightLadders = [];
        this.m_successfulJumps = 0;

        this.m_background = new Tiku.EndlessTiles(manager.canvasSize, this.m_scale, kBrickFrames);
        this.addChild(this.m_background);

        var first = new Tiku.EndlessLadder(this.m_scale, height);
        first.position.set(width / 2 - 1.5 * first.width, height - first.height);
        this.addChild(first);
        this.m_leftLadders.push(first);

        if (global.g_tikuCurrentSkin === undefined || global.g_tikuCurrentSkin < 0)
            global.g_tikuCurrentSkin = Math.floor(Math.random() * 4);

        this.setUpPlayer(first);
        this.setUpPolice(first);
        this.setUpTapHint();
        this.setUpTutorial(gamesPlayed);
        this.setUpGhost(first);
        if (global.g_grayFilter) {
            global.g_grayFilter.gray = 0;
            this.filters = [global.g_grayFilter];
        }
        this.setUpCounter();
        this.setUpAchievements();
    };

    Tiku.Game.prototype.skinName = function () {
        return this.m_playerSkins[global.g_tikuCurrentSkin];
    };

    // A skeleton that the scene updates itself, in a container scaled to the
    // world whose origin is the top left of the skeleton's bounds.
    Tiku.Game.prototype.makeCharacter = function (path, skin) {
        var spine = new PIXI.Spine(path);
        spine.autoUpdate = false;
        if (skin) {
            spine.skeleton.setSkinByName(skin);
            spine.skeleton.setSlotsToSetupPose();
        }
        spine.state.timeScale = this.m_animationsTimeRatio;
        spine.state.setAnimationByName(0, 'Climbing', true);
        spine.update(0);
        var container = new PIXI.DisplayObjectContainer();
        container.addChild(spine);
        container.scale.set(this.m_scale, this.m_scale);
        var bounds = spine.getLocalBounds();
        spine.position.set(-bounds.x, -bounds.y);
        return { spine: spine, container: container };
    };

    // The climbing positions on either side for a character whose feet are
    // `rungsUp` rungs above the first.
    Tiku.Game.prototype.sidePositions = function (size, leftFactor, rightFactor, rungsUp) {
        var mid = this.m_contentMidPoint.x;
        var y = this.m_stepFirst - rungsUp * this.m_stepToStepHeight - size.height;
        return {
            left: new PIXI.Point(mid - leftFactor * size.width - this.m_ladderWidth, y),
            right: new PIXI.Point(mid - rightFactor * size.width + this.m_ladderWidth, y)
        };
    };

    Tiku.Game.prototype.setUpPlayer = function (ladder) {
        var T = this.m_animationStepTime;
        var player = this.makeCharacter(kPlayerSkeleton, this.skinName());
        this.m_playerSpine = player.spine;
        this.m_player = player.container;
        var mixes = this.m_playerSpine.stateData;
        mixes.setMixByName('Jumping_out_left', 'Climbing', 2 * T);
        mixes.setMixByName('Jumping_out_right', 'Climbing', 2 * T);
        mixes.setMixByName('AfterJumpClimb', 'Climbing', T);
        mixes.setMixByName('Jumping_in_left', 'AfterJumpClimb', 0.2 * T);
        mixes.setMixByName('Jumping_in_right', 'AfterJumpClimb', 0.2 * T);
        this.m_playerSize = { width: this.m_player.width, height: this.m_player.height };
        var positions = this.sidePositions(this.m_playerSize, 0.75, 0.75, 7);
        this.m_playerPositionLeft = positions.left;
        this.m_playerPositionRight = positions.right;
        this.m_playerClimbingAnimation = this.m_playerSpine.spineData.findAnimation('Climbing');
        this.m_player.position.set(positions.left.x, positions.left.y);
        this.addChild(this.m_player);
        this.m_playerState = CLIMBING;
        this.m_playerShouldJump = false;
        this.m_playerCanTriggerJump = false;
        this.m_playerTimeScale = 1;
        this.m_playerFallXSpeed = 0;
        this.m_playerFallRotation = 0;
        this.m_playerFallTimeScaleOffset = 0;
        this.m_playerPreJumpTime = 0;
        this.m_playerCurrentLadder = ladder;
        this.m_playerNextLadder = null;
        this.m_playerEasingObject = newEasingObject();
        this.m_sfxLastStepCount = 0;
    };

    // The police and the ghost blend their landings the same way.
    Tiku.Game.prototype.setFollowerMixes = function (spine) {
        var T = this.m_animationStepTime;
        spine.stateData.setMixByName('AfterJumpClimb', 'Climbing', T);
        spine.stateData.setMixByName('Jumping_in_left', 'AfterJumpClimb', T);
        spine.stateData.setMixByName('Jumping_in_right', 'AfterJumpClimb', T);
    };

    Tiku.Game.prototype.setUpPolice = function (ladder) {
        var police = this.makeCharacter(kPoliceSkeleton, null);
        this.m_policeSpine = police.spine;
        this.m_police = police.container;
        this.setFollowerMixes(this.m_policeSpine);
        this.m_policeSize = { width: this.m_police.width, height: this.m_police.height };
        var positions = this.sidePositions(this.m_policeSize, 0.68, 0.66, 1);
        this.m_policePositionLeft = positions.left;
        this.m_policePositionRight = positions.right;
        this.m_police.position.set(positions.left.x, positions.left.y);
        this.addChild(this.m_police);
        this.m_policeState = 0;
        this.m_policePreJumpTime = 0;
        this.m_policeCurrentLadder = ladder;
        this.m_policeNextLadder = null;
        this.m_policeEasingObject = newEasingObject();
    };

    Tiku.Game.prototype.setUpTapHint = function () {
        var W = this.m_contentSize.width;
        var H = this.m_contentSize.height;
        this.m_tapSpine = new PIXI.Spine(kTapSkeleton);
        this.m_tapSpine.autoUpdate = false;
        this.m_tapSpine.skeleton.setSkinByName(this.skinName() + '_tapToStart');
        this.m_tapSpine.skeleton.setSlotsToSetupPose();
        this.m_tapSpine.state.setAnimationByName(0, 'tutorial', true);
        this.m_tapSpine.update(0);
        this.m_tap = new PIXI.DisplayObjectContainer();
        this.m_tap.addChild(this.m_tapSpine);
        this.m_tap.scale.set(this.m_scale, this.m_scale);
        this.m_tap.position.set(0.5 * W, 0.3 * H);
        this.addChild(this.m_tap);
    };

    Tiku.Game.prototype.setUpTutorial = function (gamesPlayed) {
        this.m_tutorialEnabled = gamesPlayed < 3;
        this.m_tutorialSecondaryEnabled = !this.m_tutorialEnabled &&
            (gamesPlayed < 5 || global.g_tikuHighScore < 3);
        this.m_tutorialInProgress = false;
        this.m_tutorialTime = 0;
        this.m_tutorialStartTime = 0;
    };

    Tiku.Game.prototype.setUpGhost = function (ladder) {
        this.m_ghost = null;
        if (!this.m_tutorialEnabled && !this.m_tutorialSecondaryEnabled)
            return;
        var ghost = this.makeCharacter(kPlayerSkeleton, this.skinName());
        this.m_ghostSpine = ghost.spine;
        this.m_ghost = ghost.container;
        this.setFollowerMixes(this.m_ghostSpine);
        if (global.g_ghostColorFilter && global.g_ghostGrayFilter)
            this.m_ghost.filters = [global.g_ghostColorFilter, global.g_ghostGrayFilter];
        var size = { width: this.m_ghost.width, height: this.m_ghost.height };
        var positions = this.sidePositions(size, 0.75, 0.75, this.m_tutorialEnabled ? 7 : 12);
        this.m_ghostPositionLeft = positions.left;
        this.m_ghostPositionRight = positions.right;
        this.m_ghostSize = size;
        this.m_ghost.position.set(positions.left.x, positions.left.y);
        this.addChildAt(this.m_ghost, this.getChildIndex(this.m_player));
        this.m_ghostDt = 0;
        this.m_ghostState = 0;
        this.m_ghostPreJumpTime = 0;
        this.m_ghostCurrentLadder = ladder;
        this.m_ghostNextLadder = null;
        this.m_ghostEasingObject = newEasingObject();
    };

    Tiku.Game.prototype.setUpCounter = function () {
        var s = this.m_scale;
        var label = new global.K4TTF.Label({ width: 363, height: 107 }, '00', kCounterFont, 138 * s);
        label.scale.set(s, s);
        label.tint = 0xF2F2F2;
        label.position.set(-label.size.width / 2, -label.size.height / 2);
        this.m_counterLabel = label;

        var underline = PIXI.Sprite.fromFrame('inGame_jumpCounter_underline.png');
        underline.scale.set(-s, s);
        underline.position.set(-0.5 * underline.width, label.size.height / 2 + underline.height);
        this.m_counterUnderline = underline;

        var container = new PIXI.DisplayObjectContainer();
        container.addChild(label);
        container.addChild(underline);
        container.position.set(0.5 * this.m_contentSize.width,
            0.05527948070717 * this.m_contentSize.height + label.size.height / 2);
        this.m_counterLabelContainer = container;
        this.addChild(container);
        this.m_counterScale = 1;
        this.m_counterScaleStart = 1;
        this.m_counterScaleDifference = 0;

        this.m_counterDecorationLeft = this.makeDecoration(-s, s);
        this.m_counterDecorationRight = this.makeDecoration(s, s);
        this.m_counterDecorationAlpha = 1;
        this.m_counterDecorationAlphaStart = 1;
        this.m_counterDecorationAlphaDifference = 0;
    };

    Tiku.Game.prototype.makeDecoration = function (scaleX, scaleY) {
        var decoration = PIXI.Sprite.fromFrame('inGame_jumpCounter_handcuffs.png');
        decoration.scale.set(scaleX, scaleY);
        decoration.position.set(0, this.m_counterLabelContainer.position.y - 0.4 * decoration.height);
        return decoration;
    };

    Tiku.Game.prototype.setUpAchievements = function () {
        this.m_achievements = {};
        for (var i = 0; i < kAchievementCounts.length; ++i) {
            var count = kAchievementCounts[i];
            this.m_achievements[count] = Tiku.bundleIdentifier + '.jumps_x' + count;
        }
    };

    // Ladders.

    Tiku.Game.prototype.addLadder = function (y, list, xFactor) {
        var ladder = Tiku.Ladder.newLadderWithLength(this.getRandomLadderLength(), this.m_scale, 4);
        ladder.position.y = y - Math.floor(ladder.height + this.m_ladderGap);
        ladder.position.x = this.m_contentMidPoint.x + xFactor * ladder.width;
        list.push(ladder);
        this.addChildAt(ladder, 1);
        return ladder.position.y;
    };

    Tiku.Game.prototype.addLeftLadder = function (y) {
        return this.addLadder(y, this.m_leftLadders, -1.5);
    };

    Tiku.Game.prototype.addRightLadder = function (y) {
        return this.addLadder(y, this.m_rightLadders, 0.5);
    };

    // Moves the ladders down by d, recycling those that have left the
    // screen; gives the y of the newest one (the screen height when none).
    Tiku.Game.prototype.scrollLadders = function (list, d) {
        var H = this.m_contentSize.height;
        for (var i = 0; i < list.length; ++i) {
            var ladder = list[i];
            ladder.moveBy(0, d);
            if (ladder.position.y > H) {
                this.removeChild(ladder);
                ladder.recycle();
                list.splice(i, 1);
                --i;
            }
        }
        return list.length > 0 ? list[list.length - 1].position.y : H;
    };

    Tiku.Game.prototype.isLeftOfCentre = function (ladder) {
        return ladder.position.x < this.m_contentMidPoint.x;
    };

    // The ladder across the gap whose bottom lies at most G above the top
    // of the given one.
    Tiku.Game.prototype.findNextLadder = function (current) {
        var candidates = this.isLeftOfCentre(current) ? this.m_rightLadders : this.m_leftLadders;
        for (var i = 0; i < candidates.length; ++i) {
            var candidate = candidates[i];
            var k = current.position.y - (candidate.position.y + candidate.height);
            if (k > 0 && k <= this.m_ladderGap)
                return candidate;
        }
        return null;
    };

    Tiku.Game.prototype.rung = function (ladder, k) {
        return ladder.position.y + this.m_stepTopBotGap + k * this.m_stepToStepHeight;
    };

    // Jump easing.

    Tiku.Game.prototype.jumpEasingY = function (t, start, change, duration) {
        t /= duration;
        return start + change * (-11.05 * Math.pow(t, 5) + 27.85 * Math.pow(t, 4) - 24 * Math.pow(t, 3) +
            5.1 * t * t + 3.1 * t);
    };

    // Ends at 99% of the change: the landing puts the character exactly.
    Tiku.Game.prototype.jumpEasingX = function (t, start, change, duration) {
        t /= duration;
        return start + change * (0.09 * Math.pow(t, 5) - 1.05 * Math.pow(t, 4) + 1.9 * Math.pow(t, 3) -
            1.9 * t * t + 1.95 * t);
    };

    // The times stop at the duration, so the last frame of the air phase
    // ends exactly on the curves' end points.
    Tiku.Game.prototype.updateEasingPosition = function (object, easing, dt) {
        easing.x.time = Math.min(easing.x.time + dt, easing.x.duration);
        easing.y.time = Math.min(easing.y.time + dt, easing.y.duration);
        object.position.x = this.jumpEasingX(easing.x.time, easing.x.start, easing.x.change, easing.x.duration);
        object.position.y = this.jumpEasingY(easing.y.time, easing.y.start, easing.y.change, easing.y.duration);
    };

    // The jump of 0.2 s from one side to the other that starts once the
    // crouch has lasted `crouchTime`.
    Tiku.Game.prototype.startEasing = function (easing, node, positions, from, to, crouchTime, changeY) {
        var startX = this.isLeftOfCentre(from) ? positions.left.x : positions.right.x;
        var endX = this.isLeftOfCentre(to) ? positions.left.x : positions.right.x;
        var time = crouchTime - this.m_animationsPreJumpTime;
        easing.x.duration = 0.2;
        easing.x.time = time;
        easing.x.start = startX;
        easing.x.change = endX - startX;
        easing.y.duration = 0.2;
        easing.y.time = time;
        easing.y.start = node.position.y;
        easing.y.change = changeY;
    };

    Tiku.Game.prototype.normalJumpChangeY = function () {
        return -this.m_ladderGap + this.m_ladderSpeed * 0.2;
    };

    Tiku.Game.prototype.jumpOutAnimation = function (next) {
        return this.isLeftOfCentre(next) ? 'Jumping_out_left' : 'Jumping_out_right';
    };

    Tiku.Game.prototype.jumpInAnimation = function (next) {
        return this.isLeftOfCentre(next) ? 'Jumping_in_left' : 'Jumping_in_right';
    };

    // The crouch starts where the current rung's climb meets the jump-out
    // animation; the feet are put on rung 3. Gives nothing; the caller keeps
    // its crouch time at 0.
    Tiku.Game.prototype.jumpOut = function (spine, node, size, ladder, next) {
        var T = this.m_animationStepTime;
        var animation = this.jumpOutAnimation(next);
        var track = spine.state.getCurrent(0);
        var time = track ? track.time : 0;
        var steps = Math.floor(time / T);
        spine.stateData.setMixByName('Climbing', animation, 0.5 * T - (time - steps * T));
        if (track)
            track.time = steps * T;
        spine.update(0);
        node.position.y = this.rung(ladder, 3) - size.height;
        spine.state.setAnimationByName(0, animation, false);
    };

    // One step of the air phase; at its end the jumper stands on the next
    // ladder's side, playing the jump-in. True from the step it lands.
    Tiku.Game.prototype.flyJump = function (spine, node, easing, positions, next, dt) {
        this.updateEasingPosition(node, easing, dt);
        if (easing.x.time >= easing.x.duration) {
            spine.state.setAnimationByName(0, this.jumpInAnimation(next), false);
            node.position.x = this.sideX(positions, next);
            node.position.y = easing.y.start + easing.y.change;
            return true;
        }
        return false;
    };

    // After a landing the climb goes on from where the feet are on the rung.
    Tiku.Game.prototype.resumeClimbing = function (spine, node, positionY) {
        var T = this.m_animationStepTime;
        var time = (node.position.y - positionY) / this.m_stepToStepHeight * T;
        var entry = spine.state.setAnimationByName(0, 'AfterJumpClimb', true);
        entry.time = time;
        spine.state.addAnimationByName(0, 'Climbing', true, 2 * T - time);
        node.position.y = positionY;
    };

    // One step of the drop onto the rung after the jump-in; true from the
    // step the climb resumes.
    Tiku.Game.prototype.settleLanding = function (spine, node, positionY, d) {
        node.position.y += d;
        if (node.position.y >= positionY) {
            this.resumeClimbing(spine, node, positionY);
            return true;
        }
        return false;
    };

    Tiku.Game.prototype.sideX = function (positions, ladder) {
        return this.isLeftOfCentre(ladder) ? positions.left.x : positions.right.x;
    };

    Tiku.Game.prototype.playerPositions = function () {
        return { left: this.m_playerPositionLeft, right: this.m_playerPositionRight };
    };

    Tiku.Game.prototype.policePositions = function () {
        return { left: this.m_policePositionLeft, right: this.m_policePositionRight };
    };

    Tiku.Game.prototype.ghostPositions = function () {
        return { left: this.m_ghostPositionLeft, right: this.m_ghostPositionRight };
    };

    // Frame update.

    Tiku.Game.prototype.update = function (dt) {
        if (this.m_gameOver)
            return;
        var a = dt * this.m_gameSpeed * this.m_globalTimeScale;
        this.m_background.moveBy(this.m_wallSpeed * a);
        var d = this.m_ladderSpeed * a;
        var f = this.scrollLadders(this.m_leftLadders, d);
        var g = this.scrollLadders(this.m_rightLadders, d);
        var first = this.m_leftLadders[0];
        if ((!first || !first.endless) && f > 0 && g > 0) {
            if (f > g)
                this.addLeftLadder(g);
            else
                this.addRightLadder(f);
        }
        this.updatePlayer(dt, a, d);
        if (this.m_gameOver)
            return;
        this.updatePolice(dt, a, d);
        if (this.m_ghost) {
            if (this.m_globalTimeScale > 0)
                this.m_ghostDt = a;
            else
                this.m_ghostDt = this.m_ghostState > 0 ? 0.25 * dt : 0;
            this.updateGhost(this.m_ghostDt, d);
        }
        if (this.m_tap.parent)
            this.m_tapSpine.update(dt);
        this.updateTutorialRamp(dt);
        this.updateCounter(a);
    };

    Tiku.Game.prototype.playClimbingSound = function () {
        if (global.g_muteSFX)
            return;
        var track = this.m_playerSpine.state.getCurrent(0);
        if (!track || track.animation !== this.m_playerClimbingAnimation)
            return;
        var steps = Math.floor(track.time / this.m_animationStepTime);
        if (steps <= this.m_sfxLastStepCount)
            return;
        this.m_sfxLastStepCount = steps;
        var sounds = global.g_climbSFX || [];
        if (sounds.length > 0) {
            var audio = K4.AudioManager();
            audio.engine.playSound(sounds[Math.floor(Math.random() * sounds.length)]);
        }
    };

    // The world slows to a stop along a sine: the time scale g' follows
    // 1 - sin(1.3 t) from where it stands.
    Tiku.Game.prototype.slowDownWorld = function (dt) {
        var g = this.m_globalTimeScale;
        this.m_globalTimeScale = 1 - Math.sin(Math.asin(1 - g) + 1.3 * dt);
        if (global.g_grayFilter)
            global.g_grayFilter.gray = 1 - this.m_globalTimeScale;
    };

    Tiku.Game.prototype.slowMotion = function (dt, a, d) {
        if (this.m_playerTimeScale > 0.1)
            this.m_playerTimeScale -= 0.99 * this.m_playerTimeScale * a * 5;
        this.m_playerTimeScale = Math.max(this.m_playerTimeScale, 0.05);
        this.slowDownWorld(dt);
        this.m_player.position.y += d * (1 - this.m_playerTimeScale);
    };

    Tiku.Game.prototype.gameOver = function () {
        if (this.m_gameOver)
            return;
        this.m_gameOver = true;
        K4.SceneManager().replaceRunningScene(
            new K4.GUIScene(Tiku.Game.gameOverLayout, 'GameOver', Tiku.Game.assetPaths));
    };

    Tiku.Game.prototype.caught = function (dt, a, d) {
        playSound('getCaught');
        this.m_globalTimeScale = 1;
        this.m_playerTimeScale = 1;
        this.m_playerState = CAUGHT;
        var track = this.m_playerSpine.state.getCurrent(0);
        if (track)
            track.time -= a * this.m_playerTimeScale;
        this.slowMotion(dt, a, d);
        this.m_playerSpine.update(a * this.m_playerTimeScale);
        if (this.m_policeState === 0)
            this.m_policeState = POLICE_CATCHING;
    };

    Tiku.Game.prototype.startTutorialFreeze = function () {
        var track = this.m_playerSpine.state.getCurrent(0);
        this.m_tutorialTime = 0;
        this.m_tutorialStartTime = track ? track.time : 0;
        this.m_tutorialInProgress = true;
        this.m_playerState = TUTORIAL_FREEZE;
    };

    // The world slows linearly to a full stop over 0.6 T of the hero's
    // climb.
    Tiku.Game.prototype.updateTutorialFreeze = function () {
        var x = 0.6 * this.m_animationStepTime;
        if (this.m_tutorialTime >= x)
            return;
        var track = this.m_playerSpine.state.getCurrent(0);
        this.m_tutorialTime = (track ? track.time : 0) - this.m_tutorialStartTime;
        if (this.m_tutorialTime > 0.9 * x)
            this.m_tutorialTime = x;
        this.m_globalTimeScale = Math.sin(Math.asin(1 - this.m_tutorialTime / x));
    };

    // After the release the world speeds up linearly to full speed.
    Tiku.Game.prototype.updateTutorialRamp = function (dt) {
        if (!this.m_tutorialInProgress || this.m_playerState >= TUTORIAL_FREEZE)
            return;
        var h = this.m_animationStepTime / this.m_animationsTimeRatio * 10;
        if (this.m_tutorialTime < h)
            this.m_tutorialTime += dt;
        if (this.m_tutorialTime >= h) {
            this.m_tutorialTime = h;
            this.m_tutorialInProgress = false;
        }
        this.m_globalTimeScale = Math.sin(Math.asin(this.m_tutorialTime / h));
    };

    Tiku.Game.prototype.updatePlayer = function (dt, a, d) {
        var spine = this.m_playerSpine;
        var player = this.m_player;
        var T = this.m_animationStepTime;
        var p = this.m_stepToStepHeight;
        spine.update(a * this.m_playerTimeScale);
        var feet = this.m_playerPositionLeft.y + this.m_playerSize.height;
        var ladder = this.m_playerCurrentLadder;
        var easing = this.m_playerEasingObject;
        var track;

        switch (this.m_playerState) {
        case CLIMBING:
            if (this.rung(ladder, 5) >= feet) {
                this.m_playerNextLadder = this.findNextLadder(ladder);
                this.m_playerState = JUMP_WINDOW;
            }
            this.playClimbingSound();
            break;
        case JUMP_WINDOW:
            this.playClimbingSound();
            if (this.rung(ladder, 3) >= feet) {
                this.m_playerCanTriggerJump = false;
                if (!this.m_playerNextLadder)
                    this.m_playerNextLadder = this.findNextLadder(ladder);
                if (this.m_playerShouldJump && this.m_playerNextLadder) {
                    this.m_playerShouldJump = false;
                    this.jumpOut(spine, player, this.m_playerSize, ladder, this.m_playerNextLadder);
                    this.m_playerPreJumpTime = 0;
                    this.m_playerState = CROUCH;
                } else {
                    this.caught(dt, a, d);
                }
            } else if (this.rung(ladder, 3) + 0.5 * p >= feet) {
                this.m_playerCanTriggerJump = true;
                if (this.m_tutorialEnabled && !this.m_tutorialInProgress && this.m_successfulJumps < 2)
                    this.startTutorialFreeze();
            }
            break;
        case CROUCH:
            player.position.y += d;
            this.m_playerPreJumpTime += a;
            if (this.m_playerPreJumpTime >= this.m_animationsPreJumpTime) {
                playSound(evenChance('playerJump1', 'playerJump2'));
                this.startEasing(easing, player, this.playerPositions(), ladder, this.m_playerNextLadder,
                    this.m_playerPreJumpTime, this.normalJumpChangeY());
                this.m_playerState = IN_THE_AIR;
            }
            break;
        case IN_THE_AIR:
            if (this.flyJump(spine, player, easing, this.playerPositions(), this.m_playerNextLadder, a))
                this.m_playerState = LANDING;
            break;
        case LANDING:
            if (this.settleLanding(spine, player, this.m_playerPositionLeft.y, d)) {
                this.m_playerCurrentLadder = this.m_playerNextLadder;
                this.m_playerState = CLIMBING;
                this.m_sfxLastStepCount = 0;
                this.m_wallSpeed += 0.02 * this.m_ladderSpeed;
                this.m_gameSpeed = this.m_gameSpeedBase + (2 * Math.random() - 1) * this.m_gameSpeedOffset;
                this.countJump();
            }
            break;
        case CAUGHT:
            this.slowMotion(dt, a, d);
            if (this.m_globalTimeScale < 0.1)
                this.gameOver();
            break;
        case EARLY_TAP:
            track = spine.state.getCurrent(0);
            this.m_playerNextLadder = this.findNextLadder(ladder);
            // Without a ladder across the gap there is nowhere to jump to:
            // the hero falls.
            if (track && track.animation.name === 'Climbing' && track.time > T && this.m_playerNextLadder) {
                var u = track.time - Math.floor(track.time / T) * T;
                var animation = this.jumpOutAnimation(this.m_playerNextLadder);
                spine.stateData.setMixByName('Climbing', animation, u / T <= 0.5 ? 0.5 * T - u : 0);
                spine.state.setAnimationByName(0, animation, true);
                this.m_playerPreJumpTime = 0;
                this.m_playerState = FAILED_CROUCH;
            } else {
                this.m_playerState = FALL_WITHOUT_JUMP;
            }
            break;
        case FAILED_CROUCH:
            player.position.y += d;
            this.m_playerPreJumpTime += a;
            if (this.m_playerPreJumpTime >= this.m_animationsPreJumpTime) {
                playSound('failedJump');
                this.startEasing(easing, player, this.playerPositions(), ladder, this.m_playerNextLadder,
                    this.m_playerPreJumpTime, this.normalJumpChangeY());
                this.m_playerFallTimeScaleOffset = 1 - spine.state.timeScale;
                var left = this.isLeftOfCentre(ladder);
                this.m_playerFallXSpeed = left ? this.m_ladderSpeed : -this.m_ladderSpeed;
                this.m_playerFallRotation = left ? 0.3 : -0.3;
                this.m_playerState = FAILED_JUMP;
            }
            break;
        case FAILED_JUMP:
            this.updateEasingPosition(player, easing, a);
            spine.state.timeScale = easing.x.time / easing.x.duration * this.m_playerFallTimeScaleOffset;
            if (easing.x.time >= easing.x.duration) {
                spine.state.timeScale = 1;
                spine.state.setAnimationByName(0, 'Climbing', true);
                this.m_playerTimeScale = 2.5;
                this.m_globalTimeScale = 1;
                this.m_playerState = FALLING;
            }
            break;
        case FALLING:
            if (this.m_playerTimeScale < 5)
                this.m_playerTimeScale *= 1 + dt;
            this.slowDownWorld(dt);
            player.position.y += d * this.m_playerTimeScale;
            player.position.x += 2 * this.m_playerFallXSpeed * a;
            player.rotation += Math.PI * this.m_playerFallRotation * (1 - this.m_globalTimeScale) * a;
            if (this.m_globalTimeScale < 0.02)
                this.gameOver();
            break;
        case FALL_WITHOUT_JUMP:
            playSound('fall');
            this.m_playerFallXSpeed = 0;
            this.m_playerFallRotation = 0;
            this.m_playerTimeScale = 2;
            this.m_playerState = FALLING;
            break;
        case TUTORIAL_FREEZE:
            this.updateTutorialFreeze();
            break;
        }
    };

    // The police climbs below the hero and never misses a jump; once the
    // hero is caught it climbs up to him and back.
    Tiku.Game.prototype.updatePolice = function (dt, a, d) {
        var spine = this.m_policeSpine;
        var police = this.m_police;
        var positions = this.policePositions();
        spine.update(a);
        var feet = this.m_policePositionLeft.y + this.m_policeSize.height;
        var ladder = this.m_policeCurrentLadder;
        var easing = this.m_policeEasingObject;
        var track;

        switch (this.m_policeState) {
        case 0:
            if (this.rung(ladder, 5) >= feet) {
                this.m_policeNextLadder = this.findNextLadder(ladder);
                this.m_policeState = 1;
            }
            break;
        case 1:
            if (this.rung(ladder, 3) >= feet) {
                if (!this.m_policeNextLadder)
                    this.m_policeNextLadder = this.findNextLadder(ladder);
                if (this.m_policeNextLadder) {
                    this.jumpOut(spine, police, this.m_policeSize, ladder, this.m_policeNextLadder);
                    this.m_policePreJumpTime = 0;
                    this.m_policeState = 2;
                }
            }
            break;
        case 2:
            police.position.y += d;
            this.m_policePreJumpTime += a;
            if (this.m_policePreJumpTime >= this.m_animationsPreJumpTime) {
                playSound(evenChance('copJump1', 'copJump2'));
                this.startEasing(easing, police, positions, ladder, this.m_policeNextLadder,
                    this.m_policePreJumpTime, this.normalJumpChangeY());
                this.m_policeState = 3;
            }
            break;
        case 3:
            if (this.flyJump(spine, police, easing, positions, this.m_policeNextLadder, a))
                this.m_policeState = 4;
            break;
        case 4:
            if (this.settleLanding(spine, police, this.m_policePositionLeft.y, d)) {
                this.m_policeCurrentLadder = this.m_policeNextLadder;
                this.m_policeState = 0;
            }
            break;
        case POLICE_CATCHING:
            track = spine.state.getCurrent(0);
            if (track && track.animation.name === 'Climbing') {
                spine.state.setAnimationByName(0, 'AfterJumpClimb', true);
                this.m_policeState = POLICE_CAUGHT;
            } else {
                this.m_policeState = 0;
            }
            break;
        case POLICE_CAUGHT:
            track = spine.state.getCurrent(0);
            var t = track ? track.time : 1;
            if (t < 0.33333333333333)
                police.position.y += d;
            else if (t < 0.66666666666667)
                police.position.y -= 2 * d;
            break;
        }
    };

    // The ghost shows the jumps ahead of the hero; during a freeze it moves
    // at a quarter of real time and lands without the ladder's drift.
    Tiku.Game.prototype.updateGhost = function (step, d) {
        var spine = this.m_ghostSpine;
        var ghost = this.m_ghost;
        var positions = this.ghostPositions();
        spine.update(step);
        var feet = this.m_ghostPositionLeft.y + this.m_ghostSize.height;
        var ladder = this.m_ghostCurrentLadder;
        var easing = this.m_ghostEasingObject;

        switch (this.m_ghostState) {
        case 0:
            if (this.rung(ladder, 5) >= feet) {
                this.m_ghostNextLadder = this.findNextLadder(ladder);
                this.m_ghostState = 1;
            }
            break;
        case 1:
            var frozen = this.m_playerState === TUTORIAL_FREEZE && this.m_globalTimeScale === 0;
            if (!this.m_ghostNextLadder)
                this.m_ghostNextLadder = this.findNextLadder(ladder);
            if ((this.rung(ladder, 3) >= feet || frozen) && this.m_ghostNextLadder) {
                this.jumpOut(spine, ghost, this.m_ghostSize, ladder, this.m_ghostNextLadder);
                this.m_ghostPreJumpTime = 0;
                this.m_ghostState = 2;
            }
            break;
        case 2:
            ghost.position.y += d;
            this.m_ghostPreJumpTime += step;
            if (this.m_ghostPreJumpTime >= this.m_animationsPreJumpTime) {
                var changeY = this.m_tutorialEnabled && this.m_successfulJumps < 2 ?
                    -this.m_ladderGap : this.normalJumpChangeY();
                this.startEasing(easing, ghost, positions, ladder, this.m_ghostNextLadder,
                    this.m_ghostPreJumpTime, changeY);
                this.m_ghostState = 3;
            }
            break;
        case 3:
            if (this.flyJump(spine, ghost, easing, positions, this.m_ghostNextLadder, step)) {
                this.m_ghostState = 4;
                if (this.m_tutorialInProgress)
                    this.addChild(this.m_tap);
            }
            break;
        case 4:
            if (this.settleLanding(spine, ghost, this.m_ghostPositionLeft.y, d)) {
                this.m_ghostCurrentLadder = this.m_ghostNextLadder;
                this.m_ghostState = 0;
            }
            break;
        }
    };

    // Score counter.

    Tiku.Game.prototype.countJump = function () {
        var count = ++this.m_successfulJumps;
        this.m_counterLabel.text = count < 10 ? '0' + count : String(count);

        var achievement = this.m_achievements[count];
        if (achievement && global.K4GameCenterHandler) {
            var handler = global.K4GameCenterHandler.instance;
            var entry = handler.getAchievementForIdentifier(achievement);
            if (entry && !entry.completed)
                handler.reportAchievementIdentifier(achievement, 100);
        }

        this.m_counterScaleDifference = 1.16 - this.m_counterScale;
        this.m_counterScaleStart = this.m_counterScale;

        var sound = 'counterRegular';
        if (count % 10 !== 0) {
            if (count > 1 && count % 10 === 1) {
                this.m_counterScaleDifference = 1 - this.m_counterScale;
                this.m_counterDecorationAlphaStart = this.m_counterDecorationAlpha;
                this.m_counterDecorationAlphaDifference = -this.m_counterDecorationAlpha;
            }
        } else {
            sound = 'counter10x';
            var half = 0.7 * this.m_counterLabel.textRect.width;
            var x = this.m_counterLabelContainer.position.x;
            this.m_counterDecorationLeft.position.x = x - half;
            this.m_counterDecorationRight.position.x = x + half;
            this.m_counterDecorationLeft.alpha = 0;
            this.m_counterDecorationRight.alpha = 0;
            this.addChild(this.m_counterDecorationLeft);
            this.addChild(this.m_counterDecorationRight);
            this.m_counterDecorationAlpha = 0;
            this.m_counterDecorationAlphaStart = 0;
            this.m_counterDecorationAlphaDifference = 1;
        }
        playSound(sound);
    };

    Tiku.Game.prototype.updateCounter = function (a) {
        var target = this.m_counterScaleStart + this.m_counterScaleDifference;
        if (this.m_counterScale !== target) {
            this.m_counterScale += this.m_counterScaleDifference * a * 10;
            if (this.m_counterScaleDifference > 0) {
                if (this.m_counterScale >= target) {
                    this.m_counterScale = target;
                    if (this.m_successfulJumps % 10 !== 0) {
                        this.m_counterScaleStart = this.m_counterScale;
                        this.m_counterScaleDifference = 1 - this.m_counterScale;
                    }
                }
            } else if (this.m_counterScale <= target) {
                this.m_counterScale = target;
            }
            this.m_counterLabelContainer.scale.set(this.m_counterScale, this.m_counterScale);
        }

        var textWidth = this.m_counterLabel.textRect.width;
        if (textWidth) {
            this.m_counterUnderline.width = textWidth;
            this.m_counterUnderline.position.x = -0.5 * this.m_counterUnderline.width;
        }

        var alphaTarget = this.m_counterDecorationAlphaStart + this.m_counterDecorationAlphaDifference;
        if (this.m_counterDecorationAlpha !== alphaTarget) {
            var difference = this.m_counterDecorationAlphaDifference;
            if (difference > 0) {
                this.m_counterDecorationAlpha = Math.min(this.m_counterDecorationAlpha + difference * a * 10,
                    alphaTarget);
            } else {
                this.m_counterDecorationAlpha += difference * a;
                if (this.m_counterDecorationAlpha <= alphaTarget) {
                    this.m_counterDecorationAlpha = alphaTarget;
                    this.removeChild(this.m_counterDecorationLeft);
                    this.removeChild(this.m_counterDecorationRight);
                }
            }
            this.m_counterDecorationLeft.alpha = this.m_counterDecorationAlpha;
            this.m_counterDecorationRight.alpha = this.m_counterDecorationAlpha;
        }
    };

    // Tap hint.

    // The hint changes from "tap to start" to "tap to jump": each slot that
    // shows an attachment takes the new skin's attachment of that name.
    Tiku.Game.prototype.changeTapHintSkin = function () {
        console.log('Changing skin');
        var skeleton = this.m_tapSpine.skeleton;
        var skin = skeleton.data.findSkin(this.skinName() + '_tapToJump');
        if (!skin)
            return;
        skeleton.skin = skin;
        for (var i = 0; i < skeleton.slots.length; ++i) {
            var name = skeleton.slots[i].data.attachmentName;
            if (!name)
                continue;
            var attachment = skin.getAttachment(i, name);
            if (attachment)
                skeleton.slots[i].setAttachment(attachment);
        }
    };

    Tiku.Game.prototype.moveTapHint = function (leftWhenRight) {
        var W = this.m_contentSize.width;
        var tap = this.m_tap;
        var y = kGoldenRatioHeight * this.m_contentSize.height;
        var toLeft = leftWhenRight ? tap.position.x >= 0.5 * W : tap.position.x < 0.5 * W;
        tap.position.set(toLeft ? 0.5 * W - tap.width : 0.5 * W, y);
    };

    Tiku.Game.prototype.removeTapHint = function () {
        if (this.m_tap.parent)
            this.m_tap.parent.removeChild(this.m_tap);
    };

    // Input.

    Tiku.Game.prototype.pointerInputBegan = function () {
        if (!this.m_loaded || this.m_gameOver)
            return;
        var first = this.m_leftLadders[0];
        if (first && first.endless) {
            first.endless = false;
            this.m_gameSpeed = 1;
            if (this.m_tap.parent) {
                this.moveTapHint(false);
                this.changeTapHintSkin();
                this.removeTapHint();
            }
            return;
        }
        if (this.m_playerCanTriggerJump) {
            if (this.m_tutorialInProgress && this.m_ghostState !== 4)
                return;
            this.m_tutorialTime = 0;
            this.m_playerState = JUMP_WINDOW;
            this.m_playerShouldJump = true;
            if (this.m_tap.parent) {
                this.moveTapHint(true);
                this.removeTapHint();
            }
            return;
        }
        if (this.m_playerState < CROUCH && (!this.m_tutorialEnabled || this.m_successfulJumps >= 2))
            this.m_playerState = EARLY_TAP;
    };

    Tiku.Game.prototype.onEnter = function () {
        K4.Scene.prototype.onEnter.call(this);
        K4.SceneManager().inputManager.addTarget(this);
    };

    // The score is handed over before anything of the scene exits.
    Tiku.Game.prototype.onExit = function () {
        global.g_tikuCurrentScore = this.m_successfulJumps;
        if (this.m_successfulJumps > global.g_tikuHighScore)
            global.g_tikuHighScore = this.m_successfulJumps;
        K4.Scene.prototype.onExit.call(this);
        K4.SceneManager().inputManager.removeTarget(this);
    };

    Tiku.Game.prototype.destroy = function () {
        K4.Scene.prototype.destroy.call(this);
        this.m_background = null;
    };
}(this));
