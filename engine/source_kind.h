// What kind of source a file name is: the one rule that the folder walk, drops, the open
// dialog, command lines, probe and task creation all follow.
//
// The kind comes from the name's last extension, in any letter case: ".avi" is an AVI file,
// ".avs" an AviSynth script, and each extension of kMediaExtensions a media file. AVI and media
// files go the same way through the media proxy; only scripts are read through AviSynth. Any
// other name (no extension, "clip.avi.txt", a bare ".avi") is no source.
#pragma once

#include <cstdint>
#include <string>

namespace n_pov {

// Stored as one byte in the task record; 0 is "not set" (the first stage refuses such a task).
enum t_SourceFileKind : std::uint8_t {
  kSourceKindUnset = 0,
  kSourceAvi = 1,
  kSourceAviSynth = 2,
  kSourceMedia = 3,
};

// Lower case, with the dot; the order the open dialog lists them in.
extern const wchar_t* const kMediaExtensions[];
extern const std::size_t kMediaExtensionCount;

t_SourceFileKind SourceKindOf(const std::wstring& path);

// A script is read beside itself, through AviSynth; AVI and media files through a link in the
// temporary folder.
inline bool IsScriptKind(t_SourceFileKind kind) { return kind == kSourceAviSynth; }

inline bool IsSourceName(const std::wstring& path) {
  return SourceKindOf(path) != kSourceKindUnset;
}

// The source's extension as the kind rule matched it, lower-cased (".avi", ".mkv"); empty for a
// name that is no source.
std::wstring SourceExtension(const std::wstring& path);

// Open-dialog patterns: every source ("*.avi;*.avs;*.mp4;..."), and every video file, that is
// every source but scripts.
std::wstring SupportedPattern();
std::wstring VideoFilePattern();

}  // namespace n_pov
