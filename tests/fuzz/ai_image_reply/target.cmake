# The reply readers share a source file with the artifact collector, which reads Markdown.
target_link_libraries(${VELK_FUZZ_TARGET} PRIVATE PkgConfig::MD4C)
