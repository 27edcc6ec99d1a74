// The per-task log: UTF-16LE without byte-order mark, written only while open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <type_traits>

namespace n_pov {

// One argument of a log format: %s takes text, %u an unsigned number.
class t_LogArg {
 public:
  t_LogArg(const std::wstring& text) : text_(text.c_str()) {}
  t_LogArg(const wchar_t* text) : text_(text) {}
  template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
  t_LogArg(T value) : number_(static_cast<std::uint64_t>(value)) {}

  const wchar_t* Text() const { return text_; }
  std::uint64_t Number() const { return number_; }

 private:
  const wchar_t* text_ = nullptr;
  std::uint64_t number_ = 0;
};

// printf-style formatting restricted to %s, %u and %%.
std::wstring FormatText(const wchar_t* format, std::initializer_list<t_LogArg> args);

class LogSink {
 public:
  LogSink() = default;
  ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // Whether the log asked for could not be opened or lost a write, and the system's code of
  // the first such failure; cleared by the next OpenLog or ClearFailure.
  bool Failed() const { return failed_; }
  std::uint32_t FailureCode() const { return failureCode_; }
  void ClearFailure() {
    failed_ = false;
    failureCode_ = 0;
  }

  template <class... Args>
  void Write(const wchar_t* format, const Args&... args) {
    if (IsOpen()) WriteText(FormatText(format, {t_LogArg(args)...}));
  }
  void Stamp();  // local "%Y.%m.%d %X" and one space
  void WriteText(const std::wstring& text);

  friend bool OpenLog(LogSink& sink, const std::wstring& path);
  friend void CloseLog(LogSink& sink);

 private:
  void NoteFailure(std::uint32_t code);

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::uint32_t failureCode_ = 0;
};

bool OpenLog(LogSink& sink, const std::wstring& path);
void CloseLog(LogSink& sink);

}  // namespace n_pov
