/*
 * Encodes RGBA pictures and interleaved stereo floats into a WebM file. Pictures are converted to
 * YUV and sent to the encoder; sound passes through a resampler and a queue that cuts it into
 * encoder-sized frames. Packets wait in memory per stream until Finish merges them by time, builds
 * the container in memory and writes it out. Pictures are timed by count and sound by samples,
 * both from zero, so the caller keeps them in step by how much it adds. Finish ends both encoders,
 * so it comes last and once.
 */
#include "platform/video/ClipWriter.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/base/WholeFile.h"
#include "platform/video/MemoryFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace fl {

namespace {

constexpr int kOpusRate = 48000;  // the only rate Opus codes at

}  // namespace

std::string AvErrorText(int averror) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(averror, text, sizeof text);
  return text;
}

// Owns every library object. Each pointer starts null and the free functions accept null, so
// destruction works wherever the constructor stopped.
struct ClipWriter::Codecs {
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  SwsContext* scale = nullptr;
  SwrContext* resample = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* samples = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVPacket* packet = nullptr;
  // Time of the next sound frame, in samples at kOpusRate: with 960-sample frames it runs 0, 960,
  // 1920, which is 20 ms a step.
  int64_t soundPts = 0;
  // Every packet, per stream, in the encoder's time base; muxed in time order at the end.
  std::vector<AVPacket*> packets[2];

  ~Codecs() {
    for (auto& stream : packets)
      for (AVPacket*& p : stream) av_packet_free(&p);
    av_packet_free(&packet);
    av_audio_fifo_free(fifo);
    av_frame_free(&samples);
    av_frame_free(&picture);
    swr_free(&resample);
    sws_freeContext(scale);
    avcodec_free_context(&sound);
    avcodec_free_context(&video);
  }
};

// Keeps only the first error, since later ones tend to follow from it. Returns false so callers
// can fail in one statement; an averror of 0 adds no library text.
bool ClipWriter::Fail(const std::string& what, int averror) {
  if (error_.empty()) error_ = averror ? what + ": " + AvErrorText(averror) : what;
  return false;
}

ClipWriter::ClipWriter(const ClipFormat& format) : format_(format), codecs_(new Codecs) {
  // The library talks on stderr about itself (the encoder's version) unless told to keep to
  // errors; those come back to us as return codes anyway.
  static std::once_flag quiet;
  // The log level is global to the process, so one call serves every writer.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  Codecs& c = *codecs_;
  // YUV420P stores colour at half size both ways, so 1280x720 carries 640x360 colour planes; an
  // odd side has no exact half.
  if (format.width <= 0 || format.height <= 0 || format.width % 2 || format.height % 2) {
    Fail("the clip's size must be even, not " + std::to_string(format.width) + "x" +
             std::to_string(format.height),
         0);
    return;
  }
  const AVCodec* vp9 = avcodec_find_encoder_by_name(format.videoEncoder.c_str());
  if (!vp9) {
    Fail("the video encoder " + format.videoEncoder + " is not installed", 0);
    return;
  }
  const AVCodec* opus = avcodec_find_encoder_by_name(format.soundEncoder.c_str());
  if (!opus) {
    Fail("the sound encoder " + format.soundEncoder + " is not installed", 0);
    return;
  }

  c.video = avcodec_alloc_context3(vp9);
  c.video->width = format.width;
  c.video->height = format.height;
  c.video->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one picture, so AddFrame can use a plain count as the time: at 30 fps, picture 45
  // is shown at 1.5 s.
  c.video->time_base = AVRational{1, format.fps};
  c.video->framerate = AVRational{format.fps, 1};
  c.video->gop_size = 2 * format.fps;  // a key frame every two seconds, to seek in a player
  c.video->bit_rate = 0;               // with crf: constant quality
  c.video->thread_count = std::max(1, format.threads);
  // The global header puts the codec's setup data in the context, where Finish copies it into the
  // container. It must be set before the encoder is opened.
  c.video->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_GLOBAL_HEADER;
  // These two only label the picture. They match swscale's default output, limited range with
  // BT.601 coefficients; changing them alone would shift the colours in a player.
  c.video->color_range = AVCOL_RANGE_MPEG;
  c.video->colorspace = AVCOL_SPC_BT470BG;
  // Realtime speed: a turn encodes faster than it plays. Tiles and rows of blocks share the
  // picture between threads in an order fixed by the picture, so the bytes are the same whichever
  // thread is quicker.
  av_opt_set(c.video->priv_data, "deadline", "realtime", 0);
  av_opt_set_int(c.video->priv_data, "cpu-used", 8, 0);
  av_opt_set_int(c.video->priv_data, "crf", format.quality, 0);
  // The value is a power of two: 1 asks for two tile columns.
  av_opt_set_int(c.video->priv_data, "tile-columns", 1, 0);
  av_opt_set_int(c.video->priv_data, "row-mt", 1, 0);
  av_opt_set_int(c.video->priv_data, "lag-in-frames", 0, 0);
  if (int rc = avcodec_open2(c.video, vp9, nullptr); rc < 0) {
    Fail("cannot open the video encoder " + format.videoEncoder, rc);
    return;
  }

  c.sound = avcodec_alloc_context3(opus);
  c.sound->sample_rate = kOpusRate;
  // Interleaved floats, the layout the resampler, the queue and the samples frame also use; all
  // four must change together. An encoder that takes only planar floats will not open.
  c.sound->sample_fmt = AV_SAMPLE_FMT_FLT;
  av_channel_layout_default(&c.sound->ch_layout, 2);
  c.sound->bit_rate = 128000;
  c.sound->time_base = AVRational{1, kOpusRate};
  c.sound->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_GLOBAL_HEADER;
  if (int rc = avcodec_open2(c.sound, opus, nullptr); rc < 0) {
    Fail("cannot open the sound encoder " + format.soundEncoder, rc);
    return;
  }

  c.scale =
      sws_getContext(format.width, format.height, AV_PIX_FMT_RGBA, format.width, format.height,
                     AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_BITEXACT, nullptr, nullptr, nullptr);
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  // Layout and sample format are the same on both sides, so only the rate changes: 441 samples at
  // 44100 Hz become 480.
  int rc = swr_alloc_set_opts2(&c.resample, &stereo, AV_SAMPLE_FMT_FLT, kOpusRate, &stereo,
                               AV_SAMPLE_FMT_FLT, format.soundRate, 0, nullptr);
  if (rc >= 0) rc = swr_init(c.resample);
  if (!c.scale || rc < 0) {
    Fail("cannot convert the pictures or the sound", rc);
    return;
  }
  c.picture = av_frame_alloc();
  c.picture->format = AV_PIX_FMT_YUV420P;
  c.picture->width = format.width;
  c.picture->height = format.height;
  c.samples = av_frame_alloc();
  c.samples->format = AV_SAMPLE_FMT_FLT;
  c.samples->sample_rate = kOpusRate;
  av_channel_layout_default(&c.samples->ch_layout, 2);
  // The encoder sets frame_size when it is opened, so this has to follow avcodec_open2.
  c.samples->nb_samples = c.sound->frame_size;
  // Room for one second to start with; writing more makes the queue grow.
  c.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, 2, kOpusRate);
  c.packet = av_packet_alloc();
  if (av_frame_get_buffer(c.picture, 0) < 0 || av_frame_get_buffer(c.samples, 0) < 0 || !c.fifo ||
      !c.packet)
    Fail("out of memory for the clip", 0);
}

