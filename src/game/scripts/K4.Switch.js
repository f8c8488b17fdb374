// An on/off button bound to a script variable, named by a dotted path from
// the global object ("global.shouldPlayMusic"): it shows the variable's value
// each time it enters and writes its new state back when toggled.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};

    K4.Switch = function (name, content) {
        K4.Button.call(this, name, content);
        this.m_isOn = true;
        this.m_onState = null;
        this.m_offState = null;
        this.autoTrackingVariable = null;
    };

    K4.Switch.prototype = Object.create(K4.Button.prototype);
    K4.Switch.prototype.constructor = K4.Switch;

    K4.Switch.switchToggleEvent = 'K4Switch_switchToggleEvent';

    K4.Button.defineStateProperties(K4.Switch.prototype, 'isOn', 'onState', 'offState');

    // The object holding the path's last component, and that component. A
    // "global" component at the global object is skipped; a missing step is
    // logged and the walk goes on from the global object.
    K4.Switch.prototype.trackedVariable = function () {
        var components = String(this.autoTrackingVariable).split('.');
        var object = global;
        for (var i = 0; i < components.length - 1; ++i) {
            var component = components[i];
            if (component === 'global' && object === global)
                continue;
            var next = object[component];
            if (next === undefined || next === null) {
                console.log('K4Switch WARNING: Error parsing variable path at ' + component);
                object = global;
                continue;
            }
            object = next;
        }
        return { object: object, key: components[components.length - 1] };
    };

    function hasValue(value) {
        return value !== undefined && value !== null;
    }

    // Only a variable that already holds a value is written.
    Object.defineProperty(K4.Switch.prototype, 'autoTrackingVariableValue', {
        get: function () {
            if (!this.autoTrackingVariable)
                return false;
            var variable = this.trackedVariable();
            var value = variable.object[variable.key];
            return hasValue(value) ? value : false;
        },
        set: function (value) {
            if (!this.autoTrackingVariable)
                return;
            var variable = this.trackedVariable();
            if (hasValue(variable.object[variable.key]))
                variable.object[variable.key] = value;
        }
    });

    K4.Switch.prototype.onEnter = function () {
        K4.Button.prototype.onEnter.call(this);
        if (this.autoTrackingVariable)
            this.isOn = this.autoTrackingVariableValue;
    };

    // Switches have no automatic action.
    K4.Switch.prototype.triggerAction = function () {
        this.isOn = !this.isOn;
        this.autoTrackingVariableValue = this.isOn;
        K4.Button.emit(K4.Switch.switchToggleEvent, this);
    };

    K4.Switch.prototype.applyMiscOptions = function (misc, layout) {
        K4.Button.prototype.applyMiscOptions.call(this, misc, layout);
        if (misc.onState)
            this.onState = K4.Button.elementNode(layout, misc.onState);
        if (misc.offState)
            this.offState = K4.Button.elementNode(layout, misc.offState);
        this.autoTrackingVariable = misc.tracking || null;
    };

    K4.Switch.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        K4.Button.createK4GUIClassInstance(K4.Switch, layout, element, rect, callbacks, completion);
    };
    K4.Switch.createK4GUIClassInstance = K4.Button.createK4GUIClassInstance;
}(this));
