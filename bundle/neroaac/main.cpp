// The AAC encoder of the tool archive: a WAV stream in, AAC LC in ADTS out, on FFmpeg's
// own AAC encoder. The encoder's priming and end padding are recorded in a gapless tag at
// the end of the file (gapless_tag.h), so that the muxer can cut them off again. The
// output is written under a temporary name beside the target and renamed at the end, so
// a failed run leaves no partial file under the requested name.
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "bundle/neroaac/aac_options.h"
#include "bundle/common/av_handles.h"
#include "bundle/common/gapless_tag.h"
#include "bundle/common/tool_platform.h"
#include "bundle/common/tool_run.h"
#include "bundle/neroaac/wav_reader.h"

namespace n_pov::n_aac {

namespace {

std::string LibraryError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

class t_AacJob {
 public:
  explicit t_AacJob(const t_AacOptions& options) : options_(options) {}

  bool Run(std::FILE* input, std::string& error) {
    t_WavReader reader(
        [input](void* buffer, std::size_t size) { return std::fread(buffer, 1, size, input); });
    if (!reader.ReadHeader(options_.ignoreLength, error)) return false;
    const t_WavFormat& format = reader.Format();
    if (!OpenEncoder(format, error) || !OpenOutput(error)) return false;
    std::fprintf(stderr, "encoding %d channels at %d Hz, %d bits%s, to AAC LC at %lld bit/s\n",
                 format.channels, format.sampleRate, format.bitsPerSample,
                 format.isFloat ? " float" : "", static_cast<long long>(encoder_->bit_rate));
    std::vector<std::vector<float>> planes;
    const int frameSize = encoder_->frame_size;
    for (;;) {
      std::size_t count = reader.ReadFloat(static_cast<std::size_t>(frameSize), planes);
      if (count == 0) break;
      if (!EncodeFrame(planes, static_cast<int>(count), error)) return false;
      if (count < static_cast<std::size_t>(frameSize)) {
        break;  // the encoder takes one short frame, the last
      }
    }
    if (!Drain(nullptr, error)) return false;
    if (!TagGapless(error)) return false;
    int result = av_write_trailer(muxer_.get());
    if (result < 0) {
      error = "cannot finish the output: " + LibraryError(result);
      return false;
    }
    avio_closep(&muxer_->pb);
    std::fprintf(stderr, "encoded %lld samples per channel\n", static_cast<long long>(samples_));
    return true;
  }

  void SetOutputPath(const std::string& path) { path_ = path; }

 private:
  bool OpenEncoder(const t_WavFormat& format, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (codec == nullptr) {
      error = "FFmpeg has no AAC encoder";
      return false;
    }
    encoder_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* e = encoder_.get();
    e->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e->sample_rate = format.sampleRate;
    av_channel_layout_default(&e->ch_layout, format.channels);
    e->time_base = AVRational{1, format.sampleRate};
    e->profile = FF_PROFILE_AAC_LOW;
    e->bit_rate = options_.rate == t_AacOptions::t_Rate::kQuality
                      ? QualityBitrate(options_.quality, format.channels)
                      : options_.bitrate;
    if (options_.rate == t_AacOptions::t_Rate::kConstant) {
      e->rc_min_rate = e->rc_max_rate = e->bit_rate;
    }
    int result = avcodec_open2(e, codec, nullptr);
    if (result < 0) {
      error = "the AAC encoder refuses " + std::to_string(format.channels) + " channels at " +
              std::to_string(format.sampleRate) + " Hz: " + LibraryError(result);
      return false;
    }
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    return true;
  }

  bool OpenOutput(std::string& error) {
    AVFormatContext* muxer = nullptr;
    int result = avformat_alloc_output_context2(&muxer, nullptr, "adts", path_.c_str());
    if (result < 0) {
      error = "cannot set up ADTS output: " + LibraryError(result);
      return false;
    }
    muxer_.reset(muxer);
    AVStream* stream = avformat_new_stream(muxer, nullptr);
    if (stream == nullptr) {
      error = "out of memory";
      return false;
    }
    avcodec_parameters_from_context(stream->codecpar, encoder_.get());
    stream->time_base = encoder_->time_base;
    AVDictionary* muxOptions = nullptr;
    av_dict_set(&muxOptions, "write_apetag", "1", 0);  // written by the trailer: see TagGapless
    result = avio_open(&muxer->pb, path_.c_str(), AVIO_FLAG_WRITE);
    if (result >= 0) result = avformat_write_header(muxer, &muxOptions);
    av_dict_free(&muxOptions);
    if (result < 0) {
      error = "cannot write \"" + path_ + "\": " + LibraryError(result);
      return false;
    }
    return true;
  }

