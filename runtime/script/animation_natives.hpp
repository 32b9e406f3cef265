#pragma once

// The animation natives: plays, loads, stops and waits for clips on named objects, and the
// attach requests that hang objects on other objects, bones, the world root or rooms. Plays,
// stops and near-end questions go to the runner's animation driver; attachments are only
// recorded here (the session binds them, the platform step acts on them). Also the two start
// rules drivers use to put a requested clip on an entity's slots.

#include "runtime/script/animation_driver.hpp"
#include "runtime/script/animation_slots.hpp"
#include "runtime/script/native_catalogue.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorel::runtime {

// One attach request.
struct Attachment {
    std::int32_t kind = 0;      // 0 object, 1 bone, 2 bone with rotation, 3 world root, 4 room
    std::string parent;         // empty for kinds 3 and 4
    std::string extraName;      // kinds 1 and 2; kept, not read by the consumers
    std::string bone;           // kinds 1 and 2
    std::array<float, 3> rotation{};  // kind 2 only
    std::uint32_t serial = 0;   // changes with every attach to an object or bone
};

struct AnimationNativeState {
    std::map<std::string, AnimationRequest> current;                     // the last play per object
    std::map<std::string, std::map<std::string, std::string>> loaded;   // object -> clip -> folder
    std::map<std::string, std::uint32_t> animationOffsets;              // object -> start frame
    std::map<std::string, Attachment> attachments;                      // by attached child
    std::map<std::string, std::uint32_t> stopRequestCounts;
    std::uint32_t waitCalls = 0;
    std::uint32_t attachmentSerial = 0;

    // False when the calling thread must block and run the call again next update.
    // `arguments` are unquoted, `numbers` the same arguments read as script values.
    bool apply(AnimationNativeKind kind, const std::vector<std::string>& arguments, const std::vector<float>& numbers,
               AnimationDriver* driver);

    // Keys are compared exactly: callers pass lower-cased names.
    const AnimationRequest* request(const std::string& object) const;
    bool isLoaded(const std::string& object, const std::string& clip) const;
    const Attachment* attachment(const std::string& name) const;
    std::uint32_t stopRequests(const std::string& object) const;
};

// Puts a character clip on the slots. `scriptOwned` says slot 0 holds a clip a script play
// started; a reused play of that same clip restarts it in place instead of stacking a slot.
void playCharacterAnimation(AnimationSlots& slots, bool& scriptOwned, const AnimationClipInfo& clip, bool reuse,
                            bool loop, std::int64_t now);
// Starts an object clip with the request's mode, speed and blend, then its start offset.
void playObjectAnimation(AnimationSlots& slots, const AnimationClipInfo& clip, const AnimationRequest& request,
                         std::int64_t now);

}  // namespace vorel::runtime
