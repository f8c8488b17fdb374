/*
 * Tests the script binding of the 2D canvas context by running script through eval and checking
 * what it reads back, the native context behind it, and the device pixels it draws. The tests
 * cover enumerated properties, font text, numbers and styles, calls with too few arguments, which
 * members make the context the view's current rendering context, the canvas a context points back
 * to, contexts made by new, the isPointInPath warning, text metrics and the arc direction
 * argument. Each parameterized suite has a name function that labels its instances by case.
 */
#include "canvas/2d/QZBindingCanvasContext2DTestSupport.h"

#include "canvas/2d/QZPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace bind2dtest;

namespace {

// Each test starts from the base fixture's view and screen canvas, plus an offscreen 32 x 32
// canvas `c` whose context is the script variable `cCtx`.
class QZBindingCanvasContext2DTest : public Binding2DFixture {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because makeCanvas evaluates script in the view it
        // builds.
        Binding2DFixture::SetUp();
        // At 32 x 32, the digest's probe pixel (4, 4) and the arc test's circle (centre 16, radius
        // 10) both lie inside the canvas.
        makeCanvas("c", 32, 32);
    }
};

// ---- Enumerated names ------------------------------------------------------------

struct EnumCase {
    // The script name of the property, which also serves as the test-instance name through
    // enumName.
    const char* property;
    // The first entry must be the property's initial value, and the last is the value that the
    // rejected assignments must leave in place; the list must not be empty, since front(), back()
    // and upper[0] are read.
    std::vector<const char*> names;
};

std::string enumName(const ::testing::TestParamInfo<EnumCase>& info)
{
    return info.param.property;
}

class EnumerationTest : public QZBindingCanvasContext2DTest, public ::testing::WithParamInterface<EnumCase> {};

TEST_P(EnumerationTest, EveryNameRoundTripsAndUnknownTextsChangeNothing)
{
    const EnumCase& param = GetParam();
    const std::string property = std::string("cCtx.") + param.property;
    // This check only holds if the first listed name is the context's default.
    EXPECT_EQ(eval(property), param.names.front()) << "initial value";
    for (const char* name : param.names) {
        eval(property + " = '" + name + "';");
        EXPECT_EQ(eval(property), name);
    }
    // The last name stays assigned, so each rejected value must read back as it; for lineCap that
    // is "square", and its capitalised form is "Square".
    const std::string last = param.names.back();
    std::string upper = last;
    // Capitalising only the first letter checks that matching is case-sensitive; the cast to
    // unsigned char keeps toupper defined for any char value.
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    // Rejected texts are the capitalised name, an unknown name, the name with a trailing space,
    // and the empty string.
    for (const std::string& bogus : {upper, std::string("no-such-name"), last + " ", std::string("")}) {
        eval(property + " = '" + bogus + "';");
        EXPECT_EQ(eval(property), last) << "after '" << bogus << "'";
    }
    // A number rather than a string must also leave the value unchanged.
    eval(property + " = 7;");
    EXPECT_EQ(eval(property), last);
}

// The order of each list matters: the first entry is checked as the default, and the positions are
// what NamesReachTheStateAsTheirPositions reads in the native state.
INSTANTIATE_TEST_SUITE_P(
    Names, EnumerationTest,
    ::testing::Values(EnumCase{"globalCompositeOperation",
                               {"source-over", "lighter", "darker", "destination-out", "destination-over",
                                "source-atop", "xor", "copy", "source-in", "destination-in", "source-out",
                                "destination-atop"}},
                      EnumCase{"lineCap", {"butt", "round", "square"}},
                      EnumCase{"lineJoin", {"miter", "bevel", "round"}},
                      EnumCase{"textAlign", {"start", "end", "left", "center", "right"}},
                      EnumCase{"textBaseline", {"alphabetic", "middle", "top", "hanging", "bottom", "ideographic"}}),
    enumName);

