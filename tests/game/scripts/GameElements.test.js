// The game's own layout elements in the real menu, settings and game-over
// layouts: the best and last score labels, the leaderboard button and the
// random-skin skeleton.
var manager = K4.SceneManager();
var bus = manager.eventCenter;
var PATHS = { fonts: 'resources/fonts', atlases: 'resources/graphics/atlases' };
var kPrefix = Tiku.bundleIdentifier || 'test.tiku';
Tiku.bundleIdentifier = kPrefix;

// The game network as the elements see it.
var network = { isLoggedIn: false, canDoLogin: false, scores: [] };
if (!window.K4GameCenterHandler || !K4GameCenterHandler.instance) {
    window.K4GameCenterHandler = { instance: {
        get isLoggedIn() { return network.isLoggedIn; },
        get canDoLogin() { return network.canDoLogin; },
        reportScore: function (score, leaderboard) {
            network.scores.push(score + ' ' + leaderboard.slice(kPrefix.length));
        }
    } };
}

function element(scene, name) {
    return scene.layout.elements[name].element;
}

// Opens the layout as the running scene (or pushes it) and calls then(scene)
// once it has loaded and entered.
function open(t, path, name, push, then) {
    var scene = new K4.GUIScene(path, name, PATHS);
    if (push)
        manager.pushScene(scene);
    else
        manager.setStartScene(scene);
    t.waitFor(function () { return scene.loaded && scene.running; }, function () { then(scene); });
}

function menuWithBest(t, stored, best, then) {
    if (stored === null)
        manager.storage.removeKey(kPrefix + '.highScore');
    else
        manager.storage.setIntForKey(kPrefix + '.highScore', stored);
    window.g_tikuHighScore = best;
    network.scores.length = 0;
    open(t, 'resources/gui/Tiku_menu.json', 'MainMenu', false, then);
}

test('BestScoreAtLeastThreeDigits', function (t) {
    menuWithBest(t, 7, 7, t.step(function (scene) {
        var label = element(scene, 'BestScoreLabel');
        t.eq([label instanceof Tiku.HighScoreLabel, label.text], [true, '007'], 'the best score');
        t.eq([!!element(scene, 'Menu_bestScore_icon').parent, !!element(scene, 'Menu_new_bestScore_icon').parent],
            [true, false], 'the plain mark');
        t.eq(manager.storage.stringForKey(kPrefix + '.highScore'), '7', 'stored unchanged');
        t.eq(network.scores, ['7 .highScores'], 'reported on entering');
        // The label takes an icon out of the layout while the layout's
        // elements enter; the next element enters all the same.
        t.eq([element(scene, 'PlayButton').running, element(scene, 'LeaderboardButton').running], [true, true],
            'the buttons after the label entered');
        t.done();
    }));
});

test('NewBestIsStoredAndPulses', function (t) {
    menuWithBest(t, null, 12, t.step(function (scene) {
        var label = element(scene, 'BestScoreLabel');
        var mark = element(scene, 'Menu_new_bestScore_icon');
        t.eq(label.text, '012', 'text');
        t.eq(manager.storage.stringForKey(kPrefix + '.highScore'), '12', 'a missing best counts as below');
        t.eq([!!element(scene, 'Menu_bestScore_icon').parent, !!mark.parent], [false, true], 'the new-best mark');
        t.eq(element(scene, 'PlayButton').running, true, 'the button after the label entered');
        var base = label.m_newBest.baseScale;
        t.eq([label.m_newBest.node === mark, label.m_newBest.time, label.m_newBest.amplitude], [true, 0, 0.1],
            'pulse set up');
        label.update(Math.PI / 8);
        t.ok(Math.abs(mark.scale.x - base * 1.1) < 1e-9 && mark.scale.y === mark.scale.x, 'pulse at its peak');
        label.update(Math.PI / 4);
        t.ok(Math.abs(mark.scale.x - base * 0.9) < 1e-9, 'and its low');

        // Opening the menu again later shows the plain mark.
        menuWithBest(t, 12, 12, t.step(function (again) {
            t.eq([!!element(again, 'Menu_bestScore_icon').parent, !!element(again, 'Menu_new_bestScore_icon').parent],
                [true, false], 'the plain mark next time');
            t.eq(network.scores, ['12 .highScores'], 'reported again');
            t.done();
        }));
    }));
});

