/*
 * Fills an audio track's language and default flag from FFmpeg's stream metadata and disposition,
 * describes a left-out stream in one line, and compares a container's declared length with what
 * was read. The functions share no state: DescribeAudioTrack goes through CopyLanguage, and
 * SeemsCutShort treats DeclaredLength's INT64_MIN as undeclared.
 */
#include "bundle/zizivav/stream_notes.h"

#include <cstring>

namespace n_pov::n_proxy {

void CopyLanguage(const char* tag, char (&code)[4]) {
  // Zeroed before any check, so each early return leaves an empty code.
  std::memset(code, 0, sizeof code);
  if (tag == nullptr || std::strlen(tag) != 3 || std::strcmp(tag, "und") == 0) return;
  for (int i = 0; i < 3; ++i) {
    const char c = tag[i];
    // ASCII upper case is folded by arithmetic: "ENG" becomes "eng".
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower < 'a' || lower > 'z') {
      // Clears letters already copied: "e1g" would otherwise leave "e".
      std::memset(code, 0, sizeof code);
      return;
    }
    code[i] = lower;
  }
}

void DescribeAudioTrack(const AVStream* stream, AudioStreamInfo& info) {
  const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "language", nullptr, 0);
  CopyLanguage(tag != nullptr ? tag->value : nullptr, info.language);
  info.flags = (stream->disposition & AV_DISPOSITION_DEFAULT) ? kAudioDefaultTrack : 0;
}

std::string LeftOutStreamText(const AVStream* stream) {
  const AVCodecParameters* par = stream->codecpar;
  std::string kind;
  if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
    kind = "cover picture";
  } else {
    const char* name = av_get_media_type_string(par->codec_type);
    kind = name != nullptr ? name : "unknown";
  }
  std::string details;
  auto add = [&details](const std::string& part) {
    // The separator goes only between parts.
    details += (details.empty() ? "" : ", ") + part;
  };
  if (par->codec_id != AV_CODEC_ID_NONE) add(avcodec_get_name(par->codec_id));
  for (const char* key : {"language", "filename"}) {
    const AVDictionaryEntry* tag = av_dict_get(stream->metadata, key, nullptr, 0);
    if (tag != nullptr) add(tag->value);
  }
  return details.empty() ? kind : kind + " (" + details + ")";
}

bool SeemsCutShort(std::int64_t declared, std::int64_t read) {
  if (declared == INT64_MIN || read == INT64_MIN) return false;
  const std::int64_t missing = declared - read;
  // Declared 10,000,000 and read 9,400,000: 600,000 missing exceeds both 500,000 and 100,000, so
  // true; with 100,000,000 declared, the 1 % bar is 1,000,000, so false.
  return missing > 500000 && missing > declared / 100;
}

std::int64_t DeclaredLength(const AVFormatContext* input) {
  if (input->duration_estimation_method != AVFMT_DURATION_FROM_STREAM ||
      input->duration == AV_NOPTS_VALUE || input->duration <= 0) {
    return INT64_MIN;
  }
  return input->duration;
}

}  // namespace n_pov::n_proxy
