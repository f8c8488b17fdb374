// Pointer input: handler order, queued changes while dispatching, touch
// tracking and the lock.
var input = new K4.InputManager(window.canvas, 2);

function Target(name, log, extra) {
    this.name = name;
    var self = this;
    ['pointerInputBegan', 'pointerInputMoved', 'pointerInputEnded', 'pointerInputCancelled'].forEach(function (method) {
        self[method] = function (event) {
            log.push(name + ':' + method.replace('pointerInput', '') + ':' + event.identifier + '@' + event.x + ',' + event.y);
            if (extra && extra[method])
                extra[method].call(self, event);
        };
    });
}

function touch(type, touches) {
    document.dispatchEvent({
        type: type,
        changedTouches: touches.map(function (t) { return { identifier: t[0], pageX: t[1], pageY: t[2] }; }),
        preventDefault: function () {},
        stopPropagation: function () {}
    });
}

function names(manager) {
    return manager.handlers.map(function (h) { return h.target.name + '/' + h.priority; }).join(' ');
}

test('IsASingleton', function (t) {
    t.eq(new K4.InputManager(null, 7) === input, true, 'second construction');
    t.eq(input.pointerScale, 2, 'first scale kept');
    t.eq([input.touchTrackingID, input.allowsMultiplePointers, input.enabled, input.locked, input.isPointerDown],
        [-1, false, true, false, false]);
});

test('HandlersAreOrderedByPriority', function (t) {
    var log = [];
    var table = [
        // target, priority, order after adding it
        ['a', 5, 'a/5'],
        ['b', 1, 'b/1 a/5'],
        ['c', 5, 'b/1 c/5 a/5'],     // before the first of equal priority: added last, called first
        ['d', 9, 'b/1 c/5 a/5 d/9'], // above every one: appended
        ['e', undefined, 'e/0 b/1 c/5 a/5 d/9']
    ];
    var targets = {};
    table.forEach(function (row) {
        targets[row[0]] = new Target(row[0], log);
        input.addTarget(targets[row[0]], row[1]);
        t.eq(names(input), row[2], 'after adding ' + row[0]);
    });
    touch('touchstart', [[7, 10, 20]]);
    t.eq(log.join(' '), 'e:Began:7@20,40 b:Began:7@20,40 c:Began:7@20,40 a:Began:7@20,40 d:Began:7@20,40');
    input.setPriorityForTarget(targets.d, 0);
    t.eq(names(input), 'e/0 d/0 b/1 c/5 a/5', 'a new priority sorts stably');
    input.removeTarget(targets.c);
    t.eq(names(input), 'e/0 d/0 b/1 a/5', 'removed');
    t.eq(input.findHandler(targets.c), null, 'no handler for a removed target');
    input.removeAllTargets();
    t.eq(input.handlers.length, 0, 'all removed');
});

test('TargetRemovedDuringDispatchIsCalledForThatEventOnly', function (t) {
    var log = [];
    var late = new Target('late', log);
    var remover = new Target('remover', log, {
        pointerInputBegan: function () {
            input.removeTarget(late);
            input.removeTarget(this);
            input.addTarget(new Target('added', log), 0);
        }
    });
    input.addTarget(remover, 1);
    input.addTarget(late, 2);
    touch('touchstart', [[1, 0, 0]]);
    t.eq(log.join(' '), 'remover:Began:1@0,0 late:Began:1@0,0', 'the removed target still hears this event');
    t.eq(names(input), 'added/0', 'changes applied when the dispatch ends');
    log.length = 0;
    touch('touchend', [[1, 0, 0]]);
    t.eq(log.join(' '), 'added:Ended:1@0,0', 'and only the added one hears the next');
});

test('QueuedChangesApplyInOrderSortAddsRemovesRemoveAll', function (t) {
    var log = [];
    var a = new Target('a', log);
    var b = new Target('b', log);
    var c = new Target('c', log);
    input.addTarget(a, 1);
    input.addTarget(b, 2);
    input.locked = true;
    input.setPriorityForTarget(b, 0);
    t.eq(names(input), 'a/1 b/0', 'the priority is stored at once, the sort waits');
    input.addTarget(c, 1);
    input.removeTarget(a);
    t.eq(names(input), 'a/1 b/0', 'nothing applied while locked');
    input.locked = false;
    t.eq(names(input), 'b/0 c/1', 'sorted, added, removed');
    input.locked = true;
    input.removeAllTargets();
    input.addTarget(a, 3);
    input.locked = false;
    t.eq(names(input), '', 'removing all comes last, after the additions');
});

