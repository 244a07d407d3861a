// One maker a game: each writes its game's files into the media tree.
#pragma once

#include <string>

#include "media_tree.h"

namespace media {

void MakeBrambletMedia(const MediaTree& tree, const std::string& fontPath);  // the puzzle game
void MakeBrambletTune(const MediaTree& tree);                                // its music
void MakeSkyrendMedia(const MediaTree& tree);                                // the missile game
void MakeFyrnolMedia(const MediaTree& tree);                                 // the particle fountain
void MakeTilwenMedia(const MediaTree& tree);                                 // the tile map
void MakeNavrelMedia(const MediaTree& tree);                                 // the ships

}  // namespace media
