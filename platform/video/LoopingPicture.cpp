/*
 * Turns a run of pictures into one looping GIF, built in memory. AddFrame scales each picture,
 * packs it to 15-bit colour, keeps it and adds its pixels to a shared histogram. Finish then
 * builds one palette from that histogram and a table from packed colour to palette index, and
 * calls Encode with a doubling step until the bytes fit the budget. Nothing is encoded before
 * Finish, since the palette depends on every picture. The first error is kept and makes later
 * AddFrame and Finish calls return false.
 */
#include "platform/video/LoopingPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/base/WholeFile.h"
#include "platform/video/ClipWriter.h"
#include "platform/video/MemoryFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace fl {

namespace {

constexpr int kColours = 256;

int Channel(uint16_t c, int shift) {
  return (c >> shift) & 31;
}
// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 = 255,
// where a plain shift would stop at 248.
uint8_t Widen(int five) {
  return static_cast<uint8_t>((five << 3) | (five >> 2));
}

}  // namespace

std::vector<uint32_t> MedianCutPalette(const std::vector<uint32_t>& histogram) {
  struct Box {
    std::vector<uint16_t> colours;
    uint64_t pixels = 0;
    int axis = 0, extent = 0;  // the widest channel (shift 10, 5 or 0) and its range
  };
  // Must be run again whenever a box's colours change. Only a strictly wider channel replaces the
  // current one, so equal extents prefer red, then green.
  auto measure = [&](Box& box) {
    box.pixels = 0;
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    for (uint16_t c : box.colours) {
      box.pixels += histogram[c];
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], Channel(c, 10 - 5 * k));
        hi[k] = std::max(hi[k], Channel(c, 10 - 5 * k));
      }
    }
    box.extent = -1;
    for (int k = 0; k < 3; ++k)
      if (hi[k] - lo[k] > box.extent) box.extent = hi[k] - lo[k], box.axis = 10 - 5 * k;
  };
  std::vector<Box> boxes(1);
  for (size_t c = 0; c < histogram.size(); ++c)
    if (histogram[c]) boxes[0].colours.push_back(static_cast<uint16_t>(c));
  measure(boxes[0]);
  while (boxes.size() < kColours) {
    // Ties go to the first box, so the palette depends on the pictures alone.
    size_t pick = boxes.size();
    uint64_t best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      // A box of one colour has extent 0 and scores 0, so it is never picked; it could not be
      // split in two.
      uint64_t score = boxes[i].pixels * static_cast<uint64_t>(boxes[i].extent);
      if (boxes[i].colours.size() > 1 && score > best) best = score, pick = i;
    }
    if (pick == boxes.size()) break;  // every box is one colour
    Box& box = boxes[pick];
    const int axis = box.axis;
    std::stable_sort(box.colours.begin(), box.colours.end(), [axis](uint16_t a, uint16_t b) {
      return Channel(a, axis) < Channel(b, axis);
    });
    uint64_t half = 0;
    size_t cut = 0;
    // Moves colours to the lower side while their pixels stay within half the box. Counts 1, 1, 6
    // (half is 4) cut at 2; counts 6, 1, 1 stop at 0, which the next line raises to 1. Both sides
    // thus keep at least one colour.
    while (cut + 1 < box.colours.size() && half + histogram[box.colours[cut]] <= box.pixels / 2)
      half += histogram[box.colours[cut++]];
    cut = std::max<size_t>(cut, 1);
    Box other;
    other.colours.assign(box.colours.begin() + static_cast<std::ptrdiff_t>(cut), box.colours.end());
    box.colours.resize(cut);
    measure(box);
    measure(other);
    // The reference box points into this vector, whose storage may move here, so it must not be
    // used past this line.
    boxes.push_back(std::move(other));
  }
  std::vector<uint32_t> palette(kColours, 0xFF000000u);
  for (size_t i = 0; i < boxes.size(); ++i) {
    double sum[3] = {0, 0, 0}, n = 0;
    for (uint16_t c : boxes[i].colours) {
      // Weighted by pixels: three at 255 and one at 0 average 191.25, stored as 191.
      for (int k = 0; k < 3; ++k) sum[k] += double(histogram[c]) * Widen(Channel(c, 10 - 5 * k));
      n += histogram[c];
    }
    if (n == 0) continue;
    uint32_t rgb[3];
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint32_t>(std::lround(sum[k] / n));
    palette[i] = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
  }
  return palette;
}

struct LoopingPictureWriter::Scaler {
  SwsContext* context = nullptr;
  int fromW = 0, fromH = 0;
  std::vector<uint8_t> rgb;
  ~Scaler() { sws_freeContext(context); }
};