test('SecondFingerIsIgnoredWhileTheFirstIsTracked', function (t) {
    var log = [];
    input.addTarget(new Target('t', log), 0);
    touch('touchstart', [[1, 1, 1]]);
    touch('touchstart', [[2, 5, 5]]);
    touch('touchmove', [[2, 6, 6], [1, 2, 2]]);
    t.eq(input.touchTrackingID, 1, 'the first finger is tracked');
    touch('touchend', [[1, 3, 3]]);
    t.eq(input.touchTrackingID, -1, 'lifting it ends the tracking');
    touch('touchmove', [[2, 7, 7]]);
    t.eq(input.touchTrackingID, 2, 'the second finger is tracked from its next move');
    t.eq(log.join(' '), 't:Began:1@2,2 t:Moved:1@4,4 t:Ended:1@6,6 t:Moved:2@14,14');
    touch('touchcancel', [[2, 8, 8]]);
    t.eq(input.touchTrackingID, -1, 'a cancel ends the tracking too');
});

test('TouchEnterDispatchesNothingAndDisabledInputIsIgnored', function (t) {
    var log = [];
    input.addTarget(new Target('t', log), 0);
    touch('touchenter', [[1, 1, 1]]);
    t.eq(log.length, 0, 'touchenter');
    input.enabled = false;
    touch('touchstart', [[1, 1, 1]]);
    t.eq(log.length, 0, 'disabled');
    t.eq(input.touchTrackingID, -1, 'no tracking while disabled');
});

test('TouchTargetOffsetIsSubtracted', function (t) {
    var log = [];
    input.addTarget(new Target('t', log), 0);
    document.dispatchEvent({
        type: 'touchstart',
        changedTouches: [{ identifier: 4, pageX: 30, pageY: 40, target: { clientLeft: 10, clientTop: 5 } }],
        preventDefault: function () {}
    });
    t.eq(log.join(' '), 't:Began:4@40,70');
});

test('AThrowingTargetDoesNotLeaveInputLocked', function (t) {
    var log = [];
    var thrower = new Target('thrower', log, {
        pointerInputBegan: function () {
            input.removeTarget(this);
            throw new Error('broken button');
        }
    });
    input.addTarget(thrower, 0);
    t.eq(t.thrown(function () { touch('touchstart', [[1, 0, 0]]); }), 'broken button', 'the error reaches the caller');
    t.eq(input.locked, false, 'unlocked');
    t.eq(names(input), '', 'the removal queued before the throw was applied');
    var next = new Target('next', log);
    input.addTarget(next, 0);
    t.eq(names(input), 'next/0', 'later targets register at once');
    log.length = 0;
    touch('touchend', [[1, 0, 0]]);
    t.eq(log.join(' '), 'next:Ended:1@0,0', 'and receive input');
});

test('RegisteringATargetTwiceDoesNothing', function (t) {
    var log = [];
    var target = new Target('t', log);
    input.addTarget(target, 0);
    input.addTarget(target, 3);
    t.eq(names(input), 't/0', 'registered');
    input.locked = true;
    input.addTarget(target, 0);
    var queued = new Target('q', log);
    input.addTarget(queued, 1);
    input.addTarget(queued, 1);
    input.locked = false;
    t.eq(names(input), 't/0 q/1', 'queued');
    input.locked = true;
    input.removeTarget(target);
    input.addTarget(target, 2);
    input.locked = false;
    t.eq(names(input), 'q/1 t/2', 'a target queued for removal may register again');
});

test('AButtonInANodeGroupRegistersOnceAndLeavesWithItsScene', function (t) {
    var log = [];
    function Button() {
        PIXI.DisplayObjectContainer.call(this);
        this.name = 'button';
    }
    Button.prototype = Object.create(PIXI.DisplayObjectContainer.prototype);
    Button.prototype.onEnter = function () { input.addTarget(this, 0); };
    Button.prototype.onExit = function () { input.removeTarget(this); };
    Button.prototype.pointerInputBegan = function () { log.push('pressed'); };

    var scene = new K4.Scene('Menu');
    scene.onEnter();
    var group = new K4.Node();
    group.addChild(new Button());   // the group enters its child although it does not run
    scene.addChild(group);          // and the running scene enters the group
    t.eq(input.handlers.length, 1, 'one registration');
    scene.onExit();
    t.eq(input.handlers.length, 0, 'gone with its scene');
    touch('touchstart', [[1, 0, 0]]);
    t.eq(log.length, 0, 'no reaction after the scene left');
});
