/*
 * Drives a table of owners in which those sharing a reference name trigger it only when the whole
 * group is on. An owner's state is 0 when off, 1 when on while a partner is off, and 2 when its
 * group is complete. Activating or deactivating returns an ordered list of effects, which the
 * tests flatten to strings so that content and order are compared at once. The later tests fill
 * the table from a level and its classes, then hand a result to a script runner.
 */
#include "runtime/world/reference_triggers.hpp"

#include <gtest/gtest.h>

#include "assets/path_name_hash.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <map>
#include <string>
#include <vector>

namespace {

using vorel::testsupport::levelObject;

using namespace vorel::runtime;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::nameHash;
using vorel::testsupport::errorText;
using vorel::testsupport::levelFloatParam;
using vorel::testsupport::levelIntParam;
using vorel::testsupport::levelParam;

// An effect as one readable word list: kind, object, other and the event, message or node.
std::string describe(const ReferenceEffect& e) {
    // Enabling may carry no source, so the suffix is dropped and the text reads "enable g". A kind
    // outside 0 to 3 becomes "?", which shows up in a failed comparison.
    switch (e.kind) {
    case 0: return "event " + referenceEventName(e.event) + " " + e.object + " from " + e.other;
    case 1: return "message " + std::to_string(e.message) + " " + e.object + " from " + e.other;
    case 2: return "enable " + e.object + (e.other.empty() ? "" : " from " + e.other);
    case 3: return "nav " + std::to_string(e.navNode) + (e.navOn ? " on" : " off");
    default: return "?";
    }
}

// Keeps the effects in their stored order, because the expected lists check the sequence too.
std::vector<std::string> describe(const ReferenceActivation& a) {
    std::vector<std::string> out;
    for (const ReferenceEffect& e : a.effects) out.push_back(describe(e));
    return out;
}

TEST(ReferenceTriggers, OwnersTriggerTheirReferenceTogether) {
    ReferenceTriggers t;
    // Node 255 stands for no navigation node, so of the two owners sharing g only b can bring a
    // nav effect. The empty reference of lone puts it in no group.
    const auto a = t.add("a", "g", 255);
    const auto b = t.add("b", "g", 4);
    const auto lone = t.add("lone", "", 7);
    EXPECT_EQ(t.findOwner("b"), b);
    EXPECT_FALSE(t.findOwner("B").has_value()) << "the caller lower-cases";

    // One owner of two can't complete g: the result is waiting, and g gets message 10 but no
    // triggered event yet.
    ReferenceActivation first = t.activate(a);
    EXPECT_TRUE(first.changed);
    EXPECT_TRUE(first.waiting);
    EXPECT_FALSE(first.completed);
    EXPECT_EQ(first.reference, "g");
    EXPECT_EQ(describe(first), (std::vector<std::string>{"event objectswitched a from a", "message 10 g from a"}));
    // Repeating the call has no effects while the group is incomplete. In state 2 it behaves
    // differently, as the gate case below shows.
    EXPECT_TRUE(t.activate(a).effects.empty()) << "already on";
    EXPECT_FALSE(t.activate(a).changed);

    const ReferenceActivation second = t.activate(b);
    EXPECT_TRUE(second.completed);
    EXPECT_FALSE(second.waiting);
    EXPECT_EQ(second.completedEntries, (std::vector<std::uint64_t>{a, b}));
    // The activating owner's own event and message 10 come first, then message 255 to each owner
    // in table order. After that g is enabled, gets 255 and fires its event, with b as the source
    // because b completed the group. Node 4 switches on last; a adds no nav effect, since its node
    // is 255.
    EXPECT_EQ(describe(second),
              (std::vector<std::string>{"event objectswitched b from b", "message 10 g from b", "message 255 a from a",
                                        "message 255 b from b", "enable g", "message 255 g from b",
                                        "event objecttriggered g from b", "nav 4 on"}));
    EXPECT_EQ(t.entries[a].state, 2);
    EXPECT_EQ(t.entries[b].state, 2);

    // Switching one owner off breaks the whole group: a goes from 2 to 0, while b drops from 2 to
    // 1 because it is still on itself. Message 254 reaches both owners and then g, before the two
    // events. Node 4 is not touched here, as it belongs to b.
    const ReferenceActivation off = t.deactivate(a);
    EXPECT_TRUE(off.changed);
    EXPECT_EQ(describe(off),
              (std::vector<std::string>{"message 254 a from a", "message 254 b from b", "message 254 g from a",
                                        "event objectuntriggered g from a", "event objectunswitched a from a"}));
    EXPECT_EQ(t.entries[a].state, 0);
    EXPECT_EQ(t.entries[b].state, 1);
    EXPECT_FALSE(t.deactivate(a).changed) << "already off";

    // With a partner off again, the owner with a node gets no navigation effect on activation.
    const ReferenceActivation partial = t.deactivate(b);
    // The group was already broken when a went off, so b sends no second round of 254 messages.
    // Its node is switched off all the same.
    EXPECT_EQ(describe(partial), (std::vector<std::string>{"nav 4 off", "event objectunswitched b from b"}));
    EXPECT_EQ(describe(t.activate(b)), (std::vector<std::string>{"event objectswitched b from b", "message 10 g from b"}));

    // An owner without a reference.
    EXPECT_EQ(describe(t.activate(lone)), (std::vector<std::string>{"event objectswitched lone from lone", "nav 7 on"}));
    // Without a reference there is no message 10 or 254. The order is mirrored: the node goes on
    // after the switched event, but off before the unswitched one.
    EXPECT_EQ(describe(t.deactivate(lone)),
              (std::vector<std::string>{"nav 7 off", "event objectunswitched lone from lone"}));

    // Activating an owner in state 2 triggers its group again.
    ReferenceTriggers again;
    const auto only = again.add("switch", "gate", 255);
    // A group of one is complete at its first activation, so the state goes straight from 0 to 2.
    again.activate(only);
    EXPECT_EQ(again.entries[only].state, 2);
    EXPECT_TRUE(again.activate(only).completed);

    // By owner name; an unknown owner changes nothing; a bad index is an error.
    EXPECT_TRUE(t.activateOwner("lone").changed);
    EXPECT_TRUE(t.deactivateOwner("lone").changed);
    EXPECT_FALSE(t.activateOwner("nobody").changed);
    EXPECT_TRUE(t.deactivateOwner("nobody").effects.empty());
    // Three owners were added, so the valid indices are 0 to 2 and 3 is the first one refused.
    EXPECT_EQ(errorText([&] { t.activate(3); }), "reference trigger index out of range: 3");
    EXPECT_EQ(errorText([&] { t.deactivate(99); }), "reference trigger index out of range: 99");
}

TEST(ReferenceTriggers, EventNamesAndKinds) {
    EXPECT_EQ(referenceEventName(ReferenceEvent::ObjectTriggered), "objecttriggered");
    EXPECT_EQ(referenceEventName(ReferenceEvent::ObjectUntriggered), "objectuntriggered");
    EXPECT_EQ(referenceEventName(ReferenceEvent::ObjectSwitched), "objectswitched");
    EXPECT_EQ(referenceEventName(ReferenceEvent::ObjectUnswitched), "objectunswitched");
    // A value outside the enum gives an empty name instead of an error.
    EXPECT_EQ(referenceEventName(static_cast<ReferenceEvent>(9)), "");
    for (std::int32_t kind : {14, 21, 42, 64, 67, 98, 102, 38, 58, 100, 138, 139, 185, 186, 201, 222, 227, 232}) {
        EXPECT_TRUE(kindRegistersReference(kind)) << kind;
    }
    // 13 and 15 sit on either side of the registered 14, and 233 just above 232, so a test by
    // range would fail here. -14 checks that the sign counts.
    for (std::int32_t kind : {0, 13, 15, 61, 233, -14}) EXPECT_FALSE(kindRegistersReference(kind)) << kind;
    const ReferenceEffect nav = ReferenceTriggers::navNodeEffect(3, true);
    EXPECT_EQ(nav.kind, 3);
    EXPECT_TRUE(nav.object.empty());
    // Effects that aren't about navigation carry 255, the same "no node" value that owners use.
    EXPECT_EQ(ReferenceTriggers::message("x", 8, "y").navNode, 255);
}

// An object reference parameter naming an object of the same level.
vorel::assets::LevelParam triggerObject(const std::string& target) {
    // The value is two 32-bit words, a zero and then the hash of the target's name. Registration
    // therefore has to find the object by hash, and "GATE_1" and "Gate_1" lead to the same one.
    vorel::testsupport::Bytes block;
    vorel::testsupport::putU32(block, 0);
    vorel::testsupport::putU32(block, nameHash(target));
    return levelParam("TriggerObject", 4, 0, 2, {block});
}

LevelObject object(const std::string& name, const std::string& className, std::vector<vorel::assets::LevelParam> params,
                   std::uint8_t flags = 0) {
    LevelObject o = levelObject(name, className, std::move(params));
    o.flags = flags;
    return o;
}

TEST(ReferenceTriggers, RegistersTheLevelsOwners) {
    std::map<std::string, Level> classes;
    // The node 0x1FF doesn't fit a byte and ends up as 0xFF in the entry, which is also the value
    // for no node.
    classes["switch"].params = {levelIntParam("ObjectType", 14), triggerObject("nothing"), levelIntParam("NavNode", 0x1FF)};
    // The empty TriggerObject still matters: declaring it in the class lets an object's own value
    // count. The class "silent" leaves it out, so its object's TriggerObject is ignored.
    classes["lever"].params = {levelIntParam("ObjectType", 232, 0), triggerObject("")};
    classes["silent"].params = {levelIntParam("ObjectType", 232)};
    classes["prop"].params = {levelIntParam("ObjectType", 13)};
    // A float node loses its fraction, so 3.7 gives 3. The text "5" in the next class is not
    // parsed and leaves 255.
    classes["floaty"].params = {levelIntParam("ObjectType", 98), levelFloatParam("NavNode", 3.7f)};
    classes["texty"].params = {levelIntParam("ObjectType", 98), vorel::testsupport::levelTextParam("NavNode", "5")};
    const vorel::assets::ClassLookup lookup = vorel::testsupport::classLookupOf(classes);

    Level level;
    level.objects = {
        object("Switch_A", "switch", {triggerObject("Gate_1")}),
        object("Gate_1", "prop", {}),
        object("Lever_B", "lever", {levelIntParam("ObjectType", 13), triggerObject("GATE_1")}),
        object("Hidden", "switch", {triggerObject("Gate_1")}, 1),   // skipped by its flag
        object("Orphan", "noclass", {triggerObject("Gate_1")}),     // no class level
        object("Floaty", "floaty", {}),
        object("Texty", "texty", {}),
        object("Lost", "switch", {triggerObject("Nowhere")}),      // names no object of the level
        object("Plain", "switch", {}),                              // the class default names "nothing"
        object("Silent", "silent", {triggerObject("Gate_1")}),     // the class declares no TriggerObject
    };
    ReferenceTriggers t;
    // Registering replaces the table, so this entry must be gone afterwards; otherwise it would
    // shift each expected index by one.
    t.add("stale", "", 255);
    registerLevelReferences(t, level, lookup);
    struct Expected {
        std::string owner, reference;
        int navNode;
    };
    // Seven of the ten objects remain, in level order and with lower-cased names. Gate_1 is
    // missing because kind 13 doesn't register, though it can still be a target. A target that
    // can't be resolved empties the reference but keeps the owner.
    const std::vector<Expected> expected = {
        {"switch_a", "gate_1", 0xFF}, {"lever_b", "gate_1", 255}, {"floaty", "", 3},
        {"texty", "", 255},           {"lost", "", 0xFF},        {"plain", "", 0xFF},
        {"silent", "", 255},
    };
    // The size has to match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(t.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(t.entries[i].owner, expected[i].owner) << i;
        EXPECT_EQ(t.entries[i].reference, expected[i].reference) << i;
        EXPECT_EQ(t.entries[i].navNode, expected[i].navNode) << i;
        EXPECT_EQ(t.entries[i].state, 0) << i;
    }
    // The lever's own ObjectType does not count (its class does not let objects replace it);
    // its own TriggerObject does.
}