// Native state stores each name as its position in the lists above: 'square' is 2 of
// butt/round/square, 'bevel' is 1 of miter/bevel/round, 'center' is 3 and 'ideographic' is 5.
TEST_F(QZBindingCanvasContext2DTest, NamesReachTheStateAsTheirPositions)
{
    std::shared_ptr<QZCanvasContext2D> context = native("cCtx");
    ASSERT_NE(context, nullptr);
    eval("cCtx.globalCompositeOperation = 'destination-atop'; cCtx.lineCap = 'square'; cCtx.lineJoin = 'bevel';"
         "cCtx.textAlign = 'center'; cCtx.textBaseline = 'ideographic';");
    EXPECT_EQ(context->globalCompositeOperation(), kQZCompositeOpDestinationAtop);
    EXPECT_EQ(context->state()->lineCap, 2);
    EXPECT_EQ(context->state()->lineJoin, 1);
    EXPECT_EQ(context->state()->textAlign, 3);
    EXPECT_EQ(context->state()->textBaseline, 5);
    // The capitalised 'Lighter' is rejected, so the earlier 'destination-atop' remains.
    eval("cCtx.globalCompositeOperation = 'Lighter';");
    EXPECT_EQ(eval("cCtx.globalCompositeOperation"), "destination-atop");
    eval("cCtx.lineCap = 'round'; cCtx.lineJoin = 'round'; cCtx.textBaseline = 'top';");
    EXPECT_EQ(eval("cCtx.lineCap + ' ' + cCtx.lineJoin + ' ' + cCtx.textBaseline"), "round round top");
}

// ---- Font text -------------------------------------------------------------------

TEST_F(QZBindingCanvasContext2DTest, FontTextSetsTheDescriptorOrOnlyTheSize)
{
    // The text read back is a whole-pixel size followed by the family; a weight such as bold does
    // not appear in it.
    EXPECT_EQ(eval("cCtx.font"), "10px Helvetica");
    eval("cCtx.font = 'bold 12pt Arial';");
    // Twelve points are read back as 16 pixels (12 × 4 / 3).
    EXPECT_EQ(eval("cCtx.font"), "16px Arial");
    eval("cCtx.font = '12px NoSuchFamilyAnywhere';");
    // An unknown family changes only the size; the previous family, Arial, stays.
    EXPECT_EQ(eval("cCtx.font"), "12px Arial");
    eval("cCtx.font = 'bold';");
    // Text with no size changes nothing.
    EXPECT_EQ(eval("cCtx.font"), "12px Arial");
    eval("cCtx.font = '0px NoSuchFamilyAnywhere';");
    // A zero size is ignored entirely, family included.
    EXPECT_EQ(eval("cCtx.font"), "12px Arial");
    eval("cCtx.font = '1e999px Arial';");
    // 1e999 is not finite as a double, so the whole assignment is ignored.
    EXPECT_EQ(eval("cCtx.font"), "12px Arial");
    eval("cCtx.font = '17.9px Arial';");
    // The text truncates 17.9 to 17, while the native font keeps the exact size, checked on the
    // next line.
    EXPECT_EQ(eval("cCtx.font"), "17px Arial");
    EXPECT_FLOAT_EQ(native("cCtx")->font()->size(), 17.9f);
}

// ---- Numbers and styles ----------------------------------------------------------

struct AlphaCase {
    // The suffix of the test-instance name.
    const char* name;
    // Script text assigned to globalAlpha, so it can be a number, a quoted string or an
    // identifier.
    const char* value;
    double expected;
};

std::string alphaName(const ::testing::TestParamInfo<AlphaCase>& info)
{
    return info.param.name;
}

class GlobalAlphaTest : public QZBindingCanvasContext2DTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(GlobalAlphaTest, IsClampedAndNonFiniteValuesAreIgnored)
{
    // Setting 0.5 first makes an ignored assignment read back as 0.5, which differs from the
    // default of 1.
    eval("cCtx.globalAlpha = 0.5;");
    eval(std::string("cCtx.globalAlpha = ") + GetParam().value + ";");
    EXPECT_DOUBLE_EQ(evalNumber("cCtx.globalAlpha"), GetParam().expected);
}

