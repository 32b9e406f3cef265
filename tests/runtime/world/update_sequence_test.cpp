/*
 * Collects callbacks for one update and checks the order in which a run calls them. Steps go into
 * numbered phases, and those of phase 2 are also sorted by an unsigned kind, with equal kinds
 * keeping the order in which they were added. A run empties each phase once it has finished, so
 * steps must be added again for the next update. The tests log a name from each step and compare
 * the log with the expected order, including after a step that throws and after attempts to change
 * the sequence from inside a run.
 */
#include "runtime/world/update_sequence.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/error_text.hpp"

namespace {

using vorel::runtime::UpdatePhase;
using vorel::runtime::UpdateSequence;
using vorel::testsupport::errorText;

// One step to add: an ordinary step in a phase, or an object-kind step (phase 2).
struct Add {
    // This selects the method that adds the step, and with it the meaning of `phaseOrKind`: a kind
    // when true, a phase number when false.
    bool objectKind;
    int phaseOrKind;
    std::string name;
};

std::vector<std::string> runOnce(UpdateSequence& sequence, const std::vector<Add>& adds, std::vector<std::string>& log) {
    for (const Add& add : adds) {
        // The step holds a reference to `log` but its own copy of the name, so the log has to
        // outlive the run while the `Add` entries need not.
        auto call = [&log, name = add.name] { log.push_back(name); };
        if (add.objectKind) {
            sequence.atObjectKind(static_cast<unsigned char>(add.phaseOrKind), call);
        } else {
            sequence.at(static_cast<UpdatePhase>(add.phaseOrKind), call);
        }
    }
    sequence.run();
    return log;
}

TEST(UpdateSequence, RunsPhasesInOrderAndKindsStably) {
    struct Case {
        const char* what;
        std::vector<Add> adds;
        std::vector<std::string> order;
    };
    // Ordinary steps of phase 2 take part in the kind order with a low place. They run before kind
    // 197 or 200 even when added later, while a kind 0 step added earlier stays ahead of them. The
    // cases with 128 and above would come out before 127 if kinds were compared as signed values.
    const Case cases[] = {
        {"empty", {}, {}},
        {"later phases added first still run later",
         {{false, 5, "p5"}, {false, 3, "p3"}, {false, 0, "p0"}, {false, 4, "p4"}, {false, 1, "p1"}, {false, 2, "p2"}},
         {"p0", "p1", "p2", "p3", "p4", "p5"}},
        {"ordinary steps keep their order", {{false, 0, "a"}, {false, 0, "b"}, {false, 0, "c"}}, {"a", "b", "c"}},
        {"kind 197 added first runs after ordinary object steps",
         {{true, 197, "pedestrians"}, {false, 2, "A"}, {false, 2, "B"}},
         {"A", "B", "pedestrians"}},
        {"equal kinds keep their order", {{true, 9, "x"}, {true, 9, "y"}, {true, 9, "z"}}, {"x", "y", "z"}},
        {"kinds sort ascending", {{true, 3, "3"}, {true, 1, "1"}, {true, 2, "2"}}, {"1", "2", "3"}},
        {"kinds compare unsigned", {{true, 255, "255"}, {true, 254, "254"}, {true, 128, "128"}, {true, 127, "127"}},
         {"127", "128", "254", "255"}},
        {"object kinds stay in phase 2",
         {{false, 3, "player"}, {true, 200, "kind200"}, {false, 1, "script"}, {true, 0, "kind0"}, {false, 2, "ordinary"}},
         {"script", "kind0", "ordinary", "kind200", "player"}},
        {"the session's update",
         {{false, 0, "pedestrian system"},
          {false, 0, "traffic system"},
          {false, 1, "script"},
          {false, 3, "player"},
          {true, 197, "pedestrian characters"},
          {false, 2, "traffic junctions"},
          {false, 2, "traffic cars"},
          {false, 2, "world objects"},
          {false, 4, "interactions"},
          {false, 5, "use spots"}},
         {"pedestrian system", "traffic system", "script", "traffic junctions", "traffic cars", "world objects",
          "pedestrian characters", "player", "interactions", "use spots"}},
    };
    for (const Case& c : cases) {
        UpdateSequence sequence;
        std::vector<std::string> log;
        EXPECT_EQ(runOnce(sequence, c.adds, log), c.order) << c.what;
        // Every list is empty afterwards: a second run calls nothing.
        log.clear();
        sequence.run();
        EXPECT_TRUE(log.empty()) << c.what;
        // The sequence is reusable for the next update.
        EXPECT_EQ(runOnce(sequence, c.adds, log), c.order) << c.what;
    }
}

TEST(UpdateSequence, ManyStepsRunOnceEachByKindThenAddedOrder) {
    // Enough equal kinds that an unstable sort would show; the expected order is built by
    // bucketing the added steps by kind.
    UpdateSequence sequence;
    std::vector<int> order;
    std::vector<std::vector<int>> buckets(256);
    for (int i = 0; i < 200; ++i) {
        // The kinds come out as 0, 120, 240, 60 and 180 in turn, 40 steps of each. The largest is
        // 240, so the cast to unsigned char loses nothing.
        const auto kind = static_cast<unsigned char>((i * 37) % 5 * 60);
        buckets[kind].push_back(i);
        sequence.atObjectKind(kind, [&order, i] { order.push_back(i); });
    }
    sequence.run();
    std::vector<int> expected;
    // Joining the buckets in index order gives ascending kinds, and within a bucket the steps
    // stand in the order they were added, which is exactly what a stable sort yields.
    for (const auto& bucket : buckets) expected.insert(expected.end(), bucket.begin(), bucket.end());
    EXPECT_EQ(order, expected);
}

TEST(UpdateSequence, AThrowingStepStopsTheRunAndKeepsTheRest) {
    UpdateSequence sequence;
    std::vector<std::string> log;
    bool fail = true;
    sequence.at(UpdatePhase::Systems, [&] { log.push_back("p0"); });
    sequence.atObjectKind(5, [&] {
        // The name is logged before the throw, so the log shows that the failing step was reached.
        log.push_back("kind5");
        if (fail) throw std::runtime_error("step failed");
    });
    sequence.at(UpdatePhase::Objects, [&] { log.push_back("ordinary"); });
    sequence.atObjectKind(9, [&] { log.push_back("kind9"); });
    sequence.at(UpdatePhase::UseSpots, [&] { log.push_back("p5"); });

    EXPECT_EQ(errorText([&] { sequence.run(); }), "step failed");
    EXPECT_EQ(log, (std::vector<std::string>{"p0", "ordinary", "kind5"}));

    // The failed phase and the later ones kept their steps; the finished phase did not.
    log.clear();
    fail = false;
    // Phase 2 is kept as a whole when one of its steps throws, so "ordinary" runs a second time
    // although it had succeeded. A step in a phase that may be retried has to tolerate that. "p0"
    // is absent because its phase had finished and been emptied.
    sequence.run();
    EXPECT_EQ(log, (std::vector<std::string>{"ordinary", "kind5", "kind9", "p5"}));
}

TEST(UpdateSequence, EmptyStepThrowsBadFunctionCallInItsTurn) {
    UpdateSequence sequence;
    std::vector<std::string> log;
    sequence.at(UpdatePhase::Script, [&] { log.push_back("script"); });
    // Adding an empty function is accepted; the error appears when its turn comes. By then the
    // script phase has run, and neither the next step of the same phase nor the later phase is
    // reached.
    sequence.at(UpdatePhase::Characters, {});
    sequence.at(UpdatePhase::Characters, [&] { log.push_back("after"); });
    sequence.at(UpdatePhase::UseSpots, [&] { log.push_back("p5"); });
    EXPECT_THROW(sequence.run(), std::bad_function_call);
    EXPECT_EQ(log, std::vector<std::string>{"script"});
}

TEST(UpdateSequence, RefusesChangesFromInsideARun) {
    struct Case {
        const char* what;
        // The sequence is passed in as a parameter because each case builds a new one after this
        // table is made.
        std::function<void(UpdateSequence&)> inside;
        std::string error;
    };
    const Case cases[] = {
        {"add", [](UpdateSequence& s) { s.at(UpdatePhase::Systems, [] {}); }, "update step added while the sequence runs"},
        {"add object kind", [](UpdateSequence& s) { s.atObjectKind(1, [] {}); },
         "update step added while the sequence runs"},
        {"run", [](UpdateSequence& s) { s.run(); }, "update sequence run from one of its own steps"},
    };
    for (const Case& c : cases) {
        UpdateSequence sequence;
        sequence.at(UpdatePhase::Systems, [&] { c.inside(sequence); });
        // The refusal is thrown inside the running step and leaves through the outer `run`, which
        // is where its text is caught.
        EXPECT_EQ(errorText([&] { sequence.run(); }), c.error) << c.what;
        // The refusal does not leave the sequence marked as running.
        EXPECT_EQ(errorText([&] { sequence.at(UpdatePhase::UseSpots, [] {}); }), "") << c.what;
    }
}

TEST(UpdateSequence, UnknownPhaseIsAnError) {
    UpdateSequence sequence;
    // Six is the first value past the last phase and 255 is far beyond it. The message gives the
    // number that was passed, and the error comes from adding, before any run.
    EXPECT_EQ(errorText([&] { sequence.at(static_cast<UpdatePhase>(6), [] {}); }), "unknown update phase 6");
    EXPECT_EQ(errorText([&] { sequence.at(static_cast<UpdatePhase>(255), [] {}); }), "unknown update phase 255");
}

TEST(UpdatePhases, TableDescribesTheSixPhasesInOrder) {
    const auto* table = vorel::runtime::updatePhases();
    ASSERT_NE(table, nullptr);
    // Repeated calls return the same address, so a caller may keep the pointer instead of copying
    // the table.
    EXPECT_EQ(table, vorel::runtime::updatePhases());
    // A word of each phase's role that its description must carry.
    const char* roles[] = {"system lists", "script", "below priority 254", "characters", "provisional", "use-spot"};
    for (std::size_t i = 0; i < table->size(); ++i) {
        const auto& record = (*table)[i];
        EXPECT_EQ(record.phase, static_cast<int>(i));
        // Phase 4 alone carries the flag, and it is also the phase whose description must contain
        // "provisional".
        EXPECT_EQ(record.flag, i == 4 ? 1u : 0u) << i;
        const std::string text = record.description;
        EXPECT_NE(text.find(roles[i]), std::string::npos) << text;
        // The cast is needed because `std::isupper` is undefined for negative values, which a
        // plain char can hold.
        for (const char ch : text) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(ch))) << text;
    }
}

}  // namespace
