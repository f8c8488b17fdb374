// The game's start: stored settings and globals, and how init's wiring
// reacts to scene paths, memory warnings, advertisements and the game
// network. The native handlers are stood in for by recording fakes, and the
// first scene by a plain one, so each reaction is seen on its own.
var global = this;
var key = function (suffix) { return Tiku.bundleIdentifier + suffix; };

function FakeAds(calls) {
    this.calls = calls;
    this.hasBannerAvailable = false;
    this.hasInterstitialAvailable = false;
    this.isDisplayingBanner = false;
    this.isDisplayingInterstitial = false;
}
['displayBannerAD', 'hideBannerAD', 'displayInterstitial'].forEach(function (name) {
    FakeAds.prototype[name] = function () { this.calls.push(name); };
});

function FakeGameCenter(calls) {
    this.calls = calls;
    this.isLoggedIn = false;
    this.canDoLogin = false;
}
['showLoginView', 'showLeaderboardsView', 'checkGameCenterStatus'].forEach(function (name) {
    FakeGameCenter.prototype[name] = function () { this.calls.push(name); };
});
FakeGameCenter.prototype.loadPlayerScoreFromLeaderboard = function (id) {
    this.calls.push('loadPlayerScoreFromLeaderboard ' + id);
};
// Scores made by this game carry their context; the fake marks them.
FakeGameCenter.prototype.isScoreValid = function (score) {
    return score.fromThisGame === true;
};

// Runs init with the fakes in place and hands over once the font callback
// has set the game up.
function startGame(t, then) {
    var world = { calls: [] };
    world.ads = new FakeAds(world.calls);
    world.gameCenter = new FakeGameCenter(world.calls);
    global.K4IADHandler = function () { return world.ads; };
    global.K4IADHandler.BannerWillExpand = 'K4IADHandler_bannerWillExpand';
    global.K4IADHandler.BannerDidHide = 'K4IADHandler_bannerDidHide';
    global.K4IADHandler.InterstitialWillAppear = 'K4IADHandler_interstitialWillAppear';
    global.K4IADHandler.InterstitialDidHide = 'K4IADHandler_interstitialWillHide';
    global.K4GameCenterHandler = {
        instance: world.gameCenter,
        StatusUpdated: 'K4GameCenterStatusUpdated',
        LoadPlayerScoreSuccess: 'K4GameCenterLoadPlayerScoreSuccess'
    };
    Tiku.LogoAnimation = function () { K4.Scene.call(this, 'LogoAnimation'); };
    Tiku.LogoAnimation.prototype = Object.create(K4.Scene.prototype);

    init();
    t.waitFor(function () { return K4.SceneManager.sharedInstance && global.g_climbSFX; }, t.step(function () {
        world.manager = K4.SceneManager.sharedInstance;
        world.bus = world.manager.eventCenter;
        world.calls.length = 0;
        then(world);
        t.done();
    }));
}

test('FirstStartStoresTheDefaults', function (t) {
    localStorage.clear();
    startGame(t, function (world) {
        t.eq([key('.runCount'), key('.showAds'), key('.muteMusic'), key('.muteSFX'), key('.highScore')].map(
            function (k) { return localStorage.getItem(k); }), ['1', 'true', 'false', 'false', '0'], 'stored');
        t.eq([g_showAds, g_muteMusic, g_muteSFX, g_tikuCurrentScore, g_tikuHighScore], [true, false, false, 0, 0]);
        t.eq(world.manager.animating, true, 'the frame loop runs');
        t.eq(world.manager.scenePath, '/LogoAnimation', 'first scene');
        t.eq(g_climbSFX.length, 6, 'climbing sounds');
        t.eq(g_ghostColorFilter.matrix, [0.7, 0, 0, 0, 0, 0.7, 0, 0, 0, 0, 0.7, 0, 0, 0, 0, 0.7], 'ghost colours');
        t.ok(g_grayFilter instanceof PIXI.GrayFilter && g_ghostGrayFilter !== g_grayFilter, 'two grey filters');
    });
});

