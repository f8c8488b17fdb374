#pragma once

#include "platform/location/Location.h"

#include <vector>

namespace platform {

class LocationManager;

// What a location manager reports, always on the main thread.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // Oldest first; never empty.
    virtual void locationManagerDidUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) {}
    virtual void locationManagerDidUpdateHeading(LocationManager& manager, const Heading& heading) {}
    virtual void locationManagerDidFail(LocationManager& manager, const LocationError& error) {}
};

} // namespace platform