// The menu enters again each time the settings scene is popped; its label
// must not take the icon out of a parent it no longer has.
test('ReturningFromTheSettingsTwice', function (t) {
    menuWithBest(t, 1, 5, t.step(function (menu) {
        var settingsTwice = function (count) {
            if (count === 0) {
                t.eq(manager.scenePath, '/MainMenu', 'back on the menu');
                // The best is stored by now, so the label takes the new-best
                // mark out as well.
                t.eq([!!element(menu, 'Menu_bestScore_icon').parent, !!element(menu, 'Menu_new_bestScore_icon').parent],
                    [false, false], 'both marks out');
                t.eq(network.scores, ['5 .highScores', '5 .highScores', '5 .highScores'], 'reported on each entry');
                t.done();
                return;
            }
            open(t, 'resources/gui/Tiku_settings.json', 'Settings', true, t.step(function () {
                t.eq(manager.scenePath, '/MainMenu/Settings', 'settings');
                manager.popScene();
                settingsTwice(count - 1);
            }));
        };
        settingsTwice(2);
    }));
});

test('LastScoreOnTheGameOverScreen', function (t) {
    window.g_tikuCurrentScore = 4;
    window.g_tikuHighScore = 31;
    manager.storage.setIntForKey(kPrefix + '.highScore', 31);
    open(t, 'resources/gui/Tiku_gameOver.json', 'GameOver', false, t.step(function (scene) {
        t.eq([element(scene, 'ScoreLabel') instanceof Tiku.ScoreLabel, element(scene, 'ScoreLabel').text,
            element(scene, 'BestScoreLabel').text], [true, '004', '031']);
        t.done();
    }));
});

test('LeaderboardButtonFollowsTheSignInStatus', function (t) {
    network.isLoggedIn = false;
    network.canDoLogin = false;
    menuWithBest(t, 0, 0, t.step(function (scene) {
        var button = element(scene, 'LeaderboardButton');
        t.eq([button instanceof Tiku.LeaderboardButton, button.active], [true, false], 'inactive when signed out');
        network.canDoLogin = true;
        bus.emit('K4GameCenterStatusUpdated', null);
        t.eq(button.active, true, 'a sign-in view can be shown');
        network.canDoLogin = false;
        network.isLoggedIn = true;
        bus.emit('K4GameCenterStatusUpdated', null);
        t.eq(button.active, true, 'signed in');
        network.isLoggedIn = false;
        var count = 0;
        var original = button.checkGameCenterStatus;
        button.checkGameCenterStatus = function () { ++count; original.call(this); };
        manager.replaceRunningScene(new K4.Scene('Elsewhere'));
        bus.emit('K4GameCenterStatusUpdated', null);
        t.eq([count, button.active, button.m_statusRoute], [0, true, null], 'no longer listening after its exit');
        t.done();
    }));
});

test('RandomSkinIsChosenSavedAndDeleted', function (t) {
    window.g_tikuCurrentSkin = undefined;
    Math.random = function () { return 0.6; };
    menuWithBest(t, 0, 0, t.step(function (menu) {
        var spine = element(menu, 'Menu_character').spine;
        t.eq([window.g_tikuCurrentSkin, spine.skeleton.skin.name], [2, 'Vever'], 'chosen and saved');
        t.eq(spine.state.getCurrent(0).animation.name, 'Wave', 'a random animation of the two');

        // The game-over character shows the saved skin, then forgets it.
        window.g_tikuCurrentSkin = 3;
        open(t, 'resources/gui/Tiku_gameOver.json', 'GameOver', false, t.step(function (over) {
            t.eq(element(over, 'GameOver_character').spine.skeleton.skin.name, 'Vizu', 'the saved skin');
            t.eq(window.g_tikuCurrentSkin, -1, 'deleted');
            t.done();
        }));
    }));
});
