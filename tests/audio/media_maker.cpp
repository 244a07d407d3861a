// The tests' music encoder: FFmpeg's encoder and muxer, fed a sine tone frame by frame.
#include "media_maker.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstring>

namespace audio_test {
namespace {

// Writes a stereo sine tone to a media file with a chosen FFmpeg encoder and container. EncodeSine
// opens the codec, copies its parameters to the stream and writes the header, in that order,
// because the later steps need the earlier ones. It then fills one reusable frame at a time and
// drains the finished packets into the container. At the end it flushes the encoder and writes the
// trailer.
constexpr int Rate = 44100;

// Owns the FFmpeg objects, so an early return from EncodeSine frees whatever had been made by
// then.
struct Encoding {
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Encoding() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        // The free calls above accept null, but closing the output reads through the container, so
        // that one is tested. The output is closed first because the container holds its pointer.
        if (container != nullptr) {
            avio_closep(&container->pb);
            avformat_free_context(container);
        }
    }
};

// `start` is the frame's position in the whole tone, which keeps the phase continuous between
// frames. The amplitude is a fraction of full scale: 0.5 peaks at 16383 in 16 bits.
void FillSine(AVFrame* frame, int64_t start, double hz, double amplitude) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    for (int i = 0; i < frame->nb_samples; ++i) {
        const double value = amplitude * std::sin(2 * M_PI * hz * static_cast<double>(start + i) / Rate);
        for (int channel = 0; channel < 2; ++channel) {
            // Planar formats have one plane per channel; packed ones interleave in plane 0, where
            // the right sample of frame 3 is at index 7.
            const int index = planar ? i : 2 * i + channel;
            uint8_t* plane = frame->data[planar ? channel : 0];
            switch (format) {
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float*>(plane)[index] = static_cast<float>(value);
                    break;
                case AV_SAMPLE_FMT_S32:
                case AV_SAMPLE_FMT_S32P:
                    reinterpret_cast<int32_t*>(plane)[index] = static_cast<int32_t>(value * 2147483647.0);
                    break;
                default:
                    reinterpret_cast<int16_t*>(plane)[index] = static_cast<int16_t>(value * 32767.0);
                    break;
            }
        }
    }
}

// A negative result from the encoder means that it needs more input or has finished; both end the
// loop as success. Only a failed write returns false.
bool Drain(Encoding& e, AVStream* stream) {
    while (avcodec_receive_packet(e.codec, e.packet) >= 0) {
        // The muxer may choose its own time base when the header is written. In a stream of 1/1000
        // units, sample 44100 becomes 1000.
        av_packet_rescale_ts(e.packet, e.codec->time_base, stream->time_base);
        e.packet->stream_index = stream->index;
        if (av_interleaved_write_frame(e.container, e.packet) < 0) {
            return false;
        }
    }
    return true;
}

bool Fail(std::string* error, const char* reason) {
    *error = reason;
    return false;
}

}  // namespace

bool EncodeSine(const std::string& path, const char* encoder, const char* container, double seconds,
                double hz, double amplitude, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (codec == nullptr) {
        return Fail(error, "no such encoder in this FFmpeg");
    }
    Encoding e;
    if (avformat_alloc_output_context2(&e.container, nullptr, container, path.c_str()) < 0) {
        return Fail(error, "no such container");
    }
    AVStream* stream = avformat_new_stream(e.container, nullptr);
    e.codec = avcodec_alloc_context3(codec);
    if (stream == nullptr || e.codec == nullptr) {
        return Fail(error, "out of memory");
    }
    // Takes the first sample format the encoder lists, or 16-bit if it lists none.
    e.codec->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    e.codec->sample_rate = Rate;
    e.codec->bit_rate = 128000;
    e.codec->time_base = {1, Rate};
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&e.codec->ch_layout, &stereo);
    // Some containers keep the codec's setup data in their own header. The encoder has to know
    // this before it is opened.
    if ((e.container->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(e.codec, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, e.codec) < 0) {
        return Fail(error, "the encoder would not open");
    }
    stream->time_base = {1, Rate};
    if (avio_open(&e.container->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(e.container, nullptr) < 0) {
        return Fail(error, "the file could not be written");
    }
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    // A frame size of 0 means that the encoder sets no fixed length, so 1152 samples are used.
    e.frame->nb_samples = e.codec->frame_size > 0 ? e.codec->frame_size : 1152;
    e.frame->format = e.codec->sample_fmt;
    e.frame->sample_rate = Rate;
    av_channel_layout_copy(&e.frame->ch_layout, &stereo);
    if (av_frame_get_buffer(e.frame, 0) < 0) {
        return Fail(error, "out of memory");
    }
    const auto total = static_cast<int64_t>(seconds * Rate);
    // Only whole frames are sent, so the tone may run over: one second at 1152 samples takes 39
    // frames, or 44928 samples.
    for (int64_t done = 0; done < total; done += e.frame->nb_samples) {
        // The encoder may still hold the previous frame's data; this gives the frame a buffer of
        // its own before it is overwritten.
        if (av_frame_make_writable(e.frame) < 0) {
            return Fail(error, "out of memory");
        }
        FillSine(e.frame, done, hz, amplitude);
        e.frame->pts = done;
        if (avcodec_send_frame(e.codec, e.frame) < 0 || !Drain(e, stream)) {
            return Fail(error, "encoding failed");
        }
    }
    // A null frame tells the encoder that the input has ended, so it gives out the packets it
    // still holds. They must be written before the trailer.
    avcodec_send_frame(e.codec, nullptr);
    if (!Drain(e, stream) || av_write_trailer(e.container) < 0) {
        return Fail(error, "encoding failed");
    }
    return true;
}

}  // namespace audio_test
