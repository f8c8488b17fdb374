#pragma once

#include "platform/location/Location.h"
#include "platform/location/LocationManager.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class GeoClueClient;

// The machine's source of positions. Where the desktop's location service
// (GeoClue, on the system bus) answers, its fixes come from there;
// otherwise, and always in simulated mode, positions come only from the
// controls below. When the desktop service does not answer (no bus, no
// service), managers that are updating, and each that starts later, get a
// network error, the same one each time. Either way every report goes to
// the managers that are updating, in main-queue operations, never from
// inside a control. Main thread only.
class LocationService {
public:
    static LocationService& shared();

    // Simulated mode keeps the desktop service out (tests).
    void setSimulated(bool simulated);
    bool isSimulated() const { return simulated_; }

    // Controls: a new fix (also kept as the last known one), a new heading,
    // a failure (kDenied for access denied).
    void injectLocation(const Location& location);
    void injectHeading(const Heading& heading);
    void injectError(const LocationError& error);
    void forgetLocation();

    const std::optional<Location>& lastLocation() const { return lastLocation_; }
    const std::optional<Heading>& lastHeading() const { return lastHeading_; }

    // Called by the managers.
    void registerManager(const std::shared_ptr<LocationManager>& manager);
    void managerStartedLocation(const std::shared_ptr<LocationManager>& manager);
    void managerStartedHeading(const std::shared_ptr<LocationManager>& manager);
    // A manager began updating (location, heading or both) or ended.
    void managerUpdatingChanged(bool updating);

    // How many managers every report to all of them has looked at so far
    // (tests: starting and stopping look at none).
    size_t managersVisited() const { return managersVisited_; }

private:
    LocationService();
    // The manager that starts, if any, hears at once when the desktop
    // service is known not to answer.
    void startDesktopService(const std::shared_ptr<LocationManager>& starting);
    static LocationError unavailable(const std::string& why);
    // Hands the manager that starts the service's last report of a kind,
    // on the main queue, unless one of that kind is on its way already.
    static void replay(const std::shared_ptr<LocationManager>& manager, LocationManager::Replay kind,
                       std::function<void(LocationManager&)> step);
    std::vector<std::shared_ptr<LocationManager>> managers();
    bool anyUpdating() const { return updatingManagers_ > 0; }
    void deliverLocation(const Location& location);
    void deliverError(const LocationError& error);

    bool simulated_ = false;
    std::optional<Location> lastLocation_;
    std::optional<Heading> lastHeading_;
    std::vector<std::weak_ptr<LocationManager>> managers_;
    // Entries of managers gone are dropped whenever the list has doubled
    // since the last time, so that registering stays cheap.
    size_t pruneAt_ = 16;
    size_t updatingManagers_ = 0;
    size_t managersVisited_ = 0;
    std::unique_ptr<GeoClueClient> desktop_;
    // Why the desktop service does not answer, once it is known not to: the
    // one failure every manager hears, when it happens and at each start.
    std::optional<LocationError> desktopFailure_;
};

} // namespace platform