  // The tag goes at the end because the input's length is known only there (a WAV read
  // from a pipe may not say it).
  bool TagGapless(std::string& error) {
    n_tools::t_GaplessInfo info;
    info.priming = static_cast<std::uint32_t>(encoder_->initial_padding);
    info.samples = static_cast<std::uint64_t>(samples_);
    const std::int64_t coded = codedSamples_ - info.priming - samples_;
    if (samples_ == 0 || coded < 0) return true;  // nothing a tag could describe
    info.padding = static_cast<std::uint32_t>(coded);
    if (av_dict_set(&muxer_->metadata, n_tools::kGaplessTagKey,
                    n_tools::FormatGaplessTag(info).c_str(), 0) < 0) {
      error = "out of memory";
      return false;
    }
    return true;
  }

  bool EncodeFrame(const std::vector<std::vector<float>>& planes, int count, std::string& error) {
    AVFrame* f = frame_.get();
    av_frame_unref(f);
    f->format = AV_SAMPLE_FMT_FLTP;
    f->sample_rate = encoder_->sample_rate;
    av_channel_layout_copy(&f->ch_layout, &encoder_->ch_layout);
    f->nb_samples = count;
    if (av_frame_get_buffer(f, 0) < 0) {
      error = "out of memory";
      return false;
    }
    for (std::size_t c = 0; c < planes.size(); ++c) {
      std::memcpy(f->extended_data[c], planes[c].data(),
                  static_cast<std::size_t>(count) * sizeof(float));
    }
    f->pts = samples_;
    samples_ += count;
    return Drain(f, error);
  }

  bool Drain(const AVFrame* frame, std::string& error) {
    int result = avcodec_send_frame(encoder_.get(), frame);
    if (result < 0) {
      error = "the AAC encoder failed: " + LibraryError(result);
      return false;
    }
    while ((result = avcodec_receive_packet(encoder_.get(), packet_.get())) >= 0) {
      packet_->stream_index = 0;
      codedSamples_ += encoder_->frame_size;  // every AAC frame codes the same number
      av_packet_rescale_ts(packet_.get(), encoder_->time_base, muxer_->streams[0]->time_base);
      result = av_interleaved_write_frame(muxer_.get(), packet_.get());
      if (result < 0) {
        error = "cannot write the output: " + LibraryError(result);
        return false;
      }
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
      error = "the AAC encoder failed: " + LibraryError(result);
      return false;
    }
    return true;
  }

  const t_AacOptions& options_;
  std::string path_;
  n_av::t_Codec encoder_;
  n_av::t_Output muxer_;
  n_av::t_Frame frame_;
  n_av::t_Packet packet_;
  std::int64_t samples_ = 0;
  std::int64_t codedSamples_ = 0;
};

// Encodes into `partial`; the job and the input are closed before the file is renamed.
bool Encode(const t_AacOptions& options, const std::string& partial, std::string& error) {
  std::FILE* input = n_tools::OpenInput(options.input);
  if (input == nullptr) {
    error = "cannot open \"" + options.input + "\"";
    return false;
  }
  bool ok;
  {
    t_AacJob job(options);
    job.SetOutputPath(partial);
    ok = job.Run(input, error);
  }
  if (input != stdin) std::fclose(input);
  return ok;
}

n_tools::t_ToolExit Run(int argc, char** argv) {
  t_AacOptions options;
  return n_tools::RunTool("neroAAC", kAacUsage, argc, argv, options, ParseAacOptions, Encode);
}

}  // namespace

}  // namespace n_pov::n_aac

int main(int argc, char** argv) { return static_cast<int>(n_pov::n_aac::Run(argc, argv)); }
