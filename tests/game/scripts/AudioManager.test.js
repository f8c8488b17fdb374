// The audio manager over buzz over the host's real audio element: each sound
// is a buzz sound whose `sound` is a Quazel.Audio.
var audio = K4.AudioManager();

function element(sound) {
    return audio.engine.testDummy(sound).sound;
}

// [paused, muted] of a sound's audio element.
function state(sound) {
    var el = element(sound);
    return [el.paused, el.muted];
}

// The host's element starts playing once its file is loaded; the game plays
// its sounds long after registering them.
function whenLoaded(t, sounds, then) {
    var names = Object.keys(sounds);
    t.waitFor(function () {
        return names.every(function (name) { return element(sounds[name]).readyState > 0; });
    }, then);
}

function setUpSounds() {
    return {
        menu: audio.cacheMusicFile('menu', 'audio/tone1.wav'),
        game: audio.cacheMusicFile('game', ['audio/tone2.wav']),
        click: audio.cacheSFXFile('click', 'audio/tone1.wav')
    };
}

test('IsASingleton', function (t) {
    t.eq(new K4.AudioManager() === audio, true);
    t.eq(K4.AudioManager() === audio, true);
    t.eq([audio.muteMusic, audio.muteSFX], [false, false]);
});

test('SoundsAreBuzzSoundsOnTheHostAudioElement', function (t) {
    var sounds = setUpSounds();
    t.eq(sounds.menu instanceof buzz.sound, true, 'buzz');
    t.eq(element(sounds.menu) instanceof Quazel.Audio, true, 'host element');
    t.ok(element(sounds.menu).loop, 'music loops');
    t.ok(!element(sounds.click).loop, 'effects do not');
});

test('RegisteringAnAliasTwiceKeepsTheFirst', function (t) {
    var sounds = setUpSounds();
    t.clearLog();
    t.eq(audio.cacheSFXFile('click', 'audio/tone2.wav') === sounds.click, true);
    t.eq(t.logLines(), ['K4AudioManager WARNING: A sound with the alias "click" already exists in the cache. '
        + 'Ignoring new load command.']);
});

test('MusicStateTable', function (t) {
    var s = setUpSounds();
    var rows = [
        // action, current music, [menu paused, muted], [game paused, muted]
        [function () { audio.play('menu'); }, 'menu', [false, false], [true, false]],
        [function () { audio.play('menu'); }, 'menu', [false, false], [true, false]], // the current one: nothing
        [function () { audio.play('game'); }, 'game', [true, false], [false, false]], // switching stops the first
        [function () { audio.muteMusic = true; }, 'game', [true, false], [false, true]],
        [function () { audio.play('menu'); }, 'menu', [true, true], [true, true]],    // muted: current, silent
        [function () { audio.muteMusic = false; }, 'menu', [false, false], [true, true]], // unmuting starts it
        [function () { audio.pause('menu'); }, 'menu', [true, false], [true, true]],
        [function () { audio.pause('game'); audio.play('nothing'); }, 'menu', [true, false], [true, true]],
        [function () { audio.muteMusic = true; audio.muteMusic = false; }, 'menu', [false, false], [true, true]],
        [function () { audio.stop('menu'); }, 'menu', [true, false], [true, true]]
    ];
    whenLoaded(t, s, function () {
        rows.forEach(function (row, index) {
            row[0]();
            var current = audio.m_playingMusic === s.menu ? 'menu' : audio.m_playingMusic === s.game ? 'game' : 'none';
            t.eq([current, state(s.menu), state(s.game)], [row[1], row[2], row[3]], 'row ' + index);
        });
        t.done();
    });
});

test('UnmutingLogsWhetherTheMusicCountedAsPlaying', function (t) {
    setUpSounds();
    audio.play('menu');
    audio.muteMusic = true;
    t.clearLog();
    audio.muteMusic = false;
    t.eq(t.logLines(), ['this.m_engine.isPlayingSound: false']);
    t.eq(audio.engine.isPlayingSound(audio.m_playingMusic), true, 'counts as playing once unmuted');
});

test('EffectsStateTable', function (t) {
    var s = setUpSounds();
    whenLoaded(t, s, function () {
        audio.muteSFX = true;
        audio.play('click');
        t.eq(state(s.click), [true, false], 'muted effects do not play');
        audio.muteSFX = false;
        audio.play('click');
        t.eq(state(s.click), [false, false], 'the next play goes through');
        audio.muteSFX = true;
        t.eq(state(s.click), [false, false], 'an effect already playing goes on');
        audio.stop('click');
        t.eq(state(s.click), [false, false], 'and muted effects ignore stop');
        audio.muteSFX = false;
        audio.mute('click', true);
        t.eq(state(s.click), [false, true], 'mute by alias');
        audio.play('click');
        t.eq(state(s.click), [false, false], 'play unmutes');
        audio.stop('click');
        t.eq(state(s.click), [true, false], 'stop');
        t.done();
    });
});

test('FadeWithoutMusicDoesNothing', function (t) {
    var s = setUpSounds();
    audio.fadeOutMusic(100);
    audio.fadeInMusic(100);
    t.eq([state(s.menu), state(s.game)], [[true, false], [true, false]], 'nothing started');
    audio.play('menu');
    audio.muteMusic = true;
    var volume = element(s.menu).volume;
    audio.fadeOutMusic(100);
    t.async();
    setTimeout(t.step(function () {
        setTimeout(t.step(function () {
            t.eq(element(s.menu).volume, volume, 'no fade while music is muted');
            t.done();
        }), 0);
    }), 0);
});

test('FadesChangeTheVolumeOfTheCurrentMusic', function (t) {
    var s = setUpSounds();
    audio.play('menu');
    var el = element(s.menu);
    // buzz fades once the element has its data, as music that plays has.
    t.waitFor(function () { return el.readyState > 0; }, function () {
        t.ok(el.volume > 0, 'audible at first (' + el.volume + ')');
        audio.fadeOutMusic(100);
        t.waitFor(function () { return el.volume === 0; }, function () {
            audio.fadeInMusic(100);
            t.waitFor(function () { return el.volume === 1; }, function () {
                t.eq(el.paused, false, 'still playing');
                t.done();
            });
        });
    });
});

test('EncodedSourceIsFetchedIntoAPlaceholder', function (t) {
    t.clearLog();
    var sound = audio.cacheSFXFile('encoded', 'audio/tone.b64');
    t.eq([sound.__K4AM_Loading, sound.__K4AM_Sound, sound.isMuted()], [1, null, true], 'a placeholder');
    audio.mute('encoded', true);
    t.eq(sound._mute, true, 'wishes are kept');
    t.waitFor(function () { return sound.__K4AM_Loading === 0; }, function () {
        t.ok(sound.__K4AM_Sound instanceof buzz.sound, 'the real sound');
        t.eq(sound.__K4AM_Sound.isMuted(), true, 'with the kept wishes');
        t.eq(t.logLines().slice(0, 2), ['K4AudioManager: Loading b64 file audio/tone.b64',
            'K4AudioManager: Loaded b64 file audio/tone.b64']);
        t.done();
    });
});

test('MissingEncodedSourceStillMakesTheSound', function (t) {
    t.clearLog();
    var sound = audio.cacheSFXFile('missing', ['audio/none.json']);
    t.waitFor(function () { return sound.__K4AM_Loading === 0; }, function () {
        t.ok(sound.__K4AM_Sound instanceof buzz.sound, 'made from the list as it was');
        t.ok(t.logLines().indexOf('K4AudioManager ERROR: Could not load b64 file "audio/none.json"') !== -1, 'logged');
        t.done();
    });
});
