/*
 * Reads a level out of a stream of blocks and answers questions about its parameters. parseLevel
 * takes the section counts from the header and runs the section readers one after another on a
 * shared BlockReader, so the order of the next() calls is the file format itself, and even an
 * unused block has to be taken. Some strings come from the static pool, which push and pop
 * bracket. A block too small for its records throws, so a caller never gets a partial level. The
 * functions after parseLevel work on finished levels, with effectiveParam choosing between an
 * object's value and its class's.
 */
#include "assets/level.hpp"

#include "assets/archive.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/pooled.hpp"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace vorel::assets {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every record block, call table, link block and count block must cover its records; the
// arithmetic is done in 64 bits so no count from the file can wrap it.
void need(const Bytes& block, std::uint64_t count, std::uint64_t recordSize) {
    // Division rounds down, so an incomplete last record does not count: 35 bytes hold two 12-byte
    // records. Spare bytes are accepted, and a count of zero passes with an empty block.
    if (block.size() / recordSize < count) throw std::runtime_error("level block too small");
}

float readF32(const Bytes& bytes, std::uint64_t offset) { return std::bit_cast<float>(readU32(bytes, offset)); }

// How many value blocks follow a parameter record of this type and value.
unsigned valueBlockCount(std::uint16_t type, std::uint32_t value) {
    // The answer must match the file exactly, as one block too many or too few would shift every
    // later read.
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 6:
        return 1;
    case 4:
        // Here the value word itself tells whether a block follows.
        return value != 0 ? 1 : 0;
    case 8:
        return 2;
    default:
        return 0;
    }
}

// The caller has already taken the record block; the value blocks then come off the reader in
// record order. Records of types 1, 0 and 8 take one, none and two blocks. With two lists, the
// first must be read to its end before the second record block is taken.
std::vector<LevelParam> readParams(detail::BlockReader& reader, const Bytes& block, std::uint64_t count) {
    need(block, count, 12);
    std::vector<LevelParam> params(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        LevelParam& p = params[i];
        const std::uint64_t at = 12 * i;
        p.nameHash = readU32(block, at);
        p.flags = readU16(block, at + 4);
        p.type = readU16(block, at + 6);
        p.value = readU32(block, at + 8);
        const unsigned blocks = valueBlockCount(p.type, p.value);
        for (unsigned b = 0; b < blocks; ++b) p.blocks.push_back(reader.next());
    }
    return params;
}

std::string nextName(detail::BlockReader& reader) { return detail::cString(reader.next()); }

// A rotation block: 64 bytes the reader skips, then whole four-float records.
std::vector<std::array<float, 4>> readRotations(const Bytes& block) {
    std::vector<std::array<float, 4>> out;
    // Less than 80 bytes cannot hold the skipped part and one record; returning here also keeps
    // the subtraction below from wrapping.
    if (block.size() < 80) return out;
    // The size alone gives the count: 100 bytes leave 36 after the skipped part, which is two
    // records, and the last 4 bytes are ignored.
    const std::uint64_t count = (block.size() - 64) / 16;
    out.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        for (std::uint64_t k = 0; k < 4; ++k) out[i][k] = readF32(block, 64 + 16 * i + 4 * k);
    }
    return out;
}

// Each script takes a call table, a skipped block and its argument strings, and then one command
// name per call from the static pool.
void readScripts(detail::BlockReader& reader, Level& level, std::uint64_t count) {
    const Bytes records = reader.next();
    need(records, count, 28);
    level.scripts.resize(count);
    for (std::uint64_t s = 0; s < count; ++s) {
        LevelScript& script = level.scripts[s];
        script.nameHash = readU32(records, 28 * s);
        const std::uint64_t calls = readU16(records, 28 * s + 6);
        const std::uint64_t argCount = readU32(records, 28 * s + 20);
        const Bytes table = reader.next();
        need(table, calls, 8);
        reader.next();  // not interpreted
        // One block per string: a count larger than the file's blocks ends in "pool exhausted"
        // long before it could exhaust memory.
        std::vector<std::string> args;
        for (std::uint64_t g = 0; g < argCount; ++g) args.push_back(nextName(reader));

        reader.push(Pool::Static);
        script.calls.resize(calls);
        // Calls share the script's argument list in consecutive runs, and this is where the next
        // run starts. With five arguments and calls wanting 2, 0 and 3, the runs are [0, 2), [2,
        // 2) and [2, 5).
        std::uint64_t first = 0;
        for (std::uint64_t c = 0; c < calls; ++c) {
            ScriptCall& call = script.calls[c];
            call.command = nextName(reader);
            const std::uint64_t n = readU16(table, 8 * c + 2);
            // Checked before the iterators are formed, since they must not pass the end of args.
            // Arguments left over after the last call are dropped without an error.
            if (first + n > argCount) throw std::runtime_error("script call arguments out of range");
            call.args.assign(args.begin() + static_cast<std::ptrdiff_t>(first),
                             args.begin() + static_cast<std::ptrdiff_t>(first + n));
            first += n;
        }
        reader.pop();
    }
}

