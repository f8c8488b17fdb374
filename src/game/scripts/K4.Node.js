// A container that tells its children when it enters and leaves the running
// scene, so widgets inside it can register and unregister their input.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var PIXI = global.PIXI;

    K4.Node = function () {
        PIXI.DisplayObjectContainer.call(this);
        this.m_running = false;
    };

    K4.Node.prototype = Object.create(PIXI.DisplayObjectContainer.prototype);
    K4.Node.prototype.constructor = K4.Node;

    Object.defineProperty(K4.Node.prototype, 'running', {
        get: function () { return this.m_running; }
    });

    // Shared with K4.Scene: a child either enters itself (and its subtree) or
    // has its children entered.
    K4.Node.performOnChild = function (child, method) {
        if (typeof child[method] === 'function')
            child[method]();
        else if (Array.isArray(child.children))
            K4.Scene.makeChildrenPerformMethod(child.children, method);
    };

    K4.Node.prototype.onEnter = function () {
        this.m_running = true;
        K4.Scene.makeChildrenPerformMethod(this.children, 'onEnter');
    };

    K4.Node.prototype.onExit = function () {
        this.m_running = false;
        K4.Scene.makeChildrenPerformMethod(this.children, 'onExit');
    };

    // The child enters whether or not this node runs; the input manager
    // ignores a second registration of the same target.
    K4.Node.prototype.addChildAt = function (child, index) {
        PIXI.DisplayObjectContainer.prototype.addChildAt.call(this, child, index);
        K4.Node.performOnChild(child, 'onEnter');
    };

    K4.Node.prototype.removeChild = function (child) {
        if (this.m_running)
            K4.Node.performOnChild(child, 'onExit');
        return PIXI.DisplayObjectContainer.prototype.removeChild.call(this, child);
    };

    K4.Node.prototype.destroy = function () {
        if (this.m_running)
            this.onExit();
        K4.Scene.makeChildrenPerformMethod(this.children, 'destroy');
        for (var i = this.children.length - 1; i >= 0; --i)
            this.removeChild(this.children[i]);
    };
}(this));