// Values above 1 clamp to 1 and below 0 to 0; NaN and both infinities are ignored, undefined reads
// back as 0, and the numeric string '0.75' is taken as its number.
INSTANTIATE_TEST_SUITE_P(Values, GlobalAlphaTest,
                         ::testing::Values(AlphaCase{"Quarter", "0.25", 0.25}, AlphaCase{"AboveOne", "2", 1},
                                           AlphaCase{"BelowZero", "-1", 0}, AlphaCase{"NaN", "NaN", 0.5},
                                           AlphaCase{"Infinity", "Infinity", 0.5},
                                           AlphaCase{"MinusInfinity", "-Infinity", 0.5},
                                           AlphaCase{"UndefinedIsZero", "undefined", 0},
                                           AlphaCase{"NumericText", "'0.75'", 0.75}),
                         alphaName);

TEST_F(QZBindingCanvasContext2DTest, FreshContextReadsItsDefaults)
{
    EXPECT_DOUBLE_EQ(evalNumber("cCtx.globalAlpha"), 1);
    EXPECT_DOUBLE_EQ(evalNumber("cCtx.lineWidth"), 1);
    EXPECT_DOUBLE_EQ(evalNumber("cCtx.miterLimit"), 10);
    EXPECT_EQ(eval("cCtx.fillStyle"), "rgba(0,0,0,1.000)");
    EXPECT_EQ(eval("cCtx.strokeStyle"), "rgba(0,0,0,1.000)");
    EXPECT_TRUE(evalBool("cCtx.imageSmoothingEnabled === true"));
    EXPECT_DOUBLE_EQ(evalNumber("cCtx.backingStorePixelRatio"), 1);
    // A retina canvas on the scale-2 screen reports a backing-store ratio of 2, while `c` reports
    // 1.
    makeCanvas("r", 8, 8, true);
    EXPECT_DOUBLE_EQ(evalNumber("rCtx.backingStorePixelRatio"), 2);
}

// lineWidth and miterLimit are not clamped (a miterLimit of 0.25 is kept), but non-finite values
// are ignored.
TEST_F(QZBindingCanvasContext2DTest, LineNumbersAreTakenAsTheyAre)
{
    eval("cCtx.lineWidth = 3.5; cCtx.miterLimit = 0.25;");
    EXPECT_DOUBLE_EQ(evalNumber("cCtx.lineWidth"), 3.5);
    EXPECT_DOUBLE_EQ(evalNumber("cCtx.miterLimit"), 0.25);
    eval("cCtx.lineWidth = NaN; cCtx.miterLimit = Infinity;");
    EXPECT_DOUBLE_EQ(evalNumber("cCtx.lineWidth"), 3.5);
    EXPECT_DOUBLE_EQ(evalNumber("cCtx.miterLimit"), 0.25);
}

TEST_F(QZBindingCanvasContext2DTest, FillStyleTakesColoursGradientsAndPatterns)
{
    eval("cCtx.fillStyle = '#ff0000';");
    EXPECT_EQ(eval("cCtx.fillStyle"), "rgba(255,0,0,1.000)");
    // A colour string leaves the context with no fill object.
    EXPECT_EQ(native("cCtx")->fillObject(), nullptr);

    eval("var g = cCtx.createLinearGradient(0, 0, 10, 0); g.addColorStop(0, 'red'); cCtx.fillStyle = g;");
    EXPECT_NE(native("cCtx")->fillObject(), nullptr);
    // Reading fillStyle back gives a different object than the assigned `g`, but that object is
    // still a CanvasGradient.
    EXPECT_TRUE(evalBool("cCtx.fillStyle !== g"));
    EXPECT_TRUE(evalBool("cCtx.fillStyle instanceof Quazel.CanvasGradient"));
    // The colour stays behind the gradient.
    EXPECT_EQ(native("cCtx")->state()->fillColor.r, 255);

    // Objects of other kinds leave the fill alone.
    eval("cCtx.fillStyle = {}; cCtx.fillStyle = new Quazel.CanvasGradient(); cCtx.fillStyle = new String('blue');");
    // The plain object, the gradient made by new and the String object each left the earlier
    // gradient in place.
    EXPECT_TRUE(evalBool("cCtx.fillStyle instanceof Quazel.CanvasGradient"));

    // The canvas can serve as its own pattern source.
    eval("cCtx.fillStyle = cCtx.createPattern(c, 'no-repeat');");
    EXPECT_TRUE(evalBool("cCtx.fillStyle instanceof Quazel.CanvasPattern"));

    eval("cCtx.fillStyle = 'rgba(0, 0, 255, 0.5)';");
    // A colour string clears the pattern object again.
    EXPECT_EQ(native("cCtx")->fillObject(), nullptr);
    // Only the prefix is checked, so the digits that encode the 0.5 alpha are not pinned down.
    EXPECT_EQ(eval("cCtx.fillStyle").rfind("rgba(0,0,255,0.", 0), 0u) << eval("cCtx.fillStyle");
}

