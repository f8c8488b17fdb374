// A skeletal animation as a layout element, fitted into its rectangle. The
// library's skeleton object animates itself as it is drawn; update(dt)
// advances it by hand.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var K4GUI = global.K4GUI;
    var PIXI = global.PIXI;

    K4.Spine = function (path) {
        K4.Node.call(this);
        this.m_spine = new PIXI.Spine(path);
        this.addChild(this.m_spine);
    };

    K4.Spine.prototype = Object.create(K4.Node.prototype);
    K4.Spine.prototype.constructor = K4.Spine;

    Object.defineProperty(K4.Spine.prototype, 'spine', { get: function () { return this.m_spine; } });

    K4.Spine.prototype.update = function (dt) {
        if (this.m_spine)
            this.m_spine.update(dt);
    };

    K4.Spine.prototype.destroy = function () {
        if (this.m_spine) {
            this.removeChild(this.m_spine);
            this.m_spine = null;
        }
        K4.Node.prototype.destroy.call(this);
    };

    K4.Spine.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        K4.Spine.createK4GUIClassInstance(K4.Spine, layout, element, rect, callbacks, completion);
    };

    // The skeleton file is the element's id as given, else its name +
    // ".json"; a file that cannot be loaded leaves a placeholder.
    K4.Spine.createK4GUIClassInstance = function (cls, layout, element, rect, callbacks, completion) {
        var path = callbacks.providePathForAsset(layout.name, element.id || element.name + '.json');
        var assetCache = new K4.AssetCache();
        if (assetCache.cache.hasOwnProperty(path)) {
            K4.Spine.createK4GUIClassInstance_loaded(path, cls, layout, element, rect, callbacks, completion);
            return;
        }
        K4GUI.Importer.loadJSON(path, function (loader) {
            if (!loader || !loader.spine) {
                console.log('K4.Spine ERROR: The skeleton ' + path + ' could not be loaded.');
                K4GUI.Importer.createMissingAssetImporterElement(layout, element, rect, callbacks, completion);
                return;
            }
            assetCache.registerAsset(loader);
            K4.Spine.createK4GUIClassInstance_loaded(path, cls, layout, element, rect, callbacks, completion);
        });
    };

    // Where a fitted node sits along one axis of its rectangle.
    function alignedStart(rule, snapTo, nearSide, farSide, start, room, length) {
        if (rule === 'K4GUI_snap' && snapTo === farSide)
            return start + room - length;
        if (rule === 'K4GUI_snap' && snapTo === nearSide)
            return start;
        return start + (room - length) / 2;
    }

    K4.Spine.createK4GUIClassInstance_loaded = function (path, cls, layout, element, rect, callbacks, completion) {
        var node = new cls(path);
        var spine = node.spine;
        var misc = element.misc || {};
        if (misc.defaultAnimation)
            spine.state.setAnimationByName(0, misc.defaultAnimation, true);
        if (misc.defaultSkin)
            spine.skeleton.setSkinByName(misc.defaultSkin);
        spine.state.timeScale = misc.timeScale !== undefined ? misc.timeScale : 1;

        // Measured and fitted in the pose of time 0: reading the node's size
        // updates its transforms, which would advance the skeleton by the
        // wall clock between one reading and the next.
        var autoUpdate = spine.autoUpdate;
        spine.autoUpdate = false;

        // Bounds start at the node's origin.
        node.update(0);
        var bounds = spine.getLocalBounds();
        spine.position.set(-bounds.x, -bounds.y);

        if (misc.arbitraryScale) {
            node.position.set(rect.x, rect.y);
            node.width = rect.width;
            node.height = rect.height;
        } else {
            var scale = Math.min(rect.width / node.width, rect.height / node.height);
            node.scale.set(scale, scale);
            node.position.set(
                alignedStart(element.horizontalPosition, element.horizontalSnapTo, 'K4GUI_left', 'K4GUI_right',
                    rect.x, rect.width, node.width),
                alignedStart(element.verticalPosition, element.verticalSnapTo, 'K4GUI_top', 'K4GUI_bottom',
                    rect.y, rect.height, node.height));
        }
        spine.autoUpdate = autoUpdate;
        completion(node, element.name, element.id);
    };
}(this));
