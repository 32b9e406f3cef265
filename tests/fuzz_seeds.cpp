// Writes a seed corpus for each fuzz target from the fixture writers: valid files of every
// format, so the fuzzers start from inputs the readers accept.
#include "tests/support/archive_writer.hpp"
#include "tests/support/pooled_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace {

using namespace vorel::testsupport;
namespace fs = std::filesystem;

void seed(const fs::path& root, const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = root / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write seed " + (folder / name).string());
}

Bytes sample(std::size_t size) {
    Bytes data;
    for (std::size_t i = 0; i < size; ++i) data.push_back(static_cast<std::uint8_t>((i * 7) % 13 + (i / 50) % 3));
    return data;
}

void archiveSeeds(const fs::path& root) {
    const Bytes data = sample(2000);
    Bytes refpack;
    putU32(refpack, static_cast<std::uint32_t>(data.size()));
    putBytes(refpack, encodeRefPack(data));
    seed(root, "fuzz_refpack", "mixed", refpack);

    using vorel::assets::Pool;
    seed(root, "fuzz_pooled", "three-pools",
         PooledWriter().block(Pool::Static, textBytes("name")).block(Pool::Main, {1, 2, 3}).block(Pool::Extra, {}).finish());

    ArchiveWriter writer;
    writer.add("a.bin", data, Storage::Stored);
    writer.add("b.bin", data, Storage::RefPackChunks);
    writer.add("c.bin", data, Storage::PlainChunks);
    seed(root, "fuzz_archive", "three-codecs", writer.archive());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc != 2) throw std::runtime_error("usage: vorel-fuzzseeds FOLDER");
        const fs::path root = argv[1];
        archiveSeeds(root);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vorel-fuzzseeds: " << e.what() << '\n';
        return 1;
    }
}
