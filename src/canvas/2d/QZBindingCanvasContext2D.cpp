/*
 * Exposes a native 2D rendering context to scripts as the CanvasContext2D object: each member
 * converts its script arguments and forwards to the QZCanvasContext2D the binding holds.
 * Enumerated state (composite operation, caps, joins, text alignment and baseline) travels as
 * strings matched against name tables whose positions are the native values. Plain calls go
 * through the `_row` template, which derives argument conversion from the member-function
 * signature; styles, drawImage, image data, gradients, patterns and measureText are written out by
 * hand. `_row`, drawImage, getImageData and putImageData convert their arguments before
 * makeCurrent, since converting can run script that switches the view's current context. The
 * canvas's script object is reached only through a weak reference, set up between initWithCanvas
 * and createWithJSObject.
 */
#include "canvas/2d/QZBindingCanvasContext2D.h"

#include "canvas/2d/QZBindingCanvasGradient.h"
#include "canvas/2d/QZBindingCanvasPattern.h"
#include "canvas/2d/QZBindingTextMetrics.h"
#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/2d/QZCanvasGradient.h"
#include "canvas/2d/QZCanvasPattern.h"
#include "canvas/QZBindingImageData.h"
#include "canvas/QZColor.h"
#include "canvas/QZImageData.h"
#include "canvas/texture/QZDrawable.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/text/QZFontDescriptor.h"
#include "canvas/text/QZFontText.h"
#include "host/QZJavaScriptView.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"

#include "platform/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

namespace {

// The script names of the enumerated state values; a value is its position.
constexpr std::array<const char*, 12> kCompositeOperationNames = {
    "source-over", "lighter",  "darker", "destination-out", "destination-over", "source-atop",
    "xor",         "copy",     "source-in", "destination-in", "source-out",     "destination-atop",
};
// Positions are the int32 values kept in the context state, so "round" is cap 1 here but join 2 in
// the next table.
constexpr std::array<const char*, 3> kLineCapNames = {"butt", "round", "square"};
constexpr std::array<const char*, 3> kLineJoinNames = {"miter", "bevel", "round"};
constexpr std::array<const char*, 5> kTextAlignNames = {"start", "end", "left", "center", "right"};
constexpr std::array<const char*, 6> kTextBaselineNames = {"alphabetic", "middle",  "top",
                                                           "hanging",    "bottom", "ideographic"};

// Keeps the table and the native enum the same length, so a position found in the table always
// casts to a valid QZCompositeOp in the setter.
static_assert(kCompositeOperationNames.size() == kQZCompositeOpCount);

// Linear search over at most twelve names; the first exact match wins, and names within a table
// differ, so each name maps to one value.
template <size_t N>
std::optional<int32_t> valueOfName(const std::array<const char*, N>& names, std::string_view name)
{
    for (size_t i = 0; i < N; ++i) {
        if (name == names[i])
            return static_cast<int32_t>(i);
    }
    // No match, including a different case or surrounding spaces, gives no value; callers then
    // leave the state unchanged.
    return std::nullopt;
}

// The reverse of valueOfName, producing a script string for the getters.
template <size_t N>
JSValueRef nameOfValue(JSContextRef ctx, const std::array<const char*, N>& names, int32_t value)
{
    // A negative value wraps to a large unsigned index, so -1 and any value past the end both read
    // the first name (for example "butt" for caps).
    const auto index = static_cast<uint32_t>(value);
    return stringToScriptValue(ctx, index < N ? names[index] : names[0]);
}

// The value's text matched against the names: whole text, exact case.
template <size_t N>
std::optional<int32_t> valueOfScriptName(JSContextRef ctx, const std::array<const char*, N>& names, JSValueRef value)
{
    // A value that cannot be converted to text counts as no match, just like unknown text.
    const std::optional<std::string> text = scriptValueToString(ctx, value);
    if (!text)
        return std::nullopt;
    return valueOfName(names, *text);
}

float floatArgument(JSContextRef ctx, JSValueRef value)
{
    // Every numeric argument in this file goes through QZCheckedFloat or QZCheckedInteger rather
    // than a bare cast of the script double.
    return QZCheckedFloat(scriptValueToNumberFast(ctx, value));
}

int32_t integerArgument(JSContextRef ctx, JSValueRef value)
{
    return QZCheckedInteger<int32_t>(scriptValueToNumberFast(ctx, value));
}

// How a row reads each parameter type from a script argument. Optional
// ones give their default when the argument is missing.
template <typename T>
struct RowArgument;

template <>
struct RowArgument<float> {
    // Required: `_row` has already checked that argc covers every non-optional parameter, so
    // `from` reads argv without its own bounds check.
    static constexpr bool optional = false;
    static float from(JSContextRef ctx, JSValueRef value) { return floatArgument(ctx, value); }
};

template <>
struct RowArgument<std::string> {
    static constexpr bool optional = false;
    // Text that cannot be converted becomes empty text, so fillText still runs, drawing an empty
    // string.
    static std::string from(JSContextRef ctx, JSValueRef value) { return scriptValueToString(ctx, value).value_or(""); }
};

// fill(rule) and clip(rule): even-odd only for the exact text.
template <>
struct RowArgument<QZFillRule> {
    // Any text other than exactly "evenodd", a non-string included, falls back to non-zero.
    static constexpr bool optional = true;
    static QZFillRule missing() { return QZFillRule::NonZero; }
    static QZFillRule from(JSContextRef ctx, JSValueRef value)
    {
        return scriptValueToString(ctx, value).value_or("") == "evenodd" ? QZFillRule::EvenOdd : QZFillRule::NonZero;
    }
};

// arc's direction is a number: true counts as 1, a missing one as 0.
template <>
struct RowArgument<bool> {
    // A missing direction gives false; any present value whose integer conversion is non-zero
    // gives true.
    static constexpr bool optional = true;
    static bool missing() { return false; }
    static bool from(JSContextRef ctx, JSValueRef value) { return integerArgument(ctx, value) != 0; }
};

// Optional types check the bound here; for non-optional ones the caller's argc check is the only
// guard, which covers every index only while optional parameters come after all required ones.
template <typename T>
T rowArgument(JSContextRef ctx, size_t argc, const JSValueRef argv[], size_t index)
{
    if constexpr (RowArgument<T>::optional) {
        if (index >= argc)
            return RowArgument<T>::missing();
    }
    return RowArgument<T>::from(ctx, argv[index]);
}

// Only the specialisation below is defined, so a `_row` whose Method is not a void member of
// QZCanvasContext2D fails to compile.
template <typename Method>
struct RowSignature;

template <typename... P>
struct RowSignature<void (QZCanvasContext2D::*)(P...)> {
    using Arguments = std::tuple<std::decay_t<P>...>;
    // Counts the non-optional parameters: a method taking five floats and a bool needs 5
    // arguments; one taking only a QZFillRule needs 0.
    static constexpr size_t required = (size_t{!RowArgument<std::decay_t<P>>::optional} + ... + 0);

