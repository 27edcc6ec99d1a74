/*
 * Resolves the AviSynth functions once per process. The first call opens the library and fills a
 * static table. Later calls reuse either that table or the first failure message, so a missing
 * library is searched for only once.
 */
#include "bundle/zizivav/avisynth_api.h"

namespace n_pov::n_proxy {

bool LoadAviSynth(const t_AviSynth*& api, std::string& error) {
  static t_AviSynth functions;
  static bool loaded = false;
  static std::string failure;
  if (!loaded && failure.empty()) {
    std::string why;
    void* library = OpenAviSynthLibrary(why);
    if (library == nullptr) {
      failure = "AviSynth scripts need an AviSynth library, which this system does not have (" +
                why + ")";
    } else {
      struct {
        bool (*load)(t_AviSynth&, void*);
        const char* name;
      } const entries[] = {
#define KIVO_AVS_ENTRY(name) \
  {[](t_AviSynth& f, void* l) { return f.name.Load(l, "avs_" #name); }, "avs_" #name}
          KIVO_AVS_ENTRY(create_script_environment),
          KIVO_AVS_ENTRY(delete_script_environment),
          KIVO_AVS_ENTRY(get_error),
          KIVO_AVS_ENTRY(invoke),
          KIVO_AVS_ENTRY(take_clip),
          KIVO_AVS_ENTRY(release_value),
          KIVO_AVS_ENTRY(release_clip),
          KIVO_AVS_ENTRY(clip_get_error),
          KIVO_AVS_ENTRY(get_video_info),
          KIVO_AVS_ENTRY(get_frame),
          KIVO_AVS_ENTRY(release_video_frame),
          KIVO_AVS_ENTRY(get_read_ptr_p),
          KIVO_AVS_ENTRY(get_pitch_p),
          KIVO_AVS_ENTRY(get_audio),
#undef KIVO_AVS_ENTRY
      };
      // The first function the library lacks ends the loop and is named in the message; loaded
      // then stays false.
      for (const auto& entry : entries) {
        if (!entry.load(functions, library)) {
          failure = std::string(kAviSynthLibraryName) + " lacks the function " + entry.name +
                    ": it is not an AviSynth library this program can use";
          break;
        }
      }
      loaded = failure.empty();
    }
  }
  if (!loaded) {
    error = failure;
    return false;
  }
  // The table is static, so the pointer handed out stays valid for the rest of the process.
  api = &functions;
  return true;
}

}  // namespace n_pov::n_proxy
