// The one scene manager: the WebGL renderer on the screen canvas, the frame
// loop, the stack of scenes with its path, the event bus and the forwarder
// of native notifications into it.
(function (global) {
    'use strict';
    var K4 = global.K4 = global.K4 || {};
    var PIXI = global.PIXI;

    K4.SceneManager = K4.makeSingleton(function () {
        this.storage = new K4.Storage();
        this.assetCache = new K4.AssetCache();
        this.audioManager = new K4.AudioManager();
        this.eventCenter = global.Minibus.create();

        this.runningScene = null;
        this.sceneStack = [];
        this.scenePath = '';
        this.m_animating = false;
        this.lastElapsed = 0;
        this.nextDeltaShouldBeZero = false;
        this.dt = 0;
        this.animationID = 0;
        this.m_hasDrawn = false;
        this.m_drawnFrameCount = 0;
        this.m_drawing = false;
        this.m_boundRender = this.render.bind(this);

        this.canvas = global.canvas;
        this.canvasScale = global.devicePixelRatio;
        this.canvasWidth = global.innerWidth * this.canvasScale;
        this.canvasHeight = global.innerHeight * this.canvasScale;
        this.renderer = new PIXI.WebGLRenderer(this.canvasWidth, this.canvasHeight, { view: this.canvas });
        this.canvas.style.width = global.innerWidth;
        this.canvas.style.height = global.innerHeight;

        var self = this;
        global.document.addEventListener('pagehide', function () { self.onAppBecameInvisible(); });
        global.document.addEventListener('pageshow', function () { self.onAppBecameVisible(); });

        this.notificationForwarder = new global.K4NotificationForwarder(this.eventCenter);
        this.notificationForwarder.registerEvent(K4.SceneManager.memoryWarningEvent);

        this.canvasSize = new global.K4GUI.Size(this.canvasWidth, this.canvasHeight);
        this.inputManager = new K4.InputManager(this.canvas, this.canvasScale);
    });

    K4.SceneManager.memoryWarningEvent = 'UIApplicationDidReceiveMemoryWarningNotification';
    K4.SceneManager.scenePathChangedEvent = 'K4SceneManager_scenePathChanged';
    K4.SceneManager.appBecameInvisible = 'K4SceneManager_appBecameInvisible';
    K4.SceneManager.appBecameVisible = 'K4SceneManager_appBecameVisible';

    Object.defineProperty(K4.SceneManager.prototype, 'animating', {
        get: function () { return this.m_animating; },
        set: function (animating) {
            animating = !!animating;
            if (animating === this.m_animating)
                return;
            this.m_animating = animating;
            if (animating) {
                this.nextDeltaShouldBeZero = true;
                this.animationID = global.requestAnimationFrame(this.m_boundRender);
            } else {
                global.cancelAnimationFrame(this.animationID);
                this.animationID = 0;
            }
        }
    });

    // The frames drawn so far, counting the one being drawn. While one is
    // drawn, controls learn where it shows them.
    Object.defineProperty(K4.SceneManager.prototype, 'drawnFrameCount', {
        get: function () { return this.m_drawnFrameCount; }
    });
    Object.defineProperty(K4.SceneManager.prototype, 'isDrawing', {
        get: function () { return this.m_drawing; }
    });

    // The next frame is asked for before the update, so a scene whose update
    // throws does not stop the loop.
    K4.SceneManager.prototype.render = function (timeStamp) {
        if (this.m_animating)
            this.animationID = global.requestAnimationFrame(this.m_boundRender);
        this.dt = 0.001 * (timeStamp - this.lastElapsed);
        this.lastElapsed = timeStamp;
        if (this.nextDeltaShouldBeZero) {
            this.dt = 0;
            this.nextDeltaShouldBeZero = false;
        }
        var scene = this.runningScene;
        if (!scene)
            return;
        if (scene.updateLoaded)
            scene.updateLoaded.call(scene, this.dt);
        // The update may have replaced the scene (the game's end destroys
        // the game): what runs now is what is drawn, never a destroyed one.
        scene = this.runningScene;
        if (!scene)
            return;
        // A scene still loading has nothing to show but its cleared
        // background. Once a frame is on the screen it stays there until the
        // new scene can draw itself (a frame that draws nothing presents
        // nothing, as a browser's canvas keeps its last frame), rather than
        // the screen going black for as long as the loading takes.
        if (!scene.loaded && this.m_hasDrawn)
            return;
        ++this.m_drawnFrameCount;
        this.m_drawing = true;
        try {
            this.renderer.render(scene);
        } finally {
            this.m_drawing = false;
        }
        this.m_hasDrawn = true;
    };

    // A scene still loading enters itself when its loading completes.
    K4.SceneManager.prototype.makeRunning = function (scene) {
        this.runningScene = scene;
        if (scene.loaded)
            scene.onEnter();
    };

    K4.SceneManager.prototype.changeScenePath = function (path) {
        this.scenePath = path;
        console.log('Scene path: ' + path);
        this.eventCenter.emit(K4.SceneManager.scenePathChangedEvent, this, path);
    };

    K4.SceneManager.prototype.appendToScenePath = function (name) {
        if (name)
            this.changeScenePath(this.scenePath + '/' + name);
    };

    K4.SceneManager.prototype.replaceLastInScenePath = function (name) {
        if (name)
            this.changeScenePath(this.scenePath.substring(0, this.scenePath.lastIndexOf('/') + 1) + name);
    };

    K4.SceneManager.prototype.setStartScene = function (scene) {
        if (!scene)
            return;
        this.sceneStack = [scene];
        this.makeRunning(scene);
        if (scene.name)
            this.changeScenePath('/' + scene.name);
    };

    K4.SceneManager.prototype.pushScene = function (scene) {
        if (!scene)
            return;
        if (this.runningScene)
            this.runningScene.onExit();
        this.sceneStack.push(scene);
        this.makeRunning(scene);
        this.appendToScenePath(scene.name);
    };

    K4.SceneManager.prototype.popScene = function () {
        if (this.sceneStack.length <= 1)
            throw new Error('K4SceneManager cannot pop the last scene in the stack!');
        var popped = this.sceneStack.pop();
        popped.onExit();
        this.makeRunning(this.sceneStack[this.sceneStack.length - 1]);
        this.changeScenePath(this.scenePath.substring(0, this.scenePath.lastIndexOf('/')));
        popped.destroy();
    };

    K4.SceneManager.prototype.replaceRunningScene = function (scene) {
        if (!scene)
            return;
        var replaced = this.sceneStack.pop();
        if (replaced)
            replaced.onExit();
        this.sceneStack.push(scene);
        this.makeRunning(scene);
        this.replaceLastInScenePath(scene.name);
        if (replaced)
            replaced.destroy();
    };

    K4.SceneManager.prototype.onAppBecameInvisible = function () {
        this.eventCenter.emit(K4.SceneManager.appBecameInvisible, this);
    };

    K4.SceneManager.prototype.onAppBecameVisible = function () {
        this.eventCenter.emit(K4.SceneManager.appBecameVisible, this);
    };
}(this));
