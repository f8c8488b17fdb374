/*
 * Holds its elements in a shared-pointer vector set only at construction and readable only as a
 * whole; its class record is BXArray's.
 */
#pragma once

#include "shell/bridge/BXObject.h"

#include <vector>

// An ordered list of objects (null entries are nil).
class BXArray : public BXObject {
public:
    BXArray() = default;
    explicit BXArray(std::vector<std::shared_ptr<BXObject>> elements) : elements_(std::move(elements)) {}

    const std::vector<std::shared_ptr<BXObject>>& elements() const { return elements_; }

    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    // Entries may be null pointers.
    std::vector<std::shared_ptr<BXObject>> elements_;
};