void readTriggers(detail::BlockReader& reader, Level& level, std::uint64_t count) {
    const Bytes records = reader.next();
    need(records, count, 24);
    level.triggers.resize(count);
    for (std::uint64_t t = 0; t < count; ++t) {
        LevelTrigger& trigger = level.triggers[t];
        trigger.nameHash = readU32(records, 24 * t);
        trigger.objectName = nextName(reader);
        trigger.scriptName = nextName(reader);
        // The three names below come from the static pool. The pop has to follow at once, because
        // the next trigger's object name is read from the pool in use before.
        reader.push(Pool::Static);
        trigger.event = nextName(reader);
        trigger.boundName = nextName(reader);
        trigger.extraName = nextName(reader);
        reader.pop();
    }
}

void readPaths(detail::BlockReader& reader, Level& level, std::uint64_t count) {
    const Bytes records = reader.next();
    need(records, count, 40);
    level.paths.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        LevelPath& path = level.paths[i];
        const std::uint64_t at = 40 * i;
        path.nameHash = readU32(records, at);
        path.type = records[at + 8];
        path.closed = records[at + 9] != 0;
        const std::uint64_t points = readU16(records, at + 10);
        path.value = readF32(records, at + 32);
        // A non-zero word announces a name block. Without it no block may be taken, or the point
        // block would be read as the name.
        if (readU32(records, at + 4) != 0) path.name = nextName(reader);
        const Bytes pointBlock = reader.next();
        need(pointBlock, points, 12);
        path.points.resize(points);
        for (std::uint64_t p = 0; p < points; ++p) {
            for (std::uint64_t k = 0; k < 3; ++k) path.points[p][k] = readF32(pointBlock, 12 * p + 4 * k);
        }
        // One word announces both rotation blocks, so they are taken as a pair. Their lengths come
        // from the block sizes and not from the path's point count.
        if (readU32(records, at + 16) != 0) {
            path.rotations = readRotations(reader.next());
            path.rotationControls = readRotations(reader.next());
        }
    }
}

void readBounds(detail::BlockReader& reader, Level& level, std::uint64_t count) {
    const Bytes records = reader.next();
    need(records, count, 40);
    level.bounds.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        LevelBound& bound = level.bounds[i];
        const std::uint64_t at = 40 * i;
        bound.name = nextName(reader);
        for (std::uint64_t k = 0; k < 3; ++k) {
            bound.centre[k] = readF32(records, at + 16 + 4 * k);
            bound.extent[k] = readF32(records, at + 28 + 4 * k);
        }
        bound.matrixIndex = records[at + 8];
        bound.shape = records[at + 9];
        bound.flag = records[at + 10];
        bound.extraByte = records[at + 11];
        bound.value = readF32(records, at + 12);
        // As with path names, the block exists only when the record's word is non-zero.
        if (readU32(records, at + 4) != 0) bound.roomName = nextName(reader);
    }

    // One matrix block follows all the bounds and is taken even when there are none. It has no
    // stored count: 200 bytes give three matrices of 64 bytes, and the remainder is ignored.
    const Bytes matrices = reader.next();
    level.boundMatrices.resize(matrices.size() / 64);
    for (std::uint64_t m = 0; m < level.boundMatrices.size(); ++m) {
        for (std::uint64_t k = 0; k < 16; ++k) level.boundMatrices[m][k] = readF32(matrices, 64 * m + 4 * k);
    }
}

void readObjects(detail::BlockReader& reader, Level& level, std::uint64_t count) {
    const Bytes records = reader.next();
    need(records, count, 24);
    level.objects.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        LevelObject& object = level.objects[i];
        const std::uint64_t at = 24 * i;
        object.name = nextName(reader);
        object.roomName = nextName(reader);
        object.flags = records[at + 12];
        const Bytes firstBlock = reader.next();
        object.params = readParams(reader, firstBlock, records[at + 13]);
        const Bytes secondBlock = reader.next();
        // The second list goes behind the first, and effectiveParam takes the first match, so the
        // first list wins when both hold the same name.
        std::vector<LevelParam> second = readParams(reader, secondBlock, records[at + 14]);
        object.params.insert(object.params.end(), std::make_move_iterator(second.begin()),
                             std::make_move_iterator(second.end()));
    }
}

