// What a container and codec say about how a video stream's pictures are meant to be
// shown: pixel shape, turn, fields and colour. The probe reports it in the stream record;
// the transfer turns the pictures by the record's rotation, so both agree.
#pragma once

#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

#include "bundle/wire/media_info.h"

namespace n_pov::n_proxy {

// The clockwise turn (0, 90, 180, 270) that stands a picture upright, from the display
// matrix's counter-clockwise angle; angles more than a degree off a quarter turn give 0.
std::uint16_t UprightTurn(double counterClockwiseDegrees);

// A sample aspect ratio as the record carries it: reduced, 0/0 when unknown or square.
void StoreSampleAspect(AVRational sar, VideoStreamInfo& info);

// Fills the record's presentation fields from the stream.
void DescribePictures(AVFormatContext* input, AVStream* stream, VideoStreamInfo& info);

// HEVC and AV1 carry HDR10's mastering display and light levels in the pictures rather than
// the container: an HDR stream without them is read from its first decoded picture.
bool WantsFirstPicture(const VideoStreamInfo& info);
void DescribeFromPicture(const AVFrame* frame, VideoStreamInfo& info);

}  // namespace n_pov::n_proxy
