// The streams of a source FFmpeg decodes. A video stream's frame count is the number of
// frame slots its time stamps span at its frame rate, which is also what a transfer
// delivers: an AVI marks a repeated picture by an empty chunk that carries no packet, so
// counting packets would come up short. Counts are worked out from the packets, not taken from a
// header, except where an AVI index and its header agree (a full read of a large uncompressed AVI
// would cost more than the probe is worth). Streams that are neither are named in the log, and
// a source that ends before the length its container declares is called cut short there.
#include <cstdio>
#include <cstring>
#include <vector>

#include "bundle/zizivav/media_formats.h"
#include "bundle/zizivav/media_reader.h"
#include "bundle/zizivav/picture_facts.h"
#include "bundle/zizivav/proxy_log.h"
#include "bundle/zizivav/stamp_jumps.h"
#include "bundle/zizivav/stream_notes.h"
#include "bundle/zizivav/timeline.h"

namespace n_pov::n_proxy {

namespace {

struct t_VideoEntry {
  AVStream* stream;
  VideoStreamInfo info;
  bool needsCount;
  bool clockMayJump = false;
  std::uint64_t packets = 0;
  std::uint64_t jumped = 0;  // pictures whose stamps jump (stamp_jumps.h): one slot each
  bool stamped = false;
  std::int64_t firstStamp = 0, lastStamp = 0, previousStamp = 0;
  t_Decoder firstPicture = nullptr;  // open until the first picture has told its HDR facts

  void Count(const AVPacket* packet) {
    // Pictures an edit list cuts off (decoded only as references) are not shown.
    if (packet->flags & AV_PKT_FLAG_DISCARD) return;
    ++packets;
    std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (stamp == AV_NOPTS_VALUE) return;
    if (stamped && clockMayJump && IsStampJump(stamp - previousStamp, stream->time_base)) {
      ++jumped;
      return;
    }
    previousStamp = stamp;
    if (!stamped || stamp < firstStamp) firstStamp = stamp;
    if (!stamped || stamp > lastStamp) lastStamp = stamp;
    stamped = true;
  }

