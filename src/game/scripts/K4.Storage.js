// Typed values over the host's local storage, where everything is text.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};

    K4.Storage = K4.makeSingleton(function () {});

    function storage() {
        return global.localStorage;
    }

    function stored(key) {
        var value = storage().getItem(key);
        return value === null || value === undefined ? null : value;
    }

    Object.defineProperty(K4.Storage.prototype, 'length', { get: function () { return storage().length; } });

    K4.Storage.prototype.boolForKey = function (key) {
        var value = stored(key);
        return value === null ? null : value === 'true';
    };

    K4.Storage.prototype.intForKey = function (key) {
        var value = stored(key);
        return value === null ? null : parseInt(value, 10);
    };

    // A count or score: a whole number from 0 to 2^53 - 1 written in digits.
    // Anything else stored under the key (a damaged "NaN", a run of digits
    // too long to be exact, "-7") reads as the fallback, with a warning, so
    // that no count goes negative and no score is unbeatable or infinite.
    // A missing key gives null; a fallback of null reads damage as missing.
    K4.Storage.prototype.wholeNumberForKey = function (key, fallback) {
        var value = stored(key);
        if (value === null)
            return null;
        var text = String(value);
        var number = /^\s*[0-9]+\s*$/.test(text) ? Number(text) : NaN;
        if (Number.isSafeInteger(number))
            return number;
        var shown = text.length > 32 ? text.substring(0, 32) + '... (' + text.length + ' characters)' : text;
        console.log('K4.Storage WARNING: The key ' + key + ' holds "' + shown
            + '", which is not a whole number from 0 to ' + Number.MAX_SAFE_INTEGER + '; reading it as '
            + (fallback === null ? 'missing' : fallback) + '.');
        return fallback;
    };

    K4.Storage.prototype.floatForKey = function (key) {
        var value = stored(key);
        return value === null ? null : parseFloat(value);
    };

    K4.Storage.prototype.stringForKey = function (key) {
        return stored(key);
    };

    K4.Storage.prototype.objectForKey = function (key) {
        var value = stored(key);
        if (value === null)
            return null;
        try {
            return JSON.parse(value);
        } catch (error) {
            console.log('K4.Storage WARNING: The key ' + key + ' does not contain a valid JSON object in function objectForKey.');
            console.log(String(error));
            return undefined;
        }
    };

    K4.Storage.prototype.setBoolForKey = function (key, value) {
        storage().setItem(key, String(value));
    };
    K4.Storage.prototype.setIntForKey = K4.Storage.prototype.setBoolForKey;
    K4.Storage.prototype.setFloatForKey = K4.Storage.prototype.setBoolForKey;

    K4.Storage.prototype.setStringForKey = function (key, text) {
        storage().setItem(key, text);
    };

    K4.Storage.prototype.setObjectForKey = function (key, value) {
        var text;
        try {
            text = JSON.stringify(value);
        } catch (error) {
            console.log('K4.Storage WARNING: The value for the key ' + key
                + ' does not contain an object that can be stringified, no saving to the storage.');
            console.log(String(error));
            return;
        }
        if (text !== undefined)
            storage().setItem(key, text);
    };

    K4.Storage.prototype.removeKey = function (key) {
        storage().removeItem(key);
    };

    K4.Storage.prototype.clear = function () {
        storage().clear();
    };

    K4.Storage.prototype.key = function (index) {
        return storage().key(index);
    };
}(this));
