// A width and height pair; the layout importer and the scene manager pass
// sizes around as these.
(function (global) {
    'use strict';
    var K4GUI = global.K4GUI = global.K4GUI || {};

    K4GUI.Size = function (width, height) {
        this.width = width || 0;
        this.height = height || 0;
    };

    K4GUI.Size.prototype.clone = function () {
        return new K4GUI.Size(this.width, this.height);
    };

    K4GUI.Size.prototype.set = function (width, height) {
        this.width = width || 0;
        this.height = height || 0;
    };

    K4GUI.Size.ZERO_SIZE = new K4GUI.Size(0, 0);
}(this));
