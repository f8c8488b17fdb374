// The root node of an imported layout: the design size it was exported at,
// the size it was fitted to, and its elements by name.
(function (global) {
    'use strict';
    var K4GUI = global.K4GUI = global.K4GUI || {};
    var PIXI = global.PIXI;

    K4GUI.Layout = function (name, classContainer) {
        PIXI.DisplayObjectContainer.call(this);
        this.m_elements = {};
        this.m_name = name || 'unnamed layout';
        this.m_classContainer = classContainer || global;
        this.m_exportRect = new PIXI.Rectangle(0, 0, 0, 0);
        this.m_importRect = new PIXI.Rectangle(0, 0, 0, 0);
        this.m_importScale = new PIXI.Point(1, 1);
        this.preferredScale = 1;
    };

    K4GUI.Layout.prototype = Object.create(PIXI.DisplayObjectContainer.prototype);
    K4GUI.Layout.prototype.constructor = K4GUI.Layout;

    Object.defineProperty(K4GUI.Layout.prototype, 'elements', { get: function () { return this.m_elements; } });
    Object.defineProperty(K4GUI.Layout.prototype, 'name', { get: function () { return this.m_name; } });
    Object.defineProperty(K4GUI.Layout.prototype, 'classContainer', { get: function () { return this.m_classContainer; } });
    Object.defineProperty(K4GUI.Layout.prototype, 'exportRect', { get: function () { return this.m_exportRect; } });
    Object.defineProperty(K4GUI.Layout.prototype, 'importRect', { get: function () { return this.m_importRect; } });
    Object.defineProperty(K4GUI.Layout.prototype, 'importScale', { get: function () { return this.m_importScale; } });

    // A later element of the same name takes the entry over.
    K4GUI.Layout.prototype.addElement = function (node, name, id) {
        this.m_elements[name] = new K4GUI.Element(node, name, id);
    };
}(this));
