// One imported element of a layout: its node with the name and identifier
// the layout file gave it, so scenes and widgets can find nodes by name.
(function (global) {
    'use strict';
    var K4GUI = global.K4GUI = global.K4GUI || {};

    K4GUI.Element = function (element, name, ID) {
        this.m_element = element;
        this.m_name = name;
        this.m_ID = ID || '';
    };

    Object.defineProperty(K4GUI.Element.prototype, 'element', { get: function () { return this.m_element; } });
    Object.defineProperty(K4GUI.Element.prototype, 'name', { get: function () { return this.m_name; } });
    Object.defineProperty(K4GUI.Element.prototype, 'ID', { get: function () { return this.m_ID; } });
}(this));
