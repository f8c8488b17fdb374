// The framework's services exist once: their constructors give the first
// instance again when called a second time, with or without new.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};

    // A constructor whose first call runs `initialize` on the new instance;
    // every later call gives that instance. It is also `sharedInstance`.
    K4.makeSingleton = function (initialize) {
        var Singleton = function () {
            if (Singleton.sharedInstance)
                return Singleton.sharedInstance;
            if (!(this instanceof Singleton)) {
                var instance = Object.create(Singleton.prototype);
                Singleton.apply(instance, arguments);
                return instance;
            }
            Singleton.sharedInstance = this;
            initialize.apply(this, arguments);
        };
        Singleton.sharedInstance = null;
        return Singleton;
    };
}(this));
