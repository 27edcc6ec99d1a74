/* Prints the decoders (by name, one a line) of the codecs that FFmpeg's RIFF tag tables name,
   the video and audio formats an AVI file can carry, as the FFmpeg library it is built against
   knows them: scripts/riff-decoders turns the names into configure's. Hardware decoders are
   left out; they need a device the tools never have. */
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <stdio.h>

int main(void) {
  const struct AVCodecTag* const tables[] = {avformat_get_riff_video_tags(),
                                             avformat_get_riff_audio_tags(), NULL};
  void* position = NULL;
  const AVCodec* codec;
  unsigned int tag;
  while ((codec = av_codec_iterate(&position)) != NULL)
    if (av_codec_is_decoder(codec) && !(codec->capabilities & AV_CODEC_CAP_HARDWARE) &&
        av_codec_get_tag2(tables, codec->id, &tag))
      printf("%s\n", codec->name);
  return 0;
}
