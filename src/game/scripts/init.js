// The game's start: loads the font, then makes the scene manager, the stored
// settings and their globals, the filters and sounds, wires the game to the
// native advertising and game network handlers through the event bus, reacts
// to scene paths and memory warnings, and runs the first scene.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};

    var kFontPath = 'resources/fonts/SohoStd-Bold.otf';
    var kMusicFadeTime = 100;

    var kMusic = [
        ['musicMainMenu', 'resources/audio/music/Tiku_Menu_music.mp3'],
        ['musicGameplay', 'resources/audio/music/Tiku_Gameplay_Music.mp3']
    ];
    var kClimbSoundCount = 6;
    var kEffectFolder = 'resources/audio/SFX/';
    var kEffects = [
        ['buttonPress', 'tiku_8Bitbutton_sfx_fnl.wav'],
        ['getCaught', 'tiku_8bitCaught_sfx_fnl.wav'],
        ['counterRegular', 'tiku_counter_sfx_fnl_v2.wav'],
        ['counter10x', 'tiku_counter10_sfx_fnl_v1.wav'],
        ['failedJump', 'tiku_8Bitfall1_sfx_fnl.wav'],
        ['gameOver', 'tiku_gameOver_sfx_fnl.wav'],
        ['playerJump1', 'tiku_8Bitjump1_sfx_fnl.wav'],
        ['playerJump2', 'tiku_8Bitjump2_sfx_fnl.wav'],
        ['copJump1', 'tiku_8Bitjump3_sfx_fnl.wav'],
        ['copJump2', 'tiku_8Bitjump4_sfx_fnl.wav'],
        ['fall', 'tiku_8Bitfall2_sfx_fnl.wav']
    ];

    // Scenes whose assets may go when memory runs low, unless the scene is
    // on the current path (the game's assets stay under "/GameOver").
    var kUnloadableAssets = [
        ['/MainMenu', ['resources/spine/Tiku_menu.json']],
        ['/Game', ['resources/graphics/atlases/In_game.json', 'resources/spine/InGame_Tiku.json',
            'resources/spine/InGame_police.json', 'resources/spine/Tiku_tutorial.json']],
        ['/GameOver', ['resources/spine/GameOver_tiku.json']]
    ];

    function key(suffix) {
        return Tiku.bundleIdentifier + suffix;
    }

    // A stored boolean, written with its default when missing.
    function storedBool(storage, suffix, fallback) {
        var value = storage.boolForKey(key(suffix));
        if (value === null) {
            value = fallback;
            storage.setBoolForKey(key(suffix), value);
        }
        return value;
    }

    function defineAccessor(name, get, set) {
        Object.defineProperty(global, name, { get: get, set: set, configurable: true, enumerable: true });
    }

    // A stored mute switch, copied to the audio manager, and its accessor,
    // which reads and writes the opposite ("should play").
    function defineMuteSetting(storage, audio, suffix, variable, accessor, audioProperty) {
        global[variable] = storedBool(storage, suffix, false);
        audio[audioProperty] = global[variable];
        defineAccessor(accessor, function () { return !global[variable]; }, function (value) {
            global[variable] = !value;
            audio[audioProperty] = global[variable];
            storage.setBoolForKey(key(suffix), global[variable]);
        });
    }

    function defineSettings(storage, audio) {
        global.g_showAds = storedBool(storage, '.showAds', true);
        defineAccessor('showAds', function () { return global.g_showAds; }, function (value) {
            global.g_showAds = value;
            storage.setBoolForKey(key('.showAds'), value);
        });
        // A read-only view for a layout switch.
        defineAccessor('showAdsDummy', function () { return global.g_showAds; }, function () {});

        defineMuteSetting(storage, audio, '.muteMusic', 'g_muteMusic', 'shouldPlayMusic', 'muteMusic');
        defineMuteSetting(storage, audio, '.muteSFX', 'g_muteSFX', 'shouldPlaySFX', 'muteSFX');

        global.g_tikuCurrentScore = 0;
        var highScore = storage.wholeNumberForKey(key('.highScore'), null);
        if (highScore === null) {
            highScore = 0;
            storage.setIntForKey(key('.highScore'), highScore);
        }
        global.g_tikuHighScore = highScore;
    }

    function makeFilters() {
        var PIXI = global.PIXI;
        global.g_grayFilter = new PIXI.GrayFilter();
        global.g_ghostGrayFilter = new PIXI.GrayFilter();
        global.g_ghostColorFilter = new PIXI.ColorMatrixFilter();
        global.g_ghostColorFilter.matrix = [
            0.7, 0, 0, 0,
            0, 0.7, 0, 0,
            0, 0, 0.7, 0,
            0, 0, 0, 0.7
        ];
    }

    function registerSounds(audio) {
        kMusic.forEach(function (entry) { audio.cacheMusicFile(entry[0], entry[1]); });
        global.g_climbSFX = [];
        for (var i = 1; i <= kClimbSoundCount; ++i) {
            var path = kEffectFolder + 'ClimbingSounds/tiku_8Bitclimb' + i + '_sfx_fnl.wav';
            global.g_climbSFX.push(audio.cacheSFXFile(path, path));
        }
        kEffects.forEach(function (entry) { audio.cacheSFXFile(entry[0], kEffectFolder + entry[1]); });
    }

    function unloadAssets(manager) {
        var path = manager.scenePath;
        console.log('MEMORY WARNING: Unloading assets.');
        console.log('Current scene path: ' + path);
        kUnloadableAssets.forEach(function (entry) {
            var scenePath = entry[0];
            if (path.indexOf(scenePath) !== -1)
                return;
            console.log('Unloading asset from scene: ' + scenePath);
            if (scenePath === '/Game')
                unloadLadders();
            entry[1].forEach(function (asset) {
                console.log('Unloading ' + asset + '...');
                manager.assetCache.unloadAsset(asset);
            });
        });
    }

    function unloadLadders() {
        console.log('Unloading cached ladders...');
        var Ladder = Tiku.Ladder;
        if (!Ladder)
            return;
        if (Ladder.ladderCache)
            Ladder.ladderCache.length = 0;
        var segments = Ladder.segmentCache || {};
        Object.keys(segments).forEach(function (name) {
            console.log('Unloading ladder segment ' + name + '...');
            segments[name].length = 0;
        });
    }

    // The frame loop and the music while an advertisement or the system
    // takes the screen.
    function wireAdvertising(manager, audio, state) {
        var ads = state.ads = new global.K4IADHandler();
        var bus = manager.eventCenter;
        var forwarder = manager.notificationForwarder;
        var Handler = global.K4IADHandler;
        [Handler.BannerWillExpand, Handler.BannerDidHide, Handler.InterstitialWillAppear,
            Handler.InterstitialDidHide].forEach(function (name) { forwarder.registerEvent(name); });

        function pause() {
            manager.animating = false;
            if (!global.g_muteMusic)
                audio.fadeOutMusic(kMusicFadeTime);
        }
        function resume() {
            manager.animating = true;
            if (!global.g_muteMusic)
                audio.fadeInMusic(kMusicFadeTime);
        }
        state.displayBannerIfWanted = function () {
            if (!ads.isDisplayingBanner && ads.hasBannerAvailable && global.g_showAds)
                ads.displayBannerAD();
        };

        bus.on(Handler.BannerWillExpand, function () {
            state.bannerExpanded = true;
            pause();
        });
        bus.on(Handler.BannerDidHide, function () {
            state.bannerExpanded = false;
            if (!ads.isDisplayingInterstitial)
                resume();
        });
        bus.on(Handler.InterstitialWillAppear, pause);
        bus.on(Handler.InterstitialDidHide, function () {
            if (!state.bannerExpanded) {
                resume();
                if (global.g_shouldShowLeaderboards) {
                    global.g_shouldShowLeaderboards = false;
                    showLeaderboardsOrLogin(state);
                }
            }
            if (manager.scenePath !== '/Game')
                state.displayBannerIfWanted();
        });
        bus.on(global.K4.SceneManager.scenePathChangedEvent, function (sender, path) {
            if (path === '/Game') {
                ads.hideBannerAD();
            } else if (path === '/MainMenu/Settings') {
                if (global.g_showAds && ads.hasInterstitialAvailable) {
                    ads.hideBannerAD();
                    ads.displayInterstitial();
                }
            } else if (path !== '/LogoAnimation' && path !== '/IntroAnimation') {
                if (ads.hasBannerAvailable && global.g_showAds)
                    ads.displayBannerAD();
            }
        });
    }

    // Signed in: the leaderboards; not signed in with a sign-in view to show:
    // that view, and the leaderboards once signed in.
    function showLeaderboardsOrLogin(state) {
        var gameCenter = state.gameCenter;
        if (!gameCenter.isLoggedIn && gameCenter.canDoLogin) {
            state.leaderboardsPending = true;
            gameCenter.showLoginView();
        } else if (gameCenter.isLoggedIn) {
            gameCenter.showLeaderboardsView();
        }
    }

    function wireGameCenter(manager, audio, state) {
        var Handler = global.K4GameCenterHandler;
        var gameCenter = state.gameCenter = Handler.instance;
        var bus = manager.eventCenter;
        var forwarder = manager.notificationForwarder;
        forwarder.registerEvent(Handler.StatusUpdated);
        forwarder.registerEvent(Handler.LoadPlayerScoreSuccess);

        bus.on(Handler.StatusUpdated, function () {
            if (!gameCenter.isLoggedIn)
                return;
            if (state.leaderboardsPending) {
                state.leaderboardsPending = false;
                gameCenter.showLeaderboardsView();
            }
            gameCenter.loadPlayerScoreFromLeaderboard(key('.highScores'));
        });
        // A score counts only when this game reported it and it beats ours.
        bus.on(Handler.LoadPlayerScoreSuccess, function (userInfo) {
            var score = userInfo ? userInfo.score : null;
            if (!score || !(score.value > global.g_tikuHighScore) || !gameCenter.isScoreValid(score))
                return;
            global.g_tikuHighScore = score.value;
            manager.storage.setIntForKey(key('.highScore'), global.g_tikuHighScore);
        });
        bus.on('ShowLeaderboards', function () {
            if (global.g_showAds && state.ads.hasInterstitialAvailable) {
                state.ads.displayInterstitial();
                global.g_shouldShowLeaderboards = true;
            } else {
                showLeaderboardsOrLogin(state);
            }
        });
        gameCenter.checkGameCenterStatus();

        bus.on(global.K4.SceneManager.appBecameInvisible, function () {
            manager.animating = false;
            if (!global.g_muteMusic)
                audio.muteMusic = true;
        });
        bus.on(global.K4.SceneManager.appBecameVisible, function () {
            gameCenter.checkGameCenterStatus();
            if (!state.bannerExpanded && !state.ads.isDisplayingInterstitial)
                manager.animating = true;
            if (!global.g_muteMusic)
                audio.muteMusic = false;
        });
    }

    function wireSettings(manager, state) {
        var bus = manager.eventCenter;
        var ads = state.ads;
        bus.on('K4Switch_switchToggleEvent', function (toggle) {
            if (!toggle || toggle.name !== 'RemoveAdsButton')
                return;
            if (toggle.isOn) {
                global.showAds = true;
                if (manager.scenePath !== '/Game')
                    state.displayBannerIfWanted();
            } else {
                global.showAds = false;
                ads.hideBannerAD();
            }
        });
        bus.on('K4Button_buttonActionEvent', function (button) {
            if (button && button.name === 'HomeButton' && global.g_showAds && ads.hasInterstitialAvailable) {
                ads.hideBannerAD();
                ads.displayInterstitial();
            }
        });
    }

    function start() {
        var K4 = global.K4;
        var manager = new K4.SceneManager();
        manager.animating = true;
        var storage = manager.storage;
        storage.setIntForKey(key('.runCount'), (storage.wholeNumberForKey(key('.runCount'), null) || 0) + 1);

        var audio = new K4.AudioManager();
        defineSettings(storage, audio);
        makeFilters();

        var bus = manager.eventCenter;
        bus.on('StartGame', function () {
            manager.replaceRunningScene(new Tiku.Game());
        });

        registerSounds(audio);
        function playButtonSound() { audio.play('buttonPress'); }
        bus.on('K4Switch_switchToggleEvent', playButtonSound);
        bus.on('K4Button_buttonActionEvent', playButtonSound);

        bus.on(K4.SceneManager.scenePathChangedEvent, function (sender, path) {
            // The music already playing runs on: the menu's from the intro.
            if (path === '/MainMenu' || path === '/IntroAnimation')
                audio.play('musicMainMenu');
            else if (path === '/Game')
                audio.play('musicGameplay');
            if (!global.g_muteSFX && path === '/GameOver')
                audio.play('gameOver');
        });

        var state = { ads: null, gameCenter: null, bannerExpanded: false, leaderboardsPending: false };
        wireAdvertising(manager, audio, state);
        wireGameCenter(manager, audio, state);
        wireSettings(manager, state);

        bus.on(K4.SceneManager.memoryWarningEvent, function () { unloadAssets(manager); });

        manager.setStartScene(new Tiku.LogoAnimation());
    }

    // Everything waits for the font, loaded or not: labels of a font that
    // failed show nothing, the rest of the game runs.
    global.init = function () {
        global.K4TTF.FontManager.loadFont(kFontPath, function () { start(); });
    };
}(this));
