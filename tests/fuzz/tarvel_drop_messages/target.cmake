# The drop channel's handling lives in the application's drop bridge and the engine (widgets, QCoro).
file(GLOB_RECURSE tarvel_fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/tarvel/*.cpp
  ${PROJECT_SOURCE_DIR}/app/tarvel/*.h)
file(GLOB engine_fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/engine/*.cpp ${PROJECT_SOURCE_DIR}/engine/*.h)
list(REMOVE_ITEM engine_fuzz_sources ${PROJECT_SOURCE_DIR}/engine/encodable_value.cpp
  ${PROJECT_SOURCE_DIR}/engine/standard_codec.cpp)
target_sources(${VELK_FUZZ_TARGET} PRIVATE ${tarvel_fuzz_sources} ${engine_fuzz_sources}
  ${PROJECT_SOURCE_DIR}/app/core/system/error_reporter.cpp)
target_link_libraries(${VELK_FUZZ_TARGET} PRIVATE Qt6::Widgets QCoro6::Core)
set_target_properties(${VELK_FUZZ_TARGET} PROPERTIES AUTOMOC ON)
target_link_libraries(${VELK_FUZZ_TARGET} PRIVATE Qt6::Concurrent)
# clang 14 fails on coroutine frames ("Cannot represent a difference across sections") when address,
# undefined and coverage instrumentation meet; the drop bridge's own files go without the undefined one.
# (Per source, so that it comes after the common sanitizer options.)
set_source_files_properties(${tarvel_fuzz_sources} ${engine_fuzz_sources} PROPERTIES
  COMPILE_OPTIONS -fno-sanitize=undefined)