ClipWriter::~ClipWriter() = default;

// Moves what the encoder of `stream` (0 picture, 1 sound) has ready into its packet list.
bool ClipWriter::Drain(int stream) {
  Codecs& c = *codecs_;
  AVCodecContext* codec = stream == 0 ? c.video : c.sound;
  for (;;) {
    int rc = avcodec_receive_packet(codec, c.packet);
    // Neither is a failure: EAGAIN means the encoder wants more input, EOF that it has been fully
    // emptied after Finish ended it.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0)
      return Fail(stream == 0 ? "cannot encode a picture" : "cannot encode the sound", rc);
    c.packets[stream].push_back(av_packet_clone(c.packet));
    av_packet_unref(c.packet);
  }
}

bool ClipWriter::AddFrame(const Pixels& picture) {
  if (!Ok()) return false;
  // sws_scale reads as many rows and bytes as the size says, so rgba must really hold width *
  // height * 4 bytes.
  if (picture.width != format_.width || picture.height != format_.height)
    return Fail("a picture of " + std::to_string(picture.width) + "x" +
                    std::to_string(picture.height) + " in a clip of " +
                    std::to_string(format_.width) + "x" + std::to_string(format_.height),
                0);
  Codecs& c = *codecs_;
  // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
  // new one in that case instead of overwriting it.
  if (int rc = av_frame_make_writable(c.picture); rc < 0) return Fail("out of memory", rc);
  const uint8_t* src[1] = {picture.rgba.data()};
  const int stride[1] = {picture.width * 4};
  sws_scale(c.scale, src, stride, 0, picture.height, c.picture->data, c.picture->linesize);
  c.picture->pts = frames_++;
  if (int rc = avcodec_send_frame(c.video, c.picture); rc < 0)
    return Fail("cannot encode a picture", rc);
  return Drain(0);
}

bool ClipWriter::AddSound(const std::vector<float>& stereo) {
  if (!Ok()) return false;
  Codecs& c = *codecs_;
  const int in = static_cast<int>(stereo.size() / 2);
  // An upper bound that includes samples the resampler kept from earlier calls. The count really
  // produced is got, which can be smaller or zero.
  const int room = swr_get_out_samples(c.resample, in);
  std::vector<float> out(static_cast<size_t>(std::max(room, 0)) * 2);
  const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(stereo.data())};
  uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
  int got = swr_convert(c.resample, dst, room, src, in);
  if (got < 0) return Fail("cannot resample the sound", got);
  void* planes[1] = {out.data()};
  if (av_audio_fifo_write(c.fifo, planes, got) < got) return Fail("out of memory", 0);
  return EncodeSound(false);
}

