// The record of the recording stand-ins that the DirectX half's tests link for services other
// parts of the engine own (the music calls of the window, unbuilt_music_stand_in.cpp).
#pragma once

#include <string>
#include <vector>

namespace unbuilt {

struct Record {
    std::vector<std::string> calls;  // "PauseMusic", "ResumeMusic", "HandleMusicEvents"
};

extern Record record;

int Count(const std::string& call);

}  // namespace unbuilt