TEST(ReferenceTriggers, AppliesEffectsToTheScriptRunner) {
    using vorel::testsupport::levelTrigger;
    Level source;
    source.triggers = {levelTrigger("t0", "gate", "opened", "objecttriggered", ""),
                       levelTrigger("t1", "lever", "flipped", "objectswitched", "")};
    vorel::testsupport::ScriptWorld world(source);
    // The gate starts hidden so that the enable effect has something visible to change.
    world.objects.hidden.insert("gate");

    ReferenceTriggers t;
    // As the only owner of gate, lever completes the group in one call, which yields each kind of
    // effect at once.
    t.add("lever", "gate", 9);
    const ReferenceActivation a = t.activate(0);
    const auto nav = applyReferenceActivation(a, world.runner);
    // Navigation changes come back to the caller as pairs of node and on/off; the other effects go
    // to the runner.
    EXPECT_EQ(nav, (std::vector<std::pair<std::uint8_t, bool>>{{9, true}}));
    EXPECT_FALSE(world.objects.isHidden("gate")) << "enabled";
    // Trigger 1 comes first because the lever's switched event precedes the gate's triggered event
    // in the effect list.
    EXPECT_EQ(world.runner.pendingTriggers, (std::vector<std::size_t>{1, 0}));
    const auto messages = world.runner.takeObjectMessages();
    std::vector<std::string> sent;
    for (const auto& m : messages) sent.push_back(m.object + " " + std::to_string(m.message));
    // Message 10 is sent on switching, before the two 255 messages of the completed group.
    EXPECT_EQ(sent, (std::vector<std::string>{"gate 10", "lever 255", "gate 255"}));

    ReferenceActivation odd;
    odd.effects.push_back(ReferenceEffect{});
    // An unknown kind is skipped without an error and adds no navigation change.
    odd.effects.back().kind = 7;
    EXPECT_TRUE(applyReferenceActivation(odd, world.runner).empty());
}

}  // namespace
