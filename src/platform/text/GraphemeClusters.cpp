#include "platform/text/GraphemeClusters.h"

#include <hb.h>

namespace platform {

namespace {

// The kinds of character the rules tell apart; L, V, T, LV and LVT are the
// Hangul jamo and syllables a syllable is spelt with.
enum class BreakKind {
    CR,
    LF,
    Control,
    Extend,
    ZWJ,
    SpacingMark,
    RegionalIndicator,
    L,
    V,
    T,
    LV,
    LVT,
    Pictograph,
    Other,
};

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kHangulSyllablesFirst = 0xAC00;
constexpr char32_t kHangulSyllablesLast = 0xD7A3;
constexpr char32_t kHangulTrailingCount = 28;

bool inGraphemeRange(char32_t c, char32_t first, char32_t last)
{
    return c >= first && c <= last;
}

BreakKind hangulKind(char32_t c)
{
    if (inGraphemeRange(c, 0x1100, 0x115F) || inGraphemeRange(c, 0xA960, 0xA97C))
        return BreakKind::L;
    if (inGraphemeRange(c, 0x1160, 0x11A7) || inGraphemeRange(c, 0xD7B0, 0xD7C6))
        return BreakKind::V;
    if (inGraphemeRange(c, 0x11A8, 0x11FF) || inGraphemeRange(c, 0xD7CB, 0xD7FB))
        return BreakKind::T;
    if (inGraphemeRange(c, kHangulSyllablesFirst, kHangulSyllablesLast))
        return (c - kHangulSyllablesFirst) % kHangulTrailingCount == 0 ? BreakKind::LV : BreakKind::LVT;
    return BreakKind::Other;
}

BreakKind breakKindOf(char32_t c)
{
    if (c == '\r')
        return BreakKind::CR;
    if (c == '\n')
        return BreakKind::LF;
    if (c == kZeroWidthJoiner)
        return BreakKind::ZWJ;
    // Skin tones, tags (flags of regions) and the half-width kana voicing
    // marks extend what comes before them without being marks.
    if (c == kZeroWidthNonJoiner || inGraphemeRange(c, 0x1F3FB, 0x1F3FF) || inGraphemeRange(c, 0xE0020, 0xE007F)
        || inGraphemeRange(c, 0xFF9E, 0xFF9F))
        return BreakKind::Extend;
    if (inGraphemeRange(c, 0x1F1E6, 0x1F1FF))
        return BreakKind::RegionalIndicator;
    const BreakKind hangul = hangulKind(c);
    if (hangul != BreakKind::Other)
        return hangul;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return BreakKind::Extend;
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        return BreakKind::SpacingMark;
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR:
        return BreakKind::Control;
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_SYMBOL:
        return BreakKind::Pictograph;
    default:
        break;
    }
    // The emoji planes, also where a code point is not assigned yet.
    if (inGraphemeRange(c, 0x1F000, 0x1FAFF))
        return BreakKind::Pictograph;
    return BreakKind::Other;
}

bool hangulJoins(BreakKind before, BreakKind after)
{
    if (before == BreakKind::L)
        return after == BreakKind::L || after == BreakKind::V || after == BreakKind::LV || after == BreakKind::LVT;
    if (before == BreakKind::LV || before == BreakKind::V)
        return after == BreakKind::V || after == BreakKind::T;
    if (before == BreakKind::LVT || before == BreakKind::T)
        return after == BreakKind::T;
    return false;
}

// What the cluster so far says of a break before its next character, beyond
// the two characters at the break.
struct ClusterState {
    // The cluster is a pictograph, then extenders, then a joiner.
    bool pictographJoined = false;
    // The cluster's pictograph has only extenders after it so far.
    bool inPictograph = false;
    // Regional indicators in a row so far.
    size_t regionalIndicators = 0;
};

bool breaksBetween(BreakKind before, BreakKind after, const ClusterState& state)
{
    if (before == BreakKind::CR && after == BreakKind::LF)
        return false;
    if (before == BreakKind::CR || before == BreakKind::LF || before == BreakKind::Control)
        return true;
    if (after == BreakKind::CR || after == BreakKind::LF || after == BreakKind::Control)
        return true;
    if (hangulJoins(before, after))
        return false;
    if (after == BreakKind::Extend || after == BreakKind::ZWJ || after == BreakKind::SpacingMark)
        return false;
    if (state.pictographJoined && after == BreakKind::Pictograph)
        return false;
    if (before == BreakKind::RegionalIndicator && after == BreakKind::RegionalIndicator)
        return state.regionalIndicators % 2 == 0;
    return true;
}

void advanceClusterState(ClusterState& state, BreakKind kind)
{
    state.pictographJoined = state.inPictograph && kind == BreakKind::ZWJ;
    if (kind == BreakKind::Pictograph)
        state.inPictograph = true;
    else if (kind != BreakKind::Extend)
        state.inPictograph = false;
    state.regionalIndicators = kind == BreakKind::RegionalIndicator ? state.regionalIndicators + 1 : 0;
}

} // namespace

std::vector<size_t> GraphemeClusters::starts(const std::u32string& text)
{
    std::vector<size_t> result;
    if (text.empty())
        return result;
    result.push_back(0);
    ClusterState state;
    BreakKind before = breakKindOf(text[0]);
    advanceClusterState(state, before);
    for (size_t i = 1; i < text.size(); ++i) {
        const BreakKind after = breakKindOf(text[i]);
        if (breaksBetween(before, after, state)) {
            result.push_back(i);
            state = {};
        }
        advanceClusterState(state, after);
        before = after;
    }
    return result;
}

} // namespace platform
