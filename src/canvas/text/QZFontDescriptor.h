#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A font as the script names it: a family or PostScript name and a size in
// canvas units. Immutable and shared (held as
// std::shared_ptr<const QZFontDescriptor>); two descriptors are equal when
// their names and sizes are.
class QZFontDescriptor {
public:
    // None when the name is empty or no installed or registered font has
    // that name (the lookup refuses substitutes).
    static std::shared_ptr<const QZFontDescriptor> descriptorWithName(const std::string& name, float size);
    // Without asking the font system: for names known to exist (the default
    // state font) and for tests.
    static std::shared_ptr<const QZFontDescriptor> make(const std::string& name, float size);
    // "Helvetica" at 10, the font of a fresh 2D state.
    static std::shared_ptr<const QZFontDescriptor> defaultFont();

    const std::string& name() const { return name_; }
    float size() const { return size_; }
    uint32_t hash() const { return hash_; }

    bool operator==(const QZFontDescriptor& other) const { return size_ == other.size_ && name_ == other.name_; }

    // The descriptor hash: the name's string hash as a float, plus size x
    // 383, back to an unsigned integer (truncated, wrapping, never undefined).
    static uint32_t hashOf(const std::string& name, float size);

private:
    QZFontDescriptor(std::string name, float size);

    std::string name_;
    float size_ = 0;
    uint32_t hash_ = 0;
};

// Equality through shared pointers: both present and equal, or both absent.
inline bool QZSameFont(const std::shared_ptr<const QZFontDescriptor>& a,
                       const std::shared_ptr<const QZFontDescriptor>& b)
{
    if (a == b)
        return true;
    return a && b && *a == *b;
}