    // Braced initialisation converts left to right, as scripts expect.
    template <size_t... I>
    // (Members without parameters leave the three unused.)
    static Arguments convert([[maybe_unused]] JSContextRef ctx, [[maybe_unused]] size_t argc,
                             [[maybe_unused]] const JSValueRef argv[], std::index_sequence<I...>)
    {
        return Arguments{rowArgument<std::decay_t<P>>(ctx, argc, argv, I)...};
    }
    static Arguments convert(JSContextRef ctx, size_t argc, const JSValueRef argv[])
    {
        // The index sequence has one entry per parameter, so a parameterless method yields an
        // empty tuple and reads no argument.
        return convert(ctx, argc, argv, std::index_sequence_for<P...>{});
    }
};

// The overloads rows call: text comes as UTF-8.
using TextCall = void (QZCanvasContext2D::*)(const std::string&, float, float);
// Typed constants pick one overload out of each overloaded name, so `decltype(Method)` in `_row`
// names one concrete signature.
constexpr TextCall kFillText = &QZCanvasContext2D::fillText;
constexpr TextCall kStrokeText = &QZCanvasContext2D::strokeText;
using FillCall = void (QZCanvasContext2D::*)(QZFillRule);
constexpr FillCall kFill = &QZCanvasContext2D::fill;
constexpr FillCall kClip = &QZCanvasContext2D::clip;

// The texture of an image, canvas or image data value; none for anything
// else.
std::shared_ptr<QZTexture> textureOfValue(JSContextRef ctx, JSValueRef value)
{
    // Only bindings that are QZDrawable give a texture; plain numbers, strings, other bindings and
    // a null drawable texture all come back null.
    auto* drawable = dynamic_cast<QZDrawable*>(QZBindingBase::fromValue(ctx, value));
    return drawable ? drawable->texture() : nullptr;
}

} // namespace

// ---- Life ----------------------------------------------------------------------

void QZBindingCanvasContext2D::initWithCanvas(JSObjectRef canvas, std::shared_ptr<QZCanvasContext2D> renderingContext)
{
    // Records the rendering context now; the canvas is held only until createWithJSObject moves it
    // into the weak reference.
    QZBindingBase::initWithContext(nullptr, 0, nullptr);
    renderingContext_ = std::move(renderingContext);
    pendingCanvas_ = canvas;
}

// The pending canvas is read and cleared in one step, so a later call finds nothing and cannot
// watch a second canvas.
void QZBindingCanvasContext2D::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingBase::createWithJSObject(object, view);
    JSObjectRef canvas = pendingCanvas_;
    pendingCanvas_ = nullptr;
    // Without a canvas or a view the weak reference stays empty.
    if (!canvas || !view)
        return;
    // A weak reference: holding the canvas from here would make the canvas
    // and this object (which the canvas keeps) keep each other for ever.
    canvas_.watch(view->jsGlobalContext(), canvas);
}

// The weak reference and the colour cache are released through scriptContext(), so both run before
// the base class detaches; dropping renderingContext_ then turns every member into a no-op.
void QZBindingCanvasContext2D::detachFromScriptObject()
{
    canvas_.clear(scriptContext());
    styleColors_.release(scriptContext());
    renderingContext_.reset();
    QZBindingBase::detachFromScriptObject();
}

