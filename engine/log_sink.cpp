// The per-task log. The bytes are written here, UTF-16LE without a byte-order mark, so
// no C runtime's idea of a wide text stream (some add a mark even in binary mode) and
// no wchar_t width decides the file's contents.
#include "engine/log_sink.h"

#include <ctime>

#include "system/fs.h"
#include "system/text.h"

namespace n_pov {

std::wstring FormatText(const wchar_t* format, std::initializer_list<t_LogArg> args) {
  std::wstring out;
  if (!format) return out;
  auto next = args.begin();
  for (const wchar_t* p = format; *p; ++p) {
    if (*p != L'%') {
      out.push_back(*p);
      continue;
    }
    const wchar_t kind = p[1];
    if (kind == L'%') {
      out.push_back(L'%');
      ++p;
    } else if (kind == L's' || kind == L'u') {
      // A missing argument prints as nothing rather than reading past the list.
      if (next != args.end()) {
        if (kind == L's') {
          if (next->Text()) out += next->Text();
        } else {
          out += std::to_wstring(next->Number());
        }
        ++next;
      }
      ++p;
    } else {
      out.push_back(L'%');  // anything else is literal text
    }
  }
  return out;
}

LogSink::~LogSink() { CloseLog(*this); }

void LogSink::WriteText(const std::wstring& text) {
  if (!IsOpen() || text.empty()) return;
  const std::u16string units = n_system::ToUtf16(text);
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  // Flushed at once: a full disk shows up while the task runs, and the log stays current.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      std::fflush(file_) != 0) {
    NoteFailure(n_system::LastSystemError());
  }
}

void LogSink::NoteFailure(std::uint32_t code) {
  if (failed_) return;
  failed_ = true;
  failureCode_ = code;
}

void LogSink::Stamp() {
  if (!IsOpen()) return;
  const std::time_t now = static_cast<std::time_t>(n_system::CurrentTime());
  const std::tm* local = std::localtime(&now);
  if (!local) return;
  // "%Y.%m.%d %X" in the classic locale, built from the fields so that no locale the
  // process may have set changes the stamp.
  wchar_t stamp[32];
  std::swprintf(stamp, 32, L"%04d.%02d.%02d %02d:%02d:%02d", local->tm_year + 1900,
                local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec);
  Write(L"%s ", stamp);
}

bool OpenLog(LogSink& sink, const std::wstring& path) {
  std::FILE* file = path.empty() ? nullptr : n_system::OpenExclusiveForWrite(path);
  const std::uint32_t error = file ? 0 : n_system::LastSystemError();
  CloseLog(sink);
  sink.ClearFailure();
  if (!file && !path.empty()) sink.NoteFailure(error);
  sink.file_ = file;
  return file != nullptr;
}

void CloseLog(LogSink& sink) {
  if (!sink.file_) return;
  if (std::fclose(sink.file_) != 0) sink.NoteFailure(n_system::LastSystemError());
  sink.file_ = nullptr;
}

}  // namespace n_pov
