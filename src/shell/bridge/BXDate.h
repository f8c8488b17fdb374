/*
 * Declares a bridge object that holds one time point as seconds since 1970 and hands it back
 * unchanged through timeIntervalSince1970.
 */
#pragma once

#include "shell/bridge/BXObject.h"

// A point in time, in seconds since 1970.
class BXDate : public BXObject {
public:
    explicit BXDate(double secondsSince1970) : seconds_(secondsSince1970) {}

    double timeIntervalSince1970() const { return seconds_; }

    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    double seconds_;
};