// The returned pointer stays valid only while renderingContext_ holds the context; callers use it
// within the same call.
QZCanvasContext2D* QZBindingCanvasContext2D::makeCurrent()
{
    if (!renderingContext_ || !scriptView)
        return nullptr;
    scriptView->setCurrentRenderingContext(renderingContext_);
    return renderingContext_.get();
}

template <QZBindingCanvasContext2D::Row row, auto Method>
JSValueRef QZBindingCanvasContext2D::_row(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    using Signature = RowSignature<decltype(Method)>;
    // Too few arguments or no context returns before any argument is converted, so no script runs.
    if (argc < Signature::required || !renderingContext_)
        return nullptr;
    typename Signature::Arguments arguments = Signature::convert(ctx, argc, argv);
    // Records rows skip the switch and use whichever context they hold; the null check after
    // conversion covers a context dropped while script ran during conversion.
    QZCanvasContext2D* context = row == Row::Draws ? makeCurrent() : renderingContext_.get();
    if (!context)
        return nullptr;
    // The converted values are passed as lvalues, which binds the text overloads' `const
    // std::string&` without copies.
    std::apply([context](auto&... values) { (context->*Method)(values...); }, arguments);
    return nullptr;
}

// ---- Names ---------------------------------------------------------------------

std::optional<int32_t> QZBindingCanvasContext2D::compositeOperationFromName(std::string_view name)
{
    // Exposed for code outside the binding that needs the same name-to-value mapping as the
    // property.
    return valueOfName(kCompositeOperationNames, name);
}

// Out-of-range and negative values name the first operation, the same fallback nameOfValue uses
// for the getter.
const char* QZBindingCanvasContext2D::compositeOperationName(int32_t value)
{
    const auto index = static_cast<uint32_t>(value);
    return index < kCompositeOperationNames.size() ? kCompositeOperationNames[index] : kCompositeOperationNames[0];
}

// ---- Font text -----------------------------------------------------------------

void QZBindingCanvasContext2D::setFontText(const std::string& text)
{
    // Text that fails to parse leaves the font unchanged. Callers must have checked
    // renderingContext_, which is dereferenced below.
    const std::optional<QZFontText> parsed = QZFontText::parse(text);
    if (!parsed)
        return;
    std::shared_ptr<const QZFontDescriptor> font;
    // A named family is looked up at the parsed size; if it is found, it replaces the font whole.
    if (!parsed->family.empty())
        font = QZFontDescriptor::descriptorWithName(parsed->family, parsed->size);
    if (font) {
        renderingContext_->setFont(std::move(font));
        return;
    }
    // With no usable family, only a non-zero size changes anything: "20px Unknown" keeps the
    // current name at 20, while text with size 0 and no found family changes nothing.
    if (parsed->size == 0)
        return;
    // Without a current font the default font's name is used with the parsed size.
    const std::shared_ptr<const QZFontDescriptor>& current = renderingContext_->font();
    renderingContext_->setFont(
        QZFontDescriptor::make(current ? current->name() : QZFontDescriptor::defaultFont()->name(), parsed->size));
}

// ---- Properties ----------------------------------------------------------------

JSValueRef QZBindingCanvasContext2D::_get_canvas(JSContextRef ctx)
{
    // Whatever the weak reference yields: the canvas while its script object lives.
    return canvas_.get(ctx);
}

// Reading does not make the context current; only the setter touches GL state.
JSValueRef QZBindingCanvasContext2D::_get_globalCompositeOperation(JSContextRef ctx)
{
    if (!renderingContext_)
        return nullptr;
    return nameOfValue(ctx, kCompositeOperationNames, renderingContext_->globalCompositeOperation());
}

void QZBindingCanvasContext2D::_set_globalCompositeOperation(JSContextRef ctx, JSValueRef value)
{
    if (!renderingContext_)
        return;
    // An unknown or non-string name leaves the operation unchanged and the current context
    // untouched.
    const std::optional<int32_t> op = valueOfScriptName(ctx, kCompositeOperationNames, value);
    if (!op)
        return;
    // The operation is set only after switching, because it changes GL state of the context it is
    // set on.
    if (QZCanvasContext2D* context = makeCurrent())
        context->setGlobalCompositeOperation(static_cast<QZCompositeOp>(*op));
}

JSValueRef QZBindingCanvasContext2D::_get_lineCap(JSContextRef ctx)
{
    // Out-of-range stored values read as the first name, per nameOfValue.
    return renderingContext_ ? nameOfValue(ctx, kLineCapNames, renderingContext_->state()->lineCap) : nullptr;
}

void QZBindingCanvasContext2D::_set_lineCap(JSContextRef ctx, JSValueRef value)
{
    if (!renderingContext_)
        return;
    // Unlike the composite setter, caps are recorded without a switch.
    if (const std::optional<int32_t> cap = valueOfScriptName(ctx, kLineCapNames, value))
        renderingContext_->setLineCap(*cap);
}

