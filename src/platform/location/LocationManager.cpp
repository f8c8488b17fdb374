/*
 * Holds one client's updating flags and last reports, and passes the service's reports to the
 * delegate. Every flag change goes through setUpdating, which tells the shared LocationService
 * only when the manager as a whole starts or stops updating. Starting also asks the service to
 * replay the last fix or heading; claimReplay and replayArrived keep at most one replay of each
 * kind queued.
 */
#include "platform/location/LocationManager.h"

#include "platform/location/LocationManagerDelegate.h"
#include "platform/location/LocationService.h"

namespace platform {

std::shared_ptr<LocationManager> LocationManager::create()
{
    // The service holds managers weakly, and shared_from_this needs an owning shared_ptr, which is
    // why managers are made here.
    auto manager = std::make_shared<LocationManager>();
    LocationService::shared().registerManager(manager);
    return manager;
}

LocationManager::~LocationManager()
{
    // A manager dropped while updating takes itself out of the service's count.
    if (isUpdating())
        LocationService::shared().managerUpdatingChanged(false);
}

// The service counts the managers that update, so that none of these calls
// has to look at every other manager.
void LocationManager::setUpdating(bool& flag, bool on)
{
    const bool was = isUpdating();
    flag = on;
    // Example: with location on, starting heading changes nothing in the service. Stopping
    // location afterwards changes nothing either, as heading still runs.
    if (was != isUpdating())
        LocationService::shared().managerUpdatingChanged(isUpdating());
}

void LocationManager::startUpdatingLocation()
{
    setUpdating(updatingLocation_, true);
    LocationService::shared().managerStartedLocation(shared_from_this());
}

void LocationManager::stopUpdatingLocation()
{
    setUpdating(updatingLocation_, false);
}

void LocationManager::startUpdatingHeading()
{
    setUpdating(updatingHeading_, true);
    LocationService::shared().managerStartedHeading(shared_from_this());
}

void LocationManager::stopUpdatingHeading()
{
    setUpdating(updatingHeading_, false);
}

bool LocationManager::claimReplay(Replay kind)
{
    bool& queued = replayQueued_[static_cast<size_t>(kind)];
    // One of this kind is already queued, so the caller sends nothing.
    if (queued)
        return false;
    queued = true;
    return true;
}

void LocationManager::replayArrived(Replay kind)
{
    replayQueued_[static_cast<size_t>(kind)] = false;
}

void LocationManager::receiveLocation(const Location& location)
{
    // Reports of a kind that is off are dropped, queued ones arriving after a stop included.
    if (!updatingLocation_)
        return;
    // The delegate may drop the manager from inside its call.
    const auto keep = shared_from_this();
    location_ = location;
    if (delegate_)
        delegate_->locationManagerDidUpdateLocations(*this, {location});
}

void LocationManager::receiveHeading(const Heading& heading)
{
    if (!updatingHeading_)
        return;
    const auto keep = shared_from_this();
    heading_ = heading;
    if (delegate_)
        delegate_->locationManagerDidUpdateHeading(*this, heading);
}

void LocationManager::receiveError(const LocationError& error)
{
    // Errors reach the delegate while either kind is on.
    if (!updatingLocation_ && !updatingHeading_)
        return;
    const auto keep = shared_from_this();
    if (delegate_)
        delegate_->locationManagerDidFail(*this, error);
}

} // namespace platform
