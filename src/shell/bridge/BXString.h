/*
 * Wraps text in a bridge object. make builds it inside a shared_ptr, and its description is the
 * text itself.
 */
#pragma once

#include "shell/bridge/BXObject.h"

#include <string>

// A string object: UTF-8 text. Script strings cross as these.
class BXString : public BXObject {
public:
    explicit BXString(std::string text) : text_(std::move(text)) {}
    static std::shared_ptr<BXString> make(std::string text) { return std::make_shared<BXString>(std::move(text)); }

    const std::string& text() const { return text_; }
    std::string description() const override { return text_; }

    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    // Set at construction, and no member changes it afterwards.
    std::string text_;
};
