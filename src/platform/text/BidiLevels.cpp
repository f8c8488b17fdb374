/*
 * Computes bidirectional display levels for a line of UTF-32 text, and the display order of runs
 * from their levels. resolve gives each character a type: fixed code-point tables for numbers and
 * separators, and HarfBuzz's general category and script for the rest. The paragraph level comes
 * from the first strong type. A copy of the types then goes through passes in a fixed order
 * (marks, Arabic context, numbers, European numbers, neutrals), each relying on what the earlier
 * ones rewrote, before the types become levels and separators and trailing spaces are set back to
 * the paragraph level. visualOrder works on its own: it takes one level per run and returns run
 * indices in display order.
 */
#include "platform/text/BidiLevels.h"

#include <hb.h>

#include <algorithm>

namespace platform {

namespace {

// The bidirectional character types the algorithm works with.
enum class BidiClass {
    L,   // strong left to right
    R,   // strong right to left
    AL,  // strong right to left, Arabic letters
    EN,  // European number
    ES,  // European number separator
    ET,  // European number terminator
    AN,  // Arabic number
    CS,  // common number separator
    NSM, // non-spacing mark
    BN,  // boundary neutral (invisible formatting)
    B,   // paragraph separator
    S,   // segment separator
    WS,  // white space
    ON,  // other neutral
};

bool inBidiRange(char32_t c, char32_t first, char32_t last)
{
    return c >= first && c <= last;
}

bool isEuropeanDigit(char32_t c)
{
    return inBidiRange(c, '0', '9') || c == 0xB2 || c == 0xB3 || c == 0xB9 || inBidiRange(c, 0x06F0, 0x06F9)
        || inBidiRange(c, 0x2070, 0x2079) || inBidiRange(c, 0x2080, 0x2089) || inBidiRange(c, 0x2488, 0x249B)
        || inBidiRange(c, 0xFF10, 0xFF19) || inBidiRange(c, 0x1D7CE, 0x1D7FF) || inBidiRange(c, 0x1F100, 0x1F10A);
}

bool isArabicNumber(char32_t c)
{
    return inBidiRange(c, 0x0600, 0x0605) || inBidiRange(c, 0x0660, 0x0669) || c == 0x066B || c == 0x066C || c == 0x06DD
        || inBidiRange(c, 0x0890, 0x0891) || c == 0x08E2 || inBidiRange(c, 0x10E60, 0x10E7E);
}

bool isNumberSeparator(char32_t c)
{
    return c == '+' || c == '-' || inBidiRange(c, 0x207A, 0x207B) || inBidiRange(c, 0x208A, 0x208B) || c == 0x2212
        || c == 0xFB29 || inBidiRange(c, 0xFE62, 0xFE63) || c == 0xFF0B || c == 0xFF0D;
}

bool isNumberTerminator(char32_t c)
{
    return c == '#' || c == '$' || c == '%' || inBidiRange(c, 0xA2, 0xA5) || c == 0xB0 || c == 0xB1
        || inBidiRange(c, 0x0609, 0x060A) || c == 0x066A || inBidiRange(c, 0x09F2, 0x09F3) || c == 0x0AF1 || c == 0x0BF9
        || c == 0x0E3F || c == 0x17DB || inBidiRange(c, 0x2030, 0x2034) || inBidiRange(c, 0x20A0, 0x20CF) || c == 0x212E
        || c == 0x2213 || c == 0xFE5F || inBidiRange(c, 0xFE69, 0xFE6A) || inBidiRange(c, 0xFF03, 0xFF05)
        || inBidiRange(c, 0xFFE0, 0xFFE1) || inBidiRange(c, 0xFFE5, 0xFFE6);
}

bool isCommonSeparator(char32_t c)
{
    return c == ',' || c == '.' || c == '/' || c == ':' || c == 0xA0 || c == 0x060C || c == 0x202F || c == 0x2044
        || c == 0xFE50 || c == 0xFE52 || c == 0xFE55 || c == 0xFF0C || c == 0xFF0E || c == 0xFF0F || c == 0xFF1A;
}

BidiClass strongClassOfScript(hb_script_t script)
{
    // These scripts give AL rather than R, so that resolveArabicContext can turn European digits
    // after their letters into Arabic numbers.
    if (script == HB_SCRIPT_ARABIC || script == HB_SCRIPT_SYRIAC || script == HB_SCRIPT_THAANA)
        return BidiClass::AL;
    // A script HarfBuzz does not report as right to left, including one with no direction at all,
    // counts as left to right.
    return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL ? BidiClass::R : BidiClass::L;
}

BidiClass bidiClassOfControl(char32_t c)
{
    // Among controls, tab and the two others here separate segments, line and paragraph breaks
    // separate paragraphs, form feed is white space, and any other control is invisible (BN).
    if (c == '\t' || c == 0x0B || c == 0x1F)
        return BidiClass::S;
    if (c == '\n' || c == '\r' || inBidiRange(c, 0x1C, 0x1E) || c == 0x85)
        return BidiClass::B;
    if (c == 0x0C)
        return BidiClass::WS;
    return BidiClass::BN;
}

BidiClass bidiClassOf(char32_t c)
{
    if (c == 0x200E)
        return BidiClass::L; // left-to-right mark
    if (c == 0x200F)
        return BidiClass::R; // right-to-left mark
    if (c == 0x061C)
        return BidiClass::AL; // Arabic letter mark
    if (c == 0x2029)
        return BidiClass::B;
    // The table checks must come before the general-category switch: these digits are decimal
    // numbers there, which would give them a strong type from their script instead of a number
    // type.
    if (isEuropeanDigit(c))
        return BidiClass::EN;
    if (isArabicNumber(c))
        return BidiClass::AN;
    if (isNumberSeparator(c))
        return BidiClass::ES;
    if (isNumberTerminator(c))
        return BidiClass::ET;
    if (isCommonSeparator(c))
        return BidiClass::CS;
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    switch (hb_unicode_general_category(unicode, c)) {
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
        return bidiClassOfControl(c);
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        return BidiClass::BN;
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return BidiClass::NSM;
    case HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR:
        return BidiClass::WS;
    case HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER:
    case HB_UNICODE_GENERAL_CATEGORY_LETTER_NUMBER:
    case HB_UNICODE_GENERAL_CATEGORY_PRIVATE_USE:
        // Letters, spacing marks, numbers not caught by the tables above, and private-use
        // characters all take a strong type from their script.
        return strongClassOfScript(hb_unicode_script(unicode, c));
    case HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED:
        // Unassigned code points in the blocks set aside for right-to-left
        // scripts are right to left.
        return inBidiRange(c, 0x0590, 0x08FF) || inBidiRange(c, 0xFB1D, 0xFDFF) || inBidiRange(c, 0xFE70, 0xFEFF)
                || inBidiRange(c, 0x10800, 0x10FFF) || inBidiRange(c, 0x1E800, 0x1EFFF)
            ? BidiClass::R
            : BidiClass::L;
    default:
        // Punctuation and symbols not caught above, and any other category, are other neutrals.
        return BidiClass::ON;
    }
}

bool isStrongBidi(BidiClass type)
{
    return type == BidiClass::L || type == BidiClass::R || type == BidiClass::AL;
}

bool isNeutralBidi(BidiClass type)
{
    return type == BidiClass::B || type == BidiClass::S || type == BidiClass::WS || type == BidiClass::ON;
}

// Only the first strong character counts. Text with none, such as "123 !", gets level 0.
uint8_t paragraphLevelOf(const std::vector<BidiClass>& types)
{
    for (BidiClass type : types) {
        if (isStrongBidi(type))
            return type == BidiClass::L ? 0 : 1;
    }
    return 0;
}

// Marks and invisible formatting take the type of what they follow (the
// paragraph's direction at the start).
void resolveMarks(std::vector<BidiClass>& types, BidiClass start)
{
    BidiClass previous = start;
    for (BidiClass& type : types) {
        // The value given is the already rewritten previous type, so a chain of marks all copy the
        // character before the chain. For example, R NSM NSM becomes R R R, and a mark at the
        // start takes the paragraph's edge type.
        if (type == BidiClass::NSM || type == BidiClass::BN)
            type = previous;
        previous = type;
    }
}

// European digits after Arabic letters are Arabic numbers; then Arabic
// letters are plain right-to-left ones.
void resolveArabicContext(std::vector<BidiClass>& types, BidiClass start)
{
    BidiClass lastStrong = start;
    for (BidiClass& type : types) {
        // lastStrong still sees AL here because AL only becomes R in the second loop. For example,
        // AL EN EN gives AL AN AN, then R AN AN. The start type is L or R, never AL, so digits at
        // the start stay EN.
        if (isStrongBidi(type))
            lastStrong = type;
        else if (type == BidiClass::EN && lastStrong == BidiClass::AL)
            type = BidiClass::AN;
    }
    for (BidiClass& type : types) {
        if (type == BidiClass::AL)
            type = BidiClass::R;
    }
}

// One separator between two numbers of a kind joins them ("1,000", "2.5");
// terminators next to European numbers are part of them ("$5", "5%"); any
// other separator or terminator is neutral.
void resolveNumbers(std::vector<BidiClass>& types)
{
    const size_t count = types.size();
    // The loop runs from left to right on the types as they are being rewritten. ES joins only
    // European numbers, while CS joins two of the same kind: "1+2" gives EN EN EN, and "1,2" after
    // an Arabic letter gives AN AN AN. Text shorter than three characters skips this loop.
    for (size_t i = 1; i + 1 < count; ++i) {
        const BidiClass before = types[i - 1];
        const BidiClass after = types[i + 1];
        if (types[i] == BidiClass::ES && before == BidiClass::EN && after == BidiClass::EN)
            types[i] = BidiClass::EN;
        else if (types[i] == BidiClass::CS && before == after && (before == BidiClass::EN || before == BidiClass::AN))
            types[i] = before;
    }
    for (size_t i = 0; i < count;) {
        if (types[i] != BidiClass::ET) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < count && types[end] == BidiClass::ET)
            ++end;
        // A whole run of terminators goes with a European number on either side: "$$5" gives EN EN
        // EN. A terminator next to an Arabic number, or alone as in "%", becomes ON.
        const bool touchesNumber =
            (i > 0 && types[i - 1] == BidiClass::EN) || (end < count && types[end] == BidiClass::EN);
        for (size_t k = i; k < end; ++k)
            types[k] = touchesNumber ? BidiClass::EN : BidiClass::ON;
        i = end;
    }
    for (BidiClass& type : types) {
        if (type == BidiClass::ES || type == BidiClass::CS)
            type = BidiClass::ON;
    }
}

// European numbers in left-to-right context are left to right.
void resolveEuropeanNumbers(std::vector<BidiClass>& types, BidiClass start)
{
    BidiClass lastStrong = start;
    for (BidiClass& type : types) {
        // AL has already become R, so only L and R mark the context. A European number after L, or
        // at the start of a left-to-right paragraph, becomes L; elsewhere it stays EN.
        if (type == BidiClass::L || type == BidiClass::R)
            lastStrong = type;
        else if (type == BidiClass::EN && lastStrong == BidiClass::L)
            type = BidiClass::L;
    }
}

// The direction a run of neutrals takes from its side: numbers read as
// right to left there.
BidiClass neutralSideOf(BidiClass type)
{
    // The run of neutrals is maximal, so its neighbour is L, R, EN or AN, and anything other than
    // L counts as right to left.
    return type == BidiClass::L ? BidiClass::L : BidiClass::R;
}

void resolveNeutrals(std::vector<BidiClass>& types, BidiClass edge)
{
    const size_t count = types.size();
    for (size_t i = 0; i < count;) {
        if (!isNeutralBidi(types[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < count && isNeutralBidi(types[end]))
            ++end;
        const BidiClass before = i > 0 ? neutralSideOf(types[i - 1]) : edge;
        const BidiClass after = end < count ? neutralSideOf(types[end]) : edge;
        // Neutrals between matching sides take that side; otherwise, and at either end of the
        // text, the paragraph's edge decides. In a left-to-right paragraph, R WS R gives R R R,
        // while L WS R gives L L R.
        const BidiClass resolved = before == after ? before : edge;
        for (size_t k = i; k < end; ++k)
            types[k] = resolved;
        i = end;
    }
}

uint8_t bidiLevelOf(BidiClass type, uint8_t paragraph)
{
    // After the passes only L, R, EN and AN remain. In an even paragraph L stays at it, R goes one
    // above and numbers two above; in an odd one R stays and the rest go one above. With paragraph
    // 0, for example, R is 1 and EN is 2.
    if (paragraph % 2 == 0) {
        if (type == BidiClass::R)
            return paragraph + 1;
        if (type == BidiClass::AN || type == BidiClass::EN)
            return paragraph + 2;
        return paragraph;
    }
    return type == BidiClass::R ? paragraph : paragraph + 1;
}

// Separators, and the spaces before them or at the end of the line, are at
// the paragraph's level whatever their neighbours.
void resetWhitespace(const std::vector<BidiClass>& original, std::vector<uint8_t>& levels, uint8_t paragraph)
{
    bool trailing = true;
    // The scan runs backwards over the original types, so BN that resolveMarks rewrote is still
    // seen. White space directly before a segment or paragraph separator, and at the very end, is
    // reset, but white space between words is not.
    for (size_t i = original.size(); i-- > 0;) {
        const BidiClass type = original[i];
        if (type == BidiClass::S || type == BidiClass::B) {
            levels[i] = paragraph;
            trailing = true;
        } else if (trailing && (type == BidiClass::WS || type == BidiClass::BN)) {
            levels[i] = paragraph;
        } else {
            trailing = false;
        }
    }
}

} // namespace

// Returns one level per code point, in logical order; empty text gives no levels.
std::vector<uint8_t> BidiLevels::resolve(const std::u32string& text)
{
    std::vector<BidiClass> original;
    original.reserve(text.size());
    for (char32_t c : text)
        original.push_back(bidiClassOf(c));
    const uint8_t paragraph = paragraphLevelOf(original);
    const BidiClass edge = paragraph % 2 == 0 ? BidiClass::L : BidiClass::R;

    // The original types are kept apart because resetWhitespace needs them after the passes have
    // rewritten the copy.
    std::vector<BidiClass> types = original;
    resolveMarks(types, edge);
    resolveArabicContext(types, edge);
    resolveNumbers(types);
    resolveEuropeanNumbers(types, edge);
    resolveNeutrals(types, edge);

    std::vector<uint8_t> levels;
    levels.reserve(types.size());
    for (BidiClass type : types)
        levels.push_back(bidiLevelOf(type, paragraph));
    resetWhitespace(original, levels, paragraph);
    return levels;
}

std::vector<size_t> BidiLevels::visualOrder(const std::vector<uint8_t>& runLevels)
{
    std::vector<size_t> order(runLevels.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (runLevels.empty())
        return order;
    // When no level is odd, lowestOdd stays 255, which is above every level up to 254, so nothing
    // is reversed.
    const uint8_t highest = *std::max_element(runLevels.begin(), runLevels.end());
    uint8_t lowestOdd = 255;
    for (uint8_t level : runLevels) {
        if (level % 2 == 1)
            lowestOdd = std::min(lowestOdd, level);
    }
    // From the highest level down to the lowest odd one, every stretch at
    // that level or above turns round.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < order.size();) {
            // Levels are read through order because earlier reversals have moved the runs. A
            // stretch is contiguous in the current order, not in the original indices.
            if (runLevels[order[i]] < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < order.size() && runLevels[order[end]] >= level)
                ++end;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
    return order;
}

} // namespace platform

