// Stands in for the native notification forwarder where the bridge does not
// provide one: it records what is registered, and post() delivers a
// notification the way the native one does, as emit(name, userInfo).
(function (global) {
    'use strict';
    if (typeof global.K4NotificationForwarder === 'function')
        return;
    function K4NotificationForwarder(bus) {
        this.bus = bus;
        this.events = [];
        K4NotificationForwarder.instances.push(this);
    }
    K4NotificationForwarder.instances = [];
    K4NotificationForwarder.prototype.registerEvent = function (name) {
        this.events.push(name);
    };
    K4NotificationForwarder.prototype.unregisterEvent = function (name) {
        this.events = this.events.filter(function (event) { return event !== name; });
    };
    K4NotificationForwarder.prototype.post = function (name, userInfo) {
        if (this.events.indexOf(name) !== -1)
            this.bus.emit(name, userInfo === undefined ? null : userInfo);
    };
    global.K4NotificationForwarder = K4NotificationForwarder;
}(this));
