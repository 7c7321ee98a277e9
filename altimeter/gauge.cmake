# tarvik.gau: the metric altimeter.
add_gauge_module(
  NAME tarvik
  VERSION 21.3.0.99
  DESCRIPTION "Metric altimeter"
  # The version is in the record's fixed part, which Explorer shows as the file version. Of the two
  # version texts only the product version, which later Windows shows from the string table: with
  # the file version's text too, the resources would take one more 512-byte unit of the file. (They
  # have 16 bytes to spare: the description can grow to 25 characters.)
  PRODUCT_VERSION_TEXT "21.3.0.99"
  BITMAPS 4096 art/face.bmp 8192 art/short_hand.bmp 12288 art/long_hand.bmp
  SOURCES altimeter_records.cpp altimeter_callbacks.cpp ${GAUGE_FRAMEWORK_DIR}/readout_format.cpp
  # Compiled for size, to keep the module under its size goal: measured, the callbacks cost no
  # more for it (BENCHMARKS.md).
  SIZE_OPTIMIZED altimeter_callbacks.cpp)
