// Turns a layout file (a design exported at a fixed canvas size) into a tree
// of scene-graph nodes fitted to the real screen. Elements are built one
// after the other, each waiting for whatever asset its class loads, and each
// class named in the file imports its own element (createK4GUIInstance).
(function (global) {
    'use strict';
    var K4GUI = global.K4GUI = global.K4GUI || {};
    var K4 = global.K4;
    var PIXI = global.PIXI;

    var PREFIX = 'K4GUI.Importer: ';
    var MISSING_CLASS = { fill: 0xFF55FF, line: 0x00FFFF };
    var MISSING_ASSET = { fill: 0x0000FF, line: 0xAAAAFF };

    var Importer = {};

    Importer.layoutFromDescriptor = function (descriptor, classContainer, callbacks) {
        callbacks = callbacks || new K4GUI.ImportCallbacks(null);
        classContainer = classContainer || global;
        if (!descriptor || !descriptor['export-name'] || !descriptor['export-rect']) {
            console.log(PREFIX + 'Layout name or rect are invalid.');
            callbacks.onLayoutLoaded(null);
            return;
        }
        var name = descriptor['export-name'];
        var layout = new K4GUI.Layout(name, classContainer);
        layout.exportRect.width = descriptor['export-rect'].width;
        layout.exportRect.height = descriptor['export-rect'].height;
        fitLayout(layout, callbacks.provideLayoutSize(name));

        var self = this;
        var importElements = function () {
            self.createElementsInLayout(layout, descriptor.layout, classContainer, callbacks);
        };
        var atlasPath = callbacks.providePathForAsset(name, name + '.json');
        if (atlasPath)
            this.tryToLoadAtlas(atlasPath, importElements);
        else
            importElements();
    };

    // The target size replaces the design size where it is given; the
    // preferred scale follows the target's longer side.
    function fitLayout(layout, size) {
        var exportRect = layout.exportRect;
        var width = size && size.width > 0 ? size.width : exportRect.width;
        var height = size && size.height > 0 ? size.height : exportRect.height;
        layout.importRect.width = width;
        layout.importRect.height = height;
        if (width === exportRect.width && height === exportRect.height) {
            layout.preferredScale = 1;
            return;
        }
        var scale = layout.importScale;
        scale.x = width / exportRect.width;
        scale.y = height / exportRect.height;
        if (height > width)
            layout.preferredScale = scale.x;
        else if (width > height)
            layout.preferredScale = scale.y;
        else
            layout.preferredScale = exportRect.height > exportRect.width ? scale.x : scale.y;
    }

    // Text that is not JSON at all throws to the caller.
    Importer.layoutFromString = function (text, classContainer, callbacks) {
        var descriptor = JSON.parse(text);
        if (!descriptor) {
            console.log(PREFIX + 'Cannot parse JSON string ' + text);
            (callbacks || new K4GUI.ImportCallbacks(null)).onLayoutLoaded(null);
            return;
        }
        this.layoutFromDescriptor(descriptor, classContainer, callbacks);
    };

    // A file that cannot be read or parsed imports as no layout, so that
    // whoever waits for the import hears of it.
    Importer.layoutFromFile = function (path, classContainer, callbacks) {
        var self = this;
        Importer.loadJSON(path, function (loader) {
            if (!loader) {
                console.log(PREFIX + 'Cannot load the layout file ' + path);
                (callbacks || new K4GUI.ImportCallbacks(null)).onLayoutLoaded(null);
                return;
            }
            self.layoutFromDescriptor(loader.json, classContainer, callbacks);
        });
    };

    // Loads a JSON file with the framework's data loader, which names a file
    // that is missing or damaged; done(loader) once it has loaded, done(null)
    // when it failed.
    Importer.loadJSON = function (path, done) {
        var loader = new K4.DataLoader(path);
        var finished = false;
        var finish = function (result) {
            if (finished)
                return;
            finished = true;
            done(result);
        };
        loader.addEventListener('loaded', function () { finish(loader); });
        loader.addEventListener('error', function () { finish(null); });
        loader.load();
    };

    // done() runs whether or not the atlas loaded: the import goes on without
    // it, and its sprites become placeholders.
    Importer.tryToLoadAtlas = function (path, done) {
        var loader = new K4.DataLoader(path);
        var finished = false;
        var finish = function () {
            if (finished)
                return;
            finished = true;
            done();
        };
        loader.addEventListener('loaded', finish);
        // An atlas whose image fails has been named by the loader.
        loader.addEventListener('error', finish);

        var request = new global.XMLHttpRequest();
        var failed = function () {
            console.log('K4GImporter.tryToLoadAtlas ERROR: Could not load the atlas ' + path);
            loader.onLoaded();
        };
        var parseFailed = function () {
            console.log('K4GImporter.tryToLoadAtlas ERROR: Received response but failed to parse JSON! ' + path);
            loader.onLoaded();
        };
        request.onerror = failed;
        request.onload = function () {
            var text = request.responseText;
            if (!text) {
                failed();
                return;
            }
            if (String(text).replace(/^[ \n]+/, '').charAt(0) !== '{') {
                parseFailed();
                return;
            }
            try {
                JSON.parse(text);
            } catch (error) {
                parseFailed();
                return;
            }
            loader.ajaxRequest = request;
            loader.onJSONLoaded();
        };
        try {
            request.open('GET', path, true);
            if (typeof request.overrideMimeType === 'function')
                request.overrideMimeType('application/json');
            request.send();
        } catch (error) {
            failed();
        }
    };

    // A missing step of the dotted path, or a class without an importer,
    // gives none.
    Importer.findImporterForClass = function (className, container) {
        if (typeof className !== 'string' || !className)
            return undefined;
        var cls = container || global;
        var steps = className.split('.');
        for (var i = 0; i < steps.length; ++i) {
            if (cls === undefined || cls === null)
                return undefined;
            cls = cls[steps[i]];
        }
        if (!cls || typeof cls.createK4GUIInstance !== 'function')
            return undefined;
        return cls.createK4GUIInstance.bind(cls);
    };

    // Design rectangles are absolute; a group's children are placed by the
    // same rules inside the group's own design and computed rectangles.
    Importer.calculateDesiredRectForElement = function (element, parent) {
        var design = element.rect || {};
        var exportRect = parent.exportRect;
        var importRect = parent.importRect;
        var scale = element.maintainRelativeScale === true ? parent.preferredScale : 1;
        var horizontal = placeAxis(element.horizontalPosition, element.horizontalSnapTo, 'K4GUI_left', 'K4GUI_right',
            (design.x || 0) - (exportRect.x || 0), design.width || 0, exportRect.width, importRect.width, scale);
        var vertical = placeAxis(element.verticalPosition, element.verticalSnapTo, 'K4GUI_top', 'K4GUI_bottom',
            (design.y || 0) - (exportRect.y || 0), design.height || 0, exportRect.height, importRect.height, scale);
        return new PIXI.Rectangle(Math.floor(horizontal.start), Math.floor(vertical.start),
            Math.ceil(horizontal.length), Math.ceil(vertical.length));
    };

    // One axis of the placement rules: the design start and length within
    // the parent's exported length E, fitted to its imported length I.
    function placeAxis(rule, snapTo, nearSide, farSide, start, length, E, I, scale) {
        var scaled = length * scale;
        switch (rule) {
        case 'K4GUI_absolute':
            return { start: start * scale, length: scaled };
        case 'K4GUI_relative':
            return { start: I * (start + length / 2) / E - scaled / 2, length: scaled };
        case 'K4GUI_snap':
            if (snapTo === nearSide)
                return { start: start * scale, length: scaled };
            if (snapTo === farSide)
                return { start: I - scaled - (E - (start + length)) * scale, length: scaled };
            return { start: start * scale, length: I - start * scale - (E - (start + length)) * scale };
        case 'K4GUI_elastic':
            var elasticStart = I * start / E;
            return { start: elasticStart, length: I * (start + length) / E - elasticStart };
        default:
            return { start: start, length: scaled };
        }
    }

    Importer.createElementsInLayout = function (layout, elements, container, callbacks) {
        this.createElementsInGroup(layout, layout, elements, container, callbacks, function () {
            callbacks.onLayoutLoaded(layout);
        });
    };

    // Strictly one after the other. Each import's completion only queues the
    // next step, and one loop per layout runs the queue: a completion that
    // comes at once (most do) returns before the next element starts, so
    // neither a long list nor deeply nested groups deepen the stack. A
    // completion that comes later (an asset loaded) starts the loop again.
    function runImportStep(layout, step) {
        var steps = layout.k4_importSteps || (layout.k4_importSteps = { queue: [], running: false });
        steps.queue.push(step);
        if (steps.running)
            return;
        steps.running = true;
        try {
            while (steps.queue.length)
                steps.queue.shift()();
        } finally {
            steps.running = false;
        }
    }

    Importer.createElementsInGroup = function (layout, parent, elements, container, callbacks, done) {
        var self = this;
        var list = Array.isArray(elements) ? elements : [];
        var importAt = function (index) {
            if (index >= list.length) {
                if (done)
                    done();
                return;
            }
            var completed = false;
            self.parseMiscParameters(list[index]);
            self.importElementInGroup(layout, parent, list[index], container, callbacks, function (node, name, id) {
                if (completed)
                    return;
                completed = true;
                layout.addElement(node, name, id);
                parent.addChild(node);
                callbacks.onElementCreated(layout.name, node, name, id);
                runImportStep(layout, function () { importAt(index + 1); });
            });
        };
        runImportStep(layout, function () { importAt(0); });
    };

    // An importer that throws would leave the layout unfinished, so its
    // element becomes a placeholder and the import goes on.
    Importer.importElementInGroup = function (layout, parent, element, container, callbacks, completion) {
        var className = element['class'];
        var importer = this.findImporterForClass(className, container)
            || callbacks.provideImporterFunctionForClass(layout.name, className);
        if (!importer) {
            console.log(PREFIX + 'The class ' + className + ' of the element ' + element.name
                + ' was not found; a placeholder takes its place.');
            importer = this.createMissingClassImporterElement;
        }
        var rect = this.calculateDesiredRectForElement(element, parent);
        var completed = false;
        var complete = function (node, name, id) {
            completed = true;
            completion(node, name, id);
        };
        try {
            importer(layout, element, rect, callbacks, complete);
        } catch (error) {
            console.log(PREFIX + 'The element ' + element.name + ' of class ' + className + ' failed to import: '
                + (error && error.message !== undefined ? error.message : error));
            if (!completed)
                this.createMissingClassImporterElement(layout, element, rect, callbacks, complete);
        }
    };

    Importer.parseMiscParameters = function (element) {
        if (!element || typeof element.misc !== 'string')
            return;
        try {
            element.misc = JSON.parse(element.misc);
        } catch (error) {
            console.log('K4GImporter WARNING: The misc field could not be imported as a JSON string.');
        }
    };

    Importer.createErrorRectangle = function (fill, line, rect) {
        var graphics = new PIXI.Graphics();
        graphics.lineStyle(2, line);
        graphics.beginFill(fill);
        graphics.drawRect(0, 0, rect.width, rect.height);
        graphics.endFill();
        graphics.position.set(rect.x, rect.y);
        return graphics;
    };

    Importer.createMissingClassImporterElement = function (layout, element, rect, callbacks, completion) {
        completion(Importer.createErrorRectangle(MISSING_CLASS.fill, MISSING_CLASS.line, rect), element.name, element.id);
    };

    Importer.createMissingAssetImporterElement = function (layout, element, rect, callbacks, completion) {
        completion(Importer.createErrorRectangle(MISSING_ASSET.fill, MISSING_ASSET.line, rect), element.name, element.id);
    };

    // The atlas frame an element names (its id, else its name, + ".png"), or
    // none with the error logged.
    Importer.frameForElement = function (element) {
        var frameName = (element.id || element.name) + '.png';
        var texture = PIXI.TextureCache[frameName];
        if (!texture) {
            console.log('ERROR: The frame name "' + frameName
                + '" was not loaded. Make sure the frame is available in a loaded texture atlas!');
            return null;
        }
        return texture;
    };

    // A group of the given class carries what its children are placed by.
    Importer.createGroupInstance = function (cls, layout, element, rect, callbacks, completion) {
        var node = new cls();
        var design = element.rect || {};
        node.preferredScale = layout.preferredScale;
        node.exportRect = new PIXI.Rectangle(design.x || 0, design.y || 0, design.width || 0, design.height || 0);
        node.importRect = rect.clone();
        node.position.set(rect.x, rect.y);
        var finish = function () { completion(node, element.name, element.id); };
        if (Array.isArray(element.children) && element.children.length)
            this.createElementsInGroup(layout, node, element.children, layout.classContainer, callbacks, finish);
        else
            finish();
    };

    Importer.createSpriteInstance = function (layout, element, rect, callbacks, completion) {
        var texture = Importer.frameForElement(element);
        if (!texture) {
            Importer.createMissingAssetImporterElement(layout, element, rect, callbacks, completion);
            return;
        }
        var sprite = new PIXI.Sprite(texture);
        var misc = element.misc || {};
        if (misc.arbitraryScale === true) {
            sprite.width = rect.width;
            sprite.height = rect.height;
        } else {
            var scale = Math.min(rect.width / sprite.width, rect.height / sprite.height);
            sprite.scale.set(scale, scale);
            sprite.width = Math.floor(sprite.width);
            sprite.height = Math.floor(sprite.height);
        }
        sprite.anchor.set(0.5, 0.5);
        sprite.position.set(rect.x + Math.floor(sprite.width / 2), rect.y + Math.floor(sprite.height / 2));
        completion(sprite, element.name, element.id);
    };

    K4GUI.Importer = Importer;

    PIXI.DisplayObjectContainer.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        Importer.createGroupInstance(PIXI.DisplayObjectContainer, layout, element, rect, callbacks, completion);
    };
    K4.Node.createK4GUIInstance = function (layout, element, rect, callbacks, completion) {
        Importer.createGroupInstance(K4.Node, layout, element, rect, callbacks, completion);
    };
    PIXI.Sprite.createK4GUIInstance = Importer.createSpriteInstance;
}(this));
