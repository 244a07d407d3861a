// Decodes a whole audio file with FFmpeg into stereo 16-bit frames at the mixer's rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/windows_types.h"

namespace dshow_internal {

// At most this much of a piece is kept (15 minutes), so a broken length cannot exhaust memory.
inline constexpr int64_t LongestPieceFrames = 15LL * 60 * 44100;

struct FfmpegCalls;

// S_OK with the interleaved frames, or the DirectShow code for why the file cannot be played.
// FFmpeg is loaded by the first call; without it every existing file is VFW_E_UNSUPPORTED_STREAM.
HRESULT DecodeAudioFile(const std::string& path, std::vector<int16_t>& stereo);
// The same with the FFmpeg given (null: none could be loaded).
HRESULT DecodeAudioFile(const std::string& path, std::vector<int16_t>& stereo, const FfmpegCalls* ffmpeg);

}  // namespace dshow_internal
