/*
 * Keeps key and object pairs in a vector that is searched from the front, so setting and looking
 * up a key each take one pass over the entries, and a key keeps the place where it was first set.
 */
#include "shell/bridge/BXDictionary.h"

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"

BXDictionary::BXDictionary(std::vector<Entry> entries)
{
    // Duplicate keys collapse into one entry: the later value wins but keeps the first key's
    // place, so [a:1, b:2, a:3] becomes [a:3, b:2].
    for (auto& [key, value] : entries)
        set(key, std::move(value));
}

void BXDictionary::set(const std::string& key, std::shared_ptr<BXObject> value)
{
    for (Entry& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    // Only a key that was not found is appended, which is what keeps the first-set order.
    entries_.emplace_back(key, std::move(value));
}

std::shared_ptr<BXObject> BXDictionary::objectForKey(const std::string& key) const
{
    for (const Entry& entry : entries_) {
        if (entry.first == key)
            return entry.second;
    }
    return nullptr;
}

const BXClass& BXDictionary::classRecord()
{
    static const BXClass record("BXDictionary", &BXObject::classRecord(), nullptr, {});
    return record;
}
