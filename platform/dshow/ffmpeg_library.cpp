// FFmpeg opened on first use: the four libraries by the sonames of the headers built against, and a
// table of the decoder's calls.
#include "platform/dshow/ffmpeg_library.h"

#include <cstdio>

#include "platform/crt/shared_library.h"

// FFmpeg's sonames carry the major version its headers give.
#define TESMAR_FFMPEG_SONAME(library, major) "lib" library ".so." AV_STRINGIFY(major)

namespace dshow_internal {

// Finds FFmpeg at run time: the sonames are built from the headers' major versions (60 for avcodec
// gives libavcodec.so.60), each function the decoder calls is looked up into an FfmpegCalls table,
// and Ffmpeg() keeps the outcome for the rest of the program. A table is handed out only when
// complete, so callers test the table's pointer and not its entries.
FfmpegLibraryNames BuiltFfmpegLibraries() {
    return {TESMAR_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
            TESMAR_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
            TESMAR_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
            TESMAR_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};
}

std::unique_ptr<const FfmpegCalls> LoadFfmpeg(const FfmpegLibraryNames& names, std::string& error) {
    crt::SharedLibrary util(names.util);
    crt::SharedLibrary resampler(names.resampler);
    crt::SharedLibrary codecs(names.codecs);
    crt::SharedLibrary formats(names.formats);
    auto calls = std::make_unique<FfmpegCalls>();
    FfmpegCalls& c = *calls;
    // The chain stops at the first function not found, which leaves the entries after it null;
    // such a table is dropped below and never reaches a caller. Every member has the type of the
    // FFmpeg function it is named after, so a new call needs both a member and a lookup here.
    const bool found = util.Find("av_log_set_level", c.av_log_set_level) &&
                       util.Find("av_channel_layout_default", c.av_channel_layout_default) &&
                       util.Find("av_channel_layout_uninit", c.av_channel_layout_uninit) &&
                       util.Find("av_frame_alloc", c.av_frame_alloc) &&
                       util.Find("av_frame_free", c.av_frame_free) &&
                       util.Find("av_frame_unref", c.av_frame_unref) &&
                       resampler.Find("swr_alloc_set_opts2", c.swr_alloc_set_opts2) &&
                       resampler.Find("swr_init", c.swr_init) && resampler.Find("swr_free", c.swr_free) &&
                       resampler.Find("swr_get_out_samples", c.swr_get_out_samples) &&
                       resampler.Find("swr_convert", c.swr_convert) &&
                       codecs.Find("avcodec_alloc_context3", c.avcodec_alloc_context3) &&
                       codecs.Find("avcodec_free_context", c.avcodec_free_context) &&
                       codecs.Find("avcodec_parameters_to_context", c.avcodec_parameters_to_context) &&
                       codecs.Find("avcodec_open2", c.avcodec_open2) &&
                       codecs.Find("avcodec_send_packet", c.avcodec_send_packet) &&
                       codecs.Find("avcodec_receive_frame", c.avcodec_receive_frame) &&
                       codecs.Find("av_packet_alloc", c.av_packet_alloc) &&
                       codecs.Find("av_packet_free", c.av_packet_free) &&
                       codecs.Find("av_packet_unref", c.av_packet_unref) &&
                       formats.Find("avformat_open_input", c.avformat_open_input) &&
                       formats.Find("avformat_find_stream_info", c.avformat_find_stream_info) &&
                       formats.Find("avformat_close_input", c.avformat_close_input) &&
                       formats.Find("av_find_best_stream", c.av_find_best_stream) &&
                       formats.Find("av_read_frame", c.av_read_frame);
    if (!found) {
        // Goes through the libraries in the order they were opened and reports the first that has
        // an error: if both the resampler and the codecs have one, the resampler's is given.
        for (const crt::SharedLibrary* library : {&util, &resampler, &codecs, &formats}) {
            if (!library->Error().empty()) {
                error = library->Error();
                break;
            }
        }
        return nullptr;
    }
    return calls;
}

const FfmpegCalls* Ffmpeg() {
    // A local static is initialised once even when several threads arrive together; the others
    // wait for the first. A failure is kept as null in the same way, so later calls neither try
    // again nor repeat the message.
    static const std::unique_ptr<const FfmpegCalls> loaded = [] {
        std::string error;
        auto calls = LoadFfmpeg(BuiltFfmpegLibraries(), error);
        if (calls == nullptr) {
            std::fprintf(stderr, "tesmar: FFmpeg could not be loaded, so MP3 and WMA files do not play: %s\n",
                         error.c_str());
        }
        return calls;
    }();
    return loaded.get();
}

}  // namespace dshow_internal
