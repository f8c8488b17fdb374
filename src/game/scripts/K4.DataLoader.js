// The scene-graph library's data loader, made to finish when its file is
// missing or damaged. The library throws from inside its request callbacks
// on text that does not parse (a skeleton, its ".atlas", a sprite sheet),
// naming no file and never reporting, and it waits for ever for an atlas
// page image that does not load. Here each such failure logs one line that
// names the file and dispatches "error"; "loaded" comes only with the asset
// ready, and a loader reports once.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var PIXI = global.PIXI;
    var LibraryLoader = PIXI.JsonLoader;

    K4.DataLoader = function (url, crossorigin) {
        LibraryLoader.call(this, url, crossorigin);
        // The skeleton loader this one fetches the ".atlas" for, or none.
        this.m_owner = null;
        this.m_finished = false;
        // While the library handles the response: null, or the report it
        // made, to be made once it is done.
        this.m_heldReport = undefined;
        this.failed = false;
    };

    K4.DataLoader.prototype = Object.create(LibraryLoader.prototype);
    K4.DataLoader.prototype.constructor = K4.DataLoader;

    function describe(error) {
        return error && error.message !== undefined ? String(error.message) : String(error);
    }

    // Once: logs the reason (none when a helper already named its own file),
    // and the skeleton this loader worked for fails with it.
    K4.DataLoader.prototype.fail = function (reason) {
        if (this.holdReport(this.fail, reason))
            return;
        this.failed = true;
        if (reason !== null)
            console.log('K4.DataLoader ERROR: Cannot load ' + this.url + ': ' + reason);
        if (this.m_owner) {
            this.m_owner.fail(null);
            return;
        }
        // The library keeps a skeleton's data as soon as its atlas parsed,
        // before the pages load: a skeleton made from it now would throw.
        if (this.spine && PIXI.AnimCache[this.url] === this.spine)
            delete PIXI.AnimCache[this.url];
        LibraryLoader.prototype.onError.call(this);
    };

    // The library reports an empty or missing file through here.
    K4.DataLoader.prototype.onError = function () {
        this.fail('the file is missing or empty');
    };

    K4.DataLoader.prototype.onLoaded = function () {
        if (this.holdReport(this.onLoaded))
            return;
        LibraryLoader.prototype.onLoaded.call(this);
    };

    // True when the report is not to be made now: one was made already, or
    // the library's handling is still running (the first report waits for
    // its end, when the library's loader class is in place again for
    // whoever hears it).
    K4.DataLoader.prototype.holdReport = function (report, argument) {
        if (this.m_finished)
            return true;
        if (this.m_heldReport !== undefined) {
            if (this.m_heldReport === null)
                this.m_heldReport = function () { report.call(this, argument); };
            return true;
        }
        this.m_finished = true;
        return false;
    };

    // The ".atlas" helper's handling is a function the library sets on the
    // helper itself, so its faults are caught one step out, here.
    K4.DataLoader.prototype.onReadyStateChanged = function () {
        if (this.m_owner && !this.watchSkeletonPages())
            return;
        try {
            LibraryLoader.prototype.onReadyStateChanged.call(this);
        } catch (error) {
            this.fail(describe(error));
        }
    };

    // A skeleton's ".atlas" is fetched by a loader the library makes on the
    // way; made while this runs, it is a loader of this kind working for
    // this one.
    K4.DataLoader.prototype.onJSONLoaded = function () {
        var self = this;
        var thrown = null;
        this.m_heldReport = null;
        if (this.watchSheetPage()) {
            PIXI.JsonLoader = function (url, crossorigin) {
                var helper = new K4.DataLoader(url, crossorigin);
                helper.m_owner = self;
                return helper;
            };
            try {
                LibraryLoader.prototype.onJSONLoaded.call(this);
            } catch (error) {
                thrown = error;
            } finally {
                PIXI.JsonLoader = LibraryLoader;
            }
        }
        var held = this.m_heldReport;
        this.m_heldReport = undefined;
        if (held)
            held.call(this);
        else if (thrown !== null)
            this.fail(describe(thrown));
    };

    // A sprite sheet's page, made before the library makes the frames that
    // throw when the loaded image is smaller than they are. False when the
    // page is known to have failed already (the failure is then reported).
    K4.DataLoader.prototype.watchSheetPage = function () {
        var text = this.ajaxRequest ? this.ajaxRequest.responseText : null;
        if (!text || String(text).indexOf('"frames"') === -1)
            return true;
        var sheet;
        try {
            sheet = JSON.parse(text);
        } catch (error) {
            return true;
        }
        if (!sheet || !sheet.frames || !sheet.meta || typeof sheet.meta.image !== 'string')
            return true;
        var imagePath = this.baseUrl + sheet.meta.image;
        return this.watchPage(PIXI.BaseTexture.fromImage(imagePath, this.crossorigin), imagePath);
    };

    // The pages of a skeleton's ".atlas" (the first line, and each line after
    // a blank one, names a page), made before the library parses the text,
    // which takes an image without pixels as loaded and waits for ever for
    // one that fails. False when a page is known to have failed already.
    K4.DataLoader.prototype.watchSkeletonPages = function () {
        var request = this.ajaxRequest;
        if (!request || request.readyState !== 4 || !request.responseText)
            return true;
        var folder = this.url.substring(0, this.url.lastIndexOf('/'));
        var lines = String(request.responseText).split(/\r\n|\r|\n/);
        var startsPage = true;
        for (var i = 0; i < lines.length; ++i) {
            var line = lines[i].trim();
            if (startsPage && line.length) {
                var imagePath = folder + '/' + line;
                if (!this.watchPage(PIXI.BaseTexture.fromImage(imagePath, this.crossorigin), imagePath))
                    return false;
            }
            startsPage = !line.length;
        }
        return true;
    };

    // Listeners made before the library's, so they run first: the loader
    // fails when the page image fails or has no pixels. False when the page
    // is known to have failed already.
    K4.DataLoader.prototype.watchPage = function (page, imagePath) {
        var self = this;
        if (page.hasLoaded && page.width > 0 && page.height > 0)
            return true;
        if (page.k4_loadFailed || page.hasLoaded) {
            this.fail('its image ' + imagePath + ' could not be loaded');
            return false;
        }
        page.addEventListener('error', function () {
            page.k4_loadFailed = true;
            self.fail('its image ' + imagePath + ' could not be loaded');
        });
        page.addEventListener('loaded', function (event) {
            if (page.width > 0 && page.height > 0)
                return;
            page.k4_loadFailed = true;
            event.stopImmediatePropagation();
            self.fail('its image ' + imagePath + ' has no pixels');
        });
        return true;
    };
}(this));