JSValueRef QZBindingCanvasContext2D::_get_lineJoin(JSContextRef ctx)
{
    return renderingContext_ ? nameOfValue(ctx, kLineJoinNames, renderingContext_->state()->lineJoin) : nullptr;
}

void QZBindingCanvasContext2D::_set_lineJoin(JSContextRef ctx, JSValueRef value)
{
    if (!renderingContext_)
        return;
    // An unknown name keeps the current join.
    if (const std::optional<int32_t> join = valueOfScriptName(ctx, kLineJoinNames, value))
        renderingContext_->setLineJoin(*join);
}

JSValueRef QZBindingCanvasContext2D::_get_textAlign(JSContextRef ctx)
{
    return renderingContext_ ? nameOfValue(ctx, kTextAlignNames, renderingContext_->state()->textAlign) : nullptr;
}

void QZBindingCanvasContext2D::_set_textAlign(JSContextRef ctx, JSValueRef value)
{
    if (!renderingContext_)
        return;
    // Written straight into the state without a setter call.
    if (const std::optional<int32_t> align = valueOfScriptName(ctx, kTextAlignNames, value))
        renderingContext_->state()->textAlign = *align;
}

JSValueRef QZBindingCanvasContext2D::_get_textBaseline(JSContextRef ctx)
{
    return renderingContext_ ? nameOfValue(ctx, kTextBaselineNames, renderingContext_->state()->textBaseline)
                             : nullptr;
}

void QZBindingCanvasContext2D::_set_textBaseline(JSContextRef ctx, JSValueRef value)
{
    if (!renderingContext_)
        return;
    // Like textAlign, stored directly; an unknown name leaves the baseline as it was.
    if (const std::optional<int32_t> baseline = valueOfScriptName(ctx, kTextBaselineNames, value))
        renderingContext_->state()->textBaseline = *baseline;
}

JSValueRef QZBindingCanvasContext2D::_get_fillStyle(JSContextRef ctx)
{
    if (!renderingContext_)
        return nullptr;
    // A fill object (pattern or gradient) takes precedence over the plain fill colour.
    const std::shared_ptr<QZFillable>& fillObject = renderingContext_->fillObject();
    if (!fillObject)
        return colorToScriptValue(ctx, renderingContext_->state()->fillColor);
    // Each read wraps the native object anew: it draws the same, but it is
    // not the object that was assigned.
    if (auto pattern = std::dynamic_pointer_cast<QZCanvasPattern>(fillObject))
        return QZBindingCanvasPattern::createJSObjectWithContext(ctx, scriptView, std::move(pattern));
    // The pattern cast is tried before the gradient cast.
    if (auto gradient = std::dynamic_pointer_cast<QZCanvasGradient>(fillObject))
        return QZBindingCanvasGradient::createJSObjectWithContext(ctx, scriptView, std::move(gradient));
    // A fill object that is neither kind reads as undefined.
    return nullptr;
}

void QZBindingCanvasContext2D::_set_fillStyle(JSContextRef ctx, JSValueRef value)
{
    if (!renderingContext_)
        return;
    // The cache is consulted before the object test, so a value it already knows is applied
    // without the pattern and gradient lookups; a colour always clears any fill object.
    if (const std::optional<RGBAColor> kept = styleColors_.find(value)) {
        renderingContext_->state()->fillColor = *kept;
        renderingContext_->setFillObject(nullptr);
        return;
    }
    // Object values never reach colour parsing, so only patterns and gradients can change the fill
    // through an object.
    if (JSValueIsObject(ctx, value)) {
        if (std::shared_ptr<QZCanvasPattern> pattern = QZBindingCanvasPattern::patternFromJSValue(ctx, value)) {
            renderingContext_->setFillObject(std::move(pattern));
            return;
        }
        if (std::shared_ptr<QZCanvasGradient> gradient = QZBindingCanvasGradient::gradientFromJSValue(ctx, value)) {
            renderingContext_->setFillObject(std::move(gradient));
            return;
        }
        // Any other object (one made by `new` without a native fill
        // included) leaves the fill as it was.
        return;
    }
    // Every non-object value, numbers and strings alike, is turned into a colour by the shared
    // cache.
    renderingContext_->state()->fillColor = styleColors_.colorOf(ctx, value);
    renderingContext_->setFillObject(nullptr);
}

JSValueRef QZBindingCanvasContext2D::_get_strokeStyle(JSContextRef ctx)
{
    // Only the stroke colour is exposed; the stroke style has no pattern or gradient path here.
    return renderingContext_ ? colorToScriptValue(ctx, renderingContext_->state()->strokeColor) : nullptr;
}

void QZBindingCanvasContext2D::_set_strokeStyle(JSContextRef ctx, JSValueRef value)
{
    // Any value, objects included, goes through colorOf; there is no pattern or gradient branch
    // for strokes.
    if (renderingContext_)
        renderingContext_->state()->strokeColor = styleColors_.colorOf(ctx, value);
}

JSValueRef QZBindingCanvasContext2D::_get_globalAlpha(JSContextRef ctx)
{
    return renderingContext_ ? JSValueMakeNumber(ctx, renderingContext_->state()->globalAlpha) : nullptr;
}

