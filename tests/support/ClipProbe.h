#pragma once
// What a written clip holds, read back through the container library as a player reads it:
// each stream's codec, the picture size and rate, the number of pictures, the duration, and
// the sound decoded to stereo float samples.

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include "platform/audio/Wav.h"

namespace fltest {

struct ClipProbe {
  bool opened = false;
  std::string container;  // the demuxer's name, e.g. "matroska,webm" or "gif"
  std::string videoCodec, soundCodec;
  int width = 0, height = 0;
  double fps = 0;             // the picture stream's average frame rate
  int64_t pictures = 0;       // picture packets read
  double seconds = 0;         // the container's duration
  double pictureSeconds = 0;  // the end of the last picture: its time plus its duration
  fl::PcmClip sound;          // decoded, stereo at the stream's rate
};

inline ClipProbe Probe(const std::string& path) {
  ClipProbe probe;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return probe;
  if (avformat_find_stream_info(format, nullptr) < 0) {
    avformat_close_input(&format);
    return probe;
  }
  probe.opened = true;
  probe.container = format->iformat->name;
  probe.seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
  int videoIndex = -1, soundIndex = -1;
  AVCodecContext* decoder = nullptr;
  SwrContext* resample = nullptr;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* s = format->streams[i];
    const AVCodecParameters* par = s->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
      videoIndex = static_cast<int>(i);
      probe.videoCodec = avcodec_get_name(par->codec_id);
      probe.width = par->width;
      probe.height = par->height;
      probe.fps = av_q2d(s->avg_frame_rate);
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && soundIndex < 0) {
      soundIndex = static_cast<int>(i);
      probe.soundCodec = avcodec_get_name(par->codec_id);
      const AVCodec* codec = avcodec_find_decoder(par->codec_id);
      decoder = avcodec_alloc_context3(codec);
      avcodec_parameters_to_context(decoder, par);
      if (avcodec_open2(decoder, codec, nullptr) < 0) avcodec_free_context(&decoder);
      if (decoder) {
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        swr_alloc_set_opts2(&resample, &stereo, AV_SAMPLE_FMT_FLT, decoder->sample_rate,
                            &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0,
                            nullptr);
        swr_init(resample);
        probe.sound.sampleRate = decoder->sample_rate;
        probe.sound.channels = 2;
      }
    }
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto takeFrames = [&] {
    while (avcodec_receive_frame(decoder, frame) >= 0) {
      std::vector<float> out(static_cast<size_t>(frame->nb_samples) * 2);
      uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
      int got = swr_convert(resample, dst, frame->nb_samples,
                            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      if (got > 0)
        probe.sound.samples.insert(probe.sound.samples.end(), out.begin(), out.begin() + got * 2);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == videoIndex) {
      ++probe.pictures;
      const AVRational tb = format->streams[videoIndex]->time_base;
      probe.pictureSeconds =
          std::max(probe.pictureSeconds, double(packet->pts + packet->duration) * av_q2d(tb));
    } else if (packet->stream_index == soundIndex && decoder) {
      if (avcodec_send_packet(decoder, packet) >= 0) takeFrames();
    }
    av_packet_unref(packet);
  }
  if (decoder) {
    avcodec_send_packet(decoder, nullptr);
    takeFrames();
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  swr_free(&resample);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return probe;
}

}  // namespace fltest
