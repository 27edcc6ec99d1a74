// How an AviSynth clip is described to the program and handed to the picture conversion.
// Plain decisions over AviSynth's pixel and sample types, kept apart from the library so the
// tests can walk every type.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "bundle/zizivav/media_formats.h"
#include "bundle/zizivav/request.h"

namespace n_pov::n_proxy {

// One AviSynth pixel type as swscale reads it.
struct t_ScriptPicture {
  AVPixelFormat format;  // AV_PIX_FMT_NONE: no conversion for this type
  int planeCount;        // planes in FFmpeg's order
  int planes[4];         // the AviSynth plane id of each (0 for the one plane of packed types)
  bool bottomUp;         // packed RGB is stored last row first, as in a DIB
};
t_ScriptPicture ScriptPictureFor(int pixelType);

// The stream record's picture fields for a pixel type. A type without a conversion keeps
// its colour space and subsampling but reports a depth the program does not accept (32 for
// floating point, 0 otherwise), so the program's rules drop the stream or refuse the task as
// they would for any other source.
t_PictureClass ScriptPictureClass(int pixelType);

// The WAV layout of an AviSynth sample type; bitsPerSample 0 for an unknown type.
t_SampleLayout ScriptSampleLayout(int sampleType);

}  // namespace n_pov::n_proxy
