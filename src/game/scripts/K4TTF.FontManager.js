// Loads OpenType font files and keeps the parsed fonts by path, so every
// label of one font shares one parse.
(function (global) {
    'use strict';
    var K4TTF = global.K4TTF = global.K4TTF || {};

    function FontManager() {
        this.m_fontCache = {};
    }

    Object.defineProperty(FontManager.prototype, 'fontCache', {
        get: function () { return this.m_fontCache; }
    });

    // The font library's own loader reports only a successful load: a missing
    // file, a refused request or a file it cannot parse would never call
    // back, and start-up waits for that callback. So the file is fetched here
    // and every outcome reaches the callback.
    function fetchFont(path, done) {
        var request = new global.XMLHttpRequest();
        var finished = false;
        function finish(error, font) {
            if (finished)
                return;
            finished = true;
            done(error, font);
        }
        request.onreadystatechange = function () {
            if (request.readyState !== 4)
                return;
            if (request.status !== 200 || !request.response) {
                finish('Font could not be loaded: ' + (request.statusText || request.status));
                return;
            }
            try {
                finish(null, global.opentype.parse(request.response));
            } catch (error) {
                finish(String(error));
            }
        };
        try {
            request.open('GET', path, true);
            request.responseType = 'arraybuffer';
            request.send();
        } catch (error) {
            finish(String(error));
        }
    }

    // callback (error, font), optional. A cached font is handed over at once.
    FontManager.prototype.loadFont = function (path, callback) {
        var cache = this.m_fontCache;
        if (cache.hasOwnProperty(path)) {
            if (callback)
                callback(null, cache[path]);
            return;
        }
        fetchFont(path, function (error, font) {
            if (error)
                console.log('K4TTF.FontManager ERROR: The font ' + path + ' could not be loaded: ' + error);
            else
                cache[path] = font;
            if (callback)
                callback(error, font);
        });
    };

    FontManager.prototype.unloadFont = function (path) {
        delete this.m_fontCache[path];
    };

    K4TTF.FontManager = new FontManager();
}(this));
