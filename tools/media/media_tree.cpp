// Paths in the media tree and the PNG previews.
#include "media_tree.h"

namespace media {

// Keeps the two base folders; File creates the folder before it returns a path inside it, and an
// empty previews path turns Preview into a no-op.
MediaTree::MediaTree(std::filesystem::path root, std::filesystem::path previews)
    : root(std::move(root)), previews(std::move(previews)) {}

std::filesystem::path MediaTree::File(const std::string& folder, const std::string& name) const {
    std::filesystem::create_directories(root / folder);
    return root / folder / name;
}

void MediaTree::Preview(const Picture& picture, const std::string& folder, const std::string& name) const {
    if (previews.empty()) {
        return;
    }
    std::filesystem::create_directories(previews);
    // Previews share one flat folder, so "Images" and "photon" become Images_photon.png.
    WritePng(picture, (previews / (folder + "_" + name + ".png")).string());
}

}  // namespace media
