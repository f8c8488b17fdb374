#pragma once

#include "shell/bridge/BXObject.h"

#include <string>
#include <utility>
#include <vector>

// Objects under text keys, in the order the keys were first set (scripts
// see that order when they enumerate the converted object).
class BXDictionary : public BXObject {
public:
    using Entry = std::pair<std::string, std::shared_ptr<BXObject>>;

    BXDictionary() = default;
    explicit BXDictionary(std::vector<Entry> entries);

    // Replaces the value of a key that is there, keeping its place.
    void set(const std::string& key, std::shared_ptr<BXObject> value);
    // Null when the key is absent.
    std::shared_ptr<BXObject> objectForKey(const std::string& key) const;
    const std::vector<Entry>& entries() const { return entries_; }

    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    std::vector<Entry> entries_;
};