LoopingPictureWriter::LoopingPictureWriter(const LoopFormat& format)
    : format_(format), scaler_(new Scaler), histogram_(32768, 0) {
  if (!avcodec_find_encoder_by_name(format.encoder.c_str()))
    Fail("the picture encoder " + format.encoder + " is not installed", 0);
  else if (format.width <= 0 || format.height <= 0 || format.fps <= 0)
    Fail("the looping picture needs a size and a frame rate", 0);
}

LoopingPictureWriter::~LoopingPictureWriter() = default;

// Keeps only the first error. It returns false so that callers can pass the result straight on; an
// averror of 0 means there is no libav code to put in words.
bool LoopingPictureWriter::Fail(const std::string& what, int averror) {
  if (error_.empty()) error_ = averror ? what + ": " + AvErrorText(averror) : what;
  return false;
}

bool LoopingPictureWriter::AddFrame(const Pixels& picture) {
  if (!Ok()) return false;
  if (picture.Empty()) return Fail("an empty picture in the loop", 0);
  Scaler& s = *scaler_;
  if (!s.context || s.fromW != picture.width || s.fromH != picture.height) {
    sws_freeContext(s.context);
    // Area averaging: a spark shrinks to a dimmer pixel instead of vanishing between samples.
    s.context = sws_getContext(picture.width, picture.height, AV_PIX_FMT_RGBA, format_.width,
                               format_.height, AV_PIX_FMT_RGB24, SWS_AREA | SWS_BITEXACT, nullptr,
                               nullptr, nullptr);
    s.fromW = picture.width;
    s.fromH = picture.height;
    if (!s.context) return Fail("cannot scale the pictures of the loop", 0);
  }
  s.rgb.resize(static_cast<size_t>(format_.width) * format_.height * 3);
  const uint8_t* src[1] = {picture.rgba.data()};
  const int srcStride[1] = {picture.width * 4};
  uint8_t* dst[1] = {s.rgb.data()};
  const int dstStride[1] = {format_.width * 3};
  sws_scale(s.context, src, srcStride, 0, picture.height, dst, dstStride);
  std::vector<uint16_t> small(static_cast<size_t>(format_.width) * format_.height);
  for (size_t i = 0; i < small.size(); ++i) {
    const uint8_t* p = &s.rgb[i * 3];
    // Drops the low three bits of each channel: 255, 128, 0 becomes 31 << 10 | 16 << 5 | 0 =
    // 32256, which is also its index in the histogram.
    small[i] = static_cast<uint16_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    ++histogram_[small[i]];
  }
  pictures_.push_back(std::move(small));
  return true;
}

