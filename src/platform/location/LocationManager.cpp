#include "platform/location/LocationManager.h"

#include "platform/location/LocationManagerDelegate.h"
#include "platform/location/LocationService.h"

namespace platform {

std::shared_ptr<LocationManager> LocationManager::create()
{
    auto manager = std::make_shared<LocationManager>();
    LocationService::shared().registerManager(manager);
    return manager;
}

LocationManager::~LocationManager() = default;

void LocationManager::startUpdatingLocation()
{
    updatingLocation_ = true;
    LocationService::shared().managerStartedLocation(shared_from_this());
}

void LocationManager::stopUpdatingLocation()
{
    updatingLocation_ = false;
    LocationService::shared().managerStopped();
}

void LocationManager::startUpdatingHeading()
{
    updatingHeading_ = true;
    LocationService::shared().managerStartedHeading(shared_from_this());
}

void LocationManager::stopUpdatingHeading()
{
    updatingHeading_ = false;
    LocationService::shared().managerStopped();
}

void LocationManager::receiveLocation(const Location& location)
{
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
    if (!updatingLocation_ && !updatingHeading_)
        return;
    const auto keep = shared_from_this();
    if (delegate_)
        delegate_->locationManagerDidFail(*this, error);
}

} // namespace platform
