/*
 * Builds the particle definitions and the small levels that stand in for archive entries when a
 * test loads a level's effects.
 */
#include "tests/support/level_effects_fixture.hpp"

#include "assets/particles.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/particle_writer.hpp"

namespace vorel::testsupport {

Bytes levelParticleDefs() {
    ParticleDefsValues values;
    values.textures = {"spark"};
    ParticleRecordValues endless;
    // The record names its texture by hash, so the string hashed here must stay the same as the
    // one in values.textures.
    endless.textureHash = assets::pjwHash("spark");
    endless.rec56 = 100.0f;  // duration: endless
    endless.rec124 = 0.25f;
    endless.rec128 = kEndlessFade;  // longest particle life
    endless.rec376 = 1;  // atlas columns
    endless.rec377 = 1;
    // Copying keeps the texture, rec124 and the atlas columns equal, so the two definitions differ
    // only in rec56 and rec128. The order in the list below fixes their numbers, 0 and 1.
    ParticleRecordValues timed = endless;
    timed.rec56 = kTimedDuration;
    timed.rec128 = 1.5f;
    values.definitions = {endless, timed};
    return particleDefsFile(values);
}

assets::Level charBitsLevel(const std::vector<std::string>& names) {
    assets::Level level;
    for (const std::string& name : names) {
        level.objects.push_back(levelObject(name, "props/prop_box", {levelTextParam("meshname", "quad")}));
    }
    return level;
}

assets::Level particleObjectClass() {
    assets::Level level;
    level.params = {levelIntParam("ObjectType", 1), levelIntParam("ParticleDef", 0),
                    levelVec3Param("initialposition", {0, 0, 0})};
    return level;
}

}  // namespace vorel::testsupport