TEST_F(QZBindingCanvasContext2DTest, StrokeStyleParsesEveryValueAsAColour)
{
    eval("cCtx.strokeStyle = '#00ff00';");
    EXPECT_EQ(eval("cCtx.strokeStyle"), "rgba(0,255,0,1.000)");
    // Assigning a gradient to strokeStyle yields a string, because strokeStyle parses every value
    // as a colour.
    eval("cCtx.strokeStyle = cCtx.createLinearGradient(0, 0, 1, 1);");
    EXPECT_EQ(eval("typeof cCtx.strokeStyle"), "string");
    // A stroke style never sets the fill object.
    EXPECT_EQ(native("cCtx")->fillObject(), nullptr);
}

// Style strings are remembered by value: a string collected while its
// colour was remembered, and a new one made where it lay, must not take the
// old colour.
TEST_F(QZBindingCanvasContext2DTest, StyleColoursFollowEachNewStringThroughCollections)
{
    // Makes `gc()` callable from script, so a collection runs between setting each style string
    // and reading it back.
    defineScriptGarbageCollector();
    // Sixty-four rounds, each with a fresh string; any style that reads back an older colour is
    // pushed onto `wrong`.
    eval("var wrong = [];"
         "for (var i = 0; i < 64; i++) {"
         "  cCtx.fillStyle = 'rgb(' + i + ',0,0)';"
         "  cCtx.strokeStyle = 'rgb(0,' + i + ',0)';"
         "  gc();"
         "  if (cCtx.fillStyle !== 'rgba(' + i + ',0,0,1.000)') wrong.push(cCtx.fillStyle);"
         "  if (cCtx.strokeStyle !== 'rgba(0,' + i + ',0,1.000)') wrong.push(cCtx.strokeStyle);"
         "}");
    // An empty join means that no round read back a stale colour.
    EXPECT_EQ(eval("wrong.join(' ')"), "");
    // A remembered string, then a gradient, then the string again.
    eval("var palette = ['#0000ff', '#ffffff']; cCtx.fillStyle = palette[0];"
         "cCtx.fillStyle = cCtx.createLinearGradient(0, 0, 1, 0); cCtx.fillStyle = palette[1];"
         "cCtx.fillStyle = palette[0];");
    // Assigning a remembered string after a gradient must drop the gradient object and restore
    // that string's colour.
    EXPECT_EQ(native("cCtx")->fillObject(), nullptr);
    EXPECT_EQ(eval("cCtx.fillStyle"), "rgba(0,0,255,1.000)");
}

TEST_F(QZBindingCanvasContext2DTest, ImageSmoothingFollowsTruthiness)
{
    // 0 is falsy and reads back as false; the non-empty string 'yes' is truthy and reads back as
    // true.
    eval("cCtx.imageSmoothingEnabled = 0;");
    EXPECT_EQ(eval("cCtx.imageSmoothingEnabled"), "false");
    eval("cCtx.imageSmoothingEnabled = 'yes';");
    EXPECT_EQ(eval("cCtx.imageSmoothingEnabled"), "true");
}

// ---- Argument counts ---------------------------------------------------------------

struct CountCase {
    const char* name;
    // The member call with one argument short of what it needs (none at all for rotate,
    // createPattern and measureText).
    const char* tooFew;
    // The same call with enough arguments, which must have a visible result.
    const char* enough;
};

std::string countName(const ::testing::TestParamInfo<CountCase>& info)
{
    return info.param.name;
}

