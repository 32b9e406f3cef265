#include "runtime/traffic/traffic_car_bodies.hpp"

namespace vorel::runtime {

void trafficCarContact(AiDriverRecord& driver, bool kinematic, const TrafficCarContactMessage& message,
                       const TrafficCarContactHooks& hooks) {
    // Only a car on its route or in a junction lane is knocked; it also leaves the queue it
    // waits in, or the junction would hold a car that no longer drives.
    if (driver.state == kDriverDriveRoute || driver.state == kDriverJunctionLane) {
        driver.requestedState = kDriverKnocked;
        if (message.touching && kinematic) {
            const std::function<void()>& hit = message.flagged ? hooks.onFlaggedHit : hooks.onHit;
            if (hit) hit();
        }
        if ((driver.flags & kDriverQueued) != 0 && hooks.leaveQueue) hooks.leaveQueue(driver.signal);
    }
    if (message.touching) driver.knockTime = message.time;
}

}  // namespace vorel::runtime