  // From the source's origin (timeline.h) when it is known, so that leading slots a
  // video transfer fills are counted too.
  std::uint64_t Slots(std::int64_t origin) const {
    if (!stamped) return packets;
    AVRational frame{static_cast<int>(info.fpsDenominator), static_cast<int>(info.fpsNumerator)};
    std::int64_t first = origin != AV_NOPTS_VALUE && origin < firstStamp ? origin : firstStamp;
    std::int64_t span = av_rescale_q(lastStamp - first, stream->time_base, frame);
    return static_cast<std::uint64_t>(span) + 1 + jumped;
  }
};

struct t_AudioEntry {
  AVStream* stream;
  AudioStreamInfo info;
  bool needsCount;
  int bytesPerFrame;  // PCM: bytes of one sample in every channel; 0 = decode to count
  t_Decoder decoder;
};

// AVI index entries are stamped in frames; when the span they cover agrees with the
// header's length, both are right (and the count holds when the timeline starts with them).
bool CountFromAviIndex(AVFormatContext* input, AVStream* stream, std::uint64_t& count) {
  if (!IsAviSource(input)) return false;
  const std::int64_t origin = OriginIn(SourceOrigin(input), stream);
  if (origin != AV_NOPTS_VALUE && origin != 0) return false;
  int entries = avformat_index_get_entries_count(stream);
  if (entries <= 0 || stream->nb_frames <= 0) return false;
  const AVIndexEntry* first = avformat_index_get_entry(stream, 0);
  const AVIndexEntry* last = avformat_index_get_entry(stream, entries - 1);
  if (first == nullptr || last == nullptr || first->timestamp != 0) return false;
  if (last->timestamp + 1 != stream->nb_frames) return false;
  count = static_cast<std::uint64_t>(stream->nb_frames);
  return true;
}

bool CountPcmFromAviIndex(AVFormatContext* input, AVStream* stream, int bytesPerFrame,
                          std::uint64_t& count) {
  if (!IsAviSource(input) || bytesPerFrame <= 0) return false;
  int entries = avformat_index_get_entries_count(stream);
  if (entries <= 0) return false;
  std::uint64_t bytes = 0;
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
    if (entry == nullptr) return false;
    bytes += static_cast<std::uint64_t>(entry->size);
  }
  // The header's length is in the same units when the time base is one sample.
  if (stream->duration <= 0 || stream->time_base.num != 1 ||
      stream->time_base.den != stream->codecpar->sample_rate) {
    return false;
  }
  std::uint64_t fromIndex = bytes / static_cast<std::uint64_t>(bytesPerFrame);
  if (fromIndex != static_cast<std::uint64_t>(stream->duration)) return false;
  count = fromIndex;
  return true;
}

// Damage is reported by the transfers, which decode the stream for good.
void CountDecodedSamples(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame,
                         std::uint64_t& count) {
  t_ReadDamage damage;
  DecodePacket(decoder, packet, frame, damage, [&count](const AVFrame* decoded) {
    count += static_cast<std::uint64_t>(decoded->nb_samples);
    return true;
  });
}

// Moves `readEnd` (microseconds) to the end of the packet when it lies further.
void NoteReadEnd(const AVFormatContext* input, const AVPacket* packet, std::int64_t& readEnd) {
  std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
  if (stamp == AV_NOPTS_VALUE) return;
  if (packet->duration > 0) stamp += packet->duration;
  const std::int64_t end =
      av_rescale_q(stamp, input->streams[packet->stream_index]->time_base, AV_TIME_BASE_Q);
  if (end > readEnd) readEnd = end;
}

void LogIfCutShort(const AVFormatContext* input, std::int64_t readEnd) {
  const std::int64_t start = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
  const std::int64_t declared = DeclaredLength(input);
  if (readEnd == INT64_MIN || !SeemsCutShort(declared, readEnd - start)) return;
  char text[200];
  std::snprintf(text, sizeof text,
                "the source says it lasts %.2f s, but only %.2f s of it can be read: it seems "
                "cut short or damaged, and the result ends there",
                static_cast<double>(declared) / AV_TIME_BASE,
                static_cast<double>(readEnd - start) / AV_TIME_BASE);
  LogLine(text);
}

// The streams found, and what is left to count by reading the source through.
struct t_Census {
  std::vector<t_VideoEntry> videos;
  std::vector<t_AudioEntry> audios;
  std::vector<AVStream*> withPackets;  // every stream but cover pictures
  bool indexCounted = false;           // a stream's count came from an AVI index, unread
};

void AddVideo(AVFormatContext* context, AVStream* stream, unsigned i, t_Census& census) {
  const AVCodecParameters* par = stream->codecpar;
  t_PictureClass picture;
  if (!ClassifyPixelFormat(AVPixelFormat(par->format), picture)) {
    LogLine("stream #" + std::to_string(i) + ": unknown picture format");
    return;
  }
  AVRational rate = GridFrameRate(context, stream);
  VideoStreamInfo info{};
  info.fpsNumerator = static_cast<std::uint32_t>(rate.num);
  info.fpsDenominator = static_cast<std::uint32_t>(rate.den);
  info.width = static_cast<std::uint32_t>(par->width);
  info.height = static_cast<std::uint32_t>(par->height);
  info.bitsPerSample = picture.bitsPerSample;
  info.colorSpace = picture.colorSpace;
  info.subsampling = picture.subsampling;
  info.streamNumber = i;
  DescribePictures(context, stream, info);
  bool counted = CountFromAviIndex(context, stream, info.frameCount);
  census.indexCounted = census.indexCounted || counted;
  census.videos.push_back({stream, info, !counted, ClockMayJump(context)});
}

// PCM: bytes of one sample in every channel; 0 when the samples must be decoded to be counted.
int PcmBytesPerFrame(const AVCodecParameters* par, int channels) {
  int pcmBits = av_get_exact_bits_per_sample(par->codec_id);
  return pcmBits > 0 && pcmBits % 8 == 0 && par->block_align == channels * pcmBits / 8
             ? par->block_align
             : 0;
}

void AddAudio(AVFormatContext* context, AVStream* stream, unsigned i, t_Census& census) {
  const AVCodecParameters* par = stream->codecpar;
  t_SampleLayout layout = SampleLayoutFor(AVSampleFormat(par->format), par->bits_per_raw_sample);
  int channels = par->ch_layout.nb_channels;
  if (layout.bitsPerSample == 0 || channels <= 0 || channels > 255 || par->sample_rate <= 0) {
    LogLine("stream #" + std::to_string(i) + ": unknown sample format");
    return;
  }
  AudioStreamInfo info{};
  info.sampleRate = static_cast<std::uint32_t>(par->sample_rate);
  info.channels = static_cast<std::uint8_t>(channels);
  info.sampleKind = layout.sampleKind;
  info.bitsPerSample = layout.bitsPerSample;
  info.streamNumber = i;
  DescribeAudioTrack(stream, info);
  int bytesPerFrame = PcmBytesPerFrame(par, channels);
  bool counted = CountPcmFromAviIndex(context, stream, bytesPerFrame, info.sampleCount);
  census.indexCounted = census.indexCounted || counted;
  census.audios.push_back({stream, info, !counted, bytesPerFrame, nullptr});
}

void TakeStream(AVFormatContext* context, unsigned i, t_Census& census) {
  AVStream* stream = context->streams[i];
  const AVCodecParameters* par = stream->codecpar;
  stream->discard = AVDISCARD_ALL;
  const bool cover = stream->disposition & AV_DISPOSITION_ATTACHED_PIC;
  // Streams left out are still read when the others are counted, so that one running past
  // the rest is no sign of a cut (a cover picture is a single packet at the start).
  if (!cover) census.withPackets.push_back(stream);
  if ((par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO) || cover) {
    LogLine("stream #" + std::to_string(i) + " is left out: " + LeftOutStreamText(stream));
    return;
  }
  if (avcodec_find_decoder(par->codec_id) == nullptr) {
    LogLine("stream #" + std::to_string(i) + ": no decoder for " + avcodec_get_name(par->codec_id));
    return;
  }
  if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
    AddVideo(context, stream, i, census);
  } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
    AddAudio(context, stream, i, census);
  }
}

