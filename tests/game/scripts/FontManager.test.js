// Fonts loaded from files through the host's request object and parsed by
// opentype.js.
var fonts = K4TTF.FontManager;

test('LoadsARealFontFile', function (t) {
    fonts.loadFont('fonts/test.otf', t.step(function (error, font) {
        t.eq(error, null, 'no error');
        t.ok(font && font.unitsPerEm > 0, 'a parsed font');
        t.ok(font.tables.head.xMax > font.tables.head.xMin, 'head table');
        t.ok(font.tables.os2.sTypoAscender > 0, 'OS/2 table');
        t.ok(font.stringToGlyphs('Tiku 42').every(function (g) { return g.advanceWidth > 0; }), 'glyphs with advances');
        t.eq(fonts.fontCache['fonts/test.otf'] === font, true, 'cached by path');
        var again = null;
        fonts.loadFont('fonts/test.otf', function (e, cached) { again = cached; });
        t.eq(again === font, true, 'a cached font is handed over at once');
        fonts.unloadFont('fonts/test.otf');
        t.eq('fonts/test.otf' in fonts.fontCache, false, 'unloaded');
        t.done();
    }));
    t.async();
});

test('MissingAndBrokenFilesReportAnError', function (t) {
    var results = [];
    function record(error, font) { results.push([!!error, font === undefined]); }
    fonts.loadFont('fonts/none.otf', record);
    fonts.loadFont('fonts/broken.otf', record);
    t.waitFor(function () { return results.length === 2; }, function () {
        t.eq(results, [[true, true], [true, true]], 'the callback runs with an error');
        t.eq(Object.keys(fonts.fontCache), [], 'nothing cached');
        t.ok(t.logLines().some(function (line) { return line.indexOf('fonts/none.otf') !== -1; }), 'logged');
        fonts.loadFont('fonts/none.otf');
        t.done();
    });
});