class ArgumentCountTest : public QZBindingCanvasContext2DTest, public ::testing::WithParamInterface<CountCase> {
protected:
    // What a call can change: the transform, the path, the batch, the state
    // stack and a pixel.
    std::string digest()
    {
        std::shared_ptr<QZCanvasContext2D> context = native("cCtx");
        const QZAffineTransform& t = context->state()->transform;
        std::ostringstream out;
        // The digest holds the six transform entries, the count of finished subpaths and the point
        // count of the current one, the vertex-buffer index and draw-call count, the state-stack
        // index, and device pixel (4, 4); two equal digests mean the call changed none of these.
        out << t.a << "," << t.b << "," << t.c << "," << t.d << "," << t.tx << "," << t.ty << " path "
            << context->path()->paths().size() << "/" << context->path()->currentPath().points.size() << " batch "
            << context->vertexBufferIndex() << "/" << context->drawCallCount() << " state " << context->stateIndex()
            << " pixel " << describe(pixel("cCtx", 4, 4));
        return out.str();
    }
};

TEST_P(ArgumentCountTest, TooFewArgumentsDoNothing)
{
    // A canvas to draw, a pattern source and an image data to put.
    eval("var data = cCtx.createImageData(4, 4); cCtx.fillStyle = '#0000ff'; cCtx.font = '20px Arial';");
    // The setup line above prepares `data`, a blue fill and a 20px font, so the calls with enough
    // arguments have something to act on.
    const std::string before = digest();
    EXPECT_EQ(eval(std::string("cCtx.") + GetParam().tooFew), "undefined");
    // A short call must return undefined and also leave every part of the digest unchanged.
    EXPECT_EQ(digest(), before);
    const std::string result = eval(std::string("cCtx.") + GetParam().enough);
    // A call with enough arguments counts as working if it returns a value (measureText,
    // getImageData) or changes the digest (translate moves tx and ty).
    EXPECT_TRUE(result != "undefined" || digest() != before) << "the call with enough arguments did nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ArgumentCountTest,
    ::testing::Values(CountCase{"rotate", "rotate()", "rotate(1)"},
                      CountCase{"translate", "translate(5)", "translate(5, 5)"},
                      CountCase{"scale", "scale(2)", "scale(2, 2)"},
                      CountCase{"transform", "transform(1, 0, 0, 1, 5)", "transform(1, 0, 0, 1, 5, 5)"},
                      CountCase{"setTransform", "setTransform(1, 0, 0, 1, 5)", "setTransform(1, 0, 0, 1, 5, 5)"},
                      CountCase{"drawImage", "drawImage(c, 0)", "drawImage(c, 0, 0)"},
                      CountCase{"fillRect", "fillRect(0, 0, 10)", "fillRect(0, 0, 10, 10)"},
                      CountCase{"strokeRect", "strokeRect(0, 0, 10)", "strokeRect(2, 2, 5, 5)"},
                      CountCase{"clearRect", "clearRect(0, 0, 10)", "clearRect(0, 0, 10, 10)"},
                      CountCase{"getImageData", "getImageData(0, 0, 1)", "getImageData(0, 0, 1, 1)"},
                      CountCase{"getImageDataHD", "getImageDataHD(0, 0, 1)", "getImageDataHD(0, 0, 1, 1)"},
                      CountCase{"createImageData", "createImageData(1)", "createImageData(1, 1)"},
                      CountCase{"createImageDataHD", "createImageDataHD(1)", "createImageDataHD(1, 1)"},
                      CountCase{"putImageData", "putImageData(data, 0)", "putImageData(data, 0, 0)"},
                      CountCase{"putImageDataHD", "putImageDataHD(data, 0)", "putImageDataHD(data, 0, 0)"},
                      CountCase{"createLinearGradient", "createLinearGradient(0, 0, 1)",
                                "createLinearGradient(0, 0, 1, 1)"},
                      CountCase{"createRadialGradient", "createRadialGradient(0, 0, 1, 1, 1)",
                                "createRadialGradient(0, 0, 1, 1, 1, 2)"},
                      CountCase{"createPattern", "createPattern()", "createPattern(c)"},
                      CountCase{"moveTo", "moveTo(1)", "moveTo(1, 1)"},
                      CountCase{"lineTo", "lineTo(1)", "lineTo(1, 1)"},
                      CountCase{"rect", "rect(0, 0, 1)", "rect(0, 0, 1, 1)"},
                      CountCase{"bezierCurveTo", "bezierCurveTo(0, 0, 1, 1, 2)", "bezierCurveTo(0, 0, 1, 1, 2, 2)"},
                      CountCase{"quadraticCurveTo", "quadraticCurveTo(0, 0, 1)", "quadraticCurveTo(0, 0, 1, 1)"},
                      CountCase{"arcTo", "arcTo(0, 0, 1, 1)", "arcTo(0, 0, 1, 1, 1)"},
                      CountCase{"arc", "arc(5, 5, 2, 0)", "arc(5, 5, 2, 0, 3)"},
                      CountCase{"measureText", "measureText()", "measureText('a')"},
                      CountCase{"fillText", "fillText('W', 0)", "fillText('W', 0, 20)"},
                      CountCase{"strokeText", "strokeText('W', 0)", "strokeText('W', 0, 20)"}),
    countName);