// Lets the packets of the streams to count through, with their decoders open; false when
// every count is known already.
bool PrepareCounts(t_Census& census) {
  bool anyToCount = false;
  for (auto& v : census.videos) {
    if (v.needsCount) v.stream->discard = AVDISCARD_DEFAULT, anyToCount = true;
    std::string ignored;
    if (v.needsCount && WantsFirstPicture(v.info) &&
        !OpenDecoder(v.stream, v.firstPicture, ignored)) {
      v.firstPicture.reset();
    }
  }
  for (auto& a : census.audios) {
    if (!a.needsCount) continue;
    std::string error;
    if (a.bytesPerFrame == 0 && !OpenDecoder(a.stream, a.decoder, error)) {
      LogLine(error);
      a.needsCount = false;
      continue;
    }
    a.stream->discard = AVDISCARD_DEFAULT;
    anyToCount = true;
  }
  return anyToCount;
}

void CountVideoPacket(t_VideoEntry& v, const AVPacket* packet, AVFrame* frame) {
  v.Count(packet);
  if (!v.firstPicture) return;
  // Only the picture's facts are wanted here: the transfer counts the damage.
  t_ReadDamage ignored;
  DecodePacket(v.firstPicture.get(), packet, frame, ignored, [&v](const AVFrame* f) {
    DescribeFromPicture(f, v.info);
    return false;
  });
  if (v.info.hdrFlags != 0 || v.packets > 16) v.firstPicture.reset();
}

void CountAudioPacket(t_AudioEntry& a, const AVPacket* packet, AVFrame* frame) {
  if (a.bytesPerFrame > 0) {
    a.info.sampleCount +=
        static_cast<std::uint64_t>(packet->size) / static_cast<std::uint64_t>(a.bytesPerFrame);
  } else {
    CountDecodedSamples(a.decoder.get(), packet, frame, a.info.sampleCount);
  }
}

void CountPacket(t_Census& census, const AVPacket* packet, AVFrame* frame) {
  for (auto& v : census.videos) {
    if (!v.needsCount || v.stream->index != packet->stream_index) continue;
    CountVideoPacket(v, packet, frame);
  }
  for (auto& a : census.audios) {
    if (!a.needsCount || a.stream->index != packet->stream_index) continue;
    CountAudioPacket(a, packet, frame);
  }
}

// Reads the source through and settles the counts left open.
void CountByReading(AVFormatContext* context, t_Census& census) {
  if (!census.indexCounted) {
    for (AVStream* stream : census.withPackets) {
      if (stream->discard == AVDISCARD_ALL) stream->discard = AVDISCARD_DEFAULT;
    }
  }
  t_Packet packet(av_packet_alloc());
  t_Frame frame(av_frame_alloc());
  std::int64_t readEnd = INT64_MIN;
  while (av_read_frame(context, packet.get()) >= 0) {
    NoteReadEnd(context, packet.get(), readEnd);
    CountPacket(census, packet.get(), frame.get());
    av_packet_unref(packet.get());
  }
  for (auto& a : census.audios) {
    if (a.needsCount && a.decoder) {
      CountDecodedSamples(a.decoder.get(), nullptr, frame.get(), a.info.sampleCount);
    }
  }
  for (auto& v : census.videos) {
    if (v.needsCount) v.info.frameCount = v.Slots(OriginIn(SourceOrigin(context), v.stream));
  }
  if (!census.indexCounted) LogIfCutShort(context, readEnd);
}

}  // namespace

t_StreamList t_MediaReader::ListStreams() {
  AVFormatContext* context = input_.get();
  t_Census census;
  for (unsigned i = 0; i < context->nb_streams; ++i) TakeStream(context, i, census);
  if (PrepareCounts(census)) CountByReading(context, census);
  t_StreamList list;
  for (const auto& v : census.videos) list.videos.push_back(v.info);
  for (const auto& a : census.audios) list.audios.push_back(a.info);
  return list;
}

}  // namespace n_pov::n_proxy
