#pragma once

#include "tests/support/bytes.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace vorel::testsupport {

// A fresh folder under the system temp folder, removed with everything in it when the
// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes the bytes to a file under the folder (creating subfolders) and returns its path.
    std::string write(const std::string& name, const Bytes& bytes) const;
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

Bytes readFileBytes(const std::string& path);
std::string readFileText(const std::string& path);
// The names of the entries of a folder, sorted.
std::vector<std::string> folderNames(const std::filesystem::path& folder);

}  // namespace vorel::testsupport
