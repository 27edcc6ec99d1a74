/*
 * Opens an AviSynth script as a clip. Open loads the library, creates a script environment,
 * imports the script and keeps its clip and video info; ReadFrame and ReadAudio then render from
 * that clip. ReadFrame keeps only the latest rendered frame alive and points an AVFrame's planes
 * into it. The AVFrame's data is therefore valid only until the next ReadFrame or destruction.
 */
#include "bundle/zizivav/script_clip.h"

namespace n_pov::n_proxy {

namespace {

// The oldest interface that has everything used here (planar access by plane id).
constexpr int kInterfaceVersion = AVISYNTH_INTERFACE_CLASSIC_VERSION;

// AviSynth's messages end in a line break or name the line on a second line; one log line each.
std::string OneLine(const char* text) {
  std::string line = text != nullptr ? text : "unknown error";
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

// With api_ null the library was never loaded and there is nothing to release; otherwise frame,
// clip and environment are released in that order.
t_ScriptClip::~t_ScriptClip() {
  if (api_ == nullptr) return;
  if (frame_ != nullptr) api_->release_video_frame(frame_);
  if (clip_ != nullptr) api_->release_clip(clip_);
  if (env_ != nullptr) api_->delete_script_environment(env_);
}

bool t_ScriptClip::Open(const std::string& path, std::string& error) {
  if (!LoadAviSynth(api_, error)) {
    error = "cannot open \"" + path + "\": " + error;
    // Cleared so that the destructor does not call through an API that failed to load.
    api_ = nullptr;
    return false;
  }
  env_ = api_->create_script_environment(kInterfaceVersion);
  if (env_ == nullptr) {
    error = "cannot open \"" + path + "\": " + kAviSynthLibraryName + " gave no script environment";
    return false;
  }
  // A script environment can be created and still carry an error; that error is reported as the
  // open failure.
  if (const char* failure = api_->get_error(env_)) {
    error = "cannot open \"" + path + "\": " + OneLine(failure);
    return false;
  }
  AVS_Value name = avs_new_value_string(path.c_str());
  AVS_Value result = api_->invoke(env_, "Import", name, nullptr);
  if (avs_is_error(result)) {
    error = "AviSynth: " + OneLine(avs_as_error(result));
    return false;
  }
  if (!avs_is_clip(result)) {
    api_->release_value(result);
    error = "\"" + path + "\" does not return a clip";
    return false;
  }
  // The clip is taken from the result before the result is released; info_ is read from this clip.
  clip_ = api_->take_clip(result, env_);
  api_->release_value(result);
  info_ = api_->get_video_info(clip_);
  if (info_ == nullptr) {
    error = ClipError("the clip of the script has no description");
    return false;
  }
  return true;
}

std::string t_ScriptClip::ClipError(const char* what) const {
  // The clip's own message is preferred over the generic text passed in.
  const char* failure = clip_ != nullptr ? api_->clip_get_error(clip_) : nullptr;
  return failure != nullptr ? "AviSynth: " + OneLine(failure) : std::string(what);
}

bool t_ScriptClip::ReadFrame(int n, const t_ScriptPicture& picture, AVFrame* frame,
                             std::string& error) {
  // The previous frame is released first, so at most one rendered frame is held at a time.
  if (frame_ != nullptr) {
    api_->release_video_frame(frame_);
    frame_ = nullptr;
  }
  frame_ = api_->get_frame(clip_, n);
  if (frame_ == nullptr || api_->clip_get_error(clip_) != nullptr) {
    error = ClipError(("frame " + std::to_string(n) + " could not be rendered").c_str());
    return false;
  }
  frame->format = picture.format;
  frame->width = info_->width;
  frame->height = info_->height;
  for (int p = 0; p < picture.planeCount; ++p) {
    const int plane = picture.planes[p];
    const BYTE* data = api_->get_read_ptr_p(frame_, plane);
    int pitch = api_->get_pitch_p(frame_, plane);
    // Bottom-up planes start at their last row and step back by the pitch. For example, a pitch of
    // 1920 and a height of 1080 start 1920 × 1079 bytes in, with linesize -1920.
    if (picture.bottomUp) {
      data += static_cast<std::ptrdiff_t>(pitch) * (info_->height - 1);
      pitch = -pitch;
    }
    frame->data[p] = const_cast<std::uint8_t*>(data);
    frame->linesize[p] = pitch;
  }
  return true;
}

bool t_ScriptClip::ReadAudio(std::int64_t start, std::int64_t count, void* buffer,
                             std::string& error) {
  // Either a nonzero return or an error left on the clip counts as failure.
  if (api_->get_audio(clip_, buffer, start, count) != 0 || api_->clip_get_error(clip_) != nullptr) {
    error = ClipError(
        ("audio from sample " + std::to_string(start) + " could not be rendered").c_str());
    return false;
  }
  return true;
}

}  // namespace n_pov::n_proxy