test('StoredSettingsAreReadAndTheAccessorsStoreThem', function (t) {
    localStorage.clear();
    localStorage.setItem(key('.runCount'), '4');
    localStorage.setItem(key('.muteMusic'), 'true');
    localStorage.setItem(key('.highScore'), '12');
    startGame(t, function (world) {
        var audio = K4.AudioManager();
        t.eq(localStorage.getItem(key('.runCount')), '5', 'run count');
        t.eq([g_tikuHighScore, g_muteMusic, audio.muteMusic, shouldPlayMusic, shouldPlaySFX],
            [12, true, true, false, true], 'read');

        shouldPlayMusic = true;
        shouldPlaySFX = false;
        showAds = false;
        t.eq([g_muteMusic, audio.muteMusic, g_muteSFX, audio.muteSFX, g_showAds], [false, false, true, true, false]);
        t.eq([localStorage.getItem(key('.muteMusic')), localStorage.getItem(key('.muteSFX')),
            localStorage.getItem(key('.showAds'))], ['false', 'true', 'false'], 'stored');

        showAdsDummy = true;
        t.eq([showAdsDummy, g_showAds], [false, false], 'the dummy only reads');
    });
});

// A damaged count or best score reads as missing: the default is used and
// stored, so an unbeatable "NaN" or an infinite best goes away.
test('DamagedStoredNumbersReadAsTheirDefaults', function (t) {
    localStorage.clear();
    localStorage.setItem(key('.runCount'), '-7');
    localStorage.setItem(key('.highScore'), new Array(5 * 1024 * 1024 + 1).join('9'));
    startGame(t, function (world) {
        t.eq([localStorage.getItem(key('.runCount')), localStorage.getItem(key('.highScore'))], ['1', '0'],
            'stored again');
        t.eq(g_tikuHighScore, 0, 'the best score');
        var warnings = t.logLines().filter(function (line) { return line.indexOf('K4.Storage WARNING') === 0; });
        t.eq(warnings.length, 2, 'one warning each');
    });
});

test('MemoryWarningUnloadsTheScenesOffThePath', function (t) {
    var cases = [
        ['/GameOver', ['/MainMenu']],
        ['/MainMenu/Settings', ['/Game', '/GameOver']],
        ['/MainMenu', ['/Game', '/GameOver']],
        ['/Game', ['/MainMenu', '/GameOver']],
        ['/LogoAnimation', ['/MainMenu', '/Game', '/GameOver']]
    ];
    var assets = {
        '/MainMenu': ['resources/spine/Tiku_menu.json'],
        '/Game': ['resources/graphics/atlases/In_game.json', 'resources/spine/InGame_Tiku.json',
            'resources/spine/InGame_police.json', 'resources/spine/Tiku_tutorial.json'],
        '/GameOver': ['resources/spine/GameOver_tiku.json']
    };
    startGame(t, function (world) {
        var unloaded = [];
        world.manager.assetCache.unloadAsset = function (url) { unloaded.push(url); };
        var savedLadder = Tiku.Ladder;
        Tiku.Ladder = { ladderCache: [], segmentCache: {} };
        cases.forEach(function (entry) {
            var path = entry[0];
            unloaded.length = 0;
            Tiku.Ladder.ladderCache = [{}, {}];
            Tiku.Ladder.segmentCache = { 'Ladder_piece.png': [{}], 'Ladder_top.png': [{}, {}] };
            world.manager.scenePath = path;
            t.clearLog();
            world.bus.emit(K4.SceneManager.memoryWarningEvent);

            var expected = [];
            var lines = ['MEMORY WARNING: Unloading assets.', 'Current scene path: ' + path];
            entry[1].forEach(function (scene) {
                lines.push('Unloading asset from scene: ' + scene);
                if (scene === '/Game')
                    lines.push('Unloading cached ladders...', 'Unloading ladder segment Ladder_piece.png...',
                        'Unloading ladder segment Ladder_top.png...');
                assets[scene].forEach(function (asset) {
                    lines.push('Unloading ' + asset + '...');
                    expected.push(asset);
                });
            });
            t.eq(unloaded, expected, 'unloaded on ' + path);
            t.eq(t.logLines(), lines, 'log on ' + path);
            var laddersGone = entry[1].indexOf('/Game') !== -1;
            t.eq([Tiku.Ladder.ladderCache.length, Tiku.Ladder.segmentCache['Ladder_top.png'].length],
                laddersGone ? [0, 0] : [2, 2], 'ladder caches on ' + path);
        });
        Tiku.Ladder = savedLadder;
    });
});

