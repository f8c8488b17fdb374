// A skeleton element that shows one of the hero skins at random, or the one
// chosen before; the game plays with the skin chosen here.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};
    var K4 = global.K4;

    Tiku.SpineRandom = function (path) {
        this.m_availableSkins = [];
        this.m_availableAnimations = null;
        this.m_loadSavedSkin = false;
        this.m_deleteSavedSkin = false;
        K4.Spine.call(this, path);
    };

    Tiku.SpineRandom.prototype = Object.create(K4.Spine.prototype);
    Tiku.SpineRandom.prototype.constructor = Tiku.SpineRandom;

    function randomIndex(length) {
        return Math.floor(Math.random() * length);
    }

    Tiku.SpineRandom.prototype.onEnter = function () {
        K4.Spine.prototype.onEnter.call(this);
        var spine = this.spine;
        var animations = this.m_availableAnimations;
        if (animations && animations.length > 1)
            spine.state.setAnimationByName(0, animations[randomIndex(animations.length)], true);

        var skins = this.m_availableSkins;
        if (!skins || skins.length === 0) {
            console.log('Tiku.SpineRandom ERROR: No available skins to choose from.');
            return;
        }
        var index;
        if (this.m_loadSavedSkin && global.g_tikuCurrentSkin >= 0) {
            index = global.g_tikuCurrentSkin;
        } else {
            index = randomIndex(skins.length);
            global.g_tikuCurrentSkin = index;
        }
        spine.skeleton.setSkin(null);
        spine.skeleton.setSkinByName(skins[index]);
        // With no skin before, the slots would keep the attachments of the
        // old one.
        spine.skeleton.setSlotsToSetupPose();
        spine.update(0);
        if (this.m_deleteSavedSkin)
            global.g_tikuCurrentSkin = -1;
    };

    Tiku.SpineRandom.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        var misc = element.misc && typeof element.misc === 'object' ? element.misc : {};
        K4.Spine.createK4GUIClassInstance(Tiku.SpineRandom, layout, element, rect, callbacks,
            function (node, name, id) {
                if (node instanceof Tiku.SpineRandom) {
                    node.m_availableSkins = misc.availableSkins;
                    node.m_availableAnimations = misc.availableAnimations || null;
                    node.m_loadSavedSkin = misc.loadSavedSkin === true;
                    node.m_deleteSavedSkin = misc.deleteSavedSkin === true;
                }
                completion(node, name, id);
            });
    };
}(this));
