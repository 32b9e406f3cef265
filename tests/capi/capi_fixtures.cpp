// Writes the files the C and Python tests of libvorel_assets_c read, into the folder given
// as the only argument: resource files made by the fixture kit, the raw values they were
// made from (*.bin, *.rgba, *.pcm) and manifest.json with what the writers were told.

#include "runtime/script/native_catalogue.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/sound_writer.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/texture_writer.hpp"

#include "assets/path_name_hash.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelScript;
using vorel::assets::PicaFormat;
using vorel::assets::ScriptCall;

// Every writer below puts its files under one folder.
struct FixtureWriter {
    const std::filesystem::path folder;

    // Creates missing parent folders and replaces an existing file. A failed open leaves the
    // stream in a failed state, so the single test after the write covers both steps; the
    // exception reaches main, which returns 1.
    void writeFile(const std::string& name, const Bytes& bytes) const {
        const std::filesystem::path path = folder / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }

    void writeText(const std::string& name, const std::string& text) const { writeFile(name, textBytes(text)); }

    // Two lower-case digits a byte, high half first: 0xE9 becomes "e9".
    static std::string hex(const Bytes& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (std::uint8_t b : bytes) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        return out;
    }

    // JSON strings of the texts used here: ASCII plus raw UTF-8, which JSON carries unchanged.
    static std::string quoted(const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            // Only the quote and the backslash are escaped. Control characters would be copied as
            // they are and make the JSON invalid, so texts passed here must not contain them.
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }

    // ---------------------------------------------------------------------------------------------

