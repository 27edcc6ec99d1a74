/*
 * Turns a preset, the settings derived for one stream and that stream's probed details into the
 * argument strings that follow each tool's name. It also builds the log lines about interlaced and
 * HDR streams. Every path goes through QuotedPath. VideoCommandLine takes the field order from
 * KeptFieldOrder and the colour options from ColourDescription, so InterlaceNote, HdrNote and the
 * command line agree on what became of a stream. Each appended piece begins with a blank, so the
 * pieces join onto the preset's text with no separator added.
 */
#include "engine/command_lines.h"

#include <iterator>

namespace n_pov {

namespace {

// Plain decimal digits, with no grouping, so the numbers read the same in every option and note.
std::wstring Number(std::uint64_t value) { return std::to_wstring(value); }

// "?lang=deu&default=1", or what of it the stream has. The language comes from another
// program and lands on a command line: only three plain letters pass.
std::wstring AudioTrackOptions(const AudioStreamInfo& stream) {
  const char* code = stream.language;
  // The code must end right after its third character, and the loop then requires all three to be
  // lower-case a to z. So "deu" passes, while "DEU" or a longer code adds no lang option.
  bool plain = code[3] == '\0';
  for (int i = 0; i < 3; ++i) plain = plain && code[i] >= 'a' && code[i] <= 'z';
  std::vector<std::wstring> options;
  if (plain) options.push_back(L"lang=" + std::wstring(code, code + 3));
  if (stream.flags & kAudioDefaultTrack) options.push_back(L"default=1");
  std::wstring text;
  // The first option gets "?" and any later one "&". With both options this gives
  // "?lang=deu&default=1"; with only the default flag it gives "?default=1"; with neither it gives
  // an empty text.
  for (const std::wstring& option : options) text += (text.empty() ? L"?" : L"&") + option;
  return text;
}

}  // namespace

std::wstring QuotedPath(const std::wstring& path) {
  // CommandLineToArgvW rules: inside quotes, 2n backslashes before a quote give n backslashes
  // and end the quoting, 2n+1 give n backslashes and a literal quote; backslashes elsewhere
  // are literal. So only runs of backslashes that precede a quote (ours or the closing one)
  // are doubled, and an inner quote gets one more backslash.
  std::wstring quoted = L"\"";
  // Counts the backslashes not yet written, because how many to write depends on what follows
  // them.
  std::size_t backslashes = 0;
  for (wchar_t c : path) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // A run before an inner quote is doubled and gets one more backslash, so a\"b becomes a\\\"b
      // and the quote stays literal.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      // Before any other character the run is written as it was, so C:\a keeps its single
      // backslash.
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

// The encoder value is used directly as the tool-table row, so the two enumerations must keep the
// same numbering.
t_ToolIndex ToolOf(t_EncoderTool encoderTool) { return static_cast<t_ToolIndex>(encoderTool); }

// Only these two encoder values count as x264. Callers treat every other encoder as x265 when they
// choose option names and field handling.
bool IsX264Tool(t_EncoderTool encoderTool) {
  return encoderTool == kEncoderX264_8 || encoderTool == kEncoderX264_10;
}

std::wstring AudioCommandLine(const Preset& preset, const std::wstring& audioFile) {
  return preset.audioCmd + L" -if - -of " + QuotedPath(audioFile);
}

t_FieldOrder KeptFieldOrder(const Preset& preset, const VideoSettings& settings,
                            const VideoStreamInfo& stream) {
  // Fields are kept only for x264 and only for an unrotated picture.
  if (!IsX264Tool(preset.encoderTool) || stream.rotation != 0) return kProgressive;
  // Any change of height, not only a reduction, makes the encoder take whole frames.
  if (settings.outputHeight != stream.height) return kProgressive;
  // Only the two interlaced orders pass through. Any other field-order value is encoded as
  // progressive.
  return stream.fieldOrder == kTopFieldFirst || stream.fieldOrder == kBottomFieldFirst
             ? stream.fieldOrder
             : kProgressive;
}

std::wstring InterlaceNote(const Preset& preset, const VideoSettings& settings,
                           const VideoStreamInfo& stream, std::size_t streamIndex) {
  // Progressive and other field orders get no note.
  if (stream.fieldOrder != kTopFieldFirst && stream.fieldOrder != kBottomFieldFirst) return {};
  std::wstring note =
      L"video stream #" + Number(static_cast<std::uint32_t>(streamIndex)) + L" is interlaced, " +
      (stream.fieldOrder == kTopFieldFirst ? L"top" : L"bottom") + L" field first: ";
  // The cases are checked in this order: kept fields first, then a non-x264 encoder, and otherwise
  // x264 with a resized or rotated picture.
  if (KeptFieldOrder(preset, settings, stream) != kProgressive) {
    note += L"fields kept";
  } else if (!IsX264Tool(preset.encoderTool)) {
    note += L"encoded as whole frames (x265 keeps fields only as separate pictures)";
  } else {
    note += L"encoded as whole frames (the picture is resized or turned)";
  }
  // CR LF ends the note, the same as every other line the log receives.
  return note + L"\r\n";
}

namespace {

// x264's and x265's names for the H.273 codes; null where they have none (or it is not stated).
const wchar_t* CodeName(const wchar_t* const* names, std::size_t count, std::uint8_t code) {
  // A code past the table's end or a null entry gives null, and the caller then leaves the option
  // out. For example, primaries code 9 gives "bt2020", while code 2 and code 13 give nothing.
  return code < count && names[code] != nullptr ? names[code] : nullptr;
}

// Each table is indexed by the code value, so an entry's position is its meaning. Entries must not
// be inserted or reordered.
const wchar_t* const kPrimaries[] = {nullptr,     L"bt709",     nullptr,      nullptr, L"bt470m",
                                     L"bt470bg",  L"smpte170m", L"smpte240m", L"film", L"bt2020",
                                     L"smpte428", L"smpte431",  L"smpte432"};
const wchar_t* const kTransfers[] = {nullptr,      L"bt709",        nullptr,        nullptr,
                                     L"bt470m",    L"bt470bg",      L"smpte170m",   L"smpte240m",
                                     L"linear",    L"log100",       L"log316",      L"iec61966-2-4",
                                     L"bt1361e",   L"iec61966-2-1", L"bt2020-10",   L"bt2020-12",
                                     L"smpte2084", L"smpte428",     L"arib-std-b67"};
// 0 (GBR) is an RGB picture's: YCbCr output has the matrix of its conversion instead.
const wchar_t* const kMatrices[] = {nullptr,  L"bt709",    nullptr,      nullptr,
                                    L"fcc",   L"bt470bg",  L"smpte170m", L"smpte240m",
                                    L"YCgCo", L"bt2020nc", L"bt2020c",   L"smpte2085"};

// Reads two consecutive values as "(x,y)". ColourDescription steps through the mastering primaries
// two at a time.
std::wstring Point(const std::uint16_t* xy) {
  return L"(" + Number(xy[0]) + L"," + Number(xy[1]) + L")";
}

}  // namespace

std::wstring ColourDescription(const Preset& preset, const VideoSettings& settings,
                               const VideoStreamInfo& stream) {
  const bool x264 = IsX264Tool(preset.encoderTool);
  std::wstring pieces;
  // Options come in a fixed order: primaries, transfer, matrix, mastering display, light levels.
  // Each one appears only when the source states it.
  if (const wchar_t* name = CodeName(kPrimaries, std::size(kPrimaries), stream.colourPrimaries)) {
    pieces += std::wstring(L" --colorprim ") + name;
  }
  if (const wchar_t* name = CodeName(kTransfers, std::size(kTransfers), stream.colourTransfer)) {
    pieces += std::wstring(L" --transfer ") + name;
  }
  // RGB output carries no matrix option, whatever the source's matrix code is.
  if (settings.colorSpace != kColourRgb) {
    if (const wchar_t* name = CodeName(kMatrices, std::size(kMatrices), stream.colourMatrix)) {
      pieces += std::wstring(L" --colormatrix ") + name;
    }
  }
  if (stream.hdrFlags & kHasMasteringDisplay) {
    const std::uint16_t* p = stream.masteringPrimaries;
    pieces += x264 ? L" --mastering-display " : L" --master-display ";
    // The eight values are taken pairwise as green, blue, red and white point, followed by the
    // maximum and minimum luminance.
    pieces += L"G" + Point(p) + L"B" + Point(p + 2) + L"R" + Point(p + 4) + L"WP" + Point(p + 6) +
              L"L(" + Number(stream.masteringMaxLuminance) + L"," +
              Number(stream.masteringMinLuminance) + L")";
  }
  if (stream.hdrFlags & kHasLightLevel) {
    // For x265 a stream with levels 1000 and 400 gives " --max-cll 1000,400"; x264 uses the option
    // " --cll" instead.
    pieces += x264 ? L" --cll " : L" --max-cll ";
    pieces += Number(stream.maxContentLight) + L"," + Number(stream.maxFrameAverageLight);
  }
  return pieces;
}

std::wstring HdrNote(const Preset& preset, const VideoStreamInfo& stream, std::size_t streamIndex) {
  // Only PQ and HLG transfers count as HDR here, whatever the primaries are.
  if (stream.colourTransfer != kTransferPq && stream.colourTransfer != kTransferHlg) return {};
  std::wstring note = L"video stream #" + Number(static_cast<std::uint32_t>(streamIndex)) +
                      L" is HDR (" + (stream.colourTransfer == kTransferPq ? L"PQ" : L"HLG") +
                      L"): the result is HDR too, with the source's colour description";
  // The preset's bit depth decides the output depth. At any depth other than 10 the note says the
  // HDR signal goes into 8 bits unchanged.
  if (preset.bitDepth != 10) note += L", in 8 bits (not tone mapped)";
  return note + L"\r\n";
}

std::wstring VideoCommandLine(const Preset& preset, const VideoSettings& settings,
                              const VideoStreamInfo& stream, const t_VideoPass& pass) {
  const bool x264 = IsX264Tool(preset.encoderTool);
  const unsigned passCount = preset.passCount;
  // The first of several passes only gathers statistics, so its video output is discarded.
  const bool firstOfMany = passCount > 1 && pass.pass == 1;
  std::wstring line = preset.videoCmd;
  // A bitrate of 0 adds no --bitrate option.
  if (settings.bitrate != 0) line += L" --bitrate " + Number(settings.bitrate);
  if (passCount > 1) {
    // x264/x265 pass 3 reads and rewrites the statistics: the middle passes of three or more.
    line += L" --pass ";
    // For a three-pass preset the passes get 1, 3, 2. For two passes they get 1, 2. A pass number
    // at or above the count always gets 2.
    line += pass.pass == 1 ? L"1" : (pass.pass >= passCount ? L"2" : L"3");
  }
  // The sample aspect ratio comes from the picture after it has been turned upright, not from the
  // stored one.
  const t_UprightPicture picture = UprightPictureOf(stream);
  line += L" --sar " + Number(picture.sarNumerator) + L":" + Number(picture.sarDenominator);
  const t_FieldOrder fields = KeptFieldOrder(preset, settings, stream);
  if (fields != kProgressive) line += fields == kTopFieldFirst ? L" --tff" : L" --bff";
  line += ColourDescription(preset, settings, stream);
  line += L" --fps " + Number(stream.fpsNumerator) + L"/" + Number(stream.fpsDenominator);
  // The input size is the proxy's output size from the settings, which can differ from the
  // source's size.
  line += L" --input-res " + Number(settings.outputWidth) + L"x" + Number(settings.outputHeight);
  line += preset.bitDepth == 10 ? L" --input-depth 10" : L" --input-depth 8";
  // The input range option is given only to x264.
  if (x264) line += preset.outputRange == kRangePc ? L" --input-range pc" : L" --input-range tv";
  line += L" --input-csp ";
  // RGB output overrides the subsampling. Any subsampling other than 4:2:0 or 4:2:2 is sent as
  // i444.
  if (settings.colorSpace == kColourRgb) {
    line += L"rgb";
  } else if (settings.subsampling == kSubsampling420) {
    line += L"i420";
  } else if (settings.subsampling == kSubsampling422) {
    line += L"i422";
  } else {
    line += L"i444";
  }
  // Every pass of a multi-pass stream names the same statistics file, so later passes read what
  // earlier ones wrote.
  if (passCount > 1) line += L" --stats " + QuotedPath(pass.statsFile);
  line += pass.logging ? L" --log-level debug" : L" --log-level none";
  if (x264 && !pass.logging) line += L" --quiet";
  if (firstOfMany) {
    // The null device is appended without quotes. It is a fixed device name, not a path that
    // QuotedPath must guard.
    line += L" -o " + pass.nullDevice;
  } else {
    line += L" -o " + QuotedPath(pass.videoFile);
  }
  // The lone "-" comes last, after every option, as the input argument.
  line += L" -";
  return line;
}

std::wstring MuxCommandLine(const Preset& preset, const std::vector<std::wstring>& videoFiles,
                            const std::vector<VideoStreamInfo>& videoStreams,
                            const std::vector<std::wstring>& audioFiles,
                            const std::vector<AudioStreamInfo>& audioStreams,
                            const std::wstring& muxOutput) {
  std::wstring line = preset.muxCmd;
  for (std::size_t i = 0; i < videoFiles.size(); ++i) {
    line += L" -i " + QuotedPath(videoFiles[i]);
    // A video file past the end of the stream list gets no frame-rate suffix. A 24000/1001 stream
    // gives "?fps=24000/1001" right after the quoted path.
    if (i < videoStreams.size()) {
      line += L"?fps=" + Number(videoStreams[i].fpsNumerator) + L"/" +
              Number(videoStreams[i].fpsDenominator);
    }
  }
  for (std::size_t i = 0; i < audioFiles.size(); ++i) {
    line += L" -i " + QuotedPath(audioFiles[i]);
    // Audio files pair with audio streams by position in the same way. A file past the list's end
    // gets no track options.
    if (i < audioStreams.size()) line += AudioTrackOptions(audioStreams[i]);
  }
  line += L" -o " + QuotedPath(muxOutput);
  return line;
}

}  // namespace n_pov
