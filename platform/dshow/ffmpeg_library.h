// FFmpeg's demuxers, decoders and resampler, opened when the first piece is decoded: the libraries
// (and the many codecs' libraries they need) take longer to load than the rest of a game's start-up,
// and a game that plays no MP3 or WMA never needs them.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <string>

namespace dshow_internal {

// The FFmpeg functions the decoder calls, each with its own name and type.
struct FfmpegCalls {
    decltype(&::av_log_set_level) av_log_set_level = nullptr;
    decltype(&::av_channel_layout_default) av_channel_layout_default = nullptr;
    decltype(&::av_channel_layout_uninit) av_channel_layout_uninit = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_frame_unref) av_frame_unref = nullptr;
    decltype(&::avformat_open_input) avformat_open_input = nullptr;
    decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
    decltype(&::avformat_close_input) avformat_close_input = nullptr;
    decltype(&::av_find_best_stream) av_find_best_stream = nullptr;
    decltype(&::av_read_frame) av_read_frame = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::av_packet_unref) av_packet_unref = nullptr;
    decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2 = nullptr;
    decltype(&::swr_init) swr_init = nullptr;
    decltype(&::swr_free) swr_free = nullptr;
    decltype(&::swr_get_out_samples) swr_get_out_samples = nullptr;
    decltype(&::swr_convert) swr_convert = nullptr;
};

// The libraries' sonames, in the order they are opened (each after those it needs).
struct FfmpegLibraryNames {
    const char* util;
    const char* resampler;
    const char* codecs;
    const char* formats;
};

// The sonames of the FFmpeg this layer was built against.
FfmpegLibraryNames BuiltFfmpegLibraries();

// Opens the four libraries and finds every call; null, with `error` saying which library or
// function was missing, when any cannot be had.
std::unique_ptr<const FfmpegCalls> LoadFfmpeg(const FfmpegLibraryNames& names, std::string& error);

// The built FFmpeg, loaded by the first call from any thread; null when it cannot be loaded, which
// the first call writes once to the standard error stream (RenderFile then fails as it does for a
// file nothing can decode).
const FfmpegCalls* Ffmpeg();

}  // namespace dshow_internal
