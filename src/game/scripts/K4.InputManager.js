// Turns the canvas's touch and mouse events into pointer events and hands
// them to registered targets in priority order. Changes to the target list
// made while an event is being dispatched wait until it is done.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};

    var TOUCH_PHASES = {
        touchstart: 'pointerInputBegan',
        touchmove: 'pointerInputMoved',
        touchend: 'pointerInputEnded',
        touchleave: 'pointerInputCancelled',
        touchcancel: 'pointerInputCancelled',
        touchenter: null
    };
    var MOUSE_TYPES = ['mousedown', 'mouseup', 'mouseover', 'mouseout', 'mousemove'];

    K4.InputManager = K4.makeSingleton(function (element, pointerScale) {
        this.handlers = [];
        this.handlersToAdd = [];
        this.handlersToRemove = [];
        this.m_locked = false;
        this.hasPendingSortHandlers = false;
        this.hasPendingRemoveAll = false;
        this.isPointerDown = false;
        this.touchTrackingID = -1;
        this.pointerScale = pointerScale;
        this.allowsMultiplePointers = false;
        this.enabled = true;

        var self = this;
        var onMouse = function (event) { self.onMouseEvent(event); };
        var onTouch = function (event) { self.onTouchEvent(event); };
        MOUSE_TYPES.forEach(function (type) { element.addEventListener(type, onMouse, false); });
        Object.keys(TOUCH_PHASES).forEach(function (type) { element.addEventListener(type, onTouch, false); });
    });

    // Clearing the lock applies what was queued while it was set.
    Object.defineProperty(K4.InputManager.prototype, 'locked', {
        get: function () { return this.m_locked; },
        set: function (locked) {
            this.m_locked = locked;
            if (!locked)
                this.applyQueuedChanges();
        }
    });

    K4.InputManager.prototype.applyQueuedChanges = function () {
        if (this.hasPendingSortHandlers) {
            this.hasPendingSortHandlers = false;
            this.sortHandlers();
        }
        var additions = this.handlersToAdd;
        this.handlersToAdd = [];
        for (var i = 0; i < additions.length; ++i)
            this._addHandler(additions[i]);
        var removals = this.handlersToRemove;
        this.handlersToRemove = [];
        for (var j = 0; j < removals.length; ++j)
            this._removeHandlerForTarget(removals[j]);
        if (this.hasPendingRemoveAll) {
            this.hasPendingRemoveAll = false;
            this.handlers = [];
        }
    };

    // Before the first handler of greater or equal priority: among equal
    // priorities the one added last comes first.
    K4.InputManager.prototype._addHandler = function (handler) {
        for (var i = 0; i < this.handlers.length; ++i) {
            if (this.handlers[i].priority >= handler.priority) {
                this.handlers.splice(i, 0, handler);
                return;
            }
        }
        this.handlers.push(handler);
    };

    K4.InputManager.prototype._removeHandlerForTarget = function (target) {
        for (var i = 0; i < this.handlers.length; ++i) {
            if (this.handlers[i].target === target) {
                this.handlers.splice(i, 1);
                return;
            }
        }
    };

    // A stable sort: equal priorities keep their order.
    K4.InputManager.prototype.sortHandlers = function () {
        var indexed = this.handlers.map(function (handler, index) { return { handler: handler, index: index }; });
        indexed.sort(function (a, b) { return (a.handler.priority - b.handler.priority) || (a.index - b.index); });
        this.handlers = indexed.map(function (entry) { return entry.handler; });
    };

    K4.InputManager.prototype.findHandler = function (target) {
        for (var i = 0; i < this.handlers.length; ++i) {
            if (this.handlers[i].target === target)
                return this.handlers[i];
        }
        return null;
    };

    // Registered, or about to be: a node group enters its children whether or
    // not it runs, and a second handler for one target would call it twice
    // and outlive the target's own removal.
    K4.InputManager.prototype.isTargetRegistered = function (target) {
        for (var i = 0; i < this.handlersToAdd.length; ++i) {
            if (this.handlersToAdd[i].target === target)
                return true;
        }
        return this.findHandler(target) !== null && this.handlersToRemove.indexOf(target) === -1
            && !this.hasPendingRemoveAll;
    };

    K4.InputManager.prototype.addTarget = function (target, priority) {
        if (this.isTargetRegistered(target))
            return;
        var handler = new K4.InputHandler(target, priority);
        if (this.m_locked)
            this.handlersToAdd.push(handler);
        else
            this._addHandler(handler);
    };

    K4.InputManager.prototype.removeTarget = function (target) {
        if (this.m_locked)
            this.handlersToRemove.push(target);
        else
            this._removeHandlerForTarget(target);
    };

    K4.InputManager.prototype.removeAllTargets = function () {
        if (this.m_locked)
            this.hasPendingRemoveAll = true;
        else
            this.handlers = [];
    };

    K4.InputManager.prototype.setPriorityForTarget = function (target, priority) {
        var handler = this.findHandler(target);
        if (!handler)
            return;
        handler.priority = priority;
        if (this.m_locked)
            this.hasPendingSortHandlers = true;
        else
            this.sortHandlers();
    };

    K4.InputManager.prototype.dispatch = function (method, event) {
        var count = this.handlers.length;
        for (var i = 0; i < count; ++i) {
            var handler = this.handlers[i];
            var target = handler && handler.target;
            if (target && typeof target[method] === 'function')
                target[method](event);
        }
    };

    K4.InputManager.prototype.triggerPointerInputBegan = function (event) { this.dispatch('pointerInputBegan', event); };
    K4.InputManager.prototype.triggerPointerInputMoved = function (event) { this.dispatch('pointerInputMoved', event); };
    K4.InputManager.prototype.triggerPointerInputEnded = function (event) { this.dispatch('pointerInputEnded', event); };
    K4.InputManager.prototype.triggerPointerInputCancelled = function (event) {
        this.dispatch('pointerInputCancelled', event);
    };

    // The lock is cleared however the dispatch ends: a target that throws must
    // not leave every later target list frozen.
    K4.InputManager.prototype.whileLocked = function (event, work) {
        if (!this.enabled)
            return;
        if (event.preventDefault)
            event.preventDefault();
        this.locked = true;
        try {
            work.call(this);
        } finally {
            this.locked = false;
        }
    };

    K4.InputManager.prototype.onMouseEvent = function (event) {
        this.whileLocked(event, function () {
            var pointer = new K4.PointerEvent(event.layerX * this.pointerScale, event.layerY * this.pointerScale,
                K4.PointerEvent.MOUSE_IDENTIFIER);
            switch (event.type) {
            case 'mousedown':
                this.isPointerDown = true;
                this.triggerPointerInputBegan(pointer);
                break;
            case 'mousemove':
                if (this.isPointerDown)
                    this.triggerPointerInputMoved(pointer);
                break;
            case 'mouseup':
                this.isPointerDown = false;
                this.triggerPointerInputEnded(pointer);
                break;
            case 'mouseout':
                if (this.isPointerDown) {
                    this.isPointerDown = false;
                    this.triggerPointerInputCancelled(pointer);
                }
                break;
            default:
                break;
            }
        });
    };

    K4.InputManager.prototype.onTouchEvent = function (event) {
        this.whileLocked(event, function () {
            var method = TOUCH_PHASES[event.type];
            if (!method)
                return;
            var finishing = method === 'pointerInputEnded' || method === 'pointerInputCancelled';
            var touches = event.changedTouches || [];
            for (var i = 0; i < touches.length; ++i) {
                var touch = touches[i];
                if (!this.allowsMultiplePointers && this.touchTrackingID !== -1
                    && touch.identifier !== this.touchTrackingID)
                    continue;
                this.touchTrackingID = touch.identifier;
                var x = touch.pageX;
                var y = touch.pageY;
                if (touch.target) {
                    x -= touch.target.clientLeft || 0;
                    y -= touch.target.clientTop || 0;
                }
                this.dispatch(method, new K4.PointerEvent(x * this.pointerScale, y * this.pointerScale, touch.identifier));
                if (finishing)
                    this.touchTrackingID = -1;
            }
        });
    };
}(this));
