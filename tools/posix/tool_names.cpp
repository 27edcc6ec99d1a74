// The POSIX tool table: the same programs without ".exe"; the four libraries are named by the
// sonames the proxy is linked against, so the dynamic loader finds them in the proxy's folder.
#include "tools/tool_archive.h"

namespace n_pov {

const wchar_t* const kToolNames[kToolCount] = {
    L"x264-8",          L"x264-10", L"x265-8",           L"x265-10",           L"neroAAC",
    L"lsmash",          L"zizivav", L"libavcodec.so.59", L"libavformat.so.59", L"libavutil.so.57",
    L"libswscale.so.6",
};

}  // namespace n_pov