void QZBindingCanvasContext2D::_set_globalAlpha(JSContextRef ctx, JSValueRef value)
{
    if (!renderingContext_)
        return;
    // Read as a double and clamped before narrowing to float.
    const double alpha = scriptValueToNumberFast(ctx, value);
    // NaN and infinities leave alpha unchanged rather than being clamped.
    if (!std::isfinite(alpha))
        return;
    // Values are clamped into 0 to 1: 1.5 becomes 1 and -0.2 becomes 0.
    renderingContext_->state()->globalAlpha = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
}

JSValueRef QZBindingCanvasContext2D::_get_lineWidth(JSContextRef ctx)
{
    return renderingContext_ ? JSValueMakeNumber(ctx, renderingContext_->state()->lineWidth) : nullptr;
}

void QZBindingCanvasContext2D::_set_lineWidth(JSContextRef ctx, JSValueRef value)
{
    // The value is passed to setLineWidth as it is; any range rule belongs to the context.
    if (renderingContext_)
        renderingContext_->setLineWidth(floatArgument(ctx, value));
}

JSValueRef QZBindingCanvasContext2D::_get_miterLimit(JSContextRef ctx)
{
    return renderingContext_ ? JSValueMakeNumber(ctx, renderingContext_->state()->miterLimit) : nullptr;
}

void QZBindingCanvasContext2D::_set_miterLimit(JSContextRef ctx, JSValueRef value)
{
    // As with lineWidth, range handling is left to setMiterLimit.
    if (renderingContext_)
        renderingContext_->setMiterLimit(floatArgument(ctx, value));
}

JSValueRef QZBindingCanvasContext2D::_get_font(JSContextRef ctx)
{
    if (!renderingContext_)
        return nullptr;
    const std::shared_ptr<const QZFontDescriptor>& font = renderingContext_->font();
    if (!font)
        return nullptr;
    // The size becomes a whole number through QZCheckedInteger before the "px " and the name are
    // added, giving text such as "12px Sans".
    return stringToScriptValue(ctx, std::to_string(QZCheckedInteger<int32_t>(font->size())) + "px " + font->name());
}

void QZBindingCanvasContext2D::_set_font(JSContextRef ctx, JSValueRef value)
{
    if (!renderingContext_)
        return;
    // A value with no string conversion is ignored; otherwise parsing rules live in setFontText.
    if (const std::optional<std::string> text = scriptValueToString(ctx, value))
        setFontText(*text);
}

JSValueRef QZBindingCanvasContext2D::_get_imageSmoothingEnabled(JSContextRef ctx)
{
    // The getter reads without switching contexts.
    return renderingContext_ ? JSValueMakeBoolean(ctx, renderingContext_->imageSmoothingEnabled()) : nullptr;
}

void QZBindingCanvasContext2D::_set_imageSmoothingEnabled(JSContextRef ctx, JSValueRef value)
{
    // Unlike most setters, this one switches first and converts afterwards; JSValueToBoolean uses
    // the script truthiness rules.
    if (QZCanvasContext2D* context = makeCurrent())
        context->setImageSmoothingEnabled(JSValueToBoolean(ctx, value));
}

JSValueRef QZBindingCanvasContext2D::_get_backingStorePixelRatio(JSContextRef ctx)
{
    // Read-only: there is no setter in the member table.
    return renderingContext_ ? JSValueMakeNumber(ctx, renderingContext_->backingStoreRatio()) : nullptr;
}

// ---- State and transforms ------------------------------------------------------

// ---- Rectangles and images -----------------------------------------------------

JSValueRef QZBindingCanvasContext2D::_func_drawImage(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // Fewer than three arguments or no context does nothing and converts nothing.
    if (argc < 3 || !renderingContext_)
        return nullptr;
    // Every number first: converting can run script that draws elsewhere.
    // Source values stay whole image units until the image's scale is known.
    const size_t numberCount = argc >= 9 ? 8 : argc == 5 ? 4 : argc == 3 ? 2 : 0;
    std::array<float, 8> numbers{};
    for (size_t i = 0; i < numberCount; ++i) {
        // Only the first four numbers of the nine-argument form, the source rectangle, are
        // truncated to integers; destinations stay floats.
        const bool source = numberCount == 8 && i < 4;
        numbers[i] = source ? static_cast<float>(integerArgument(ctx, argv[i + 1])) : floatArgument(ctx, argv[i + 1]);
    }
    QZCanvasContext2D* context = makeCurrent();
    // A zero count still runs makeCurrent before returning.
    if (!context || numberCount == 0)
        return nullptr;
    // Asked after the switch: a canvas drawn onto itself then hands out a
    // snapshot instead of the texture being drawn into.
    std::shared_ptr<QZTexture> texture = textureOfValue(ctx, argv[0]);
    // A texture with id 0 is skipped as well as a missing one.
    if (!texture || texture->textureId() == 0)
        return nullptr;
    const float width = texture->width();
    const float height = texture->height();
    float scale = texture->contentScale();
    // Zero, negative, NaN and infinite scales fall back to 1; NaN fails the `> 0` test.
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;

    if (numberCount == 2) {
        // The destination size is the image in its own units: a 200 by 100 texture with scale 2
        // draws 100 by 50 at (x, y).
        context->drawImage(texture, 0, 0, width, height, numbers[0], numbers[1], width / scale, height / scale);
    } else if (numberCount == 4) {
        // Here the whole texture is stretched to the given destination size.
        context->drawImage(texture, 0, 0, width, height, numbers[0], numbers[1], numbers[2], numbers[3]);
    } else {
        // The source is in the image's units: whole units, then whole pixels.
        const auto sourcePixels = [scale](float units) {
            // Source units are scaled to texture pixels and made whole again: sx 10 with scale 2
            // reads from pixel 20.
            return static_cast<float>(QZCheckedInteger<int32_t>(units * scale));
        };
        context->drawImage(texture, sourcePixels(numbers[0]), sourcePixels(numbers[1]), sourcePixels(numbers[2]),
                           sourcePixels(numbers[3]), numbers[4], numbers[5], numbers[6], numbers[7]);
    }
    return nullptr;
}