void readRoomLinks(detail::BlockReader& reader, Level& level) {
    const Bytes head = reader.next();
    // An empty head means no links at all, and then no entry block follows either.
    if (head.empty()) return;
    need(head, 1, 8);
    const std::uint64_t count = readU32(head, 0);
    const Bytes entries = reader.next();
    // The count is a full 32-bit word from the file, so this check before the resize ties the
    // allocation to the size of a block that is really there.
    need(entries, count, 16);
    level.roomLinks.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        RoomLinks& room = level.roomLinks[i];
        // The word is taken as signed, so 0xFFFFFFFF becomes -1.
        room.room = static_cast<std::int32_t>(readU32(entries, 16 * i));
        room.nameHash = readU32(entries, 16 * i + 4);
        const std::uint64_t links = readU32(entries, 16 * i + 8);
        const Bytes block = reader.next();
        need(block, links, 12);
        room.links.resize(links);
        for (std::uint64_t l = 0; l < links; ++l) {
            for (std::uint64_t k = 0; k < 3; ++k) room.links[l][k] = readU32(block, 12 * l + 4 * k);
        }
    }
}

// Flattens the rooms into one entry per name, each with a copy of its room's five values. Rooms
// with 2, 0 and 1 names give three entries with room indices 0, 0 and 2; a room without names
// leaves no entry.
void readNavRooms(detail::BlockReader& reader, Level& level, std::uint64_t count) {
    const Bytes records = reader.next();
    need(records, count, 40);
    for (std::uint64_t r = 0; r < count; ++r) {
        const std::uint64_t at = 40 * r;
        const std::uint64_t names = readU16(records, at);
        std::array<std::uint32_t, 5> roomValues{};
        for (std::uint64_t k = 0; k < 5; ++k) roomValues[k] = readU32(records, at + 12 + 4 * k);
        reader.next();  // not interpreted
        // The names stand before their records in the stream, so they are held here until the
        // record block has been read.
        std::vector<std::string> nameTexts;
        for (std::uint64_t k = 0; k < names; ++k) nameTexts.push_back(nextName(reader));
        const Bytes nameRecords = reader.next();
        need(nameRecords, names, 24);
        for (std::uint64_t k = 0; k < names; ++k) {
            NavRoom nav;
            nav.name = std::move(nameTexts[k]);
            nav.roomValues = roomValues;
            for (std::uint64_t v = 0; v < 4; ++v) nav.entryValues[v] = readU16(nameRecords, 24 * k + 2 * v);
            // The room count comes from a single header byte, so the index fits in 16 bits.
            nav.roomIndex = static_cast<std::uint16_t>(r);
            level.navRooms.push_back(std::move(nav));
        }
    }
}

// The first declaration of a name in a level's own lists: first list, then second.
const LevelParam* declared(const Level& level, std::uint32_t hash) {
    for (const auto* list : {&level.params, &level.extraParams}) {
        for (const LevelParam& p : *list) {
            if (p.nameHash == hash) return &p;
        }
    }
    return nullptr;
}

}  // namespace

std::uint32_t truncatedLowBits(float value, unsigned bits) {
    // Infinities and NaN have no integer part to take bits from, so they give 0.
    if (!std::isfinite(value) || bits == 0) return 0;
    if (bits > 32) bits = 32;
    // fmod is exact, so this is the integer's true remainder even far outside the range of
    // any integer type, where a plain cast would be undefined.
    const double modulus = std::ldexp(1.0, static_cast<int>(bits));
    double r = std::fmod(std::trunc(static_cast<double>(value)), modulus);
    // fmod keeps the sign of its first operand, so a negative remainder is lifted into range, as
    // in two's complement. With 8 bits, -1.5 truncates to -1 and ends as 255, while 300.7 ends as
    // 44.
    if (r < 0) r += modulus;
    return static_cast<std::uint32_t>(r);
}

Level parseLevel(const std::vector<std::uint8_t>& bytes) {
    detail::BlockReader reader(bytes);
    reader.push(Pool::Main);

    const Bytes header = reader.next();
    need(header, 1, 16);
    // This count is one byte wide; the others are 16-bit words.
    const std::uint64_t navRooms = header[1];
    const std::uint64_t paramCount = readU16(header, 2);
    const std::uint64_t extraCount = readU16(header, 4);
    const std::uint64_t scripts = readU16(header, 6);
    const std::uint64_t triggers = readU16(header, 8);
    const std::uint64_t paths = readU16(header, 10);
    const std::uint64_t bounds = readU16(header, 12);
    const std::uint64_t objects = readU16(header, 14);

    Level level;
    // A record block is taken even for a count of zero, here and in the sections for scripts,
    // triggers, paths, bounds and objects.
    const Bytes paramBlock = reader.next();
    level.params = readParams(reader, paramBlock, paramCount);
    const Bytes extraBlock = reader.next();
    level.extraParams = readParams(reader, extraBlock, extraCount);
    readScripts(reader, level, scripts);
    readTriggers(reader, level, triggers);
    readPaths(reader, level, paths);
    readBounds(reader, level, bounds);
    readObjects(reader, level, objects);
    readRoomLinks(reader, level);

    // Class names follow the script and trigger strings in the static pool, so this pass has to
    // come after those readers and go through the objects in their order.
    reader.push(Pool::Static);
    for (LevelObject& object : level.objects) object.className = nextName(reader);
    reader.pop();

    // Without nav rooms there is no record block to take, so the reader must not be called at all.
    if (navRooms != 0) readNavRooms(reader, level, navRooms);

    reader.pop();
    reader.finish("level");
    return level;
}

