/*
 * Picks a reader by path: a name ending in ".avs" (any case) gets t_ScriptReader, anything else
 * t_MediaReader. When Open fails, the reader is discarded and null returned.
 */
#include "bundle/zizivav/source.h"

#include "bundle/zizivav/media_reader.h"
#include "bundle/zizivav/script_reader.h"

namespace n_pov::n_proxy {

namespace {

template <typename Reader>
std::unique_ptr<t_Source> Opened(const std::string& path) {
  auto reader = std::make_unique<Reader>(path);
  if (!reader->Open()) return nullptr;
  return reader;
}

}  // namespace

std::unique_ptr<t_Source> OpenSourceFile(const std::string& path) {
  return IsScriptPath(path) ? Opened<t_ScriptReader>(path) : Opened<t_MediaReader>(path);
}

}  // namespace n_pov::n_proxy