// ---- Image data ----------------------------------------------------------------

JSValueRef QZBindingCanvasContext2D::getImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                  Resolution resolution)
{
    // All four of x, y, width and height are required.
    if (argc < 4 || !renderingContext_)
        return nullptr;
    // Computed wide: a negative size reads the rectangle that ends at the
    // position (as browsers do), and only a size of 1 to 32767 on each axis
    // whose bytes the script's array can hold is read at all.
    int64_t sx = integerArgument(ctx, argv[0]);
    // Wide integers keep `sx + sw` and `-sw` from overflowing when both are int32 extremes.
    int64_t sy = integerArgument(ctx, argv[1]);
    int64_t sw = integerArgument(ctx, argv[2]);
    int64_t sh = integerArgument(ctx, argv[3]);
    // A negative width reads leftwards: sx 50 with sw -20 becomes sx 30 with sw 20.
    if (sw < 0) {
        sx += sw;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
    }
    constexpr int64_t kMaxExtent = std::numeric_limits<int16_t>::max();
    // After the flip, sizes of 0 or above 32767 on either axis return undefined before anything is
    // read.
    if (sw < 1 || sh < 1 || sw > kMaxExtent || sh > kMaxExtent)
        return nullptr;
    size_t byteLength = 0;
    // The byte length must be computable and within what a script array can hold.
    if (!QZImageData::byteLengthFor(static_cast<int>(sw), static_cast<int>(sh), byteLength) ||
        byteLength > QZImageData::maxByteLength())
        return nullptr;

    // The switch comes after every argument has been converted.
    QZCanvasContext2D* context = makeCurrent();
    if (!context)
        return nullptr;
    // A rectangle that starts beyond 16 bits lies outside every framebuffer
    // and stays outside when its start is saturated.
    const auto x = QZCheckedInteger<int16_t>(static_cast<double>(sx));
    const auto y = QZCheckedInteger<int16_t>(static_cast<double>(sy));
    // Safe narrowing: w and h were checked to lie between 1 and 32767.
    const auto w = static_cast<int16_t>(sw);
    const auto h = static_cast<int16_t>(sh);
    // Canvas resolution reads in canvas units and Device in device pixels; the choice is passed in
    // by the two script entry points.
    QZImagePixels pixels =
        resolution == Resolution::Canvas ? context->getImageData(x, y, w, h) : context->getImageDataHD(x, y, w, h);
    std::shared_ptr<QZImageData> imageData = QZImageData::create(std::move(pixels));
    if (!imageData)
        return nullptr;
    // A failed image data creation returns undefined rather than a partial object.
    return QZBindingImageData::createJSObjectWithImageData(ctx, scriptView, std::move(imageData));
}

JSValueRef QZBindingCanvasContext2D::createImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // Width and height are required; extra arguments are ignored.
    if (argc < 2 || !renderingContext_)
        return nullptr;
    const int32_t width = integerArgument(ctx, argv[0]);
    const int32_t height = integerArgument(ctx, argv[1]);
    constexpr int32_t kMaxExtent = std::numeric_limits<int16_t>::max();
    // The same 1 to 32767 bounds as getImageData, but negative sizes are not flipped here.
    if (width < 1 || height < 1 || width > kMaxExtent || height > kMaxExtent)
        return nullptr;
    // The data is created zero-filled and no context is switched, since no pixels are read.
    std::shared_ptr<QZImageData> imageData = QZImageData::createZeroFilled(width, height);
    if (!imageData)
        return nullptr;
    return QZBindingImageData::createJSObjectWithImageData(ctx, scriptView, std::move(imageData));
}

JSValueRef QZBindingCanvasContext2D::putImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                  Resolution resolution)
{
    if (argc < 3 || !renderingContext_)
        return nullptr;
    // The position is converted before the switch; converting can run script.
    const float dx = floatArgument(ctx, argv[1]);
    const float dy = floatArgument(ctx, argv[2]);
    QZCanvasContext2D* context = makeCurrent();
    if (!context)
        return nullptr;
    // The image data is looked up after the switch, so a context change made during conversion is
    // already overridden.
    std::shared_ptr<QZImageData> imageData = QZBindingImageData::imageDataFromValue(ctx, argv[0]);
    if (!imageData)
        return nullptr;
    // Image data without a texture draws nothing.
    std::shared_ptr<QZTexture> texture = imageData->texture();
    if (!texture)
        return nullptr;
    // Canvas resolution places at canvas coordinates and Device at device pixels.
    if (resolution == Resolution::Canvas)
        context->putImageData(texture, dx, dy);
    else
        context->putImageDataHD(texture, dx, dy);
    return nullptr;
}

