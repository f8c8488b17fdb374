// Nodes and scenes entering, exiting and destroying their children, and
// the size type.
function Leaf(name, log) {
    PIXI.DisplayObjectContainer.call(this);
    this.name = name;
    this.m_log = log;
}
Leaf.prototype = Object.create(PIXI.DisplayObjectContainer.prototype);
['onEnter', 'onExit', 'destroy'].forEach(function (method) {
    Leaf.prototype[method] = function () { this.m_log.push(this.name + '.' + method); };
});

test('SizeDefaultsCloneAndSet', function (t) {
    var size = new K4GUI.Size(3, undefined);
    t.eq([size.width, size.height], [3, 0]);
    var copy = size.clone();
    copy.set(5, null);
    t.eq([size.width, copy.width, copy.height, copy instanceof K4GUI.Size], [3, 5, 0, true]);
    t.eq([K4GUI.Size.ZERO_SIZE.width, K4GUI.Size.ZERO_SIZE.height], [0, 0]);
});

test('NodeEntersChildrenWhetherOrNotItRuns', function (t) {
    var log = [];
    var node = new K4.Node();
    var plain = new PIXI.DisplayObjectContainer();
    plain.addChild(new Leaf('inner', log));
    node.addChild(new Leaf('a', log));
    node.addChild(plain);
    t.eq([node.running, log.join(' ')], [false, 'a.onEnter inner.onEnter'], 'entered at once');
    log.length = 0;
    node.onEnter();
    t.eq([node.running, log.join(' ')], [true, 'a.onEnter inner.onEnter']);
    log.length = 0;
    node.removeChild(node.children[0]);
    t.eq(log.join(' '), 'a.onExit', 'a running node exits what it removes');
    log.length = 0;
    node.destroy();
    t.eq([node.running, log.join(' '), node.children.length], [false, 'inner.onExit inner.destroy', 0], 'destroy');
});

test('SceneEntersChildrenOnlyWhileLoadedAndRunning', function (t) {
    var log = [];
    var scene = new K4.Scene('S');
    t.eq([scene.loaded, scene.running, scene.name], [true, false, 'S']);
    scene.addChild(new Leaf('early', log));
    t.eq(log.join(' '), '', 'not running: not entered');
    scene.onEnter();
    scene.addChild(new Leaf('late', log));
    t.eq(log.join(' '), 'early.onEnter late.onEnter');
    log.length = 0;
    scene.removeChild(scene.children[0]);
    t.eq(log.join(' '), 'early.onExit', 'removed while running: exited');
    log.length = 0;
    scene.destroy();
    t.eq([scene.running, log.join(' '), scene.children.length], [false, 'late.onExit late.destroy', 0]);
});

test('MakeChildrenPerformMethodDoesNotDescendIntoChildrenWithTheMethod', function (t) {
    var log = [];
    var outer = new Leaf('outer', log);
    outer.addChild(new Leaf('hidden', log));
    var group = new PIXI.DisplayObjectContainer();
    group.addChild(new Leaf('deep', log));
    K4.Scene.makeChildrenPerformMethod([outer, group, new PIXI.DisplayObject()], 'onExit');
    t.eq(log.join(' '), 'outer.onExit deep.onExit');
});

test('PointerEventIsReadOnly', function (t) {
    var event = new K4.PointerEvent(1, 2, 3);
    event.x = 9;
    t.eq([event.x, event.y, event.identifier], [1, 2, 3]);
    var handler = new K4.InputHandler('target');
    t.eq([handler.target, handler.priority], ['target', 0]);
});
