#pragma once

#include "canvas/text/QZFontCacheKey.h"

#include <memory>
#include <unordered_map>

class QZFont;
class QZFontDescriptor;

// The process's fonts by descriptor, outline width and rounded content
// scale. One object at a time: made on the first request and not held by
// the class (every 2D context holds it). A memory warning empties it; the
// next text draw makes its fonts again. Main thread only.
class QZFontCache {
public:
    static std::shared_ptr<QZFontCache> instance();
    ~QZFontCache();
    QZFontCache(const QZFontCache&) = delete;
    QZFontCache& operator=(const QZFontCache&) = delete;

    // The fill font; none when the system has no such font.
    std::shared_ptr<QZFont> fontWithDescriptor(const std::shared_ptr<const QZFontDescriptor>& descriptor,
                                               float contentScale);
    // The outline font of the width.
    std::shared_ptr<QZFont> outlineFontWithDescriptor(const std::shared_ptr<const QZFontDescriptor>& descriptor,
                                                      float lineWidth, float contentScale);
    void clear();
    void didReceiveMemoryWarning() { clear(); }
    size_t fontCount() const { return fonts_.size(); }

private:
    QZFontCache();
    std::shared_ptr<QZFont> fontForKey(const QZFontCacheKey& key, bool fill, float lineWidth);

    std::unordered_map<QZFontCacheKey, std::shared_ptr<QZFont>, QZFontCacheKey::Hasher> fonts_;
};
