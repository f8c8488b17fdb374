/*
 * Keeps a list ordered by last use and a map from text to list position; splicing moves an entry
 * to the front without invalidating the map's iterators.
 */
#include "canvas/text/QZFontLayoutCache.h"

std::shared_ptr<const QZFontLayout> QZFontLayoutCache::find(const std::u16string& text)
{
    auto found = index_.find(text);
    if (found == index_.end())
        return nullptr;
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->second;
}

void QZFontLayoutCache::insert(const std::u16string& text, std::shared_ptr<const QZFontLayout> layout)
{
    // A limit of 0 keeps nothing at all.
    if (limit_ == 0)
        return;
    auto found = index_.find(text);
    if (found != index_.end()) {
        found->second->second = std::move(layout);
        entries_.splice(entries_.begin(), entries_, found->second);
        return;
    }
    entries_.emplace_front(text, std::move(layout));
    index_[text] = entries_.begin();
    while (entries_.size() > limit_) {
        // The key is erased from the map before the list entry holding that key is destroyed.
        index_.erase(entries_.back().first);
        entries_.pop_back();
    }
}

void QZFontLayoutCache::clear()
{
    index_.clear();
    entries_.clear();
}
