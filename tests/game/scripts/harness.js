// The script side of the game-script test runner. A test file registers its
// cases with test(name, body); the runner starts one case by name and drives
// frames until it is done. body(t) is done when it returns, unless it called
// t.async(); then it is done at t.done(). Checks record failures and go on.
(function (global) {
    'use strict';
    var cases = {};
    var state = { done: false, failures: [] };
    var logLines = [];

    // What scripts log, as the text of each console.log call, for checks;
    // it still goes to the host's log.
    var hostLog = global.console.log;
    global.console.log = function () {
        logLines.push(Array.prototype.map.call(arguments, String).join(' '));
        return hostLog.apply(global.console, arguments);
    };

    function show(value) {
        if (typeof value === 'string')
            return JSON.stringify(value);
        try {
            var text = JSON.stringify(value);
            return text === undefined ? String(value) : text;
        } catch (error) {
            return String(value);
        }
    }

    function describe(error) {
        var text = String(error);
        if (error && error.line)
            text += ' (line ' + error.line + (error.sourceURL ? ' of ' + error.sourceURL : '') + ')';
        return text;
    }

    function Check() {
        this.m_async = false;
    }

    Check.prototype.fail = function (message) {
        state.failures.push(message);
    };

    Check.prototype.eq = function (actual, expected, what) {
        if (show(actual) !== show(expected))
            this.fail((what ? what + ': ' : '') + 'expected ' + show(expected) + ', got ' + show(actual));
    };

    Check.prototype.ok = function (value, what) {
        if (!value)
            this.fail((what || 'check') + ' failed');
    };

    // The message of what fn throws.
    Check.prototype.thrown = function (fn) {
        try {
            fn();
        } catch (error) {
            return error && error.message !== undefined ? error.message : String(error);
        }
        return '<nothing thrown>';
    };

    Check.prototype.logLines = function () {
        return logLines.slice();
    };

    Check.prototype.clearLog = function () {
        logLines.length = 0;
    };

    Check.prototype.async = function () {
        this.m_async = true;
    };

    Check.prototype.done = function () {
        state.done = true;
    };

    // fn wrapped so that what it throws fails the case and ends it.
    Check.prototype.step = function (fn) {
        var self = this;
        return function () {
            try {
                return fn.apply(this, arguments);
            } catch (error) {
                self.fail('threw: ' + describe(error));
                self.done();
            }
        };
    };

    // Calls then() once predicate() holds, asking at every frame.
    Check.prototype.waitFor = function (predicate, then) {
        var self = this;
        var poll = self.step(function () {
            if (predicate())
                then();
            else
                global.setTimeout(poll, 0);
        });
        self.async();
        global.setTimeout(poll, 0);
    };

    global.test = function (name, body) {
        cases[name] = body;
    };

    global.__runTestCase = function (name) {
        var body = cases[name];
        var check = new Check();
        if (!body) {
            check.fail('no case named ' + name);
            state.done = true;
            return;
        }
        try {
            body(check);
        } catch (error) {
            check.fail('threw: ' + describe(error));
            state.done = true;
            return;
        }
        if (!check.m_async)
            state.done = true;
    };

    global.__testCaseDone = function () {
        return state.done;
    };

    global.__testCaseFailures = function () {
        return state.failures.join('\n');
    };
}(this));
