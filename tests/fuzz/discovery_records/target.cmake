# The development task and report a brief holds.
file(GLOB VELK_FUZZ_DEVELOPMENT_SOURCES ${PROJECT_SOURCE_DIR}/app/features/product_discovery/domain/development/*.cpp)
target_sources(${VELK_FUZZ_TARGET} PRIVATE ${VELK_FUZZ_DEVELOPMENT_SOURCES})
