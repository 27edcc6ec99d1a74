// AviSynth's C interface, loaded at run time: AviSynth is not ours to ship, so the proxy
// looks for the user's library (libavisynth.so, avisynth.dll) through the normal search and
// opens scripts with it only when one is there.
//
// The declarations are the interface header that x264's source carries (avisynth_c.h, taken
// from the source package at build time), in its run-time loading form: AVSC_NO_DECLSPEC turns
// each function into a pointer type name##_func, which types our entries below. How a call is
// made is the platform's (posix/ or win32/avisynth_platform.h).
#pragma once

#include <string>

#include KIVO_AVISYNTH_PLATFORM_HEADER

#define AVSC_NO_DECLSPEC
// Plain function types on 32-bit Windows too: the Win32 calls work with either convention.
#define AVSC_WIN32_GCC32
#include <avisynth_c.h>

namespace n_pov::n_proxy {

// The file name looked for, as messages name it.
extern const char* const kAviSynthLibraryName;
// Null when the library cannot be loaded; error then names the library and says why.
void* OpenAviSynthLibrary(std::string& error);
const void* FindAviSynthFunction(void* library, const char* name);

// One function of the interface, typed by the header's pointer type.
template <typename F>
class t_AvsEntry;
template <typename R, typename... A>
class t_AvsEntry<R (*)(A...)> {
 public:
  R operator()(A... args) const { return AvsCall<R, A...>(address_, args...); }
  bool Load(void* library, const char* name) {
    address_ = FindAviSynthFunction(library, name);
    return address_ != nullptr;
  }

 private:
  const void* address_ = nullptr;
};

// The functions the proxy uses. The library stays loaded until the process ends.
struct t_AviSynth {
  t_AvsEntry<avs_create_script_environment_func> create_script_environment;
  t_AvsEntry<avs_delete_script_environment_func> delete_script_environment;
  t_AvsEntry<avs_get_error_func> get_error;
  t_AvsEntry<avs_invoke_func> invoke;
  t_AvsEntry<avs_take_clip_func> take_clip;
  t_AvsEntry<avs_release_value_func> release_value;
  t_AvsEntry<avs_release_clip_func> release_clip;
  t_AvsEntry<avs_clip_get_error_func> clip_get_error;
  t_AvsEntry<avs_get_video_info_func> get_video_info;
  t_AvsEntry<avs_get_frame_func> get_frame;
  t_AvsEntry<avs_release_video_frame_func> release_video_frame;
  t_AvsEntry<avs_get_read_ptr_p_func> get_read_ptr_p;
  t_AvsEntry<avs_get_pitch_p_func> get_pitch_p;
  t_AvsEntry<avs_get_audio_func> get_audio;
};

// Loads the library and the functions above once; false with a message naming the library
// (or the missing function) otherwise.
bool LoadAviSynth(const t_AviSynth*& api, std::string& error);

}  // namespace n_pov::n_proxy
