// The MP4 muxer of the tool archive, on avformat. Raw H.264/HEVC streams are read once
// to learn the display order of their pictures (they carry no time stamps), then copied
// with time stamps on the given frame-rate grid; AAC in ADTS is copied as it is, its
// encoder's priming and end padding (from the stream's gapless tag) left out by the edit
// list: the first real sample is at time 0 and the track ends with the last real one.
// The file is written under a temporary name beside the target and renamed at the end.
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "bundle/common/av_handles.h"
#include "bundle/common/gapless_tag.h"
#include "bundle/lsmash/display_order.h"
#include "bundle/lsmash/mux_input.h"
#include "bundle/lsmash/mux_options.h"
#include "bundle/lsmash/picture_order.h"
#include "bundle/common/tool_platform.h"
#include "bundle/common/tool_run.h"

namespace n_pov::n_mux {

namespace {

using n_av::t_Input;
using n_av::t_Packet;

// One input while muxing: its demuxer, the packet waiting to be written, and for raw
// video the time stamps worked out beforehand.
struct t_Track {
  t_MuxInput spec;
  t_Input input;
  AVStream* output = nullptr;
  bool video = false;
  AVRational grid{};  // one frame (video) or one sample (audio)
  t_PictureTimes times;
  std::int64_t index = 0;          // packets read so far
  std::int64_t audioClock = 0;     // samples so far
  n_tools::t_GaplessInfo gapless;  // all zero: every sample is real
  t_Packet pending;
  bool ended = false;
};

class t_Muxer {
 public:
  bool Run(const t_MuxOptions& options, const std::string& path, std::string& error) {
    AVFormatContext* output = nullptr;
    int result = avformat_alloc_output_context2(&output, nullptr, "mp4", path.c_str());
    if (result < 0) {
      error = "cannot set up MP4 output: " + LibraryError(result);
      return false;
    }
    output_.reset(output);
    for (const auto& spec : options.inputs) {
      if (!AddTrack(spec, error)) return false;
    }
    AVDictionary* muxOptions = nullptr;
    if (options.indexFirst) av_dict_set(&muxOptions, "movflags", "faststart", 0);
    result = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result >= 0) result = avformat_write_header(output, &muxOptions);
    av_dict_free(&muxOptions);
    if (result < 0) {
      error = "cannot write \"" + path + "\": " + LibraryError(result);
      return false;
    }
    for (auto& track : tracks_) {
      if (!Advance(*track, error)) return false;
    }
    for (;;) {
      t_Track* next = nullptr;
      for (auto& track : tracks_) {
        if (track->ended) continue;
        if (next == nullptr || av_compare_ts(track->pending->dts, track->output->time_base,
                                             next->pending->dts, next->output->time_base) < 0) {
          next = track.get();
        }
      }
      if (next == nullptr) break;
      result = av_interleaved_write_frame(output, next->pending.get());
      if (result < 0) {
        error = "cannot write \"" + path + "\": " + LibraryError(result);
        return false;
      }
      if (!Advance(*next, error)) return false;
    }
    result = av_write_trailer(output);
    if (result < 0) {
      error = "cannot finish \"" + path + "\": " + LibraryError(result);
      return false;
    }
    avio_closep(&output->pb);
    return true;
  }

