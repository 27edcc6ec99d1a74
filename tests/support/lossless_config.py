"""The configuration the AviSynth suites give the console program (tests/bundle natively,
tests/wintools under Wine): one preset, "lossless" with the suffix _ll, x264 in 8 bits at
--qp 0, so the frames in the MP4 can be compared with a reference encode, and AAC audio."""

LOSSLESS_CONFIG = """<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="1"><presets>
<preset name="lossless" suffix="_ll" on="1"><hint quality="5" compression="5" speed="5" streaming="0"/>
<audio cmd="-q 0.4"/><video tool="x264" bit_depth="8" pass_count="1" max_width="0" max_height="0"
resize_method="spline" base_bitrate="0" max_bitrate="0" cmd="--preset ultrafast --qp 0"/>
<muxing container="mp4" cmd=""/></preset>
</presets></kivo_encoder>
"""
