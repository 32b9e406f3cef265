/*
 * Turns archive texture names into GL textures and picks the model files that belong to a level.
 * Names are first grouped by stem, the file name without folder and last extension; a texture
 * request then looks in the cache of loaded stems, chooses one archive name from the group,
 * decodes it and uploads it as a cube or a 2D texture. The index has to be filled before the first
 * request, because a stem not found in it is cached as missing.
 */
#include "render/scene_textures.hpp"

#include "assets/archive.hpp"
#include "assets/texture.hpp"
#include "render/reflection.hpp"
#include "render/render_math.hpp"
#include "render/scene_impl.hpp"

#include <epoxy/gl.h>

#include <cstdint>
#include <stdexcept>

namespace vorel::render {

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the suffix.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Only these exact extensions are textures; the comparison keeps letter case.
bool isTextureName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = name.substr(dot);
    return extension == ".btga" || extension == ".bpng" || extension == ".bdds";
}

// Relies on newRgbaTexture leaving its texture bound. Mipmaps are built from level 0, so they come
// after the upload, and the minifying filter needs them for the texture to be complete.
unsigned upload2dTexture(const assets::Image& image) {
    const unsigned texture = newRgbaTexture(image);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

}  // namespace

// Both checks run before a GL name is made, so a throw here leaks none. On return the texture is
// still bound to GL_TEXTURE_2D.
unsigned newRgbaTexture(const assets::Image& image) {
    if (image.width < 0 || image.height < 0) throw std::runtime_error("texture size is negative");
    // Widened before multiplying: 32768 by 32768 pixels need 4294967296 bytes, which would wrap to
    // 0 in 32 bits.
    const std::uint64_t bytes = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) * 4;
    if (image.rgba.size() < bytes) throw std::runtime_error("texture pixels shorter than its size");
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // RGBA8 rows are whole words, so any unpack alignment reads them right.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    return texture;
}

std::map<std::string, std::vector<std::string>> indexTextures(const assets::VaskArchive& archive) {
    std::map<std::string, std::vector<std::string>> byStem;
    for (const std::string& name : archive.names()) {
        if (isTextureName(name)) byStem[stem(name)].push_back(name);
    }
    return byStem;
}

std::string stem(const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\");
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    // Only the last extension goes: "textures/wall.01.bpng" gives "wall.01".
    if (dot != std::string::npos) file.resize(dot);
    return lower(std::move(file));
}

// Keeps the trailing slash, so callers can append a name directly; a path without a slash gives an
// empty string.
std::string directory(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::vector<std::string> levelModels(const assets::VaskArchive& archive, const std::string& levelPath,
                                     const std::string& name) {
    // The level's innermost folder names its model folder: "levels/town/a.lvl" becomes
    // "levels/town", then "town", and the prefix is "models/town/".
    std::string folder = directory(lower(levelPath));
    if (!folder.empty()) folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos) folder = folder.substr(slash + 1);
    const std::string prefix = "models/" + folder + "/";
    const std::string wanted = prefix + name + ".bfnmdl";

    std::vector<std::string> result;
    for (const std::string& entry : archive.names()) {
        if (!startsWith(entry, prefix) || !endsWith(entry, ".bfnmdl")) continue;
        // A given name must match exactly, so it can also select one of the variants that an empty
        // name leaves out.
        if (!name.empty()) {
            if (entry != wanted) continue;
        } else if (endsWith(entry, "_l1.bfnmdl") || endsWith(entry, "_lod1.bfnmdl")) {
            continue;
        }
        result.push_back(entry);
    }
    return result;
}

// The cache key is the stem alone, so modelDirectory matters only on the first request; later
// models asking for that stem share the result. The returned reference stays valid as the map
// grows.
const TextureInfo& SceneImpl::texture(const std::string& name, const std::string& modelDirectory) {
    const std::string s = stem(name);
    if (const auto loaded = loadedTextures.find(s); loaded != loadedTextures.end()) return loaded->second;

    const auto candidates = texturesByStem.find(s);
    if (candidates == texturesByStem.end()) {
        ++missing;
        // Caching the empty entry makes a stem count as missing once, however often it is
        // requested.
        return loadedTextures.emplace(s, TextureInfo{}).first->second;
    }

    // The copy in the model's own textures folder wins over the others.
    const std::vector<std::string>& names = candidates->second;
    const std::string ownFolder = modelDirectory + "textures/";
    // The first name in archive order is the fallback; if several lie under the model's folder,
    // the last of them is taken.
    std::string chosen = names.front();
    for (const std::string& candidate : names) {
        if (startsWith(candidate, ownFolder)) chosen = candidate;
    }

    const assets::Image image = archive.parseRequired(chosen, assets::decodeTexture);

    TextureInfo info;
    if (image.faces == 6) {
        info.texture = uploadCubeTexture(image);
        info.cube = true;
    } else {
        info.texture = upload2dTexture(image);
    }
    ownedTextures.push_back(info.texture);
    return loadedTextures.emplace(s, info).first->second;
}

}  // namespace vorel::render
