// Loads the game's sprite sheets and skeletons through the scene-graph
// library itself, as the game does, and plays every animation of every skin
// to its end. __assetCheck(kind, stem) starts one check; __assetCheckDone()
// and __assetCheckFailures() report.
(function (global) {
    'use strict';
    var state = { done: false, failures: [] };
    var T = 1 / 1.5;

    function fail(message) {
        state.failures.push(message);
    }

    function finish() {
        state.done = true;
    }

    function guarded(fn) {
        return function () {
            try {
                fn.apply(this, arguments);
            } catch (error) {
                fail('threw: ' + (error && error.message !== undefined ? error.message : String(error)));
                finish();
            }
        };
    }

    function load(url, then) {
        var loader = new PIXI.JsonLoader(url);
        loader.addEventListener('loaded', guarded(function () { then(loader); }));
        loader.addEventListener('error', guarded(function () {
            fail('the library could not load ' + url);
            finish();
        }));
        loader.load();
    }

    // Waits until every base texture given has its image.
    function whenTexturesLoad(textures, then) {
        var poll = guarded(function () {
            if (textures.every(function (texture) { return texture.hasLoaded; }))
                then();
            else
                global.setTimeout(poll, 0);
        });
        poll();
    }

    function checkSheet(stem) {
        var url = 'resources/graphics/atlases/' + stem + '.json';
        load(url, function (loader) {
            var frames = loader.json.frames;
            var names = Object.keys(frames);
            if (!names.length)
                fail(stem + ' has no frames');
            var base = loader.texture;
            whenTexturesLoad([base], function () {
                if (base.width !== loader.json.meta.size.w || base.height !== loader.json.meta.size.h)
                    fail(stem + ': the page is ' + base.width + 'x' + base.height + ', not the size the sheet gives');
                names.forEach(function (name) {
                    var texture = PIXI.TextureCache[name];
                    var frame = frames[name].frame;
                    if (!texture)
                        fail(name + ' is not in the texture cache');
                    else if (texture.width !== frame.w || texture.height !== frame.h)
                        fail(name + ' is ' + texture.width + 'x' + texture.height + ', not ' + frame.w + 'x' + frame.h);
                    var sprite = new PIXI.Sprite.fromFrame(name);
                    if (sprite.width !== frame.w)
                        fail(name + ': a sprite of it is ' + sprite.width + ' wide');
                });
                finish();
            });
        });
    }

    function bounds(spine) {
        var box = spine.getLocalBounds();
        return { x: box.x, y: box.y, width: box.width, height: box.height };
    }

    function near(a, b) {
        return Math.abs(a - b) < 0.5;
    }

    // Plays one animation, not looping, in 1/30 s steps until its track
    // ends; returns the time it took.
    function playToEnd(spine, name, skinName) {
        spine.state.clearTracks();
        spine.skeleton.setToSetupPose();
        spine.state.setAnimationByName(0, name, false);
        var duration = spine.spineData.findAnimation(name).duration;
        var time = 0;
        spine.update(0);
        while (spine.state.getCurrent(0)) {
            spine.update(1 / 30);
            time += 1 / 30;
            if (time > duration + 1) {
                fail(name + ' (' + skinName + ') never ends');
                break;
            }
        }
        return time;
    }

    function setSkin(spine, name) {
        spine.skeleton.setSkin(null);
        if (name)
            spine.skeleton.setSkinByName(name);
        spine.skeleton.setSlotsToSetupPose();
        spine.update(0);
    }

    function slotPosition(spine, name) {
        var slot = spine.skeleton.findSlot(name);
        var container = spine.slotContainers[spine.skeleton.drawOrder.indexOf(slot)];
        return { x: container.position.x, y: container.position.y, slot: slot };
    }

    // What the game itself measures: the climbing pose's bounds after an
    // update by 0.
    function checkClimber(stem, spine, skins, centre) {
        (skins.length ? skins : [null]).forEach(function (skin) {
            setSkin(spine, skin);
            spine.state.setAnimationByName(0, 'Climbing', true);
            spine.update(0);
            var box = bounds(spine);
            var ratio = (slotPosition(spine, 'body').x - box.x) / box.width;
            if (ratio < centre[0] || ratio > centre[1])
                fail(stem + ' (' + skin + '): body centre at ' + ratio.toFixed(3) + ' of the width');
            var feet = Math.max.apply(null, ['leg_l', 'leg_r'].map(function (name) {
                var leg = slotPosition(spine, name);
                return leg.y + leg.slot.attachment.height / 2;
            }));
            if (!near(feet, box.y + box.height))
                fail(stem + ' (' + skin + '): feet at ' + feet + ', bounds end at ' + (box.y + box.height));
        });
    }

    var EXPECT = {
        Vorla_introAnimation: function (spine) {
            var time = playToEnd(spine, 'Vorla_iconAnimation', 'default');
            if (time < 2 || time > 3.1)
                fail('the maker logo plays ' + time.toFixed(2) + ' s');
        },
        Tiku_introAnimation: function (spine) {
            spine.state.setAnimationByName(0, 'Safe_frame', false);
            spine.update(0);
            var box = bounds(spine);
            if (!near(box.width, 1080) || !near(box.height, 1920))
                fail('Safe_frame bounds are ' + box.width + 'x' + box.height);
        },
        InGame_Tiku: function (spine) {
            checkClimber('InGame_Tiku', spine, ['Tiku', 'Meru', 'Vever', 'Vizu'], [0.74, 0.76]);
            var climbing = spine.spineData.findAnimation('Climbing').duration;
            if (Math.abs(climbing / T - Math.round(climbing / T)) > 1e-3)
                fail('Climbing lasts ' + climbing + ' s');
        },
        InGame_police: function (spine) {
            checkClimber('InGame_police', spine, [], [0.66, 0.68]);
        },
        Tiku_tutorial: function (spine) {
            spine.spineData.skins.forEach(function (skin) {
                if (skin.name === 'default')
                    return;
                setSkin(spine, skin.name);
                spine.state.setAnimationByName(0, 'tutorial', true);
                for (var step = 0; step < 60; ++step) {
                    spine.update(1 / 30);
                    var box = bounds(spine);
                    if (box.x < -0.5 || box.y < -0.5 || box.x + box.width > 540.5) {
                        fail('tap hint ' + skin.name + ' spans ' + JSON.stringify(box));
                        break;
                    }
                }
            });
        }
    };

    function checkSkeleton(stem) {
        var url = 'resources/spine/' + stem + '.json';
        load(url, function (loader) {
            var data = PIXI.AnimCache[url];
            if (!data) {
                fail(stem + ' made no skeleton data');
                finish();
                return;
            }
            var pages = loader.spineAtlas.pages.map(function (page) { return page.rendererObject; });
            whenTexturesLoad(pages, function () {
                var spine = new PIXI.Spine(url);
                spine.autoUpdate = false;
                var skins = data.skins.map(function (skin) { return skin.name; });
                // Every skin, and no skin at all, plays every animation.
                [null].concat(skins).forEach(function (skin) {
                    setSkin(spine, skin);
                    data.animations.forEach(function (animation) {
                        playToEnd(spine, animation.name, skin || 'no skin');
                    });
                });
                if (EXPECT[stem])
                    EXPECT[stem](spine);
                finish();
            });
        });
    }

    global.__assetCheck = guarded(function (kind, stem) {
        if (kind === 'sheet')
            checkSheet(stem);
        else
            checkSkeleton(stem);
    });

    global.__assetCheckDone = function () {
        return state.done;
    };

    global.__assetCheckFailures = function () {
        return state.failures.join('\n');
    };
}(this));