TEST_F(QZBindingCanvasContext2DTest, FunctionsReturnUndefinedAndNeverThrow)
{
    // Calls with no arguments or with wrongly typed arguments (strings, objects, null, a number as
    // a pattern source) must each evaluate to undefined.
    for (const char* call : {"save()", "restore()", "beginPath()", "closePath()", "fill()", "stroke()", "clip()",
                             "resetClip()", "fillRect('a', {}, [], null)", "drawImage({}, 1, 2)",
                             "drawImage(null, 1, 2)", "putImageData({}, 1, 2)", "createPattern(42)"}) {
        EXPECT_EQ(eval(std::string("cCtx.") + call), "undefined") << call;
    }
}

// ---- Which members make the context current -----------------------------------

struct CurrentCase {
    // A member call or assignment, written after `cCtx.`.
    const char* call;
    // Whether that member must make `cCtx` the view's current rendering context.
    bool makesCurrent;
};

std::string currentName(const ::testing::TestParamInfo<CurrentCase>& info)
{
    // The name is the call text up to its first '(' or space, plus a suffix; for example "lineCap
    // = 'round'" gives lineCap_Recorded and "fill()" gives fill_Current.
    std::string name;
    for (const char* c = info.param.call; *c && *c != '(' && *c != ' '; ++c)
        name += *c;
    return name + (info.param.makesCurrent ? "_Current" : "_Recorded");
}

class CurrentContextTest : public QZBindingCanvasContext2DTest, public ::testing::WithParamInterface<CurrentCase> {};

TEST_P(CurrentContextTest, OnlyPixelWorkSwitchesContexts)
{
    // `data` and a saved state are prepared before the current context is cleared, so putImageData
    // has data and restore() has a state to pop.
    eval("var data = cCtx.createImageData(2, 2); cCtx.save();");
    // Clearing the current context means only the call under test can make `cCtx` current.
    view_->setCurrentRenderingContext(nullptr);
    eval(std::string("cCtx.") + GetParam().call);
    const bool isCurrent = view_->currentRenderingContext() == native("cCtx");
    EXPECT_EQ(isCurrent, GetParam().makesCurrent);
}

// Pixel work, compositing and smoothing changes, restore, clipping and reads make the context
// current; transforms, path building, save, factories, measureText and the other style setters
// only record state.
INSTANTIATE_TEST_SUITE_P(
    Members, CurrentContextTest,
    ::testing::Values(CurrentCase{"restore()", true}, CurrentCase{"globalCompositeOperation = 'copy'", true},
                      CurrentCase{"imageSmoothingEnabled = false", true}, CurrentCase{"drawImage(c, 0, 0)", true},
                      CurrentCase{"fillRect(0, 0, 1, 1)", true}, CurrentCase{"strokeRect(0, 0, 1, 1)", true},
                      CurrentCase{"clearRect(0, 0, 1, 1)", true}, CurrentCase{"getImageData(0, 0, 1, 1)", true},
                      CurrentCase{"getImageDataHD(0, 0, 1, 1)", true}, CurrentCase{"putImageData(data, 0, 0)", true},
                      CurrentCase{"putImageDataHD(data, 0, 0)", true}, CurrentCase{"fill()", true},
                      CurrentCase{"stroke()", true}, CurrentCase{"fillText('a', 0, 0)", true},
                      CurrentCase{"strokeText('a', 0, 0)", true}, CurrentCase{"clip()", true},
                      CurrentCase{"resetClip()", true}, CurrentCase{"save()", false},
                      CurrentCase{"rotate(1)", false}, CurrentCase{"translate(1, 1)", false},
                      CurrentCase{"setTransform(1, 0, 0, 1, 0, 0)", false}, CurrentCase{"beginPath()", false},
                      CurrentCase{"moveTo(1, 1)", false}, CurrentCase{"arc(1, 1, 1, 0, 1)", false},
                      CurrentCase{"measureText('abc')", false}, CurrentCase{"createImageData(1, 1)", false},
                      CurrentCase{"createLinearGradient(0, 0, 1, 1)", false},
                      CurrentCase{"lineCap = 'round'", false}, CurrentCase{"fillStyle = 'red'", false},
                      CurrentCase{"globalAlpha = 0.5", false}, CurrentCase{"font = '12px Arial'", false}),
    currentName);

