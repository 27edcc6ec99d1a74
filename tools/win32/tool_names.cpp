// The Windows tool table. The four media libraries carry the names of the FFmpeg build that
// ships with the proxy, which loads them from its own folder.
#include "tools/tool_archive.h"

namespace n_pov {

const wchar_t* const kToolNames[kToolCount] = {
    L"x264-8.exe",      L"x264-10.exe",   L"x265-8.exe",    L"x265-10.exe",
    L"neroAAC.exe",     L"lsmash.exe",    L"zizivav.exe",   L"avcodec-59.dll",
    L"avformat-59.dll", L"avutil-57.dll", L"swscale-6.dll",
};

}  // namespace n_pov
