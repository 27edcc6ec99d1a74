#include "bundle/zizivav/script_clip.h"

namespace n_pov::n_proxy {

namespace {

// The oldest interface that has everything used here (planar access by plane id).
constexpr int kInterfaceVersion = AVISYNTH_INTERFACE_CLASSIC_VERSION;

// AviSynth's messages end in a line break or name the line on a second line; one log line each.
std::string OneLine(const char* text) {
  std::string line = text != nullptr ? text : "unknown error";
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

}  // namespace

t_ScriptClip::~t_ScriptClip() {
  if (m_api == nullptr) return;
  if (m_frame != nullptr) m_api->release_video_frame(m_frame);
  if (m_clip != nullptr) m_api->release_clip(m_clip);
  if (m_env != nullptr) m_api->delete_script_environment(m_env);
}

bool t_ScriptClip::Open(const std::string& path, std::string& error) {
  if (!LoadAviSynth(m_api, error)) {
    error = "cannot open \"" + path + "\": " + error;
    m_api = nullptr;
    return false;
  }
  m_env = m_api->create_script_environment(kInterfaceVersion);
  if (m_env == nullptr) {
    error = "cannot open \"" + path + "\": " + kAviSynthLibraryName + " gave no script environment";
    return false;
  }
  if (const char* failure = m_api->get_error(m_env)) {
    error = "cannot open \"" + path + "\": " + OneLine(failure);
    return false;
  }
  AVS_Value name = avs_new_value_string(path.c_str());
  AVS_Value result = m_api->invoke(m_env, "Import", name, nullptr);
  if (avs_is_error(result)) {
    error = "AviSynth: " + OneLine(avs_as_error(result));
    return false;
  }
  if (!avs_is_clip(result)) {
    m_api->release_value(result);
    error = "\"" + path + "\" does not return a clip";
    return false;
  }
  m_clip = m_api->take_clip(result, m_env);
  m_api->release_value(result);
  m_info = m_api->get_video_info(m_clip);
  if (m_info == nullptr) {
    error = ClipError("the clip of the script has no description");
    return false;
  }
  return true;
}

std::string t_ScriptClip::ClipError(const char* what) const {
  const char* failure = m_clip != nullptr ? m_api->clip_get_error(m_clip) : nullptr;
  return failure != nullptr ? "AviSynth: " + OneLine(failure) : std::string(what);
}

bool t_ScriptClip::ReadFrame(int n, const t_ScriptPicture& picture, AVFrame* frame, std::string& error) {
  if (m_frame != nullptr) {
    m_api->release_video_frame(m_frame);
    m_frame = nullptr;
  }
  m_frame = m_api->get_frame(m_clip, n);
  if (m_frame == nullptr || m_api->clip_get_error(m_clip) != nullptr) {
    error = ClipError(("frame " + std::to_string(n) + " could not be rendered").c_str());
    return false;
  }
  frame->format = picture.format;
  frame->width = m_info->width;
  frame->height = m_info->height;
  for (int p = 0; p < picture.planeCount; ++p) {
    const int plane = picture.planes[p];
    const BYTE* data = m_api->get_read_ptr_p(m_frame, plane);
    int pitch = m_api->get_pitch_p(m_frame, plane);
    if (picture.bottomUp) {
      data += std::ptrdiff_t(pitch) * (m_info->height - 1);
      pitch = -pitch;
    }
    frame->data[p] = const_cast<std::uint8_t*>(data);
    frame->linesize[p] = pitch;
  }
  return true;
}

bool t_ScriptClip::ReadAudio(std::int64_t start, std::int64_t count, void* buffer, std::string& error) {
  if (m_api->get_audio(m_clip, buffer, start, count) != 0 || m_api->clip_get_error(m_clip) != nullptr) {
    error = ClipError(("audio from sample " + std::to_string(start) + " could not be rendered").c_str());
    return false;
  }
  return true;
}

}  // namespace n_pov::n_proxy