// The class decides which parameters exist: one it does not declare gives null even if the object
// carries it. The pointer leads into the object or the class level and holds only while that one
// lives unchanged.
const LevelParam* effectiveParam(const LevelObject& object, const Level& classLevel, std::uint32_t nameHash) {
    const LevelParam* classParam = declared(classLevel, nameHash);
    if (!classParam) return nullptr;
    // Without this flag on the class's declaration the object's own value is ignored. With it, the
    // object's first entry of that name wins, and the class's value serves as the default when the
    // object has none.
    if ((classParam->flags & 2) == 0) return classParam;
    for (const LevelParam& p : object.params) {
        if (p.nameHash == nameHash) return &p;
    }
    return classParam;
}

// An undeclared parameter, one of another type and a stored empty text all give the same empty
// answer.
std::string effectiveString(const LevelObject& object, const Level& classLevel, const std::string& name) {
    const LevelParam* p = effectiveParam(object, classLevel, nameHash(name));
    if (!p || p->type != 1 || p->blocks.empty()) return "";
    return detail::cString(p->blocks.front());
}

std::string stringParam(const std::vector<LevelParam>& params, const std::string& name) {
    const std::uint32_t hash = nameHash(name);
    for (const LevelParam& p : params) {
        // Type and block are part of the match, so an entry of the same name but another type is
        // passed over and the search goes on. No class is consulted here, unlike in
        // effectiveString.
        if (p.nameHash == hash && p.type == 1 && !p.blocks.empty()) return detail::cString(p.blocks.front());
    }
    return "";
}

std::uint32_t objectReferenceHash(const LevelParam& param) {
    // readParams gives type 4 a block only for a non-zero value, so a reference whose value is
    // zero ends here with 0.
    if (param.type != 4 || param.blocks.size() != 1 || param.blocks.front().size() < 8) return 0;
    return readU32(param.blocks.front(), 4);
}

std::int32_t objectKind(const LevelObject& object, const Level& classLevel) {
    const LevelParam* p = effectiveParam(object, classLevel, nameHash("ObjectType"));
    // A missing or differently typed parameter cannot be told from a stored 0.
    if (!p || p->type != 7) return 0;
    return static_cast<std::int32_t>(p->value);
}

std::string objectCutsceneCharacter(const LevelObject& object, const Level& classLevel) {
    return effectiveString(object, classLevel, "CSCharacter");
}

std::optional<float> levelShadowRadius(const Level& level) {
    const LevelParam* p = declared(level, nameHash("ShadowRadius"));
    // Type 0 keeps the float's bits in the value word itself. No value is distinct from a radius
    // of 0, which is returned as such.
    if (!p || p->type != 0) return std::nullopt;
    return std::bit_cast<float>(p->value);
}

std::optional<std::array<float, 3>> vectorValue(const LevelParam* param) {
    // Null is accepted, so the result of a parameter search can be passed straight in. Twelve
    // bytes are the three floats read below; a longer block is fine.
    if (!param || param->type != kParamVector || param->blocks.empty() || param->blocks.front().size() < 12) {
        return std::nullopt;
    }
    const Bytes& block = param->blocks.front();
    return std::array<float, 3>{readF32(block, 0), readF32(block, 4), readF32(block, 8)};
}

std::array<std::uint8_t, 3> levelBackgroundColour(const Level& level) {
    const std::optional<std::array<float, 3>> colour = vectorValue(declared(level, nameHash("BackgroundColour")));
    if (!colour) return {0, 0, 0};
    // Channels wrap and are not clamped: 255.9 gives 255, but 256.0 gives 0 and -1.0 gives 255.
    return {static_cast<std::uint8_t>(truncatedLowBits((*colour)[0], 8)),
            static_cast<std::uint8_t>(truncatedLowBits((*colour)[1], 8)),
            static_cast<std::uint8_t>(truncatedLowBits((*colour)[2], 8))};
}

}  // namespace vorel::assets
