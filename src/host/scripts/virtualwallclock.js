// On the virtual clock a script reads the engine's wall time wherever it
// would read the system's: Date.now(), new Date() and Date() with no
// arguments, and the date formats of Intl given no date. The rest of Date is
// the engine's own: its prototype (so instanceof, the methods and dates made
// by native code are unchanged), Date.parse and Date.UTC, and new Date(...)
// with arguments. Runs before any other script, so what it keeps of the
// built-ins is what the engine made. The host calls the function this text
// evaluates to with the global object and its clock: a function named "now"
// that answers whole milliseconds since 1970.
(function (global, now) {
    'use strict';
    var NativeDate = global.Date;
    var apply = Reflect.apply;
    var construct = Reflect.construct;
    var defineProperty = Object.defineProperty;
    var ownDescriptor = Object.getOwnPropertyDescriptor;
    var ownKeys = Reflect.ownKeys;
    var bind = Function.prototype.bind;
    var dateText = NativeDate.prototype.toString;

    // Seven parameters, as the built-in's length says.
    function Date(year, monthIndex, day, hours, minutes, seconds, milliseconds) {
        // Called as a function, a Date is the text of the current time,
        // whatever it is given.
        if (new.target === undefined)
            return apply(dateText, construct(NativeDate, [now()]), []);
        // new.target rather than NativeDate: a subclass gets its own
        // prototype.
        if (arguments.length === 0)
            return construct(NativeDate, [now()], new.target);
        return construct(NativeDate, arguments, new.target);
    }
    defineProperty(Date, 'prototype', { value: NativeDate.prototype, writable: false });

    // Bound, it shows as the built-in does ("function Date() { [native
    // code] }"), and is still called and constructed as above: a bound
    // function constructed by itself constructs its target.
    var ScriptDate = apply(bind, Date, [undefined]);
    defineProperty(ScriptDate, 'name', { value: 'Date' });
    ownKeys(NativeDate).forEach(function (key) {
        if (key === 'length' || key === 'name')
            return;
        var property = ownDescriptor(NativeDate, key);
        if (key === 'now')
            property.value = now;
        defineProperty(ScriptDate, key, property);
    });
    defineProperty(NativeDate.prototype, 'constructor', { value: ScriptDate });
    defineProperty(global, 'Date', { value: ScriptDate });

    // A date format given no date formats the current time.
    var DateTimeFormat = typeof Intl === 'object' && Intl !== null ? Intl.DateTimeFormat : undefined;
    if (typeof DateTimeFormat !== 'function')
        return;
    var formatPrototype = DateTimeFormat.prototype;
    var formatGetter = ownDescriptor(formatPrototype, 'format').get;
    var nativeFormatToParts = formatPrototype.formatToParts;
    var orNow = function (date) {
        return date === undefined ? now() : date;
    };
    // Each format keeps one function, as the built-in getter does.
    var formats = new WeakMap();
    var formatsGet = WeakMap.prototype.get;
    var formatsSet = WeakMap.prototype.set;
    var formatProperty = function () {
        // Throws, as the built-in does, on what is no date format.
        var format = apply(formatGetter, this, []);
        var bound = apply(formatsGet, formats, [this]);
        if (bound === undefined) {
            bound = function (date) {
                return format(orNow(date));
            };
            defineProperty(bound, 'name', { value: '' });
            apply(formatsSet, formats, [this, bound]);
        }
        return bound;
    };
    defineProperty(formatProperty, 'name', { value: 'get format' });
    defineProperty(formatPrototype, 'format', { get: formatProperty });
    defineProperty(formatPrototype, 'formatToParts', {
        value: function formatToParts(date) {
            return apply(nativeFormatToParts, this, [orNow(date)]);
        }
    });
})