// Each step: the handler's state, then an event or a scene path; what the
// handler was asked to do and whether frames run after it.
test('AdvertisingReactions', function (t) {
    var steps = [
        { path: '/IntroAnimation', banner: true, calls: [] },
        { path: '/MainMenu', banner: true, calls: ['displayBannerAD'] },
        { path: '/MainMenu', banner: true, showAds: false, calls: [] },
        { path: '/MainMenu', banner: false, calls: [] },
        { path: '/Game', calls: ['hideBannerAD'] },
        { path: '/MainMenu/Settings', interstitial: true, calls: ['hideBannerAD', 'displayInterstitial'] },
        { path: '/MainMenu/Settings', interstitial: false, calls: [] },
        { path: '/MainMenu/Settings', interstitial: true, showAds: false, calls: [] },
        { path: '/GameOver', banner: true, calls: ['displayBannerAD'] },
        { event: 'BannerWillExpand', calls: [], animating: false },
        { event: 'BannerDidHide', showingInterstitial: true, calls: [], animating: false },
        { event: 'BannerDidHide', calls: [], animating: true },
        { event: 'InterstitialWillAppear', calls: [], animating: false },
        { event: 'InterstitialDidHide', scenePath: '/Game', banner: true, calls: [], animating: true },
        { event: 'InterstitialDidHide', scenePath: '/MainMenu', banner: true, calls: ['displayBannerAD'] },
        { event: 'InterstitialDidHide', scenePath: '/MainMenu', banner: true, showingBanner: true, calls: [] },
        { event: 'BannerWillExpand', calls: [], animating: false },
        { event: 'InterstitialDidHide', scenePath: '/MainMenu', calls: [], animating: false }
    ];
    startGame(t, function (world) {
        var ads = world.ads;
        steps.forEach(function (step, index) {
            var what = 'step ' + index + ' (' + (step.path || step.event) + ')';
            ads.hasBannerAvailable = !!step.banner;
            ads.hasInterstitialAvailable = !!step.interstitial;
            ads.isDisplayingBanner = !!step.showingBanner;
            ads.isDisplayingInterstitial = !!step.showingInterstitial;
            g_showAds = step.showAds !== false;
            world.calls.length = 0;
            if (step.path) {
                world.manager.changeScenePath(step.path);
            } else {
                if (step.scenePath)
                    world.manager.scenePath = step.scenePath;
                world.bus.emit(K4IADHandler[step.event], {});
            }
            t.eq(world.calls, step.calls, what);
            if (step.animating !== undefined)
                t.eq(world.manager.animating, step.animating, what + ' animating');
        });
    });
});

test('SettingsSwitchAndHomeButton', function (t) {
    startGame(t, function (world) {
        var ads = world.ads;
        world.manager.scenePath = '/MainMenu/Settings';
        ads.hasBannerAvailable = true;
        world.bus.emit('K4Switch_switchToggleEvent', { name: 'RemoveAdsButton', isOn: false });
        t.eq([world.calls.slice(), localStorage.getItem(key('.showAds'))], [['hideBannerAD'], 'false'], 'off');
        world.calls.length = 0;
        world.bus.emit('K4Switch_switchToggleEvent', { name: 'RemoveAdsButton', isOn: true });
        t.eq([world.calls.slice(), g_showAds], [['displayBannerAD'], true], 'on');
        world.calls.length = 0;
        world.bus.emit('K4Switch_switchToggleEvent', { name: 'MusicButton', isOn: false });
        ads.hasInterstitialAvailable = true;
        world.bus.emit('K4Button_buttonActionEvent', { name: 'PlayButton' });
        t.eq(world.calls, [], 'other switches and buttons');
        world.bus.emit('K4Button_buttonActionEvent', { name: 'HomeButton' });
        t.eq(world.calls, ['hideBannerAD', 'displayInterstitial'], 'home');
    });
});

