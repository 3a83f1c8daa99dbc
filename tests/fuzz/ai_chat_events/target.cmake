target_sources(${VELK_FUZZ_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/app/platform/http/event_stream_lines.cpp)
target_link_libraries(${VELK_FUZZ_TARGET} PRIVATE PkgConfig::MD4C)
