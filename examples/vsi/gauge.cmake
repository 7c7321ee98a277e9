# vsi.gau: Vertical speed.
add_gauge_module(
  NAME vsi
  VERSION 1.0.0.0
  DESCRIPTION "Vertical speed"
  BITMAPS 4096 art/face.bmp 8192 art/needle.bmp
  SOURCES records.cpp callbacks.cpp ${GAUGE_FRAMEWORK_DIR}/readout_format.cpp)
