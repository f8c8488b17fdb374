/*
 * Makes immutable descriptors and computes their hash. descriptorWithName asks the platform font
 * library about the name before making one, while make and defaultFont skip that check.
 */
#include "canvas/text/QZFontDescriptor.h"

#include "platform/text/FontLibrary.h"

#include <cmath>
#include <utility>

namespace {

// FNV-1a over the UTF-8 bytes: stable across runs, so hashes can be tested.
uint32_t stringHash(const std::string& text)
{
    uint32_t hash = 2166136261u;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

QZFontDescriptor::QZFontDescriptor(std::string name, float size)
    : name_(std::move(name))
    , size_(size)
    , hash_(hashOf(name_, size))
{
}

uint32_t QZFontDescriptor::hashOf(const std::string& name, float size)
{
    // The string hash is rounded to a float first, so its low bits can be lost; a size of 10 adds
    // 3830.
    double value = static_cast<double>(static_cast<float>(stringHash(name))) + static_cast<double>(size) * 383.0;
    if (!std::isfinite(value))
        return 0;
    value = std::trunc(value);
    // Wrap into 32 bits instead of the undefined out-of-range cast.
    constexpr double kRange = 4294967296.0;
    // fmod keeps the sign of its input, so a negative sum, as from a negative size, is moved up by
    // 2^32 into range.
    value = std::fmod(value, kRange);
    if (value < 0)
        value += kRange;
    if (value >= kRange)
        return 0;
    return static_cast<uint32_t>(value);
}

std::shared_ptr<const QZFontDescriptor> QZFontDescriptor::make(const std::string& name, float size)
{
    return std::shared_ptr<const QZFontDescriptor>(new QZFontDescriptor(name, size));
}

std::shared_ptr<const QZFontDescriptor> QZFontDescriptor::defaultFont()
{
    return make("Helvetica", 10);
}

std::shared_ptr<const QZFontDescriptor> QZFontDescriptor::descriptorWithName(const std::string& name, float size)
{
    if (name.empty())
        return nullptr;
    if (!platform::FontLibrary::shared().hasFontNamed(name))
        return nullptr;
    return make(name, size);
}
