target_sources(${VELK_FUZZ_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/app/platform/network_module/http_wire.cpp)
