target_sources(${VELK_FUZZ_TARGET} PRIVATE
  ${PROJECT_SOURCE_DIR}/app/features/wisdom/application/wisdom_interpretation_reply.cpp)