// ---- Objects handed out and odd objects ------------------------------------------

TEST_F(QZBindingCanvasContext2DTest, CanvasIsTheCanvasThatMadeTheContext)
{
    // The link runs both ways: the context names its canvas, and getContext returns the same
    // context object.
    EXPECT_TRUE(evalBool("cCtx.canvas === c"));
    EXPECT_TRUE(evalBool("c.getContext('2d') === cCtx"));
    // A script that keeps only the context gets a live canvas or none.
    eval("var kept = (function () { var d = new Quazel.Canvas(); d.width = 8; return d.getContext('2d'); })();");
    // After each collection and tick, the kept context reports either its live canvas (width 8) or
    // none; fillRect on it must keep working in both cases.
    for (int i = 0; i < 3; ++i) {
        collectGarbage();
        tick();
        const std::string canvas = eval("kept.canvas === undefined ? 'gone' : String(kept.canvas.width)");
        EXPECT_TRUE(canvas == "gone" || canvas == "8") << canvas;
        eval("kept.fillRect(0, 0, 1, 1);");
    }
}

// The canvas is read back through the engine's own weak reference: a
// script that changes WeakRef afterwards, or hides it while getContext
// runs, does not change what `canvas` answers.
TEST_F(QZBindingCanvasContext2DTest, CanvasIgnoresWhatScriptsDoToWeakRef)
{
    // Even with deref replaced so that it returns 42, `canvas` still answers `c`.
    eval("var realDeref = WeakRef.prototype.deref; WeakRef.prototype.deref = function () { return 42; };");
    EXPECT_TRUE(evalBool("cCtx.canvas === c"));
    eval("WeakRef.prototype.deref = realDeref;");

    // The toString of the argument removes WeakRef while getContext is running; the context must
    // still name `e`, and still does after a collection.
    eval("var savedWeakRef = WeakRef; var e = new Quazel.Canvas();"
         "var eCtx = e.getContext({ toString: function () { WeakRef = undefined; return '2d'; } });"
         "WeakRef = savedWeakRef;");
    EXPECT_TRUE(evalBool("eCtx.canvas === e"));
    collectGarbage();
    EXPECT_TRUE(evalBool("eCtx.canvas === e"));

    // Tampered with before getContext runs: the context still knows its canvas.
    eval("WeakRef.prototype.deref = function () { return 42; };"
         "var f = new Quazel.Canvas(); var fCtx = f.getContext('2d');");
    // Even with deref replaced before getContext runs, the new context still names its canvas `f`.
    EXPECT_TRUE(evalBool("fCtx.canvas === f"));
    // The global WeakRef is removed outright before getContext; the context still names its canvas
    // `g`.
    eval("WeakRef = undefined; var g = new Quazel.Canvas(); var gCtx = g.getContext('2d');");
    EXPECT_TRUE(evalBool("gCtx.canvas === g"));
    // ...and a canvas collected while its context lives is not handed out.
    eval("g = null;");
    collectGarbage();
    // Loose equality accepts either null or undefined once `g` has been collected.
    EXPECT_TRUE(evalBool("gCtx.canvas == null"));
}

