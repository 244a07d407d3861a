// Makes compressed music files for the tests with FFmpeg's encoders: a stereo sine tone.
#pragma once

#include <string>

namespace audio_test {

// Encodes `seconds` of a `hz` sine at `amplitude` (of full scale) with the named encoder into the named
// container ("libmp3lame" into "mp3", "wmav2" into "asf"). False, with the reason, when it cannot.
bool EncodeSine(const std::string& path, const char* encoder, const char* container, double seconds,
                double hz, double amplitude, std::string* error);

}  // namespace audio_test
