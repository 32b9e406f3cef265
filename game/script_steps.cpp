/*
 * Turns the text of a pad script into a list of steps. parseScript cuts it at semicolons, and
 * parseStep picks the kind from a piece's first word, checks the word count and converts the rest
 * through the range-checking helpers above it. A fault goes to strict::reject with the offending
 * text.
 */
#include "game/script_steps.hpp"

#include "cli/strict.hpp"
#include "runtime/player/pad.hpp"

#include <cfloat>

namespace game_options {

namespace {

float real(const std::string& word) { return static_cast<float>(strict::real(word, -DBL_MAX, DBL_MAX)); }

std::int32_t integer(const std::string& word, long long low, long long high) {
    return static_cast<std::int32_t>(strict::integer(word, low, high));
}

std::uint32_t count(const std::string& word) { return static_cast<std::uint32_t>(strict::integer(word, 0, 1000000)); }

// Letters are matched by case, so "a" is rejected where "A" is accepted.
std::uint32_t buttonBit(char letter) {
    using namespace vorel::runtime;
    switch (letter) {
        case 'A': return kButtonA;
        case 'B': return kButtonB;
        case 'X': return kButtonX;
        case 'Y': return kButtonY;
        case 'L': return kButtonL;
        case 'R': return kButtonR;
        case 'S': return kButtonStart;
        default: strict::reject("unknown button", std::string(1, letter));
    }
}

ScriptStep parseStep(const std::string& piece) {
    const std::vector<std::string> words = strict::words(piece);
    ScriptStep step;
    // Kinds go by the exact first word; anything else, "At" included, is a stick step.
    const std::string first = words.empty() ? std::string() : words[0];
    // An empty piece has no first word, so it reaches the stick branch and is rejected there for
    // its word count.
    if (first == "left-vehicle") {
        if (words.size() != 3) strict::reject("expected left-vehicle CHARACTER VEHICLE", piece);
        step.character = words[1];
        step.vehicle = words[2];
    } else if (first == "at") {
        if (words.size() != 4 && words.size() != 5) strict::reject("expected at X Y Z [FACING]", piece);
        step.at = true;
        step.position = {real(words[1]), real(words[2]), real(words[3])};
        // Left unset when the word is missing, which keeps "no facing given" apart from a facing
        // of 0 degrees.
        if (words.size() == 5) step.facing = real(words[4]);
    } else if (first == "touch") {
        if (words.size() != 4) strict::reject("expected touch X Y COUNT", piece);
        step.touch = true;
        step.touchX = integer(words[1], 0, 319);
        step.touchY = integer(words[2], 0, 239);
        step.count = count(words[3]);
    } else {
        if (words.size() != 3 && words.size() != 4) strict::reject("expected X Y COUNT [BUTTONS]", piece);
        step.stickX = integer(words[0], -156, 156);
        step.stickY = integer(words[1], -156, 156);
        step.count = count(words[2]);
        if (words.size() == 4) {
            // Bits are ORed, so order and repeats do not matter: "0 156 30 AB" holds the stick
            // fully up with A and B for 30 updates.
            for (char letter : words[3]) step.buttons |= buttonBit(letter);
        }
    }
    return step;
}

}  // namespace

std::vector<ScriptStep> parseScript(const std::string& text) {
    std::vector<ScriptStep> steps;
    for (const std::string& piece : strict::pieces(text, ';')) steps.push_back(parseStep(piece));
    return steps;
}

}  // namespace game_options