TEST_F(QZBindingCanvasContext2DTest, AContextMadeByNewDoesNothing)
{
    // A context made by new has no canvas behind it, so every listed read and call gives
    // undefined.
    eval("var loose = new Quazel.CanvasContext2D();");
    for (const char* expression :
         {"loose.fillRect(0, 0, 1, 1)", "loose.globalAlpha", "loose.canvas", "loose.font", "loose.fillStyle",
          "loose.lineCap", "loose.getImageData(0, 0, 1, 1)", "loose.createImageData(1, 1)",
          "loose.measureText('a')", "loose.drawImage(c, 0, 0)", "loose.createPattern(c)"}) {
        EXPECT_EQ(eval(expression), "undefined") << expression;
    }
    // Setters on it are ignored, so globalAlpha still reads as undefined afterwards.
    eval("loose.globalAlpha = 0.5; loose.font = '12px Arial'; loose.lineCap = 'round';");
    EXPECT_EQ(eval("loose.globalAlpha"), "undefined");
}

TEST_F(QZBindingCanvasContext2DTest, IsPointInPathWarnsOnceForAllContexts)
{
    makeCanvas("d", 8, 8);
    // isPointInPath returns undefined on every call, whether the arguments are missing or not.
    EXPECT_EQ(eval("cCtx.isPointInPath(1, 2)"), "undefined");
    EXPECT_EQ(eval("dCtx.isPointInPath(1, 2)"), "undefined");
    EXPECT_EQ(eval("cCtx.isPointInPath()"), "undefined");
    // Three calls on two contexts log the warning only once in total.
    EXPECT_EQ(loggedCount("Warning: method isPointInPath is not yet implemented!"), 1u) << logText();
}

TEST_F(QZBindingCanvasContext2DTest, MeasureTextGivesReadOnlyTextMetrics)
{
    eval("cCtx.font = '20px Arial'; var m = cCtx.measureText('Hello');");
    EXPECT_TRUE(evalBool("m instanceof Quazel.TextMetrics"));
    EXPECT_GT(evalNumber("m.width"), 0);
    EXPECT_GE(evalNumber("m.actualBoundingBoxAscent"), 0);
    EXPECT_GE(evalNumber("m.actualBoundingBoxDescent"), 0);
    const double width = evalNumber("m.width");
    // width is read-only, so the assignment is ignored.
    eval("m.width = 1;");
    EXPECT_DOUBLE_EQ(evalNumber("m.width"), width);
    // The single letter 'H' must be narrower than 'Hello' in the same font.
    EXPECT_LT(evalNumber("cCtx.measureText('H').width"), width);
    EXPECT_DOUBLE_EQ(evalNumber("cCtx.measureText('').width"), 0);
}

TEST_F(QZBindingCanvasContext2DTest, ArcDirectionIsATruncatedNumber)
{
    // Anticlockwise from 0 to 1 radian goes the long way round: its points
    // reach the far side of the circle (x well below the centre).
    struct Case {
        // The text appended after the fifth arc argument: empty, or the sixth argument with its
        // leading comma.
        const char* arguments;
        // Whether the arc must take the long way round, which counts as anticlockwise.
        bool longWay;
    };
    // Truthy values whose integer part is not zero (true, 1, -2) choose anticlockwise; 0.5, false,
    // NaN and a missing argument count as 0.
    for (const Case& test : {Case{"", false}, Case{", true", true}, Case{", 1", true}, Case{", 0.5", false},
                             Case{", false", false}, Case{", -2", true}, Case{", NaN", false}}) {
        // beginPath drops the previous case's points before this arc is added.
        eval(std::string("cCtx.beginPath(); cCtx.arc(16, 16, 10, 0, 1") + test.arguments + ");");
        std::shared_ptr<QZCanvasContext2D> context = native("cCtx");
        // 100 is larger than any point on the 32-pixel canvas, so any point lowers it.
        float minX = 100;
        // Points may sit in finished subpaths or in the current one, so both are scanned.
        for (const QZSubpath& subpath : context->path()->paths())
            for (QZVector2 p : subpath.points)
                minX = std::min(minX, p.x);
        for (QZVector2 p : context->path()->currentPath().points)
            minX = std::min(minX, p.x);
        // The short arc stays at x of 16 + 10·cos 1, about 21.4 or more; the long way passes x = 6
        // at angle π, so a threshold of 10 separates the two cases.
        EXPECT_EQ(minX < 10, test.longWay) << "arguments '" << test.arguments << "' min x " << minX;
    }
}

} // namespace
