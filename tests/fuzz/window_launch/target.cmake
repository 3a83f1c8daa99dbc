target_sources(${VELK_FUZZ_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/app/core/desktop_window_kit/window_launch.cpp
  ${PROJECT_SOURCE_DIR}/app/core/desktop_window_kit/window_message.cpp
  ${PROJECT_SOURCE_DIR}/app/core/desktop_window_kit/window_config.cpp)
