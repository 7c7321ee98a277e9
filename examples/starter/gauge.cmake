# starter.gau: the smallest gauge, which scripts/new-gauge copies to begin a new one.
add_gauge_module(
  NAME starter
  VERSION 1.0.0.0
  DESCRIPTION "Starter gauge"
  BITMAPS 4096 art/face.bmp 8192 art/needle.bmp
  SOURCES records.cpp callbacks.cpp)
