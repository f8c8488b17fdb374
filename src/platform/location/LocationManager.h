#pragma once

#include "platform/location/Location.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

namespace platform {

class LocationManagerDelegate;

// Asks the location service for positions and headings and passes them to
// its delegate while updates are on. Main thread only.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    // Desired accuracies, in metres.
    static constexpr double kAccuracyBest = -1;
    static constexpr double kAccuracyKilometer = 1000;
    // No distance filter: every fix is reported.
    static constexpr double kDistanceFilterNone = -1;

    static std::shared_ptr<LocationManager> create();
    ~LocationManager();

    // Not held.
    void setDelegate(LocationManagerDelegate* delegate) { delegate_ = delegate; }
    LocationManagerDelegate* delegate() const { return delegate_; }

    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }
    double distanceFilter() const { return distanceFilter_; }

    // Starting asks the service for a fresh report (the last known position
    // comes again when there is one).
    void startUpdatingLocation();
    void stopUpdatingLocation();
    void startUpdatingHeading();
    void stopUpdatingHeading();
    bool isUpdatingLocation() const { return updatingLocation_; }
    bool isUpdatingHeading() const { return updatingHeading_; }
    bool isUpdating() const { return updatingLocation_ || updatingHeading_; }

    // The last ones this manager reported; none before the first.
    const std::optional<Location>& location() const { return location_; }
    const std::optional<Heading>& heading() const { return heading_; }

    // The service's side.
    void receiveLocation(const Location& location);
    void receiveHeading(const Heading& heading);
    void receiveError(const LocationError& error);

    // What the service hands a manager that starts: the last known fix or
    // heading, or its failure. Restarts before such a report arrives ask for
    // no other, so that a script restarting in a loop gets one report, not
    // one per restart for every request it holds.
    enum class Replay { Location, Heading, Error, Count };
    // False when one of that kind is on its way already.
    bool claimReplay(Replay kind);
    void replayArrived(Replay kind);

    LocationManager() = default;

private:
    void setUpdating(bool& flag, bool on);

    LocationManagerDelegate* delegate_ = nullptr;
    double desiredAccuracy_ = kAccuracyBest;
    double distanceFilter_ = kDistanceFilterNone;
    bool updatingLocation_ = false;
    bool updatingHeading_ = false;
    std::optional<Location> location_;
    std::optional<Heading> heading_;
    std::array<bool, static_cast<size_t>(Replay::Count)> replayQueued_{};
};

} // namespace platform
