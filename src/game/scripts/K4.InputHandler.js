// A target of pointer input and its place in the dispatch order: lower
// priorities receive events first.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};

    K4.InputHandler = function (target, priority) {
        this.target = target;
        this.priority = priority || 0;
    };
}(this));
