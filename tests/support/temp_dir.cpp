/*
 * Gives a test its own scratch folder on disk and helpers to fill it and read files back. The
 * constructor makes the folder, the write calls put files below it and hand back their full paths,
 * and the destructor deletes the tree. A path returned by a write is therefore good only while the
 * TempDir object lives.
 */
#include "tests/support/temp_dir.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace vorel::testsupport {

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string;
    // after the call it holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make temp folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const Bytes& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file.string();
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
    return write(name, textBytes(text));
}

Bytes readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readFileText(const std::string& path) {
    const Bytes bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    // Directory iteration has no specified order, so sorting is what lets tests compare the result
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vorel::testsupport
