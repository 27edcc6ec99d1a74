// The names of the preset's value codes, as the task log and the console program print them.
#include "app/configuration.h"

namespace n_pov {

namespace {
// The bound N is deduced from the array, so adding a name to a table widens the check with it; any
// code at or past the end, such as a value cast from a wider range, gets the fallback text rather
// than a read past the array.
template <std::size_t N>
const wchar_t* Name(const wchar_t* const (&table)[N], unsigned code, const wchar_t* otherwise) {
  return code < N ? table[code] : otherwise;
}
}  // namespace

const wchar_t* ColorSpaceName(unsigned code) {
  static const wchar_t* const kNames[] = {L"RGB", L"YCbCr"};
  return Name(kNames, code, L"unknown");
}

const wchar_t* SubsamplingName(unsigned code) {
  static const wchar_t* const kNames[] = {L"4:4:4", L"4:2:2", L"4:2:0"};
  return Name(kNames, code, L"unknown");
}

// There is no table here: every code other than 0, 1 or 2, negative ones included, prints as
// "auto".
const wchar_t* StandardName(int code) {
  if (code == 0) return L"bt601";
  if (code == 1) return L"bt709";
  if (code == 2) return L"bt2020";
  return L"auto";
}

const wchar_t* RangeName(unsigned code) {
  static const wchar_t* const kNames[] = {L"TV", L"PC"};
  return Name(kNames, code, L"unknown");
}

const wchar_t* ResizeMethodName(t_ResizeMethod method) {
  static const wchar_t* const kNames[] = {L"point", L"linear",  L"bicubic", L"gauss",
                                          L"sinc",  L"lanczos", L"spline"};
  // Should the enum's underlying value be negative, the cast turns it into a large unsigned
  // number, which also fails the bound and prints "unknown".
  return Name(kNames, static_cast<unsigned>(method), L"unknown");
}

}  // namespace n_pov