// Codes every whole Opus frame in the queue; with `flush`, the rest too, padded with silence.
bool ClipWriter::EncodeSound(bool flush) {
  Codecs& c = *codecs_;
  const int frame = c.sound->frame_size;
  // With 960-sample frames and 2500 samples queued, two frames are coded and 580 samples wait for
  // more sound; with flush, a third frame carries those 580 and 380 of silence.
  while (av_audio_fifo_size(c.fifo) >= frame || (flush && av_audio_fifo_size(c.fifo) > 0)) {
    if (int rc = av_frame_make_writable(c.samples); rc < 0) return Fail("out of memory", rc);
    // Cleared before reading, because a short last read would otherwise leave the previous frame's
    // sound behind it.
    std::memset(c.samples->data[0], 0, static_cast<size_t>(frame) * 2 * sizeof(float));
    av_audio_fifo_read(c.fifo, reinterpret_cast<void**>(c.samples->data), frame);
    c.samples->pts = c.soundPts;
    c.soundPts += frame;
    if (int rc = avcodec_send_frame(c.sound, c.samples); rc < 0)
      return Fail("cannot encode the sound", rc);
    if (!Drain(1)) return false;
  }
  return true;
}

bool ClipWriter::Finish(const std::string& path) {
  if (!Ok()) return false;
  Codecs& c = *codecs_;
  // What the resampler still holds, then the encoders' own delay.
  std::vector<float> tail(4096 * 2);
  uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(tail.data())};
  // Null input asks the resampler for its remainder. This must precede EncodeSound(true), which
  // pads the last frame and so must see all the sound.
  int got = swr_convert(c.resample, dst, 4096, nullptr, 0);
  if (got > 0) {
    void* planes[1] = {tail.data()};
    av_audio_fifo_write(c.fifo, planes, got);
  }
  if (!EncodeSound(true)) return false;
  // A null frame tells an encoder that its input has ended; Drain then collects the delayed
  // packets up to EOF.
  avcodec_send_frame(c.video, nullptr);
  avcodec_send_frame(c.sound, nullptr);
  if (!Drain(0) || !Drain(1)) return false;

  // Declared before closer, so it is destroyed after it: the muxer's output is closed while the
  // buffer still exists.
  MemoryFile file;
  AVFormatContext* mux = nullptr;
  int rc = avformat_alloc_output_context2(&mux, nullptr, "webm", nullptr);
  if (rc < 0 || !mux) return Fail("cannot make a WebM file", rc);
  struct Closer {
    AVFormatContext* mux;
    ~Closer() {
      MemoryFile::Close(mux->pb);
      avformat_free_context(mux);
    }
  } closer{mux};
  mux->flags |= AVFMT_FLAG_BITEXACT;  // no date, no random segment identifier
  mux->pb = file.Open();
  if (!mux->pb) return Fail("out of memory for the clip", 0);
  AVCodecContext* codecs[2] = {c.video, c.sound};
  AVStream* streams[2] = {};
  for (int i = 0; i < 2; ++i) {
    streams[i] = avformat_new_stream(mux, nullptr);
    if (!streams[i]) return Fail("out of memory", 0);
    avcodec_parameters_from_context(streams[i]->codecpar, codecs[i]);
    // Only a request: avformat_write_header may choose another time base, which is why packets are
    // rescaled to the stream's own value below.
    streams[i]->time_base = codecs[i]->time_base;
  }
  streams[0]->avg_frame_rate = c.video->framerate;
  if (rc = avformat_write_header(mux, nullptr); rc < 0)
    return Fail("cannot write the clip's header", rc);
  // Both streams in time order, so that a player finds sound beside its pictures.
  size_t next[2] = {0, 0};
  while (next[0] < c.packets[0].size() || next[1] < c.packets[1].size()) {
    // The picture goes first unless none are left or the sound is strictly earlier. At 30 fps,
    // sound at 960 (20 ms) precedes picture 1 (33 ms); on a tie the picture wins.
    int s = 0;
    if (next[0] == c.packets[0].size())
      s = 1;
    else if (next[1] < c.packets[1].size() &&
             av_compare_ts(c.packets[1][next[1]]->dts, c.sound->time_base,
                           c.packets[0][next[0]]->dts, c.video->time_base) < 0)
      s = 1;
    AVPacket* p = c.packets[s][next[s]++];
    // Changes the packet in place, so it comes after the comparison, which needs encoder time.
    av_packet_rescale_ts(p, codecs[s]->time_base, streams[s]->time_base);
    p->stream_index = s;
    if (rc = av_write_frame(mux, p); rc < 0) return Fail("cannot write the clip", rc);
  }
  if (rc = av_write_trailer(mux); rc < 0) return Fail("cannot write the clip", rc);
  // Pushes bytes still in the I/O buffer into the memory file before Bytes() is read.
  avio_flush(mux->pb);
  std::string error;
  // The path is touched only here, so a failure while encoding or muxing leaves any existing file
  // there as it was.
  if (!WriteWholeFile(path, file.Bytes(), error)) return Fail(error, 0);
  return true;
}

}  // namespace fl
