// One pointer position in canvas pixels, from a touch or the mouse.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};

    K4.PointerEvent = function (x, y, identifier) {
        this.m_x = x;
        this.m_y = y;
        this.m_identifier = identifier;
    };

    Object.defineProperty(K4.PointerEvent.prototype, 'x', { get: function () { return this.m_x; } });
    Object.defineProperty(K4.PointerEvent.prototype, 'y', { get: function () { return this.m_y; } });
    Object.defineProperty(K4.PointerEvent.prototype, 'identifier', { get: function () { return this.m_identifier; } });

    // The identifier of pointer events made from the mouse.
    K4.PointerEvent.MOUSE_IDENTIFIER = 123456789;
}(this));
