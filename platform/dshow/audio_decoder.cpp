// The FFmpeg decoder behind RenderFile: demux, decode the best audio stream, resample to 44100 Hz
// stereo 16-bit. Damaged packets are skipped; a file with nothing decodable is refused.
#include "platform/dshow/audio_decoder.h"

#include <filesystem>

#include "platform/dshow/dshow.h"
#include "platform/dshow/ffmpeg_library.h"
#include "platform/dsound/mixer.h"

namespace dshow_internal {
namespace {

// Turns a media file into interleaved stereo samples in one pass. Open fills a Decoding with the
// demuxer, codec, resampler and one reusable packet and frame; packets of the chosen stream then
// go through the codec, and DrainFrames passes each decoded frame to Append, which resamples it
// onto the output. Decoding owns these FFmpeg objects and its destructor frees whatever was made,
// so Open can give up at any step. At the end the codec is flushed before the resampler, because
// the codec's last frames still have to pass through it.
struct Decoding {
    const FfmpegCalls& ff;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    explicit Decoding(const FfmpegCalls& calls) : ff(calls) {}
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;
    ~Decoding() {
        ff.av_frame_free(&frame);
        ff.av_packet_free(&packet);
        ff.swr_free(&resampler);
        ff.avcodec_free_context(&codec);
        ff.avformat_close_input(&format);
    }
};

bool Open(Decoding& d, const std::string& path, int& stream) {
    const FfmpegCalls& ff = d.ff;
    if (ff.avformat_open_input(&d.format, path.c_str(), nullptr, nullptr) < 0) {
        return false;
    }
    if (ff.avformat_find_stream_info(d.format, nullptr) < 0) {
        return false;
    }
    const AVCodec* decoder = nullptr;
    stream = ff.av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || decoder == nullptr) {
        return false;
    }
    d.codec = ff.avcodec_alloc_context3(decoder);
    if (d.codec == nullptr ||
        ff.avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar) < 0 ||
        ff.avcodec_open2(d.codec, decoder, nullptr) < 0) {
        return false;
    }
    // A stream may give only a channel count, with no order of speakers. The resampler gets the
    // default layout for that count instead (2 becomes stereo); the count is read first because
    // uninit clears it.
    if (d.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int channels = d.codec->ch_layout.nb_channels;
        ff.av_channel_layout_uninit(&d.codec->ch_layout);
        ff.av_channel_layout_default(&d.codec->ch_layout, channels);
    }
    if (d.codec->ch_layout.nb_channels <= 0 || d.codec->sample_rate <= 0) {
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (ff.swr_alloc_set_opts2(&d.resampler, &stereo, AV_SAMPLE_FMT_S16, dsound_internal::OutputRate,
                               &d.codec->ch_layout, d.codec->sample_fmt, d.codec->sample_rate, 0,
                               nullptr) < 0 ||
        ff.swr_init(d.resampler) < 0) {
        return false;
    }
    d.packet = ff.av_packet_alloc();
    d.frame = ff.av_frame_alloc();
    return d.packet != nullptr && d.frame != nullptr;
}

// Resamples `frame` (or, with null, what the resampler still holds) onto the end of `out`.
void Append(Decoding& d, const AVFrame* frame, std::vector<int16_t>& out) {
    const int inputSamples = frame != nullptr ? frame->nb_samples : 0;
    // An upper bound that includes samples the resampler holds back, so the vector grows to it and
    // is then cut to what was made: with room 1200 and 1152 made, it grows by 2400 values and
    // keeps 2304.
    const int room = d.ff.swr_get_out_samples(d.resampler, inputSamples);
    if (room <= 0) {
        return;
    }
    const size_t used = out.size();
    out.resize(used + static_cast<size_t>(room) * 2);
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + used);
    const int made = d.ff.swr_convert(
        d.resampler, &target, room,
        frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inputSamples);
    // A failed conversion returns a negative number, which counts as nothing made and leaves `out`
    // at its former length.
    out.resize(used + static_cast<size_t>(std::max(made, 0)) * 2);
}

void DrainFrames(Decoding& d, std::vector<int16_t>& out) {
    while (d.ff.avcodec_receive_frame(d.codec, d.frame) >= 0) {
        // Frames past the limit are still received, so the codec is emptied, but dropped. The test
        // comes before the append, so the last frame kept may overshoot; DecodeAudioFile cuts that
        // off.
        if (static_cast<int64_t>(out.size() / 2) < LongestPieceFrames) {
            Append(d, d.frame, out);
        }
        d.ff.av_frame_unref(d.frame);
    }
}

}  // namespace

HRESULT DecodeAudioFile(const std::string& path, std::vector<int16_t>& stereo) {
    return DecodeAudioFile(path, stereo, Ffmpeg());
}

HRESULT DecodeAudioFile(const std::string& path, std::vector<int16_t>& stereo, const FfmpegCalls* ffmpeg) {
    stereo.clear();
    std::error_code error;
    // With an error code given, a path that cannot be examined answers false instead of throwing;
    // a directory is refused here too.
    if (!std::filesystem::is_regular_file(path, error)) {
        return HRESULT_FILE_NOT_FOUND;
    }
    if (ffmpeg == nullptr) {
        return VFW_E_UNSUPPORTED_STREAM;  // no decoder: as for a file no decoder takes
    }
    ffmpeg->av_log_set_level(AV_LOG_QUIET);
    Decoding d(*ffmpeg);
    int stream = -1;
    if (!Open(d, path, stream)) {
        return VFW_E_UNSUPPORTED_STREAM;
    }
    while (ffmpeg->av_read_frame(d.format, d.packet) >= 0 &&
           static_cast<int64_t>(stereo.size() / 2) < LongestPieceFrames) {
        if (d.packet->stream_index == stream && ffmpeg->avcodec_send_packet(d.codec, d.packet) >= 0) {
            DrainFrames(d, stereo);
        }
        ffmpeg->av_packet_unref(d.packet);
    }
    // A null packet tells the codec that no more input comes, so it gives out the frames it was
    // holding back.
    ffmpeg->avcodec_send_packet(d.codec, nullptr);
    DrainFrames(d, stereo);
    Append(d, nullptr, stereo);
    if (static_cast<int64_t>(stereo.size() / 2) > LongestPieceFrames) {
        stereo.resize(static_cast<size_t>(LongestPieceFrames) * 2);
    }
    // A file that opened but gave no sample is refused, so success means at least one frame.
    return stereo.empty() ? VFW_E_UNSUPPORTED_STREAM : S_OK;
}

}  // namespace dshow_internal
