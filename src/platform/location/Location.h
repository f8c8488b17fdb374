#pragma once

#include <string>

namespace platform {

// One position fix. Accuracies are radii in metres; a negative accuracy
// means the value it belongs to is not known. Speed in metres per second,
// course in degrees (negative when not known), time stamp in seconds since
// 1970.
struct Location {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = -1;
    double verticalAccuracy = -1;
    double speed = -1;
    double course = -1;
    double timestamp = 0;

    // The same fix, as a service that reports its last one again gives it.
    friend bool operator==(const Location&, const Location&) = default;
};

// Where the device points, in degrees from north.
struct Heading {
    double trueHeading = 0;
    double magneticHeading = 0;
    double timestamp = 0;
};

// Why no position can be given. kLocationUnknown says only that there is
// no fix yet; updates go on.
struct LocationError {
    enum Code : int {
        kLocationUnknown = 0,
        kDenied = 1,
        kNetwork = 2,
    };
    int code = kLocationUnknown;
    std::string description;

    // The same failure: a service that reports its standing failure again
    // reports an equal one.
    friend bool operator==(const LocationError&, const LocationError&) = default;
};

} // namespace platform