JSValueRef QZBindingCanvasContext2D::_func_getImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // Reads in canvas units.
    return getImageData(ctx, argc, argv, Resolution::Canvas);
}

JSValueRef QZBindingCanvasContext2D::_func_getImageDataHD(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // Reads in device pixels.
    return getImageData(ctx, argc, argv, Resolution::Device);
}

JSValueRef QZBindingCanvasContext2D::_func_createImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return createImageData(ctx, argc, argv);
}

JSValueRef QZBindingCanvasContext2D::_func_createImageDataHD(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // Calls the same helper as createImageData, so both forms give the same result.
    return createImageData(ctx, argc, argv);
}

JSValueRef QZBindingCanvasContext2D::_func_putImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // Writes at canvas coordinates.
    return putImageData(ctx, argc, argv, Resolution::Canvas);
}

JSValueRef QZBindingCanvasContext2D::_func_putImageDataHD(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // Writes at device pixels.
    return putImageData(ctx, argc, argv, Resolution::Device);
}

// ---- Gradients and patterns ----------------------------------------------------

JSValueRef QZBindingCanvasContext2D::_func_createLinearGradient(JSContextRef ctx, size_t argc,
                                                                const JSValueRef argv[])
{
    // Four coordinates are needed; the gradient is created without switching contexts.
    if (argc < 4 || !renderingContext_)
        return nullptr;
    auto gradient = QZCanvasGradient::createLinear({floatArgument(ctx, argv[0]), floatArgument(ctx, argv[1])},
                                                   {floatArgument(ctx, argv[2]), floatArgument(ctx, argv[3])});
    // The gradient keeps no link to this context; it only takes effect once assigned to fillStyle.
    return QZBindingCanvasGradient::createJSObjectWithContext(ctx, scriptView, std::move(gradient));
}

JSValueRef QZBindingCanvasContext2D::_func_createRadialGradient(JSContextRef ctx, size_t argc,
                                                                const JSValueRef argv[])
{
    // Six values: start centre and radius, then end centre and radius.
    if (argc < 6 || !renderingContext_)
        return nullptr;
    auto gradient = QZCanvasGradient::createRadial({floatArgument(ctx, argv[0]), floatArgument(ctx, argv[1])},
                                                   floatArgument(ctx, argv[2]),
                                                   {floatArgument(ctx, argv[3]), floatArgument(ctx, argv[4])},
                                                   floatArgument(ctx, argv[5]));
    return QZBindingCanvasGradient::createJSObjectWithContext(ctx, scriptView, std::move(gradient));
}

JSValueRef QZBindingCanvasContext2D::_func_createPattern(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1 || !renderingContext_)
        return nullptr;
    // A non-drawable source returns undefined and creates no pattern.
    std::shared_ptr<QZTexture> texture = textureOfValue(ctx, argv[0]);
    if (!texture)
        return nullptr;
    // A missing repetition and one that cannot be converted to a string both reach repeatFromText
    // as no value.
    std::optional<std::string> repetition;
    if (argc >= 2)
        repetition = scriptValueToString(ctx, argv[1]);
    auto pattern = QZCanvasPattern::create(
        texture, QZCanvasPattern::repeatFromText(repetition ? std::optional<std::string_view>(*repetition)
                                                            : std::nullopt));
    // As with gradients, the pattern takes effect only through fillStyle.
    return QZBindingCanvasPattern::createJSObjectWithContext(ctx, scriptView, std::move(pattern));
}

// ---- Paths ---------------------------------------------------------------------

JSValueRef QZBindingCanvasContext2D::_func_isPointInPath(JSContextRef, size_t, const JSValueRef[])
{
    // Once per process, whichever context asks.
    static bool warned = false;
    // The flag is one static shared by every context, so only the first call logs.
    if (!warned) {
        warned = true;
        platform::Log::line("Warning: method isPointInPath is not yet implemented!");
    }
    // Every call returns undefined.
    return nullptr;
}

// ---- Text ----------------------------------------------------------------------

JSValueRef QZBindingCanvasContext2D::_func_measureText(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // The text is measured with the held context's font, without switching.
    if (argc < 1 || !renderingContext_)
        return nullptr;
    // A value that cannot be converted measures as empty text.
    const QZTextMetrics metrics = renderingContext_->measureText(scriptValueToString(ctx, argv[0]).value_or(""));
    return QZBindingTextMetrics::createJSObjectWithContext(ctx, scriptView, metrics);
}

