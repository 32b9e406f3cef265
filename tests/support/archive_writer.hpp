#pragma once

#include "tests/support/bytes.hpp"
#include "tests/support/temp_dir.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::testsupport {

enum class Storage {
    Stored,          // codec 0: the bytes whole at the data offset
    RefPackChunks,   // codec 1: chunks compressed with encodeRefPack
    PlainChunks,     // codec 2: chunks stored unchanged
};

// Headerless RefPack-family encoding of one chunk, in the archive's own command layout. It
// finds real matches (hash chains), so it emits every command form: two-, three- and
// four-byte references, long literal runs and a stop command carrying up to three literals.
Bytes encodeRefPack(const Bytes& input);

// The chunk run of a chunked entry: each chunk a u32 stored length and its bytes.
Bytes chunkedEntry(const Bytes& data, Storage storage, unsigned exponent);

struct ArchiveItem {
    std::string name;            // written to the index; empty leaves the entry unindexed
    std::uint32_t key = 0;       // the name key stored in the entry table and the index
    Bytes data;
    Storage storage = Storage::Stored;
    unsigned exponent = 0;       // chunk size 32768 << exponent
};

// Builds a VASK archive and its name index. Keys default to nameHash of the name, but any
// key may be given: the archive only ever learns keys through the index.
class ArchiveWriter {
public:
    ArchiveWriter& add(const std::string& name, const Bytes& data, Storage storage = Storage::Stored,
                       unsigned exponent = 0);
    ArchiveWriter& add(const ArchiveItem& item);

    Bytes archive() const;
    std::string index() const;  // header line, then "key,name" per line in hexadecimal

    // Writes kolv_vale3ds.qar and kolv_vale3ds.csv into the folder; returns the two paths.
    std::pair<std::string, std::string> writeTo(const std::string& folder) const;

    const std::vector<ArchiveItem>& items() const { return items_; }

private:
    std::vector<ArchiveItem> items_;
};

// An archive of the given entries and its index, written into a fresh temp folder that goes
// away with the object: the usual input of a tool run from a test.
struct ArchiveFolder {
    explicit ArchiveFolder(const std::vector<std::pair<std::string, Bytes>>& entries = {});

    TempDir dir;
    std::string qar;
    std::string names;
};

}  // namespace vorel::testsupport
