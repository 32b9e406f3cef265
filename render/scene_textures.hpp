#pragma once

#include <string>
#include <vector>

namespace vorel::assets {
class VaskArchive;
struct Image;
}

// How the scene finds the textures its model parts name, and the model list of a level.
namespace vorel::render {

// A new 2D texture holding the image's RGBA pixels, left bound to GL_TEXTURE_2D of the active
// unit; the caller sets its sampling. Throws when the size is negative or the pixels are
// fewer than the size needs, before anything is made.
unsigned newRgbaTexture(const assets::Image& image);

// The file name without its folder and its last extension, lower-cased: the stem of
// Models/Car/Textures/Body.BTGA is body.
std::string stem(const std::string& name);

// The path up to and including its last "/" or "\"; empty when it has neither.
std::string directory(const std::string& path);

// The models of a level's model folder "models/" + folder + "/", the folder being the last
// folder of the lower-cased level path, in archive name order. With a name only that model;
// without one every model but the lower-detail "_l1" and "_lod1" variants.
std::vector<std::string> levelModels(const assets::VaskArchive& archive, const std::string& levelPath,
                                     const std::string& name);

}  // namespace vorel::render
