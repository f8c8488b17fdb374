/*
 * Fans location, heading and error reports out to every live LocationManager, posting each
 * delivery to the main operation queue and skipping managers gone by then. Positions come from the
 * desktop GeoClueClient, made on first demand, or from the inject calls. The last fix and heading
 * are kept, so a manager that starts gets them replayed. Managers are held weakly and counted
 * while updating, and the desktop client is stopped when that count drops to zero. An unavailable
 * desktop service is remembered, and later starts replay its error instead of asking again.
 */
#include "platform/location/LocationService.h"

#include "platform/Log.h"
#include "platform/location/GeoClueClient.h"
#include "platform/location/LocationManager.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/system/Bundle.h"

#include <algorithm>
#include <functional>

namespace platform {

namespace {

// Reports come on the main queue, to managers still alive by then.
void onMainQueue(const std::shared_ptr<LocationManager>& manager, std::function<void(LocationManager&)> step)
{
    // The manager is captured weakly, so a queued report does not keep it alive.
    OperationQueue::main().addOperation([weak = std::weak_ptr<LocationManager>(manager), step = std::move(step)] {
        if (auto alive = weak.lock())
            step(*alive);
    });
}

} // namespace

LocationService& LocationService::shared()
{
    // Never destroyed: the desktop client must not be torn down after
    // GLib's own state at exit.
    static LocationService* service = new LocationService();
    return *service;
}

LocationService::LocationService() = default;

void LocationService::setSimulated(bool simulated)
{
    simulated_ = simulated;
    // Leaving the client and its remembered failure behind means a later return from simulation
    // builds a fresh client that asks again.
    if (simulated) {
        desktop_.reset();
        desktopFailure_.reset();
    } else if (anyUpdating()) {
        // Managers already updating get the desktop service back, with no single manager to replay
        // to.
        startDesktopService(nullptr);
    }
}

void LocationService::startDesktopService(const std::shared_ptr<LocationManager>& starting)
{
    if (simulated_)
        return;
    if (!desktop_) {
        // The handlers capture this, which holds because the service is never destroyed and owns
        // the client.
        desktop_ = std::make_unique<GeoClueClient>(
            Bundle::main().bundleIdentifier(), [this](const Location& location) { deliverLocation(location); },
            [this](const LocationError& error) { deliverError(error); },
            [this](const std::string& why) {
                Log::line("Warning: no desktop location service (" + why + "); positions come from the simulation.");
                desktopFailure_ = unavailable(why);
                // Whoever waits for a position hears that none will come.
                deliverError(*desktopFailure_);
            });
    }
    // Without a starting manager, a known failure falls through to start, which returns at once
    // because the client is unavailable.
    if (desktopFailure_ && starting) {
        // It did not answer before and is not asked again: a new request
        // hears so at once, in the very words the others heard, so that a
        // listener can tell the failure it knows from a new one.
        replay(starting, LocationManager::Replay::Error,
               [error = *desktopFailure_](LocationManager& m) { m.receiveError(error); });
        return;
    }
    desktop_->start();
}

LocationError LocationService::unavailable(const std::string& why)
{
    return {LocationError::kNetwork, "The location service is unavailable: " + why};
}

void LocationService::replay(const std::shared_ptr<LocationManager>& manager, LocationManager::Replay kind,
                             std::function<void(LocationManager&)> step)
{
    // A manager that restarts before its replay arrives gets no second one.
    if (!manager->claimReplay(kind))
        return;
    onMainQueue(manager, [kind, step = std::move(step)](LocationManager& m) {
        // The claim is released before the step runs, so a restart from inside the delegate can
        // queue a new replay.
        m.replayArrived(kind);
        step(m);
    });
}

std::vector<std::shared_ptr<LocationManager>> LocationService::managers()
{
    // managersVisited_ grows by every entry scanned, expired ones included.
    managersVisited_ += managers_.size();
    std::vector<std::shared_ptr<LocationManager>> live;
    for (const auto& weak : managers_) {
        if (auto alive = weak.lock())
            live.push_back(std::move(alive));
    }
    return live;
}

void LocationService::registerManager(const std::shared_ptr<LocationManager>& manager)
{
    // Expired entries are pruned only once the list reaches pruneAt_, which then becomes twice the
    // survivors but at least 16. For example, 40 entries with 10 alive leave 10 and set the next
    // prune at 20.
    if (managers_.size() >= pruneAt_) {
        std::erase_if(managers_, [](const auto& weak) { return weak.expired(); });
        pruneAt_ = std::max<size_t>(16, managers_.size() * 2);
    }
    managers_.push_back(manager);
}

void LocationService::managerStartedLocation(const std::shared_ptr<LocationManager>& manager)
{
    if (lastLocation_)
        replay(manager, LocationManager::Replay::Location,
               [location = *lastLocation_](LocationManager& m) { m.receiveLocation(location); });
    startDesktopService(manager);
}

void LocationService::managerStartedHeading(const std::shared_ptr<LocationManager>& manager)
{
    // Heading has no desktop source here, so starting it only replays the last injected heading.
    if (lastHeading_)
        replay(manager, LocationManager::Replay::Heading,
               [heading = *lastHeading_](LocationManager& m) { m.receiveHeading(heading); });
}

void LocationService::managerUpdatingChanged(bool updating)
{
    if (updating) {
        ++updatingManagers_;
        return;
    }
    // The count never goes below zero, even on an unmatched stop.
    if (updatingManagers_ > 0)
        --updatingManagers_;
    // The client object is kept, so a later start only has to send Start again.
    if (desktop_ && !anyUpdating())
        desktop_->stop();
}

void LocationService::injectLocation(const Location& location)
{
    deliverLocation(location);
}

void LocationService::injectHeading(const Heading& heading)
{
    lastHeading_ = heading;
    for (const auto& manager : managers())
        onMainQueue(manager, [heading](LocationManager& m) { m.receiveHeading(heading); });
}

void LocationService::injectError(const LocationError& error)
{
    deliverError(error);
}

void LocationService::forgetLocation()
{
    // Both are cleared, so managers that start afterwards get no replay until a new report comes.
    lastLocation_.reset();
    lastHeading_.reset();
}

void LocationService::deliverLocation(const Location& location)
{
    // The fix is stored before fan-out, so managers that start later get it replayed.
    lastLocation_ = location;
    for (const auto& manager : managers())
        onMainQueue(manager, [location](LocationManager& m) { m.receiveLocation(location); });
}

void LocationService::deliverError(const LocationError& error)
{
    // Errors are not stored; only the desktop service's unavailability is remembered, in
    // desktopFailure_.
    for (const auto& manager : managers())
        onMainQueue(manager, [error](LocationManager& m) { m.receiveError(error); });
}

} // namespace platform
