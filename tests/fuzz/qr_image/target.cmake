# The picture reader lives in the platform layer and decodes with Qt Gui's image readers.
target_sources(${VELK_FUZZ_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/app/platform/qr_code_reading.cpp
  ${PROJECT_SOURCE_DIR}/app/platform/zxing_module/zxing_qr_reading.cpp
  ${PROJECT_SOURCE_DIR}/app/platform/widgets/qr_picture_reading.cpp)
# QCoro for the scanner interface header that declares the result types.
target_link_libraries(${VELK_FUZZ_TARGET} PRIVATE Qt6::Gui ZXing::ZXing QCoro6::Core)
