/*
 * Keeps the timed opacity fades, the per-object camera settings and the dialog background's alpha,
 * and turns script calls into changes to them. A fade has two parts: its timing sits in `entries`
 * while it runs, and its visible result sits in `fades`, which outlasts the entry so that the last
 * opacity can still be read. fadeObject sets up both, and update then takes each entry through
 * evaluate, apply and finishes. The maps compare names exactly, so effectNative lower-cases the
 * object names it passes in.
 */
#include "runtime/script/effect_natives.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorel::runtime {

namespace {

// A value 0 to 1 on the 1/255 grid, cut down; NaN gives 0.
float quantised(float value) {
    // 0.5 gives 127.5, cut to 127, so the result is 127/255, about 0.498.
    const float scaled = value * 255.0f;
    // Written as a negated test so that NaN, which fails every comparison, also takes this path.
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 1;
    return std::trunc(scaled) / 255.0f;
}

}  // namespace

EffectNativeState::EffectNativeState(const EffectNativeState& other)
    : entries(other.entries), fades(other.fades), distanceFades(other.distanceFades), semiTrans_(other.semiTrans_) {
    // The copied targets still point into the other state's map; without this step a fade here
    // would write to that state, or to freed memory once it is gone.
    for (Entry& entry : entries) entry.target = &fades[entry.object];
}

EffectNativeState& EffectNativeState::operator=(const EffectNativeState& other) {
    // The copy constructor repoints the targets in a temporary; moving that in keeps them valid
    // because a moved map hands over its nodes.
    if (this != &other) *this = EffectNativeState(other);
    return *this;
}

void EffectNativeState::fadeObject(const std::string& object, float from, float to, float duration, std::uint8_t mode) {
    // An object that already has a fade reuses its entry, so restarting it at the limit evicts
    // nothing.
    const bool running =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.object == object; }) != entries.end();
    if (!running && entries.size() >= kMaxEntries) {
        // The fade that has run longest completes at once to make room.
        std::size_t oldest = 0;
        for (std::size_t i = 1; i < entries.size(); ++i) {
            // The strict comparison keeps the lower index when two elapsed times are equal.
            if (entries[i].elapsed > entries[oldest].elapsed) oldest = i;
        }
        // With a finite, nonzero duration this puts the fade at its end value, held to 0 to 1.
        // Setting elapsed to the duration then makes finishes remove the entry, so 20 entries
        // become 19 before the new one goes in.
        evaluate(oldest, entries[oldest].duration);
        entries[oldest].elapsed = entries[oldest].duration;
        finishes(oldest);
    }
    Entry entry;
    entry.object = object;
    entry.from = from;
    entry.to = to;
    // A NaN duration would never end and hold its place for good; it ends as a duration of 0.
    entry.duration = std::isnan(duration) ? 0.0f : duration;
    entry.current = from;
    entry.mode = mode;
    entry.target = &fades[object];
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.object == object; });
    if (found != entries.end()) {
        *found = std::move(entry);
        apply(*found, from);
    } else {
        entries.push_back(std::move(entry));
        apply(entries.back(), from);
    }
}

void EffectNativeState::apply(const Entry& entry, float value) {
    ObjectFade& fade = entry.target ? *entry.target : fades[entry.object];
    fade.faded = value == 0;
    // A value of 0 is drawn at the start opacity: the object is then not drawn at all.
    const float shown = value == 0 ? entry.from : value;
    // With bits 0 and 1 both clear the opacity stays 1, and the fade shows only through `faded`
    // once the value is 0.
    fade.opacity = (entry.mode & 3) != 0 ? quantised(shown) : 1.0f;
}

void EffectNativeState::evaluate(std::size_t index, float elapsedSeconds) {
    Entry& entry = entries[index];
    // Avoids a division by zero; such an entry is left to finishes.
    if (entry.duration == 0) return;
    // From 1 to 0 over 2 s, at 0.5 s: 1 + (0 - 1) * 0.5 / 2 = 0.75, which quantised cuts to
    // 191/255.
    float value = entry.from + (entry.to - entry.from) * elapsedSeconds / entry.duration;
    if (value < 0) value = 0;
    if (value > 1) value = 1;
    entry.current = value;
    apply(entry, value);
}

bool EffectNativeState::finishes(std::size_t index) {
    Entry& entry = entries[index];
    if (!(entry.elapsed >= entry.duration)) return false;
    // Matters for a duration of 0, where evaluate applied nothing: the object still ends up
    // undrawn.
    if (entry.to == 0) (entry.target ? *entry.target : fades[entry.object]).faded = true;
    // The last entry fills the gap, so the order is not kept and an index held across this call
    // may name another entry. The test avoids moving an entry onto itself.
    if (index + 1 != entries.size()) entry = std::move(entries.back());
    entries.pop_back();
    return true;
}

void EffectNativeState::update(float dt) {
    // An ended entry is replaced by the last one, which is then stepped in its new place.
    for (std::size_t i = 0; i < entries.size();) {
        entries[i].elapsed += dt;
        evaluate(i, entries[i].elapsed);
        if (!finishes(i)) ++i;
    }
}

std::optional<ObjectFade> EffectNativeState::fade(const std::string& object) const {
    const auto found = fades.find(object);
    if (found == fades.end()) return std::nullopt;
    return found->second;
}

std::optional<std::uint8_t> EffectNativeState::distanceFade(const std::string& object) const {
    const auto found = distanceFades.find(object);
    // Nothing means the switch was never set, which differs from a stored 0 for off.
    if (found == distanceFades.end()) return std::nullopt;
    return found->second;
}

void EffectNativeState::setDistanceFade(const std::string& object, bool on) { distanceFades[object] = on ? 1 : 0; }

void EffectNativeState::addSemiTransNearCamera(const std::string& object, const std::string& second) {
    const SemiTransNearCameraEntry entry{object, second};
    // Both names are compared, so one object can be listed again with another second name.
    if (std::find(semiTrans_.begin(), semiTrans_.end(), entry) == semiTrans_.end()) semiTrans_.push_back(entry);
}

void DialogBackgroundFade::update(bool shown, bool held) {
    // The step is per call, not per second, so a full ramp takes about five updates.
    alpha += shown || held ? 0.2f : -0.2f;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
}

float DialogBackgroundFade::drawnAlpha() const { return quantised(alpha); }

// ---- The runner side of the effect natives.

void ScriptRunner::effectNative(const assets::ScriptCall& call) {
    const auto kind = effectNativeKind(assets::lowerAscii(call.command));
    const std::vector<std::string>& a = call.args;
    // This count check is what allows the cases below to index `a` without testing its size.
    if (!kind || a.size() < effectNativeArguments(*kind)) return;
    switch (*kind) {
    case EffectNativeKind::EffectFadeObject: {
        // Only the low byte is kept, so 257 becomes 1.
        const auto mode = static_cast<std::uint8_t>(static_cast<std::uint32_t>(saturatedInt32(read(a[4]))) & 0xffu);
        effects.fadeObject(assets::lowerAscii(a[0]), read(a[1]), read(a[2]), read(a[3]), mode);
        break;
    }
    case EffectNativeKind::EnableDistanceFade: effects.setDistanceFade(assets::lowerAscii(a[0]), read(a[1]) != 0); break;
    case EffectNativeKind::AddToSemiTransNearCameraList:
        // The second name keeps its case, unlike the object name.
        effects.addSemiTransNearCamera(assets::lowerAscii(unquoted(a[0])), unquoted(a[1]));
        break;
    }
}

void ScriptRunner::stepEffectNatives(float step) { effects.update(step); }

}  // namespace vorel::runtime
