// The hooks through which an import asks its owner for sizes, asset paths,
// captions and importers, and reports progress. Each reads as a function
// calling the stored one with the target as `this`, or as the default.
(function (global) {
    'use strict';
    var K4GUI = global.K4GUI = global.K4GUI || {};

    var DEFAULTS = {
        onLayoutLoaded: function () {},
        onElementCreated: function () {},
        provideLayoutSize: function () { return new K4GUI.Size(0, 0); },
        providePathForAsset: function (layoutName, asset) { return asset; },
        provideCaptionForLabel: function (layoutName, elementName) { return elementName; },
        provideImporterFunctionForClass: function () { return undefined; }
    };

    K4GUI.ImportCallbacks = function (target) {
        this.target = target;
        this.m_hooks = {};
    };

    Object.keys(DEFAULTS).forEach(function (hook) {
        Object.defineProperty(K4GUI.ImportCallbacks.prototype, hook, {
            get: function () {
                var fn = this.m_hooks[hook];
                if (!fn)
                    return DEFAULTS[hook];
                var target = this.target;
                if (hook === 'onLayoutLoaded')
                    return function (layout) { return fn.call(target, layout); };
                return function () { return fn.apply(target, arguments); };
            },
            set: function (fn) {
                this.m_hooks[hook] = typeof fn === 'function' ? fn : undefined;
            }
        });
    });
}(this));
