# The Windows side of flying: feed-record.exe, which writes a feed as a scenario file.
add_executable(feed-record feed_record.cpp)
# GCC 12 warns falsely about std::string concatenation at -O2 (its bug 105329).
target_compile_options(feed-record PRIVATE -Wall -Wextra -Wno-restrict)
target_link_libraries(feed-record PRIVATE gauge_feed)