    // Three entries, one per storage: stored whole, RefPack chunks over two chunks, stored chunks.
    std::string threeEntryArchive() {
        Bytes first(100), second(70000), third(5);
        // Each entry gets its own pattern, so mixed-up data shows. This one starts 3, 10, 17 and
        // wraps at 256.
        for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i * 7 + 3);
        // The two terms repeat every 33 and every 5 bytes, so the whole pattern repeats every 165
        // and gives RefPack long matches.
        for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::uint8_t>((i / 3) % 11 + (i % 5));
        for (std::size_t i = 0; i < third.size(); ++i) third[i] = static_cast<std::uint8_t>(0xF0 + i);
        // storage goes to the archive writer while codec is the number the manifest gives for it.
        // The two are paired by hand in the table below and must be kept in step.
        struct Item {
            const char* name;
            const Bytes* data;
            Storage storage;
            unsigned exponent;
            unsigned codec;
        };
        const Item items[] = {{"Data/First.bin", &first, Storage::Stored, 0, 0},
                              {"data/second.bin", &second, Storage::RefPackChunks, 0, 1},
                              {"data/third.bin", &third, Storage::PlainChunks, 1, 2}};
        ArchiveWriter writer;
        std::ostringstream json;
        json << "[";
        // The first entry's data starts at 20 + 12 * 3 = 56. The manifest offsets assume that the
        // writer lays entries out in the order added, with no gaps, so a change of layout there
        // has to be followed here.
        std::size_t offset = 20 + 12 * std::size(items);
        for (std::size_t i = 0; i < std::size(items); ++i) {
            const Item& item = items[i];
            writer.add(item.name, *item.data, item.storage, item.exponent);
            writeFile("three." + std::to_string(i) + ".bin", *item.data);
            // Encodes the entry again just to learn its length. Offsets must advance by the stored
            // size, which for chunked entries is not the size of the data.
            const std::size_t stored = chunkedEntry(*item.data, item.storage, item.exponent).size();
            // The flags hold the codec in the low two bits and the exponent above them: the third
            // entry gives 2 | 1 << 2 = 6, and the first gives the 0 that the C test expects.
            json << (i ? "," : "") << "{\"name\":" << quoted(item.name) << ",\"offset\":" << offset
                 << ",\"size\":" << item.data->size() << ",\"flags\":" << (item.codec | item.exponent << 2)
                 << ",\"stored\":" << stored << "}";
            offset += stored;
        }
        json << "]";
        writeFile("three.qar", writer.archive());
        writeText("three.csv", writer.index());
        return json.str();
    }

    // A 16x16 RGBA8 texture with two mip levels; every pixel's colour comes from its position.
    // texture.rgba holds the pixels top row first, as a decoder hands them out.
    void textures() {
        const unsigned width = 16, height = 16;
        // No channel overflows a byte: at x = y = 15 they are 240, 240, 226 and 225. Red follows x
        // and green follows y, so a flipped or transposed image does not compare equal.
        auto colour = [](unsigned x, unsigned y) {
            return Rgba{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16),
                        static_cast<std::uint8_t>(x * y + 1), static_cast<std::uint8_t>(255 - x - y)};
        };
        std::vector<std::uint32_t> texels(width * height);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) texels[y * width + x] = encodeTexel(PicaFormat::Rgba8, colour(x, y));
        TextureHeader header;
        header.width = width;
        header.height = height;
        header.mips = 2;
        writeFile("texture.btga", textureFile(header, textureData(header, {tileTexels(PicaFormat::Rgba8, width, height, texels)})));
        Bytes rgba;
        for (unsigned row = 0; row < height; ++row) {
            for (unsigned x = 0; x < width; ++x) {
                // Row 0 takes y = 15 and row 15 takes y = 0. The first pixel of texture.rgba is
                // therefore colour(0, 15), the bytes 0, 240, 1, 240.
                const Rgba c = colour(x, height - 1 - row);  // the file counts y up from the bottom
                rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
            }
        }
        writeFile("texture.rgba", rgba);

        TextureHeader cube;
        cube.width = 64;
        cube.height = 64;
        cube.cube = true;
        std::vector<Bytes> faces;
        for (std::uint8_t f = 0; f < 6; ++f) {
            // Each face has one flat colour whose red is 40 times its index, from 0 to 200, so the
            // order of the faces can be read from a single pixel of each.
            const std::uint32_t texel = encodeTexel(PicaFormat::Rgba8, Rgba{static_cast<std::uint8_t>(40 * f), 7, 9, 255});
            faces.push_back(tileTexels(PicaFormat::Rgba8, 64, 64, std::vector<std::uint32_t>(64 * 64, texel)));
        }
        writeFile("cube.btga", textureFile(cube, textureData(cube, faces)));
    }

    // Two stereo parts: PCM16 of 6 frames and PCM8 of 4 frames, which the decoder pads to 6.
    // sound.pcm holds the four channels' samples one after another, little-endian.
    void sounds() {
        // The values include both ends of each range and negative numbers, which show a wrong sign
        // or byte order.
        const std::vector<std::vector<std::int16_t>> pcm16 = {{1, -2, 300, -400, 32767, -32768}, {10, 20, 30, 40, 50, 60}};
        const std::vector<std::vector<std::int8_t>> pcm8 = {{1, -1, 127, -128}, {5, 6, 7, 8}};
        CwavPart first;
        first.encoding = vorel::assets::SoundEncoding::Pcm16;
        first.loops = true;
        first.loopStart = 2;
        first.frames = 6;
        first.sampleRate = 22050;
        // Differs from the second part's version on purpose of the check: the C test expects this
        // one to be reported.
        first.version = 0x02010000;
        for (const auto& channel : pcm16) first.channels.push_back(CwavChannel{pcm16Bytes(channel)});
        CwavPart second;
        second.encoding = vorel::assets::SoundEncoding::Pcm8;
        second.frames = 4;
        second.sampleRate = 22050;
        second.version = 0x02020000;
        // The conversion to unsigned bytes keeps the bit pattern, so -1 is stored as 0xFF.
        for (const auto& channel : pcm8) second.channels.push_back(CwavChannel{Bytes(channel.begin(), channel.end())});
        writeFile("sound.bwav", bwavFile({cwavPart(first), cwavPart(second)}));
        Bytes expected;
        for (const auto& channel : pcm16)
            for (std::int16_t s : channel) putU16(expected, static_cast<std::uint16_t>(s));
        for (const auto& channel : pcm8) {
            // The 8-bit samples are widened with their sign but not scaled: -128 becomes 0xFF80,
            // and 127 stays 127. A decoder that scales them to the 16-bit range would not match.
            for (std::int8_t s : channel) putU16(expected, static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
            // Adds two zero samples to each 4-frame channel. The file then holds 4 channels of 6
            // samples, 48 bytes, and the C test can find a channel by multiplying.
            for (std::size_t i = channel.size(); i < 6; ++i) putU16(expected, 0);
        }
        writeFile("sound.pcm", expected);
    }

    // A font from code 65 ("A") through 256, the first extended character, and two extended
    // characters; a localisation table of three texts.
    std::string fontAndTexts() {
        // 192 glyphs, one for each code from 65 to 256 inclusive; code c is at index c - 65.
        std::vector<vorel::assets::FontGlyph> glyphs(256 - 65 + 1);
        // The metrics cycle with different periods, so a lookup that is off by one glyph returns
        // other numbers.
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            glyphs[i] = {static_cast<std::uint16_t>(1 + i % 9), static_cast<std::uint16_t>(10 + i % 3),
                         static_cast<std::uint16_t>(8 * i), static_cast<std::uint16_t>(2 * i)};
        // These replace the generated values, which would be 1, 10, 0, 0 for the first glyph, with
        // fixed ones that are easy to name in a test.
        glyphs[0] = {5, 12, 100, 200};  // "A"
        glyphs[1] = {7, 11, 110, 210};  // "B"
        writeFile("font.tnf", fontFile(65, 14, glyphs));
        const std::vector<std::string> extended = {"\xE2\x82\xAC", "\xC5\x93"};  // euro sign, oe ligature
        writeFile("ext.txt", extendedList(extended, true));

        // A hex escape takes in every hex digit that follows it. The ones here end at a space and
        // at "m"; a following letter from a to f would need the literal to be split.
        const std::vector<LocText> texts = {{vorel::assets::textKey("HELLO"), "Hello"},
                                            {vorel::assets::textKey("CAFE"), "Caf\xE9 cr\xE8me"},
                                            {vorel::assets::textKey("EMPTY"), ""}};
        // The file gets a copy sorted by key, while texts keeps its own order because the manifest
        // loop below picks each name by index.
        std::vector<LocText> sorted = texts;
        std::sort(sorted.begin(), sorted.end(), [](const LocText& a, const LocText& b) { return a.key < b.key; });
        writeFile("text.loc", locFile(sorted));

        // Builds bare members without the enclosing braces, since main joins them into the
        // manifest object with commas. walkLevel does the same, whereas threeEntryArchive returns
        // a complete array.
        std::ostringstream json;
        json << "\"font\":{\"first\":65,\"lineHeight\":14,\"glyphs\":[";
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            json << (i ? "," : "") << "[" << glyphs[i].width << "," << glyphs[i].height << "," << glyphs[i].x << ","
                 << glyphs[i].y << "]";
        json << "],\"extended\":[";
        for (std::size_t i = 0; i < extended.size(); ++i) json << (i ? "," : "") << quoted(extended[i]);
        json << "]},\"texts\":[";
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // The stored bytes as hex: they are the game's 8-bit encoding, not UTF-8.
            json << (i ? "," : "") << "{\"name\":" << quoted(i == 0 ? "HELLO" : i == 1 ? "CAFE" : "EMPTY")
                 << ",\"stored\":\"" << hex(textBytes(texts[i].text)) << "\"}";
        }
        json << "]";
        return json.str();
    }

    // A chain of 20 joints along y over a 10-frame clip in which the root moves one unit along
    // x per frame.
    void skinning() {
        std::vector<vorel::assets::Joint> joints;
        joints.push_back(translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0}));
        // The parent is always the joint before, so it is already in the list. The first vector
        // grows with j while the second stays one unit: joint 5 lies at y = 5, one above joint 4.
        for (int j = 1; j < 20; ++j)
            joints.push_back(translatedJoint("joint" + std::to_string(j), j - 1, {0, static_cast<float>(j), 0}, {0, 1, 0}));
        writeFile("skeleton.bfnskl", skeletonFile(joints));
        PackedBlockSpec root;
        // One unit of movement is 100 quanta, so the values run from 0 to 900. At time 3.25 the
        // root is between 300 and 400, at 325, which is the x of 3.25 that the C test looks for.
        for (std::int64_t f = 0; f < 10; ++f) root.channels[9].quanta.push_back(100 * f);
        // Needs one value per frame, ten in all, like the channel above.
        root.channels[2].quanta = {0, 5, 10, 40, 15, -20, 0, 60, 3, 30};
        vorel::assets::Animation animation;
        animation.frames = 10;
        animation.hasJointTable = true;
        animation.jointFlags = jointFlagsWord(1, 1, 0, false, false);
        animation.jointBlocks = {packedBlock(root, 10)};
        writeFile("anim.bfnanm", animationFile(animation));
    }

    // Object 0 has a text, an integer without blocks and a float, the float in its second
    // list; object 1 has no parameters and no room.
    std::string walkLevel() {
        Level level;
        LevelObject door;
        door.className = "Props/Prop_Door";
        door.name = "door01";
        door.roomName = "room_a";
        door.params = {levelTextParam("Mesh", "door_mesh"), levelParam("Kind", 5, 42, 2, {}),
                       levelFloatParam("Speed", 1.5f)};
        LevelObject marker;
        marker.className = "Dummy/Marker";
        marker.name = "m1";
        level.objects = {door, marker};
        LevelFileOptions options;
        // One number per object, counting the parameters that go into its second list: Speed for
        // the door, none for the marker.
        options.objectSecondList = {1, 0};
        writeFile("level.blvl", levelFile(level, options));

        // The same objects with one extra empty block in the main pool. censusArchives uses the
        // same option to make a level that does not parse.
        LevelFileOptions broken;
        broken.extraBlocks = {{vorel::assets::Pool::Main, {}}};
        writeFile("broken.blvl", levelFile(level, broken));

        std::ostringstream json;
        json << "\"walk\":[";
        for (std::size_t o = 0; o < level.objects.size(); ++o) {
            const LevelObject& object = level.objects[o];
            json << (o ? "," : "") << "{\"className\":" << quoted(object.className) << ",\"name\":" << quoted(object.name)
                 << ",\"room\":" << quoted(object.roomName) << ",\"params\":[";
            // Parameters are listed in the order they were declared, with Speed last, so a reader
            // has to report an object's second list after its first to match.
            for (std::size_t p = 0; p < object.params.size(); ++p) {
                const auto& param = object.params[p];
                json << (p ? "," : "") << "{\"type\":" << param.type << ",\"value\":" << param.value << ",\"blocks\":[";
                for (std::size_t b = 0; b < param.blocks.size(); ++b) json << (b ? "," : "") << "\"" << hex(param.blocks[b]) << "\"";
                json << "]}";
            }
            json << "]}";
        }
        // Written by hand and not taken from the level, so it must follow door.params: three names
        // for the door and an empty list for the marker.
        json << "],\"walkParamNames\":[[\"Mesh\",\"Kind\",\"Speed\"],[]]";
        return json.str();
    }

    static LevelObject object(const std::string& className, const std::string& name) {
        LevelObject o;
        o.className = className;
        o.name = name;
        o.roomName = "room";
        return o;
    }

    // Puts all calls into a single script, in the order given and without arguments. With no calls
    // the level gets no script at all.
    static Level censusLevel(std::vector<LevelObject> objects, std::vector<std::string> calls) {
        Level level;
        level.objects = std::move(objects);
        LevelScript script;
        for (const std::string& call : calls) script.calls.push_back(ScriptCall{call, {}});
        if (!script.calls.empty()) level.scripts.push_back(script);
        return level;
    }

    // The census archives: the main one, one whose index lists no level, one whose index names
    // a level the archive lacks, and one with a level that does not parse.
    void censusArchives() {
        // A level without objects, which carries only a parameter of its own; it is stored below
        // as the file for the Stud class.
        Level studClass;
        studClass.params = {levelIntParam("ObjectType", 61)};
        // "Wait" and "wait" differ only in case, and area2 adds "WAIT", so the totals show whether
        // a count folds case. "NoSuchFunction" stands for a name with no known function.
        const Bytes area1Main = levelFile(censusLevel(
            {object("Props/Prop_Door", "d1"), object("Props/Prop_Door", "d2"), object("Dummy/Marker", "m")},
            {"Wait", "wait", "NoSuchFunction"}));
        const Bytes area2Main = levelFile(
            censusLevel({object("Props/Prop_Door", "d3"), object("Pickups/Stud", "s")}, {"WAIT", "EnableObject"}));
        // Holds a fourth Prop_Door: the two main files have three between them, so a count of 4
        // means that this file was included. The class OnlyInA occurs nowhere else.
        const Bytes area1A = levelFile(censusLevel({object("Props/Prop_Door", "d4"), object("OnlyInA", "a")}, {"wait"}));
        // Its class and its call are found in no other level, so either one in a result shows that
        // a file outside levels/levels/ was counted.
        const Bytes outside = levelFile(censusLevel({object("Outside", "o")}, {"outsidecall"}));
        ArchiveWriter census;
        census.add("levels/levels/area1/area1_main.blvl", area1Main)
            .add("levels/levels/area2/AREA2_MAIN.BLVL", area2Main, Storage::RefPackChunks)
            .add("levels/levels/area1/area1_a.blvl", area1A)
            .add("levels/outside/outside_main.blvl", outside)
            .add("levels/pickups/stud.blvl", levelFile(studClass))
            .add("text/readme.txt", textBytes("not a level"));
        census.writeTo((folder / "census").string());

        ArchiveWriter none;
        // The first name ends in _main.blvl but is not under levels/levels/, so it must not make
        // this archive count as having a level.
        none.add("levels/outside/outside_main.blvl", outside).add("text/readme.txt", textBytes("x"));
        none.writeTo((folder / "nolevels").string());

        ArchiveWriter ghost;
        ghost.add("levels/levels/area1/area1_main.blvl", area1Main);
        // The archive and its index are finished before the extra line is added, so the archive
        // has no entry for it.
        const auto [qar, csv] = ghost.writeTo((folder / "ghost").string());
        char line[64];
        // An index line is the name's hash as eight upper-case hex digits, a comma and the name.
        // It is written by hand here and has to match the form of the writer's own lines.
        std::snprintf(line, sizeof line, "%08X,", vorel::assets::nameHash("levels/levels/ghost/ghost_main.blvl"));
        // Opened for appending, which keeps the line already there. The temporary stream closes at
        // the end of the statement, and that writes the text out.
        std::ofstream(csv, std::ios::app) << line << "levels/levels/ghost/ghost_main.blvl\n";

        LevelFileOptions broken;
        broken.extraBlocks = {{vorel::assets::Pool::Main, {}}};
        ArchiveWriter bad;
        // A good level goes in beside the bad one, so the failure comes from that one level and
        // not from an archive with nothing to read.
        bad.add("levels/levels/area1/area1_main.blvl", area1Main)
            .add("levels/levels/bad/bad_main.blvl", levelFile(Level{}, broken));
        bad.writeTo((folder / "badlevel").string());
    }

    // Each name ends in a newline, the last one too. The C test counts newlines and compares names
    // in order, so the list must keep the order of handledScriptFunctions.
    void handlers() {
        std::string text;
        for (const std::string& name : vorel::runtime::handledScriptFunctions()) text += name + "\n";
        writeText("handlers.txt", text);
    }

};  // struct FixtureWriter

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc != 2) throw std::runtime_error("usage: vorel-capi-fixtures <folder>");
        FixtureWriter w{argv[1]};
        std::filesystem::create_directories(w.folder);
        std::ostringstream manifest;
        // The manifest is put together in the order of these calls, and the commas between them
        // belong to that order.
        manifest << "{\"three\":" << w.threeEntryArchive() << ",";
        w.textures();
        w.sounds();
        manifest << w.fontAndTexts() << ",";
        w.skinning();
        manifest << w.walkLevel() << "}\n";
        w.censusArchives();
        w.handlers();
        // Written last, so a writer that throws earlier leaves no new manifest for a half-written
        // folder.
        w.writeText("manifest.json", manifest.str());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vorel-capi-fixtures: " << e.what() << "\n";
        return 1;
    }
}
