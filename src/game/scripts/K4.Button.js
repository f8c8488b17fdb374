// A touch button around a look (its content node). It takes pointer input
// while its scene runs and it is active, where the last frame drawn shows
// it, is bound to the pointer that pressed it, and on release inside runs
// its automatic action from the layout.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var K4GUI = global.K4GUI;
    var PIXI = global.PIXI;

    K4.Button = function (name, content) {
        K4.Node.call(this);
        this.m_content = content || null;
        this.m_notTrackingId = -1;
        this.m_trackingTouch = -1;
        this.m_trackingRect = null;
        this.m_pressed = false;
        this.m_active = true;
        // Where the button was drawn (its hit rectangle then) and in which
        // frame of the scene manager.
        this.m_drawnRect = null;
        this.m_drawnFrame = -1;
        this.name = name;
        this.horizontalPadding = 0;
        this.verticalPadding = 0;
        this.autoAction = null;
        this.m_activeState = null;
        this.m_inactiveState = null;
        if (this.m_content)
            this.addChild(this.m_content);
    };

    K4.Button.prototype = Object.create(K4.Node.prototype);
    K4.Button.prototype.constructor = K4.Button;

    K4.Button.buttonPressedEvent = 'K4Button_buttonPressedEvent';
    K4.Button.buttonUnpressedEvent = 'K4Button_buttonUnpressedEvent';
    K4.Button.buttonActionEvent = 'K4Button_buttonActionEvent';

    K4.Button.emit = function () {
        var bus = K4.SceneManager().eventCenter;
        bus.emit.apply(bus, arguments);
    };

    // Shared by the shrinking subclasses, which change their scale first.
    K4.Button.setPressed = function (button, pressed) {
        pressed = !!pressed;
        if (pressed && !button.m_pressed)
            K4.Button.emit(K4.Button.buttonPressedEvent, button);
        else if (!pressed && button.m_pressed)
            K4.Button.emit(K4.Button.buttonUnpressedEvent, button);
        button.m_pressed = pressed;
    };

    Object.defineProperty(K4.Button.prototype, 'pressed', {
        get: function () { return this.m_pressed; },
        set: function (pressed) { K4.Button.setPressed(this, pressed); },
        configurable: true
    });

    // Shows one state node at the front of the content and hides the other.
    K4.Button.prototype.swapStateNodes = function (shown, hidden) {
        var content = this.m_content;
        if (!content)
            return;
        if (hidden && hidden.parent === content)
            content.removeChild(hidden);
        if (shown && shown.parent !== content)
            content.addChildAt(shown, 0);
    };

    // A state node must be a child of the content; one that is replaced goes
    // back to the end of the content, and the new one is taken out while its
    // state does not hold.
    K4.Button.prototype.replaceStateNode = function (field, node, stateHolds) {
        var content = this.m_content;
        var previous = this[field];
        if (previous && content)
            content.addChild(previous);
        this[field] = null;
        if (!node || !content || node.parent !== content)
            return;
        this[field] = node;
        if (!stateHolds)
            content.removeChild(node);
    };

    // A flag with its two state nodes, the first shown while the flag holds
    // and the second while it does not (fields m_ + each name). Switches use
    // it for isOn with onState and offState.
    K4.Button.defineStateProperties = function (prototype, flag, shown, hidden) {
        var flagField = 'm_' + flag;
        var shownField = 'm_' + shown;
        var hiddenField = 'm_' + hidden;
        Object.defineProperty(prototype, flag, {
            get: function () { return this[flagField]; },
            set: function (value) {
                value = !!value;
                if (value && !this[flagField])
                    this.swapStateNodes(this[shownField], this[hiddenField]);
                else if (!value && this[flagField])
                    this.swapStateNodes(this[hiddenField], this[shownField]);
                this[flagField] = value;
            }
        });
        Object.defineProperty(prototype, shown, {
            get: function () { return this[shownField]; },
            set: function (node) { this.replaceStateNode(shownField, node, this[flagField]); }
        });
        Object.defineProperty(prototype, hidden, {
            get: function () { return this[hiddenField]; },
            set: function (node) { this.replaceStateNode(hiddenField, node, !this[flagField]); }
        });
    };

    K4.Button.defineStateProperties(K4.Button.prototype, 'active', 'activeState', 'inactiveState');

    K4.Button.prototype.onEnter = function () {
        K4.Node.prototype.onEnter.call(this);
        if (K4.InputManager.sharedInstance)
            K4.InputManager.sharedInstance.addTarget(this);
    };

    K4.Button.prototype.onExit = function () {
        K4.Node.prototype.onExit.call(this);
        if (K4.InputManager.sharedInstance)
            K4.InputManager.sharedInstance.removeTarget(this);
    };

    K4.Button.prototype.isTracking = function () {
        return this.m_trackingTouch !== this.m_notTrackingId;
    };

    // World bounds widened by the paddings, in canvas pixels.
    K4.Button.prototype.hitRectangle = function () {
        var bounds = this.getBounds();
        var dx = this.horizontalPadding * bounds.width;
        var dy = this.verticalPadding * bounds.height;
        return new PIXI.Rectangle(bounds.x - dx, bounds.y - dy, bounds.width + 2 * dx, bounds.height + 2 * dy);
    };

    // The drawing of a frame places the button: its world bounds hold only
    // once a frame has placed it, and only until something else moves it.
    // Before its scene's first frame they lie at the canvas's corner, where
    // every control of a scene would overlap.
    K4.Button.prototype.updateTransform = function () {
        K4.Node.prototype.updateTransform.call(this);
        var manager = K4.SceneManager.sharedInstance;
        if (!manager || !manager.isDrawing || !this.visible)
            return;
        this.m_drawnRect = this.hitRectangle();
        this.m_drawnFrame = manager.drawnFrameCount;
    };

    // Shown by the last frame drawn: not before its scene has been drawn,
    // while the screen still shows another scene, or while it is hidden.
    K4.Button.prototype.isOnScreen = function () {
        var manager = K4.SceneManager.sharedInstance;
        return !!manager && this.m_drawnRect !== null && this.m_drawnFrame === manager.drawnFrameCount;
    };

    // A button answers only where the screen shows it.
    K4.Button.prototype.pointerInputBegan = function (event) {
        if (!this.m_active || this.isTracking() || !this.isOnScreen())
            return;
        var rect = this.m_drawnRect;
        if (!rect.contains(event.x, event.y))
            return;
        this.m_trackingTouch = event.identifier;
        this.m_trackingRect = rect.clone();
        this.pressed = true;
    };

    K4.Button.prototype.pointerInputMoved = function (event) {
        if (!this.m_active || !this.isTracking())
            return;
        this.pressed = this.m_trackingRect.contains(event.x, event.y);
    };

    K4.Button.prototype.pointerInputEnded = function (event) {
        if (!this.m_active || !this.isTracking())
            return;
        this.m_trackingTouch = this.m_notTrackingId;
        this.pressed = false;
        if (this.m_trackingRect.contains(event.x, event.y))
            this.triggerAction();
    };

    K4.Button.prototype.pointerInputCancelled = function () {
        if (!this.m_active || !this.isTracking())
            return;
        this.m_trackingTouch = this.m_notTrackingId;
        this.pressed = false;
    };

    K4.Button.prototype.triggerAction = function () {
        var action = this.autoAction;
        if (action) {
            var manager = K4.SceneManager();
            var running = manager.runningScene;
            switch (action.name) {
            case 'PushLayoutScene':
                manager.pushScene(new K4.GUIScene(action.filePath, action.sceneName, running && running.assetPaths));
                break;
            case 'ReplaceLayoutScene':
                manager.replaceRunningScene(new K4.GUIScene(action.filePath, action.sceneName,
                    running && running.assetPaths));
                break;
            case 'PopLayoutScene':
                if (running instanceof K4.GUIScene)
                    manager.popScene();
                else
                    console.log('WARNING: PopLayoutScene needs an instance of K4.GUIScene to pop.');
                break;
            case 'PostEvent':
                K4.Button.emit(action.eventName, action.eventContent);
                break;
            default:
                console.log(this.name + ' unknown auto action: ' + action.name);
                break;
            }
        }
        K4.Button.emit(K4.Button.buttonActionEvent, this);
    };

    // The node of a layout element named in "misc", or none.
    K4.Button.elementNode = function (layout, name) {
        var entry = name ? layout.elements[name] : null;
        return entry ? entry.element : null;
    };

    K4.Button.prototype.applyMiscOptions = function (misc, layout) {
        this.horizontalPadding = misc.horizontalPadding || 0;
        this.verticalPadding = misc.verticalPadding || 0;
        this.autoAction = misc.action || null;
        if (misc.activeState)
            this.activeState = K4.Button.elementNode(layout, misc.activeState);
        if (misc.inactiveState)
            this.inactiveState = K4.Button.elementNode(layout, misc.inactiveState);
    };

    K4.Button.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        K4.Button.createK4GUIClassInstance(K4.Button, layout, element, rect, callbacks, completion);
    };

    // The element's children, imported as a group, become the look; the
    // button's origin is the centre of the look, so shrinking keeps it in
    // place.
    K4.Button.createK4GUIClassInstance = function (cls, layout, element, rect, callbacks, completion) {
        K4GUI.Importer.createGroupInstance(K4.Node, layout, element, rect, callbacks, function (group, name, id) {
            var button = new cls(name, group);
            var halfWidth = group.width / 2;
            var halfHeight = group.height / 2;
            button.position.set(group.position.x + halfWidth, group.position.y + halfHeight);
            group.position.set(-halfWidth, -halfHeight);
            button.applyMiscOptions(element.misc || {}, layout);
            completion(button, name, id);
        });
    };
}(this));
