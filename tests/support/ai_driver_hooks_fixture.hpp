/*
 * Connects the driver machine to a recorder: the callbacks write what they were asked into one
 * ordered list and reply from public fields. The callbacks point back to this object, so fields
 * changed after hooks() still affect later replies, and the object must stay in place for as long
 * as the table is used. Yes-or-no polls such as stopAll and nodeHidden leave no entry, so the list
 * does not depend on how often they are asked.
 */
#pragma once

// Driver hooks that record every call in order (name and arguments) and answer with values
// the test sets, so a test sees exactly what the driver machine asked of the world.

#include "runtime/traffic/ai_driver_record.hpp"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vorel::testsupport {

struct RecordingDriverHooks {
    std::vector<std::string> calls;
    bool letsPass = true;
    bool stopAll = false;
    bool stopAtRouteEnd = false;
    bool hidden = false;
    bool chooseResult = true;
    std::uint32_t chooseJunction = 0;
    // Both functions may stay empty; the hooks test them before calling, and an empty one leaves
    // the record unchanged.
    std::function<void(runtime::AiDriverRecord&)> move;              // moveAlongRoute's effect
    std::function<void(runtime::AiDriverRecord&, std::uint32_t&)> choose;  // chooseNextRoute's effect
    std::vector<runtime::AiVector> rearEffects;
    std::vector<runtime::AiPose> steered;

    // The %g format keeps six significant digits and drops trailing zeros, so expected strings
    // read "1" for 1.0f and "0.0166667" for 1.0f / 60.
    static std::string number(float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }

    runtime::AiDriverHooks hooks() {
        runtime::AiDriverHooks h;
        // The entry holds only the time step; the pose goes to steered, whose nth element belongs
        // to the nth steerToward entry.
        h.steerToward = [this](const runtime::AiPose& pose, float dt) {
            steered.push_back(pose);
            calls.push_back("steerToward(" + number(dt) + ")");
        };
        h.copyInputs = [this] { calls.push_back("copyInputs"); };
        h.setNodeMatrix = [this](const runtime::AiPose&) { calls.push_back("setNodeMatrix"); };
        h.signalLetsPass = [this](std::uint32_t signal) {
            calls.push_back("signalLetsPass(" + std::to_string(signal) + ")");
            return letsPass;
        };
        h.leaveSignalQueue = [this](std::uint32_t signal) {
            calls.push_back("leaveSignalQueue(" + std::to_string(signal) + ")");
        };
        h.setKinematic = [this](bool on) { calls.push_back(std::string("setKinematic(") + (on ? "1" : "0") + ")"); };
        h.setListed = [this](bool on) { calls.push_back(std::string("setListed(") + (on ? "1" : "0") + ")"); };
        h.snapTarget = [this] { calls.push_back("snapTarget"); };
        // The junction is set before choose runs, so choose can overwrite it. The reply is
        // chooseResult in either case, which lets a test change the record and still report
        // failure.
        h.chooseNextRoute = [this](runtime::AiDriverRecord& record, std::uint32_t& junction) {
            calls.push_back("chooseNextRoute");
            junction = chooseJunction;
            if (choose) choose(record, junction);
            return chooseResult;
        };
        h.leaveTraffic = [this] { calls.push_back("leaveTraffic"); };
        h.enterStopping = [this] { calls.push_back("enterStopping"); };
        h.destroy = [this] { calls.push_back("destroy"); };
        h.wakeBody = [this] { calls.push_back("wakeBody"); };
        h.rearEffect = [this](const runtime::AiVector& point) {
            rearEffects.push_back(point);
            calls.push_back("rearEffect");
        };
        h.stopAll = [this] { return stopAll; };
        // Only the braking flag is recorded; the float argument is dropped.
        h.lights = [this](bool braking, float) { calls.push_back(std::string("lights(") + (braking ? "1" : "0") + ")"); };
        h.stopAtRouteEnd = [this] { return stopAtRouteEnd; };
        h.moveAlongRoute = [this](runtime::AiDriverRecord& record) {
            calls.push_back("moveAlongRoute");
            if (move) move(record);
        };
        h.normalGravity = [this] { calls.push_back("normalGravity"); };
        h.steerStep = [this] { calls.push_back("steerStep"); };
        h.nodeHidden = [this] { return hidden; };
        return h;
    }
};

}  // namespace vorel::testsupport
