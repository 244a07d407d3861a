// Where the media maker writes: the media tree (one folder a game's asset folder) and, when asked,
// a folder of PNG copies of every picture for looking at them.
#pragma once

#include <filesystem>
#include <string>

#include "picture.h"

namespace media {

class MediaTree {
  public:
    MediaTree(std::filesystem::path root, std::filesystem::path previews);
    // The path of `name` in `folder`, the folder made when missing.
    std::filesystem::path File(const std::string& folder, const std::string& name) const;
    // A PNG copy named after the game file, when previews were asked for.
    void Preview(const Picture& picture, const std::string& folder, const std::string& name) const;

  private:
    std::filesystem::path root;
    std::filesystem::path previews;
};

}  // namespace media
