// Music and sound effects by alias, with separate mute flags and one music
// track at a time. Sounds are played through an engine adapter over buzz,
// which plays them on the host's audio elements.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};

    // A placeholder stands in for a sound whose encoded source is still being
    // fetched; it keeps the loop and mute wishes until the sound exists.
    function newDummy() {
        return {
            __K4AM_Loading: 0,
            __K4AM_Sound: null,
            _loop: false,
            _mute: false,
            play: function () {},
            stop: function () {},
            pause: function () {},
            fadeIn: function () {},
            fadeOut: function () {},
            loop: function () { this._loop = true; },
            unloop: function () { this._loop = false; },
            mute: function () { this._mute = true; },
            unmute: function () { this._mute = false; },
            isMuted: function () { return true; }
        };
    }

    function testDummy(sound) {
        return sound && sound.__K4AM_Sound ? sound.__K4AM_Sound : sound;
    }

    function buzzEngine() {
        var engine = {
            newSound: function (sources) { return new global.buzz.sound(sources); },
            newDummy: newDummy,
            testDummy: testDummy,
            // A new sound neither loops nor is muted, so only those wishes
            // need applying.
            mergeDummy: function (dummy, sound) {
                if (dummy._loop)
                    sound.loop();
                if (dummy._mute)
                    sound.mute();
                dummy.__K4AM_Sound = sound;
            },
            loopSound: function (sound, on) {
                sound = testDummy(sound);
                if (on)
                    sound.loop();
                else
                    sound.unloop();
            },
            playSound: function (sound) { testDummy(sound).play(); },
            stopSound: function (sound) { testDummy(sound).stop(); },
            pauseSound: function (sound) { testDummy(sound).pause(); },
            muteSound: function (sound, on) {
                sound = testDummy(sound);
                if (on)
                    sound.mute();
                else
                    sound.unmute();
            },
            fadeInSound: function (sound, ms) { testDummy(sound).fadeIn(ms); },
            fadeOutSound: function (sound, ms) { testDummy(sound).fadeOut(ms); },
            isPlayingSound: function (sound) { return !testDummy(sound).isMuted(); }
        };
        return engine;
    }

    K4.AudioManager = K4.makeSingleton(function () {
        this.m_engine = buzzEngine();
        this.m_cachedMusic = {};
        this.m_cachedSFX = {};
        this.m_playingMusic = null;
        this.m_muteMusic = false;
        this.m_muteSFX = false;
    });

    Object.defineProperty(K4.AudioManager.prototype, 'engine', { get: function () { return this.m_engine; } });

    Object.defineProperty(K4.AudioManager.prototype, 'muteMusic', {
        get: function () { return this.m_muteMusic; },
        set: function (mute) {
            var music = this.m_playingMusic;
            if (music && mute && !this.m_muteMusic) {
                this.m_engine.muteSound(music, true);
            } else if (music && !mute && this.m_muteMusic) {
                var playing = this.m_engine.isPlayingSound(music);
                console.log('this.m_engine.isPlayingSound: ' + playing);
                if (!playing)
                    this.m_engine.playSound(music);
                this.m_engine.muteSound(music, false);
            }
            this.m_muteMusic = mute;
        }
    });

    // Effects already playing go on.
    Object.defineProperty(K4.AudioManager.prototype, 'muteSFX', {
        get: function () { return this.m_muteSFX; },
        set: function (mute) { this.m_muteSFX = mute; }
    });

    function extensionOf(path) {
        return String(path).substring(String(path).lastIndexOf('.') + 1);
    }

    // Fetches one base64 source; the sound is made once every fetch of the
    // alias has ended, from the decoded data where it arrived.
    K4.AudioManager.prototype.fetchEncodedSource = function (dummy, sources, index) {
        var engine = this.m_engine;
        var path = sources[index];
        var request = new global.XMLHttpRequest();
        var ended = false;
        function finish(loaded) {
            if (ended)
                return;
            ended = true;
            dummy.__K4AM_Loading -= 1;
            if (dummy.__K4AM_Loading > 0)
                return;
            var sound = engine.newSound(sources);
            if (loaded)
                engine.mergeDummy(dummy, sound);
            else
                dummy.__K4AM_Sound = sound;
        }
        function failed() {
            console.log('K4AudioManager ERROR: Could not load b64 file "' + path + '"');
            finish(false);
        }
        request.onload = function () {
            console.log('K4AudioManager: Loaded b64 file ' + path);
            sources[index] = 'data:audio/mp3;base64,' + String(request.responseText).replace(/[^A-Za-z0-9+\/=]/g, '');
            finish(true);
        };
        request.onerror = failed;
        try {
            request.open('GET', path, true);
            request.send();
        } catch (error) {
            failed();
        }
    };

    K4.AudioManager.prototype.cacheFile = function (table, alias, sources) {
        if (table.hasOwnProperty(alias)) {
            console.log('K4AudioManager WARNING: A sound with the alias "' + alias
                + '" already exists in the cache. Ignoring new load command.');
            return table[alias];
        }
        var list = Array.isArray(sources) ? sources.slice() : [sources];
        var dummy = null;
        var pending = [];
        for (var i = 0; i < list.length; ++i) {
            var extension = extensionOf(list[i]);
            if (extension !== 'b64' && extension !== 'json')
                continue;
            if (!dummy)
                dummy = this.m_engine.newDummy();
            console.log('K4AudioManager: Loading b64 file ' + list[i]);
            dummy.__K4AM_Loading += 1;
            pending.push(i);
        }
        // Every fetch is counted before the first starts, so one that ends at
        // once cannot make the sound while others are still to come.
        for (var j = 0; j < pending.length; ++j)
            this.fetchEncodedSource(dummy, list, pending[j]);
        var sound = dummy || this.m_engine.newSound(list);
        table[alias] = sound;
        return sound;
    };

    K4.AudioManager.prototype.cacheMusicFile = function (alias, sources) {
        var sound = this.cacheFile(this.m_cachedMusic, alias, sources);
        this.m_engine.loopSound(sound, true);
        return sound;
    };

    K4.AudioManager.prototype.cacheSFXFile = function (alias, sources) {
        return this.cacheFile(this.m_cachedSFX, alias, sources);
    };

    K4.AudioManager.prototype.play = function (alias) {
        var engine = this.m_engine;
        if (this.m_cachedSFX.hasOwnProperty(alias)) {
            if (this.m_muteSFX)
                return;
            var effect = this.m_cachedSFX[alias];
            engine.muteSound(effect, false);
            engine.playSound(effect);
            return;
        }
        if (!this.m_cachedMusic.hasOwnProperty(alias))
            return;
        var music = this.m_cachedMusic[alias];
        if (music === this.m_playingMusic)
            return;
        if (this.m_playingMusic)
            engine.stopSound(this.m_playingMusic);
        this.m_playingMusic = music;
        if (this.m_muteMusic) {
            // Silent but muted at the engine, so unmuting starts it.
            engine.muteSound(music, true);
            return;
        }
        engine.muteSound(music, false);
        engine.playSound(music);
    };

    // The sound an operation on the alias may touch: an effect while effects
    // are on, the current music while music is on; else none.
    K4.AudioManager.prototype.controllableSound = function (alias) {
        if (this.m_cachedSFX.hasOwnProperty(alias))
            return this.m_muteSFX ? null : this.m_cachedSFX[alias];
        var music = this.m_cachedMusic.hasOwnProperty(alias) ? this.m_cachedMusic[alias] : null;
        return music && music === this.m_playingMusic && !this.m_muteMusic ? music : null;
    };

    K4.AudioManager.prototype.pause = function (alias) {
        var sound = this.controllableSound(alias);
        if (sound)
            this.m_engine.pauseSound(sound);
    };

    K4.AudioManager.prototype.stop = function (alias) {
        var sound = this.controllableSound(alias);
        if (sound)
            this.m_engine.stopSound(sound);
    };

    K4.AudioManager.prototype.mute = function (alias, on) {
        var sound = this.controllableSound(alias);
        if (sound)
            this.m_engine.muteSound(sound, on);
    };

    K4.AudioManager.prototype.fadeIn = function (alias, ms) {
        var sound = this.controllableSound(alias);
        if (sound)
            this.m_engine.fadeInSound(sound, ms);
    };

    K4.AudioManager.prototype.fadeOut = function (alias, ms) {
        var sound = this.controllableSound(alias);
        if (sound)
            this.m_engine.fadeOutSound(sound, ms);
    };

    K4.AudioManager.prototype.fadeInMusic = function (ms) {
        var music = this.m_playingMusic;
        if (!this.m_muteMusic && music && this.m_engine.isPlayingSound(music))
            this.m_engine.fadeInSound(music, ms);
    };

    K4.AudioManager.prototype.fadeOutMusic = function (ms) {
        var music = this.m_playingMusic;
        if (!this.m_muteMusic && music && this.m_engine.isPlayingSound(music))
            this.m_engine.fadeOutSound(music, ms);
    };
}(this));
