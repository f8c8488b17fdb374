// The browser-like world that game scripts expect, built on the engine's
// bindings: `window` is the global object, `document` keeps its own listener
// lists, and the touch, motion and window-event bindings are made the first
// time a script listens for one of their events. Runs once, before any game
// script. Native classes are reached through `Quazel` only, so this script
// does not care which of them exist until it is asked for one.
(function (global) {
    var own = Object.prototype.hasOwnProperty;

    function noop() {}

    function isScriptElement(element) {
        return !!element && typeof element.tagName === 'string' && element.tagName.toLowerCase() === 'script';
    }

    // ---- window -----------------------------------------------------------

    global.self = global;
    global.window = global;
    global.top = global;
    global.parent = global;

    var quazel = new Quazel.QuazelCore();
    global.quazel = quazel;

    global.devicePixelRatio = quazel.devicePixelRatio;
    global.innerWidth = quazel.screenWidth;
    global.innerHeight = quazel.screenHeight;
    Object.defineProperty(global, 'orientation', {
        get: function () { return quazel.orientation; },
        enumerable: true,
        configurable: true
    });
    global.screen = { availWidth: global.innerWidth, availHeight: global.innerHeight };

    var geolocation = null;
    var navigator = {
        language: quazel.language,
        userAgent: quazel.userAgent,
        appVersion: quazel.appVersion,
        platform: quazel.platform
    };
    Object.defineProperty(navigator, 'onLine', {
        get: function () { return quazel.onLine; },
        enumerable: true,
        configurable: true
    });
    Object.defineProperty(navigator, 'geolocation', {
        get: function () {
            if (!geolocation)
                geolocation = new Quazel.Geolocation();
            return geolocation;
        },
        enumerable: true,
        configurable: true
    });
    global.navigator = navigator;

    // The first canvas made becomes the screen canvas.
    var canvas = new Quazel.Canvas();
    canvas.type = 'canvas';
    global.canvas = canvas;

    // ---- console ------------------------------------------------------------

    // JSON text, with an object met again inside itself written as
    // "[Circular]" (an object met twice side by side is written twice).
    function logText(value) {
        if (typeof value === 'string')
            return value;
        var ancestors = [];
        return JSON.stringify(value, function (key, item) {
            if (typeof item !== 'object' || item === null)
                return item;
            while (ancestors.length > 0 && ancestors[ancestors.length - 1] !== this)
                ancestors.pop();
            if (ancestors.indexOf(item) !== -1)
                return '[Circular]';
            ancestors.push(item);
            return item;
        });
    }

    var consoleTimers = {};
    var console = {
        _log: function (level, args) {
            var text = level + ':';
            for (var i = 0; i < args.length; ++i)
                text += ' ' + logText(args[i]);
            quazel.log(text);
        },
        log: function () { console._log('LOG', arguments); },
        debug: function () { console._log('DEBUG', arguments); },
        info: function () { console._log('INFO', arguments); },
        warn: function () { console._log('WARN', arguments); },
        error: function () { console._log('ERROR', arguments); },
        assert: function (assertion) {
            if (assertion)
                return;
            var rest = Array.prototype.slice.call(arguments, 1);
            quazel.log('Assertion failed: ' + rest.join(', '));
        },
        time: function (name) {
            consoleTimers[name] = quazel.performanceNow();
        },
        // Extra arguments follow the time, each printed as console.log
        // prints it. A timer started at the core object's time zero counts
        // like any other.
        timeEnd: function (name) {
            if (!own.call(consoleTimers, name))
                return;
            var start = consoleTimers[name];
            delete consoleTimers[name];
            var line = [name + ': ' + (quazel.performanceNow() - start) + 'ms'];
            for (var i = 1; i < arguments.length; ++i)
                line.push(arguments[i]);
            console._log('LOG', line);
        }
    };
    global.console = console;

    // ---- modules ------------------------------------------------------------

    var modules = {};
    // The modules running now, outermost first: a module that requires one
    // of them (a cycle) gets that module's exports as they stand, instead
    // of running it again without end.
    var loading = [];
    global.require = function (name) {
        var id = String(name).replace(/\.js$/, '');
        if (!own.call(modules, id) || !modules[id]) {
            for (var i = 0; i < loading.length; ++i) {
                if (loading[i].id !== id)
                    continue;
                var cycle = loading.slice(i).map(function (m) { return m.id; });
                quazel.log('Error: circular require: ' + cycle.concat(id).join(' -> '));
                return loading[i].exports;
            }
            var exports = {};
            var module = { id: id, uri: id + '.js', exports: exports };
            loading.push(module);
            try {
                quazel.requireModule(id, module, exports);
            } finally {
                loading.pop();
            }
            // Read after the module ran: it may have replaced it.
            modules[id] = module.exports;
        }
        return modules[id];
    };

    global.performance = {
        now: function () { return quazel.performanceNow(); }
    };

    // ---- timers and animation frames -----------------------------------------

    global.setTimeout = function (callback, delay) { return quazel.setTimeout(callback, delay || 0); };
    global.setInterval = function (callback, delay) { return quazel.setInterval(callback, delay || 0); };
    global.clearTimeout = function (id) { return quazel.clearTimeout(id); };
    global.clearInterval = function (id) { return quazel.clearInterval(id); };
    global.requestAnimationFrame = function (callback, element) { return quazel.requestAnimationFrame(callback); };
    global.cancelAnimationFrame = function (id) { return quazel.cancelAnimationFrame(id); };

    // ---- native element classes ----------------------------------------------

    global.Image = Quazel.Image;
    global.Audio = Quazel.Audio;
    global.Video = Quazel.Video;
    global.XMLHttpRequest = Quazel.HttpRequest;
    global.localStorage = new Quazel.LocalStorage();
    global.WebSocket = Quazel.WebSocket;

    // ---- events and elements ---------------------------------------------------

    global.Event = function (type) {
        var event = this;
        event.type = type;
        event.cancelBubble = false;
        event.cancelable = false;
        event.target = null;
        event.initEvent = function (type, bubbles, cancelable) {
            event.type = type;
            event.cancelBubble = bubbles;
            event.cancelable = cancelable;
        };
        event.preventDefault = noop;
        event.stopPropagation = noop;
    };

    global.location = { href: 'index' };

    function HTMLElement(tagName) {
        this.tagName = String(tagName).toUpperCase();
        this.children = [];
        this.style = {};
    }
    HTMLElement.prototype.appendChild = function (element) {
        this.children.push(element);
        if (isScriptElement(element)) {
            quazel.setTimeout(function () {
                // A script that is missing or throws is an error, not a load.
                if (quazel.include(element.src) === false) {
                    if (typeof element.onerror === 'function')
                        element.onerror({ type: 'error', currentTarget: element });
                } else if (element.onload) {
                    element.onload({ type: 'load', currentTarget: element });
                }
            }, 1);
        }
        return element;
    };
    HTMLElement.prototype.insertBefore = function (newElement, existing) {
        this.children.push(newElement);
        return newElement;
    };
    HTMLElement.prototype.removeChild = function (node) {
        for (var i = this.children.length - 1; i >= 0; --i) {
            if (this.children[i] === node)
                this.children.splice(i, 1);
        }
        return node;
    };
    HTMLElement.prototype.getBoundingClientRect = function () {
        return { top: 0, left: 0, width: global.innerWidth, height: global.innerHeight };
    };
    HTMLElement.prototype.setAttribute = function (name, value) {
        this[name] = value;
    };
    HTMLElement.prototype.getAttribute = function (name) {
        return this[name];
    };
    HTMLElement.prototype.addEventListener = function (type, listener) {
        if (type === 'load')
            this.onload = listener;
    };
    HTMLElement.prototype.removeEventListener = function (type, listener) {
        if (type === 'load')
            this.onload = undefined;
    };
    global.HTMLElement = HTMLElement;

    // ---- document ---------------------------------------------------------------

    // The dispatches under way, innermost last: each notes the listeners
    // removed while it runs.
    var dispatches = [];

    var document = {
        readyState: 'complete',
        documentElement: global,
        location: global.location,
        visibilityState: 'visible',
        hidden: false,
        style: {},
        head: new HTMLElement('head'),
        body: new HTMLElement('body'),
        events: {},
        _eventInitializers: {},

        createElement: function (name) {
            switch (name) {
            case 'canvas':
                var element = new Quazel.Canvas();
                element.type = 'canvas';
                return element;
            case 'audio':
                return new Quazel.Audio();
            case 'video':
                return new Quazel.Video();
            case 'img':
                return new global.Image();
            case 'input':
            case 'textarea':
                return new Quazel.KeyInput();
            default:
                return new HTMLElement(name);
            }
        },
        getElementById: function (id) {
            return id === 'canvas' ? global.canvas : null;
        },
        getElementsByTagName: function (name) {
            var wanted = String(name).toLowerCase();
            if (wanted === 'head')
                return [document.head];
            if (wanted === 'body')
                return [document.body];
            var found = [];
            var children = document.body.children;
            for (var i = 0; i < children.length; ++i) {
                var child = children[i];
                // Anything appended may sit here, not only elements.
                if (child && typeof child.tagName === 'string' && child.tagName.toLowerCase() === wanted)
                    found.push(child);
            }
            return found;
        },
        createEvent: function (type) {
            return new global.Event(type);
        },
        addEventListener: function (type, callback) {
            if (type === 'DOMContentLoaded') {
                quazel.setTimeout(callback, 1);
                return;
            }
            if (!own.call(document.events, type)) {
                document.events[type] = [];
                var initializer = own.call(document._eventInitializers, type) ? document._eventInitializers[type] : null;
                if (typeof initializer === 'function')
                    initializer();
            }
            document.events[type].push(callback);
        },
        removeEventListener: function (type, callback) {
            if (!own.call(document.events, type))
                return;
            var listeners = document.events[type];
            var removed = false;
            for (var i = listeners.length - 1; i >= 0; --i) {
                if (listeners[i] === callback) {
                    listeners.splice(i, 1);
                    removed = true;
                }
            }
            if (!removed)
                return;
            for (var d = 0; d < dispatches.length; ++d) {
                if (dispatches[d].type === type)
                    dispatches[d].removed.push(callback);
            }
        },
        dispatchEvent: function (event) {
            if (!own.call(document.events, event.type))
                return;
            // Over a copy, so that a listener that removes itself does not
            // make the next one miss this event; one removed meanwhile (a
            // scene that ends drops its stage's listeners) is not called.
            var listeners = document.events[event.type].slice();
            var dispatch = { type: event.type, removed: [] };
            dispatches.push(dispatch);
            try {
                for (var i = 0; i < listeners.length; ++i) {
                    if (dispatch.removed.indexOf(listeners[i]) === -1)
                        listeners[i].call(document, event);
                }
            } finally {
                dispatches.splice(dispatches.lastIndexOf(dispatch), 1);
            }
        }
    };
    global.document = document;

    global.addEventListener = function (type, callback) { document.addEventListener(type, callback); };
    global.removeEventListener = function (type, callback) { document.removeEventListener(type, callback); };
    global.ontouchstart = null;
    global.ontouchend = null;
    global.ontouchmove = null;

    canvas.addEventListener = global.addEventListener;
    canvas.removeEventListener = global.removeEventListener;
    canvas.getBoundingClientRect = function () {
        return { top: canvas.offsetTop, left: canvas.offsetLeft, width: canvas.offsetWidth, height: canvas.offsetHeight };
    };

    // ---- lazy input bindings ---------------------------------------------------------
    // One event object of each kind for the life of the script: listeners get
    // the same object every time.

    var touchInput = null;
    var touchEvent = {
        type: null,
        target: canvas,
        touches: null,
        targetTouches: null,
        changedTouches: null,
        preventDefault: noop,
        stopPropagation: noop
    };

    function touchDispatcher(type) {
        return function (touches, changedTouches) {
            touchEvent.touches = touches;
            touchEvent.targetTouches = touches;
            touchEvent.changedTouches = changedTouches;
            touchEvent.type = type;
            document.dispatchEvent(touchEvent);
        };
    }

    function initTouchInput() {
        if (touchInput)
            return;
        touchInput = new Quazel.TouchInput();
        touchInput.ontouchstart = touchDispatcher('touchstart');
        touchInput.ontouchend = touchDispatcher('touchend');
        touchInput.ontouchmove = touchDispatcher('touchmove');
    }

    var deviceMotion = null;
    var acceleration = { x: 0, y: 0, z: 0 };
    var accelerationIncludingGravity = { x: 0, y: 0, z: 0 };
    var rotationRate = { alpha: 0, beta: 0, gamma: 0 };
    var motionEvent = {
        type: 'devicemotion',
        target: canvas,
        interval: 16,
        acceleration: acceleration,
        accelerationIncludingGravity: accelerationIncludingGravity,
        rotationRate: rotationRate,
        preventDefault: noop,
        stopPropagation: noop
    };
    var orientationEvent = {
        type: 'deviceorientation',
        target: canvas,
        alpha: null,
        beta: null,
        gamma: null,
        absolute: true,
        preventDefault: noop,
        stopPropagation: noop
    };

    function initDeviceMotion() {
        if (deviceMotion)
            return;
        deviceMotion = new Quazel.DeviceMotion();
        motionEvent.interval = deviceMotion.interval;
        deviceMotion.ondevicemotion = function (agx, agy, agz, ax, ay, az, rx, ry, rz, ox, oy, oz) {
            // Called every frame: the same objects are filled each time.
            accelerationIncludingGravity.x = agx;
            accelerationIncludingGravity.y = agy;
            accelerationIncludingGravity.z = agz;
            acceleration.x = ax;
            acceleration.y = ay;
            acceleration.z = az;
            rotationRate.alpha = rx;
            rotationRate.beta = ry;
            rotationRate.gamma = rz;
            motionEvent.accelerationIncludingGravity = accelerationIncludingGravity;
            motionEvent.acceleration = acceleration;
            motionEvent.rotationRate = rotationRate;
            document.dispatchEvent(motionEvent);
            orientationEvent.alpha = ox;
            orientationEvent.beta = oy;
            orientationEvent.gamma = oz;
            document.dispatchEvent(orientationEvent);
        };
        deviceMotion.onacceleration = function (agx, agy, agz) {
            accelerationIncludingGravity.x = agx;
            accelerationIncludingGravity.y = agy;
            accelerationIncludingGravity.z = agz;
            motionEvent.accelerationIncludingGravity = accelerationIncludingGravity;
            motionEvent.acceleration = null;
            motionEvent.rotationRate = null;
            document.dispatchEvent(motionEvent);
        };
    }

    var windowEvents = null;
    var lifecycleEvent = { type: 'pagehide', target: document, preventDefault: noop, stopPropagation: noop };
    var resizeEvent = { type: 'resize', target: global, preventDefault: noop, stopPropagation: noop };
    var visibilityEvent = { type: 'visibilitychange', target: document, preventDefault: noop, stopPropagation: noop };

    function showPage(visible) {
        document.hidden = !visible;
        document.visibilityState = visible ? 'visible' : 'hidden';
        document.dispatchEvent(visibilityEvent);
        lifecycleEvent.type = visible ? 'pageshow' : 'pagehide';
        document.dispatchEvent(lifecycleEvent);
    }

    function initWindowEvents() {
        if (windowEvents)
            return;
        windowEvents = new Quazel.WindowEvents();
        windowEvents.onpagehide = function () {
            showPage(false);
        };
        windowEvents.onpageshow = function () {
            showPage(true);
        };
        windowEvents.onresize = function () {
            global.innerWidth = quazel.screenWidth;
            global.innerHeight = quazel.screenHeight;
            document.dispatchEvent(resizeEvent);
        };
    }

    var initializers = document._eventInitializers;
    initializers.touchstart = initTouchInput;
    initializers.touchend = initTouchInput;
    initializers.touchmove = initTouchInput;
    initializers.devicemotion = initDeviceMotion;
    initializers.deviceorientation = initDeviceMotion;
    initializers.visibilitychange = initWindowEvents;
    initializers.pagehide = initWindowEvents;
    initializers.pageshow = initWindowEvents;
    initializers.resize = initWindowEvents;
})(this);