 private:
  bool AddTrack(const t_MuxInput& spec, std::string& error) {
    auto track = std::make_unique<t_Track>();
    track->spec = spec;
    if (!OpenInput(spec, track->input, error)) return false;
    const AVStream* in = track->input->streams[0];
    track->video = in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (track->video) {
      std::vector<std::int64_t> displayIndex;
      if (!FindDisplayOrder(spec, displayIndex, error)) return false;
      if (!PictureTimesFromDisplayOrder(displayIndex, track->times)) {
        error = "\"" + spec.path + "\": the picture order is inconsistent";
        return false;
      }
      AVRational rate = spec.fpsNumerator != 0 ? AVRational{static_cast<int>(spec.fpsNumerator),
                                                            static_cast<int>(spec.fpsDenominator)}
                                               : in->r_frame_rate;
      if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
      track->grid = AVRational{rate.den, rate.num};
    } else {
      track->grid =
          AVRational{1, in->codecpar->sample_rate > 0 ? in->codecpar->sample_rate : 48000};
      const AVDictionaryEntry* tag =
          av_dict_get(track->input->metadata, n_tools::kGaplessTagKey, nullptr, 0);
      if (tag != nullptr && !n_tools::ParseGaplessTag(tag->value, track->gapless)) {
        track->gapless = n_tools::t_GaplessInfo{};
      }
    }
    AVStream* out = avformat_new_stream(output_.get(), nullptr);
    if (out == nullptr || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) {
      error = "out of memory";
      return false;
    }
    out->codecpar->codec_tag = 0;
    if (out->codecpar->codec_id == AV_CODEC_ID_HEVC) {
      out->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');  // parameter sets in the sample entry
    }
    if (!spec.language.empty()) av_dict_set(&out->metadata, "language", spec.language.c_str(), 0);
    if (spec.defaultTrack) out->disposition |= AV_DISPOSITION_DEFAULT;
    out->time_base = track->video ? AVRational{1, track->grid.den} : track->grid;
    if (track->video) {
      out->avg_frame_rate = out->r_frame_rate = AVRational{track->grid.den, track->grid.num};
    }
    track->output = out;
    track->pending.reset(av_packet_alloc());
    tracks_.push_back(std::move(track));
    return true;
  }

  // Loads the track's next packet with output time stamps, or marks the track ended.
  bool Advance(t_Track& track, std::string& error) {
    AVPacket* packet = track.pending.get();
    av_packet_unref(packet);
    if (av_read_frame(track.input.get(), packet) < 0) {
      track.ended = true;
      if (track.video && track.index != static_cast<std::int64_t>(track.times.pts.size())) {
        error = "\"" + track.spec.path + "\" changed while it was muxed";
        return false;
      }
      return true;
    }
    const AVRational outBase = track.output->time_base;
    if (track.video) {
      if (track.index >= static_cast<std::int64_t>(track.times.pts.size())) {
        error = "\"" + track.spec.path + "\" changed while it was muxed";
        return false;
      }
      std::size_t i = static_cast<std::size_t>(track.index);
      packet->pts = av_rescale_q(track.times.pts[i], track.grid, outBase);
      packet->dts = av_rescale_q(track.times.dts[i], track.grid, outBase);
      packet->duration = av_rescale_q(1, track.grid, outBase);
    } else {
      std::int64_t samples =
          packet->duration > 0
              ? av_rescale_q(packet->duration, track.input->streams[0]->time_base, track.grid)
              : 1024;
      // Priming gets negative times, which the MP4 writer's edit list skips; the frame
      // that holds the last real samples is shortened to them, which ends the edit there.
      const n_tools::t_GaplessInfo& gapless = track.gapless;
      std::int64_t start = track.audioClock - gapless.priming;
      track.audioClock += samples;
      if (gapless.samples != 0) {
        std::int64_t left = static_cast<std::int64_t>(gapless.samples) - start;
        if (left <= 0) return Advance(track, error);  // padding only
        if (samples > left) samples = left;
      }
      packet->pts = packet->dts = av_rescale_q(start, track.grid, outBase);
      packet->duration = av_rescale_q(samples, track.grid, outBase);
    }
    packet->stream_index = track.output->index;
    packet->pos = -1;
    ++track.index;
    return true;
  }

  n_av::t_Output output_;
  std::vector<std::unique_ptr<t_Track>> tracks_;
};

n_tools::t_ToolExit Run(int argc, char** argv) {
  t_MuxOptions options;
  // The muxer is closed (its file finished) before the file is renamed.
  auto mux = [](const t_MuxOptions& chosen, const std::string& partial, std::string& error) {
    t_Muxer muxer;
    return muxer.Run(chosen, partial, error);
  };
  const n_tools::t_ToolExit status =
      n_tools::RunTool("lsmash", kMuxUsage, argc, argv, options, ParseMuxOptions, mux);
  if (status == n_tools::t_ToolExit::kDone && !options.help) {
    std::fprintf(stderr, "lsmash: wrote \"%s\"\n", options.output.c_str());
  }
  return status;
}

}  // namespace

}  // namespace n_pov::n_mux

int main(int argc, char** argv) { return static_cast<int>(n_pov::n_mux::Run(argc, argv)); }
