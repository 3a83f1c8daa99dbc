target_sources(${VELK_FUZZ_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/runner/hand_over.cpp)