test('PlayerScoreReadBack', function (t) {
    // A loaded score replaces the best only when this game made it and it is
    // higher.
    var cases = [
        [{ score: { value: 9, fromThisGame: true } }, 9],
        [{ score: { value: 7, fromThisGame: true } }, 9],
        [{ score: { value: 9, fromThisGame: true } }, 9],
        [{ score: { value: 50, fromThisGame: false } }, 9],
        [{}, 9],
        [undefined, 9],
        [{ score: { value: 11, fromThisGame: true } }, 11]
    ];
    localStorage.clear();
    startGame(t, function (world) {
        cases.forEach(function (entry, index) {
            world.bus.emit(K4GameCenterHandler.LoadPlayerScoreSuccess, entry[0]);
            t.eq([g_tikuHighScore, localStorage.getItem(key('.highScore'))], [entry[1], String(entry[1])],
                'case ' + index);
        });
    });
});

test('StatusUpdateLoadsThePlayerScoreWhenSignedIn', function (t) {
    startGame(t, function (world) {
        world.bus.emit(K4GameCenterHandler.StatusUpdated, {});
        t.eq(world.calls, [], 'signed out');
        world.gameCenter.isLoggedIn = true;
        world.bus.emit(K4GameCenterHandler.StatusUpdated, {});
        t.eq(world.calls, ['loadPlayerScoreFromLeaderboard ' + key('.highScores')], 'signed in');
    });
});

test('ShowLeaderboardsWhenSignedOut', function (t) {
    startGame(t, function (world) {
        var gameCenter = world.gameCenter;
        g_showAds = false;
        world.bus.emit('ShowLeaderboards');
        t.eq(world.calls, [], 'no sign-in view pending: nothing');

        gameCenter.canDoLogin = true;
        world.bus.emit('ShowLeaderboards');
        t.eq(world.calls, ['showLoginView'], 'the sign-in view');
        world.calls.length = 0;

        gameCenter.canDoLogin = false;
        gameCenter.isLoggedIn = true;
        world.bus.emit(K4GameCenterHandler.StatusUpdated, {});
        world.bus.emit(K4GameCenterHandler.StatusUpdated, {});
        t.eq(world.calls, ['showLeaderboardsView', 'loadPlayerScoreFromLeaderboard ' + key('.highScores'),
            'loadPlayerScoreFromLeaderboard ' + key('.highScores')], 'the leaderboards once, after signing in');
        world.calls.length = 0;

        world.bus.emit('ShowLeaderboards');
        t.eq(world.calls, ['showLeaderboardsView'], 'signed in');
    });
});

test('ShowLeaderboardsAfterAnInterstitial', function (t) {
    startGame(t, function (world) {
        world.ads.hasInterstitialAvailable = true;
        world.gameCenter.isLoggedIn = true;
        world.manager.scenePath = '/MainMenu';
        world.bus.emit('ShowLeaderboards');
        t.eq([world.calls.slice(), g_shouldShowLeaderboards], [['displayInterstitial'], true], 'interstitial first');
        world.calls.length = 0;
        world.bus.emit(K4IADHandler.InterstitialDidHide, {});
        t.eq([world.calls.slice(), g_shouldShowLeaderboards], [['showLeaderboardsView'], false], 'then leaderboards');

        // Not while the banner is expanded.
        world.calls.length = 0;
        g_shouldShowLeaderboards = true;
        world.bus.emit(K4IADHandler.BannerWillExpand, {});
        world.bus.emit(K4IADHandler.InterstitialDidHide, {});
        t.eq([world.calls.slice(), g_shouldShowLeaderboards], [[], true], 'banner expanded');
    });
});

test('AppVisibility', function (t) {
    startGame(t, function (world) {
        var audio = K4.AudioManager();
        world.bus.emit(K4.SceneManager.appBecameInvisible, world.manager);
        t.eq([world.manager.animating, audio.muteMusic, localStorage.getItem(key('.muteMusic'))],
            [false, true, 'false'], 'invisible');
        world.bus.emit(K4.SceneManager.appBecameVisible, world.manager);
        t.eq([world.manager.animating, audio.muteMusic, world.calls], [true, false, ['checkGameCenterStatus']],
            'visible');
        world.bus.emit(K4IADHandler.BannerWillExpand, {});
        world.bus.emit(K4.SceneManager.appBecameVisible, world.manager);
        t.eq(world.manager.animating, false, 'visible while the banner is expanded');
    });
});
