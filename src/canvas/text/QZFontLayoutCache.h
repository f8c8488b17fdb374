#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

class QZFontLayout;

// The laid-out lines of one font by their text, at most `limit` of them; the
// line used longest ago goes first.
class QZFontLayoutCache {
public:
    explicit QZFontLayoutCache(size_t limit) : limit_(limit) {}

    std::shared_ptr<const QZFontLayout> find(const std::u16string& text);
    void insert(const std::u16string& text, std::shared_ptr<const QZFontLayout> layout);
    size_t size() const { return entries_.size(); }
    void clear();

private:
    using Entry = std::pair<std::u16string, std::shared_ptr<const QZFontLayout>>;
    size_t limit_;
    std::list<Entry> entries_; // most recent first
    std::unordered_map<std::u16string, std::list<Entry>::iterator> index_;
};