namespace {
using K = QZBindingCanvasContext2D;
using C = QZCanvasContext2D;
// Short aliases keep the member table one entry per line.
constexpr K::Row Records = K::Row::Records;
constexpr K::Row Draws = K::Row::Draws;
// Each entry binds a script name to a getter, a getter and setter pair, or a function. `_row`
// entries mark Draws where the call must make the context current first, so restore, fill, stroke,
// clip and resetClip switch while save, transforms and path building only record.
constexpr QZBindingMember kQZBindingCanvasContext2DMembers[] = {
    QZReadOnlyProperty<&K::_get_canvas>("canvas"),
    QZProperty<&K::_get_globalCompositeOperation, &K::_set_globalCompositeOperation>("globalCompositeOperation"),
    QZProperty<&K::_get_lineCap, &K::_set_lineCap>("lineCap"),
    QZProperty<&K::_get_lineJoin, &K::_set_lineJoin>("lineJoin"),
    QZProperty<&K::_get_textAlign, &K::_set_textAlign>("textAlign"),
    QZProperty<&K::_get_textBaseline, &K::_set_textBaseline>("textBaseline"),
    QZProperty<&K::_get_fillStyle, &K::_set_fillStyle>("fillStyle"),
    QZProperty<&K::_get_strokeStyle, &K::_set_strokeStyle>("strokeStyle"),
    QZProperty<&K::_get_globalAlpha, &K::_set_globalAlpha>("globalAlpha"),
    QZProperty<&K::_get_lineWidth, &K::_set_lineWidth>("lineWidth"),
    QZProperty<&K::_get_miterLimit, &K::_set_miterLimit>("miterLimit"),
    QZProperty<&K::_get_font, &K::_set_font>("font"),
    QZProperty<&K::_get_imageSmoothingEnabled, &K::_set_imageSmoothingEnabled>("imageSmoothingEnabled"),
    QZReadOnlyProperty<&K::_get_backingStorePixelRatio>("backingStorePixelRatio"),
    QZFunction<&K::_row<Records, &C::save>>("save"),
    QZFunction<&K::_row<Draws, &C::restore>>("restore"),
    QZFunction<&K::_row<Records, &C::rotate>>("rotate"),
    QZFunction<&K::_row<Records, &C::translate>>("translate"),
    QZFunction<&K::_row<Records, &C::scale>>("scale"),
    QZFunction<&K::_row<Records, &C::transform>>("transform"),
    QZFunction<&K::_row<Records, &C::setTransform>>("setTransform"),
    QZFunction<&K::_func_drawImage>("drawImage"),
    QZFunction<&K::_row<Draws, &C::fillRect>>("fillRect"),
    QZFunction<&K::_row<Draws, &C::strokeRect>>("strokeRect"),
    QZFunction<&K::_row<Draws, &C::clearRect>>("clearRect"),
    QZFunction<&K::_func_getImageData>("getImageData"),
    QZFunction<&K::_func_getImageDataHD>("getImageDataHD"),
    QZFunction<&K::_func_createImageData>("createImageData"),
    QZFunction<&K::_func_createImageDataHD>("createImageDataHD"),
    QZFunction<&K::_func_putImageData>("putImageData"),
    QZFunction<&K::_func_putImageDataHD>("putImageDataHD"),
    QZFunction<&K::_func_createLinearGradient>("createLinearGradient"),
    QZFunction<&K::_func_createRadialGradient>("createRadialGradient"),
    QZFunction<&K::_func_createPattern>("createPattern"),
    QZFunction<&K::_row<Records, &C::beginPath>>("beginPath"),
    QZFunction<&K::_row<Records, &C::closePath>>("closePath"),
    QZFunction<&K::_row<Draws, kFill>>("fill"),
    QZFunction<&K::_row<Draws, &C::stroke>>("stroke"),
    QZFunction<&K::_row<Records, &C::moveTo>>("moveTo"),
    QZFunction<&K::_row<Records, &C::lineTo>>("lineTo"),
    QZFunction<&K::_row<Records, &C::rect>>("rect"),
    QZFunction<&K::_row<Records, &C::bezierCurveTo>>("bezierCurveTo"),
    QZFunction<&K::_row<Records, &C::quadraticCurveTo>>("quadraticCurveTo"),
    QZFunction<&K::_row<Records, &C::arcTo>>("arcTo"),
    QZFunction<&K::_row<Records, &C::arc>>("arc"),
    QZFunction<&K::_func_measureText>("measureText"),
    QZFunction<&K::_row<Draws, kFillText>>("fillText"),
    QZFunction<&K::_row<Draws, kStrokeText>>("strokeText"),
    QZFunction<&K::_row<Draws, kClip>>("clip"),
    QZFunction<&K::_row<Draws, &C::resetClip>>("resetClip"),
    QZFunction<&K::_func_isPointInPath>("isPointInPath"),
};
} // namespace

// Registers the table under "CanvasContext2D", with QZBindingBase's class info as parent and
// QZMakeBinding supplying the instances.
const QZBindingClassInfo QZBindingCanvasContext2D::classInfo = {"CanvasContext2D", &QZBindingBase::classInfo, kQZBindingCanvasContext2DMembers,
                                                                &QZMakeBinding<QZBindingCanvasContext2D>};
