target_sources(${VELK_FUZZ_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/app/platform/http/http_content_decoder.cpp)
