target_link_libraries(${VELK_FUZZ_TARGET} PRIVATE PkgConfig::MD4C)