// Builds a new encoder, muxer and memory file on each call, so Finish can try again with a larger
// step.
std::string LoopingPictureWriter::Encode(const std::vector<uint32_t>& palette,
                                         const std::vector<uint8_t>& lookup, size_t step) {
  const AVCodec* gif = avcodec_find_encoder_by_name(format_.encoder.c_str());
  AVCodecContext* codec = avcodec_alloc_context3(gif);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  AVFormatContext* mux = nullptr;
  MemoryFile file;
  // Holds references, so it also frees the muxer, which is allocated later. Being declared after
  // the memory file, it runs while that file still exists, and it closes pb first because freeing
  // the muxer would lose that pointer.
  struct Freer {
    AVCodecContext*& codec;
    AVFrame*& frame;
    AVPacket*& packet;
    AVFormatContext*& mux;
    ~Freer() {
      if (mux) MemoryFile::Close(mux->pb);
      avformat_free_context(mux);
      av_packet_free(&packet);
      av_frame_free(&frame);
      avcodec_free_context(&codec);
    }
  } freer{codec, frame, packet, mux};
  if (!codec || !frame || !packet) return Fail("out of memory", 0), std::string();
  codec->width = format_.width;
  codec->height = format_.height;
  codec->pix_fmt = AV_PIX_FMT_PAL8;
  codec->time_base = AVRational{1, 100};  // a GIF counts its delays in hundredths
  codec->flags |= AV_CODEC_FLAG_BITEXACT;
  int rc = avcodec_open2(codec, gif, nullptr);
  if (rc < 0) return Fail("cannot open the picture encoder", rc), std::string();
  rc = avformat_alloc_output_context2(&mux, nullptr, "gif", nullptr);
  if (rc < 0 || !mux) return Fail("cannot make a GIF file", rc), std::string();
  mux->flags |= AVFMT_FLAG_BITEXACT;
  mux->pb = file.Open();
  AVStream* stream = avformat_new_stream(mux, nullptr);
  if (!stream || !mux->pb) return Fail("out of memory", 0), std::string();
  avcodec_parameters_from_context(stream->codecpar, codec);
  stream->time_base = codec->time_base;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "loop", "0", 0);  // for ever
  rc = avformat_write_header(mux, &options);
  av_dict_free(&options);
  if (rc < 0) return Fail("cannot write the picture's header", rc), std::string();

  frame->format = AV_PIX_FMT_PAL8;
  frame->width = format_.width;
  frame->height = format_.height;
  if (rc = av_frame_get_buffer(frame, 0); rc < 0) return Fail("out of memory", rc), std::string();
  // Feeds one frame, then takes out every packet that is ready. EAGAIN means the encoder wants
  // more input and EOF that the flush is complete; both count as success.
  auto send = [&](AVFrame* f) {
    if (int err = avcodec_send_frame(codec, f); err < 0) return Fail("cannot encode the loop", err);
    for (;;) {
      int err = avcodec_receive_packet(codec, packet);
      if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
      if (err < 0) return Fail("cannot encode the loop", err);
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = 0;
      if (err = av_write_frame(mux, packet); err < 0) return Fail("cannot write the loop", err);
      av_packet_unref(packet);
    }
  };
  const double hundredths = 100.0 * static_cast<double>(step) / format_.fps;
  int64_t shown = 0;
  for (size_t i = 0; i < pictures_.size(); i += step, ++shown) {
    // The encoder may still hold a reference to the previous picture's buffer, which must not be
    // overwritten.
    if (rc = av_frame_make_writable(frame); rc < 0) return Fail("out of memory", rc), std::string();
    for (int y = 0; y < format_.height; ++y) {
      uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
      const uint16_t* from = &pictures_[i][static_cast<size_t>(y) * format_.width];
      for (int x = 0; x < format_.width; ++x) row[x] = lookup[from[x]];
    }
    std::memcpy(frame->data[1], palette.data(), palette.size() * sizeof(uint32_t));
    // Computed from the count rather than summed, so rounding does not build up: at 15 fps and
    // step 1 a picture lasts 6.67 hundredths and the times are 0, 7, 13, 20; at step 2 they are 0,
    // 13, 27.
    frame->pts = std::llround(static_cast<double>(shown) * hundredths);
    if (!send(frame)) return {};
  }
  if (!send(nullptr)) return {};
  if (rc = av_write_trailer(mux); rc < 0) return Fail("cannot write the loop", rc), std::string();
  avio_flush(mux->pb);
  return std::string(file.Bytes());
}

bool LoopingPictureWriter::Finish(const std::string& path) {
  if (!Ok()) return false;
  if (pictures_.empty()) return Fail("a loop with no picture", 0);
  const std::vector<uint32_t> palette = MedianCutPalette(histogram_);
  std::vector<uint8_t> lookup(32768);
  // Maps all 32768 packed colours once, so that each Encode pass only looks them up. The nearest
  // palette entry by squared distance wins, and ties go to the lowest index.
  for (size_t c = 0; c < lookup.size(); ++c) {
    const int r = Widen(Channel(static_cast<uint16_t>(c), 10));
    const int g = Widen(Channel(static_cast<uint16_t>(c), 5));
    const int b = Widen(Channel(static_cast<uint16_t>(c), 0));
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < kColours; ++i) {
      const int dr = r - int(palette[i] >> 16 & 255), dg = g - int(palette[i] >> 8 & 255),
                db = b - int(palette[i] & 255);
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance) bestDistance = distance, best = i;
    }
    lookup[c] = static_cast<uint8_t>(best);
  }
  std::string bytes;
  // With 5 pictures the steps are 1, 2 and 4, which keep 5, 3 and 2 of them; step 8 ends the loop,
  // and a last try that is still too large is refused below.
  for (size_t step = 1; step <= pictures_.size(); step *= 2) {
    bytes = Encode(palette, lookup, step);
    // A failed Encode gives an empty string, which would pass the size test, so the error is
    // checked first.
    if (!Ok()) return false;
    if (bytes.size() <= format_.maxBytes) break;
  }
  if (bytes.size() > format_.maxBytes)
    return Fail("the loop does not fit in " + std::to_string(format_.maxBytes) + " bytes", 0);
  std::string error;
  if (!WriteWholeFile(path, bytes, error)) return Fail(error, 0);
  return true;
}

}  // namespace fl
