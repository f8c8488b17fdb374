// The ladder the hero starts on: while endless it grows upwards without end
// as it scrolls, shedding the pieces that leave the bottom of the screen;
// capping it gives it a mark, two more rungs and a top cap, after which it
// moves like any other ladder.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};
    var K4 = global.K4;

    Tiku.EndlessLadder = function (scale, screenHeight) {
        K4.Node.call(this);
        this.m_endless = true;
        this.m_scale = scale;
        this.m_screenHeight = screenHeight;
        while (this.height <= screenHeight)
            this.addSegment(Tiku.Ladder.randomMiddleSegmentName(), Math.floor(this.height));
    };

    Tiku.EndlessLadder.prototype = Object.create(K4.Node.prototype);
    Tiku.EndlessLadder.prototype.constructor = Tiku.EndlessLadder;

    Tiku.EndlessLadder.prototype.addSegment = function (frameName, y) {
        return Tiku.Ladder.addSegment(this, frameName, this.m_scale, y);
    };

    // Adds a scaled piece of the frame just above the current top.
    Tiku.EndlessLadder.prototype.addSegmentOnTop = function (frameName) {
        var top = this.getLocalBounds().y;
        var segment = this.addSegment(frameName, 0);
        segment.position.y = top - Math.floor(segment.height);
        return segment;
    };

    Tiku.EndlessLadder.prototype.fillToScreenTop = function () {
        while (this.position.y + this.getLocalBounds().y > 0)
            this.addSegmentOnTop(Tiku.Ladder.randomMiddleSegmentName());
    };

    Object.defineProperty(Tiku.EndlessLadder.prototype, 'endless', {
        get: function () { return this.m_endless; },
        set: function (endless) {
            this.m_endless = endless;
            if (endless) {
                this.fillToScreenTop();
                return;
            }
            this.addSegmentOnTop(Tiku.Ladder.markSegmentName);
            this.addSegmentOnTop(Tiku.Ladder.randomMiddleSegmentName());
            this.addSegmentOnTop(Tiku.Ladder.randomMiddleSegmentName());
            this.addSegmentOnTop(Tiku.Ladder.topCapName);
            // The origin becomes the top of the cap without anything moving
            // on the screen.
            var top = this.getLocalBounds().y;
            for (var i = 0; i < this.children.length; ++i)
                this.children[i].position.y -= top;
            this.position.y += top;
        }
    });

    Tiku.EndlessLadder.prototype.moveBy = function (dx, dy) {
        if (!this.m_endless) {
            this.position.x += dx;
            this.position.y += dy;
            return;
        }
        for (var i = this.children.length - 1; i >= 0; --i) {
            var segment = this.children[i];
            segment.position.x += dx;
            segment.position.y += dy;
            if (segment.position.y + this.position.y > this.m_screenHeight)
                this.removeChild(segment);
        }
        this.fillToScreenTop();
    };

    Tiku.EndlessLadder.prototype.recycle = function () {
        Tiku.Ladder.recycleSegmentsOf(this);
    };
}(this));
