/*
 * Serialises a level struct into the bytes of a level file and offers builders for the structs it
 * takes. levelFile gathers blocks in two ordered lists, one per pool, and labels the index at
 * which sections of the main list start. Counts and flags go into records that precede the blocks
 * they describe, so the order of the pushes and the conditions around them have to match those
 * records. Before the lists go to the PooledWriter, options.edit may change them, with the labels
 * to find its way.
 */
#include "tests/support/level_writer.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/pooled_writer.hpp"

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace vorel::testsupport {

namespace {

using assets::Pool;

// Fills each record byte that is not set explicitly, so a reader that wrongly uses one sees 0xA5
// and not a harmless zero.
constexpr std::uint8_t kFiller = 0xA5;

Bytes filled(std::size_t size) { return Bytes(size, kFiller); }

Bytes nameBlock(const std::string& name) {
    Bytes out;
    putText(out, name);
    return out;
}

struct Writer {
    std::vector<Bytes> main;    // pool -15 in order
    std::vector<Bytes> names;   // pool -16 in order
    // Label to index in `main`. Blocks in `names` have no labels.
    std::map<std::string, std::size_t> at;

    // Records the index of the block pushed next, so it must be called just before that push. The
    // header gets 0 and the first parameter list 1.
    void mark(const std::string& name) { at[name] = main.size(); }

    // Writes one block of 12-byte records, then the extra blocks of each parameter in record
    // order. An empty list still pushes its empty record block, which keeps the block sequence the
    // same.
    void params(const std::vector<assets::LevelParam>& list) {
        Bytes records;
        for (const assets::LevelParam& p : list) {
            putU32(records, p.nameHash);
            putU16(records, p.flags);
            putU16(records, p.type);
            putU32(records, p.value);
        }
        main.push_back(records);
        for (const assets::LevelParam& p : list) {
            for (const Bytes& block : p.blocks) main.push_back(block);
        }
    }
};

}  // namespace

assets::LevelObject levelObject(const std::string& name, const std::string& className,
                                std::vector<assets::LevelParam> params, const std::string& roomName) {
    assets::LevelObject o;
    o.name = name;
    o.className = className;
    o.roomName = roomName;
    o.params = std::move(params);
    return o;
}

Bytes levelFile(const assets::Level& level, const LevelFileOptions& options) {
    Writer w;

    // Navigation rooms: consecutive records with one roomIndex, plus the empty rooms.
    struct NavGroup {
        std::array<std::uint32_t, 5> values{};
        std::vector<const assets::NavRoom*> names;
    };
    std::vector<NavGroup> rooms;
    for (std::size_t i = 0; i < level.navRooms.size(); ++i) {
        const assets::NavRoom& nav = level.navRooms[i];
        // Only neighbouring records are grouped: room indices 0, 0, 1 give two rooms, but 0, 1, 0
        // give three. The room values come from the first record of each run.
        if (i == 0 || nav.roomIndex != level.navRooms[i - 1].roomIndex) rooms.push_back({nav.roomValues, {}});
        rooms.back().names.push_back(&nav);
    }
    for (const auto& [at, values] : options.emptyNavRooms) {
        // Each insertion shifts the rooms after it, so a later index counts the empty rooms
        // already inserted. An index past the end appends.
        rooms.insert(rooms.begin() + static_cast<std::ptrdiff_t>(std::min(at, rooms.size())), NavGroup{values, {}});
    }

    Bytes header(16, kFiller);
    // The room count has a single byte, unlike the 16-bit counts after it, and so can express at
    // most 255 rooms. It includes the empty rooms, which is why the grouping comes before the
    // header.
    header[1] = static_cast<std::uint8_t>(rooms.size());
    setU16(header, 2, static_cast<std::uint32_t>(level.params.size()));
    setU16(header, 4, static_cast<std::uint32_t>(level.extraParams.size()));
    setU16(header, 6, static_cast<std::uint32_t>(level.scripts.size()));
    setU16(header, 8, static_cast<std::uint32_t>(level.triggers.size()));
    setU16(header, 10, static_cast<std::uint32_t>(level.paths.size()));
    setU16(header, 12, static_cast<std::uint32_t>(level.bounds.size()));
    setU16(header, 14, static_cast<std::uint32_t>(level.objects.size()));
    w.mark("header");
    w.main.push_back(header);
    w.mark("params");
    w.params(level.params);
    w.mark("extraParams");
    w.params(level.extraParams);

    // Scripts: records, then per script its call table, an ignored block and its argument
    // strings; the command names go to pool -16.
    Bytes scripts;
    for (const assets::LevelScript& s : level.scripts) {
        // The record holds the total over all calls, while the call table holds each call's own
        // count. Calls with 2 and 1 arguments store 3 here and 2 and 1 there.
        std::uint32_t argCount = 0;
        for (const assets::ScriptCall& c : s.calls) argCount += static_cast<std::uint32_t>(c.args.size());
        Bytes record = filled(28);
        setU32(record, 0, s.nameHash);
        setU16(record, 6, static_cast<std::uint32_t>(s.calls.size()));
        setU32(record, 20, argCount);
        putBytes(scripts, record);
    }
    w.mark("scripts");
    w.main.push_back(scripts);
    for (std::size_t si = 0; si < level.scripts.size(); ++si) {
        const assets::LevelScript& s = level.scripts[si];
        Bytes table;
        for (const assets::ScriptCall& c : s.calls) {
            Bytes entry = filled(8);
            setU16(entry, 2, static_cast<std::uint32_t>(c.args.size()));
            putBytes(table, entry);
        }
        w.mark("calls" + std::to_string(si));
        w.main.push_back(table);
        w.mark("ignored" + std::to_string(si));
        w.main.push_back(filled(4));
        // Arguments and commands go to different pools, but both follow call order, which is what
        // pairs them up again.
        for (const assets::ScriptCall& c : s.calls) {
            for (const std::string& a : c.args) w.main.push_back(nameBlock(a));
            w.names.push_back(nameBlock(c.command));
        }
    }

    Bytes triggers;
    for (const assets::LevelTrigger& t : level.triggers) {
        Bytes record = filled(24);
        setU32(record, 0, t.nameHash);
        putBytes(triggers, record);
    }
    w.mark("triggers");
    w.main.push_back(triggers);
    // The five names of a trigger are split: object and script go to the main list, event, bound
    // and extra name to the other. Empty names are written too, so each trigger takes a fixed
    // number of blocks.
    for (const assets::LevelTrigger& t : level.triggers) {
        w.main.push_back(nameBlock(t.objectName));
        w.main.push_back(nameBlock(t.scriptName));
        w.names.push_back(nameBlock(t.event));
        w.names.push_back(nameBlock(t.boundName));
        w.names.push_back(nameBlock(t.extraName));
    }

    Bytes paths;
    for (const assets::LevelPath& p : level.paths) {
        Bytes record = filled(40);
        setU32(record, 0, p.nameHash);
        // This flag and the name block below depend on the same test. If they differed, the blocks
        // after the path would be read out of step.
        setU32(record, 4, p.name.empty() ? 0 : 1);
        record[8] = p.type;
        record[9] = p.closed ? 1 : 0;
        setU16(record, 10, static_cast<std::uint32_t>(p.points.size()));
        // One flag covers both rotation lists, so if either has entries, both blocks are written.
        const bool rotations = !p.rotations.empty() || !p.rotationControls.empty();
        setU32(record, 16, rotations ? 1 : 0);
        setF32(record, 32, p.value);
        putBytes(paths, record);
    }
    w.mark("paths");
    w.main.push_back(paths);
    for (std::size_t pi = 0; pi < level.paths.size(); ++pi) {
        const assets::LevelPath& p = level.paths[pi];
        if (!p.name.empty()) w.main.push_back(nameBlock(p.name));
        Bytes points;
        for (const auto& point : p.points) {
            for (float f : point) putF32(points, f);
        }
        w.mark("points" + std::to_string(pi));
        w.main.push_back(points);
        if (!p.rotations.empty() || !p.rotationControls.empty()) {
            for (const auto* list : {&p.rotations, &p.rotationControls}) {
                // Each list starts with 64 bytes of filler and its floats follow them. A list that
                // is empty while the other is not becomes a block of filler alone.
                Bytes block = filled(64);
                for (const auto& r : *list) {
                    for (float f : r) putF32(block, f);
                }
                w.mark((list == &p.rotations ? "rotations" : "rotationControls") + std::to_string(pi));
                w.main.push_back(block);
            }
        }
    }

    Bytes bounds;
    for (const assets::LevelBound& b : level.bounds) {
        Bytes record = filled(40);
        // Says whether a room name block follows the bound's name; the loop below skips that block
        // on the same condition.
        setU32(record, 4, b.roomName.empty() ? 0 : 1);
        record[8] = b.matrixIndex;
        record[9] = b.shape;
        record[10] = b.flag;
        record[11] = b.extraByte;
        setF32(record, 12, b.value);
        // The centre lands at 16, 20 and 24 and the extent at 28, 32 and 36, which fills the
        // record to its end at 40.
        for (int i = 0; i < 3; ++i) {
            setF32(record, 16 + 4 * i, b.centre[i]);
            setF32(record, 28 + 4 * i, b.extent[i]);
        }
        putBytes(bounds, record);
    }
    w.mark("bounds");
    w.main.push_back(bounds);
    for (const assets::LevelBound& b : level.bounds) {
        w.main.push_back(nameBlock(b.name));
        if (!b.roomName.empty()) w.main.push_back(nameBlock(b.roomName));
    }
    Bytes matrices;
    for (const auto& m : level.boundMatrices) {
        for (float f : m) putF32(matrices, f);
    }
    // No count of the matrices is written anywhere, so the length of this block is the only sign
    // of how many there are.
    w.mark("boundMatrices");
    w.main.push_back(matrices);

    Bytes objects;
    for (const assets::LevelObject& o : level.objects) {
        Bytes record = filled(24);
        record[12] = o.flags;
        putBytes(objects, record);
    }
    // The parameter counts are patched into this block later. An index is kept because the pushes
    // in between can reallocate `main` and would invalidate a reference.
    const std::size_t objectsAt = w.main.size();
    w.mark("objects");
    w.main.push_back(objects);
    for (std::size_t i = 0; i < level.objects.size(); ++i) {
        const assets::LevelObject& o = level.objects[i];
        // Counts how many parameters, taken from the end, go to the object's second list. With
        // five parameters and 2 here, the first three form the first list and the last two the
        // second. Objects beyond the end of the option list get 0.
        const std::size_t second = i < options.objectSecondList.size() ? options.objectSecondList[i] : 0;
        // Without this check the iterator arithmetic below would step before the start of the
        // vector.
        if (second > o.params.size()) throw std::invalid_argument("second parameter list larger than the object's");
        const std::vector<assets::LevelParam> first(o.params.begin(), o.params.end() - static_cast<std::ptrdiff_t>(second));
        const std::vector<assets::LevelParam> rest(o.params.end() - static_cast<std::ptrdiff_t>(second), o.params.end());
        // Records are 24 bytes with the two counts at 13 and 14, so object 2 has its first count
        // at byte 61. Each count is one byte.
        w.main[objectsAt][24 * i + 13] = static_cast<std::uint8_t>(first.size());
        w.main[objectsAt][24 * i + 14] = static_cast<std::uint8_t>(rest.size());
        w.main.push_back(nameBlock(o.name));
        w.main.push_back(nameBlock(o.roomName));
        w.mark("objectParams" + std::to_string(i));
        w.params(first);
        w.mark("objectSecondParams" + std::to_string(i));
        w.params(rest);
        w.names.push_back(nameBlock(o.className));
    }

    w.mark("roomLinks");
    // The section takes a block even without links, an empty one, so the blocks after it keep
    // their place.
    if (level.roomLinks.empty()) {
        w.main.push_back({});
    } else {
        Bytes count = filled(8);
        setU32(count, 0, static_cast<std::uint32_t>(level.roomLinks.size()));
        w.main.push_back(count);
        Bytes entries;
        for (const assets::RoomLinks& r : level.roomLinks) {
            Bytes entry = filled(16);
            setU32(entry, 0, static_cast<std::uint32_t>(r.room));
            setU32(entry, 4, r.nameHash);
            setU32(entry, 8, static_cast<std::uint32_t>(r.links.size()));
            putBytes(entries, entry);
        }
        w.mark("roomLinkEntries");
        w.main.push_back(entries);
        // Each entry gets a links block, also when its list is empty.
        for (std::size_t ri = 0; ri < level.roomLinks.size(); ++ri) {
            Bytes links;
            for (const auto& link : level.roomLinks[ri].links) {
                for (std::uint32_t v : link) putU32(links, v);
            }
            w.mark("links" + std::to_string(ri));
            w.main.push_back(links);
        }
    }

    // Unlike the room links, this section pushes nothing when there are no rooms; the zero in the
    // header is then its only trace.
    if (!rooms.empty()) {
        Bytes records;
        for (const NavGroup& room : rooms) {
            Bytes record = filled(40);
            setU16(record, 0, static_cast<std::uint32_t>(room.names.size()));
            for (int i = 0; i < 5; ++i) setU32(record, 12 + 4 * i, room.values[i]);
            putBytes(records, record);
        }
        w.mark("navRooms");
        w.main.push_back(records);
        // Each room adds an ignored block, its name blocks and one block of name records. An empty
        // room still adds the ignored block and an empty record block.
        for (std::size_t ri = 0; ri < rooms.size(); ++ri) {
            const NavGroup& room = rooms[ri];
            w.mark("navIgnored" + std::to_string(ri));
            w.main.push_back(filled(4));
            for (const assets::NavRoom* nav : room.names) w.main.push_back(nameBlock(nav->name));
            Bytes nameRecords;
            for (const assets::NavRoom* nav : room.names) {
                Bytes record = filled(24);
                // Only the first 8 of the 24 bytes carry values; the rest stay filler.
                for (int i = 0; i < 4; ++i) setU16(record, 2 * i, nav->entryValues[i]);
                putBytes(nameRecords, record);
            }
            w.mark("navNames" + std::to_string(ri));
            w.main.push_back(nameRecords);
        }
    }

    // The edit runs after all counts are set, so a block it changes is not reconciled with the
    // records that describe it. The labels hold the positions before the edit: inserting or
    // removing a block shifts those after it.
    LevelBlocks blocks{std::move(w.main), std::move(w.names), std::move(w.at)};
    if (options.edit) options.edit(blocks);

    PooledWriter out;
    // Extra blocks go last, after the level's own blocks, and the edit above does not see them.
    for (const Bytes& block : blocks.main) out.block(Pool::Main, block);
    for (const Bytes& block : blocks.names) out.block(Pool::Static, block);
    for (const auto& [pool, block] : options.extraBlocks) out.block(pool, block);
    return out.finish();
}

// Only the hash of the name is kept, so the text cannot be recovered from the parameter.
assets::LevelParam levelParam(const std::string& name, std::uint16_t type, std::uint32_t value, std::uint16_t flags,
                              std::vector<Bytes> blocks) {
    return assets::LevelParam{assets::nameHash(name), flags, type, value, std::move(blocks)};
}

assets::LevelParam levelReferenceParam(const std::string& name, const std::string& target, std::uint16_t flags) {
    Bytes block(8, 0);
    const std::uint32_t hash = assets::nameHash(target);
    // The target's hash goes into bytes 4 to 7, lowest byte first: 0x11223344 is stored as 44 33
    // 22 11. Bytes 0 to 3 stay zero.
    for (int b = 0; b < 4; ++b) block[4 + b] = static_cast<std::uint8_t>(hash >> (8 * b));
    // A reference's value switches its block on: with 0 the reader would expect no block.
    return levelParam(name, assets::kParamReference, 1, flags, {block});
}

assets::LevelParam levelFloatParam(const std::string& name, float value, std::uint16_t flags) {
    std::uint32_t bits;
    // Copies the bit pattern without converting the number, so 1.0f is stored as 0x3F800000.
    std::memcpy(&bits, &value, 4);
    return levelParam(name, 0, bits, flags);
}

assets::LevelParam levelIntParam(const std::string& name, std::int32_t value, std::uint16_t flags) {
    // The cast keeps the two's complement bits, so -1 is stored as 0xFFFFFFFF.
    return levelParam(name, 7, static_cast<std::uint32_t>(value), flags);
}

// Three floats do not fit the 32-bit value, so they go into a 12-byte block and the value stays 0.
assets::LevelParam levelVec3Param(const std::string& name, std::array<float, 3> value, std::uint16_t flags) {
    Bytes block;
    for (float f : value) putF32(block, f);
    return levelParam(name, 2, 0, flags, {block});
}

assets::LevelParam levelTextParam(const std::string& name, const std::string& text, std::uint16_t flags) {
    return levelParam(name, 1, 0, flags, {nameBlock(text)});
}

assets::ScriptCall scriptCall(std::string command, std::vector<std::string> args) {
    return assets::ScriptCall{std::move(command), std::move(args)};
}

assets::LevelScript levelScript(const std::string& name, std::vector<assets::ScriptCall> calls) {
    return assets::LevelScript{assets::nameHash(name), std::move(calls)};
}

// The reach is stored as the bound's value and the flag is set to 1. The room name, matrix index
// and extra byte keep the struct defaults.
assets::LevelBound levelBound(const std::string& name, std::array<float, 3> centre, std::array<float, 3> extent,
                              std::uint8_t shape, float reach) {
    assets::LevelBound bound;
    bound.name = name;
    bound.centre = centre;
    bound.extent = extent;
    bound.shape = shape;
    bound.flag = 1;
    bound.value = reach;
    return bound;
}

assets::LevelPath levelPath(const std::string& name, std::vector<std::array<float, 3>> points, bool closed,
                            std::uint8_t type) {
    assets::LevelPath path;
    // The path carries both the hash and the text; levelFile writes the hash into the record and
    // the text as a block.
    path.nameHash = assets::nameHash(name);
    path.type = type;
    path.closed = closed;
    path.name = name;
    path.points = std::move(points);
    return path;
}

// ---- Pedestrian levels -------------------------------------------------------------------

assets::Level pedestrianLevel(const std::vector<PedestrianSlotSpec>& slots, std::vector<assets::LevelPath> paths,
                              std::vector<assets::LevelParam> rootParams, bool systemObject) {
    assets::Level level;
    level.paths = std::move(paths);
    level.params = std::move(rootParams);
    // The system object comes first when asked for, which moves the index of each pedestrian up by
    // one.
    if (systemObject) {
        assets::LevelObject system;
        system.className = "props/pedestriansystem";
        system.name = "PedestrianSystem";
        level.objects.push_back(system);
    }
    for (const PedestrianSlotSpec& slot : slots) {
        char name[16];
        // Pads to two digits, so slot 3 becomes "Pedestrian03". The buffer takes up to five
        // digits, and snprintf cuts off a longer number.
        std::snprintf(name, sizeof name, "Pedestrian%02u", static_cast<unsigned>(slot.number));
        assets::LevelObject object;
        object.className = "props/pedestrian";
        object.name = name;
        object.roomName = slot.room;
        object.params.push_back(levelVec3Param("initialposition", slot.position));
        // An unset value leaves "IsMale" out altogether, which is different from writing 0: the
        // object then says nothing and the class level's own "IsMale" can stand.
        if (slot.male) object.params.push_back(levelIntParam("IsMale", *slot.male ? 1 : 0));
        level.objects.push_back(object);
    }
    return level;
}

// Supplies the class side of "IsMale", for slots that leave it unset.
assets::Level pedestrianClassLevel(bool maleByDefault) {
    assets::Level level;
    level.params.push_back(levelIntParam("IsMale", maleByDefault ? 1 : 0));
    return level;
}

}  // namespace vorel::testsupport
