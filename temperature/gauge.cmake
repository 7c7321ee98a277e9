# morvel.gau: the temperature gauge.
add_gauge_module(
  NAME morvel
  VERSION 1.0.0.0
  DESCRIPTION "Temperature gauge"
  FILE_VERSION_TEXT "1.0.0"
  PRODUCT_VERSION_TEXT "1.0.0"
  BITMAPS 4096 art/face.bmp 8192 art/main_needle.bmp 12288 art/second_needle.bmp
  SOURCES temperature_records.cpp temperature_callbacks.cpp)
