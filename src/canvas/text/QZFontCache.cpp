/*
 * Maps cache keys to shared fonts, making each font with QZFont::create on the first request for
 * its key and returning that same object afterwards. The two public lookups build a key whose line
 * width tells fill fonts (-1) from outline fonts, and fontForKey does the lookup and creation. A
 * memory-warning observer, added in the constructor and removed in the destructor, empties the
 * map.
 */
#include "canvas/text/QZFontCache.h"

#include "canvas/text/QZFont.h"
#include "host/QZSharedInstance.h"

#include "platform/ui/Application.h"
#include "platform/runloop/NotificationCenter.h"

#include <cmath>

std::shared_ptr<QZFontCache> QZFontCache::instance()
{
    return QZSharedInstance<QZFontCache>::get(
        []() -> std::shared_ptr<QZFontCache> { return std::shared_ptr<QZFontCache>(new QZFontCache()); });
}

QZFontCache::QZFontCache()
{
    // The observer lambda captures this, so the destructor must remove it before the object goes
    // away.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::kDidReceiveMemoryWarningNotification,
        [this](const platform::Notification&) { didReceiveMemoryWarning(); });
}

QZFontCache::~QZFontCache()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<QZFont> QZFontCache::fontForKey(const QZFontCacheKey& key, bool fill, float lineWidth)
{
    if (!key.descriptor())
        return nullptr;
    auto found = fonts_.find(key);
    if (found != fonts_.end())
        return found->second;
    // The font is made at the rounded scale of the key, not the requested one: a scale of 1.5
    // renders at 2.
    std::shared_ptr<QZFont> font =
        QZFont::create(key.descriptor(), fill, lineWidth, static_cast<float>(key.normalizedContentScale()));
    // A name the system lacks is not remembered: it may be registered later.
    if (font)
        fonts_.emplace(key, font);
    return font;
}

std::shared_ptr<QZFont> QZFontCache::fontWithDescriptor(const std::shared_ptr<const QZFontDescriptor>& descriptor,
                                                        float contentScale)
{
    // Fill fonts use a line width of -1, so an outline request of width 0 never gets a fill font
    // back.
    return fontForKey(QZFontCacheKey(descriptor, QZFontCacheKey::kFillLineWidth, contentScale), true, 0);
}

std::shared_ptr<QZFont> QZFontCache::outlineFontWithDescriptor(
    const std::shared_ptr<const QZFontDescriptor>& descriptor, float lineWidth, float contentScale)
{
    // Widths that cannot be compared (NaN) or that mean a fill font would
    // make keys that never match or that alias the fill font.
    if (!(lineWidth >= 0) || !std::isfinite(lineWidth))
        return nullptr;
    return fontForKey(QZFontCacheKey(descriptor, lineWidth, contentScale), false, lineWidth);
}

void QZFontCache::clear()
{
    fonts_.clear();
}
