# For timing the shipping build beside a test build: pass as -DCMAKE_PROJECT_INCLUDE=<this file> to a
# configuration with VELK_SHARED_APP_LIBS off. The shared libraries' objects are compiled with their
# <target>_EXPORTS definitions (nothing reads them); given the same ones, the static libraries' compile
# commands match and ccache serves their objects from the test build's.
function(velk_share_objects_with_shared_build)
  target_compile_definitions(velk_logic PRIVATE velk_logic_EXPORTS)
  target_compile_definitions(velk_ui PRIVATE velk_ui_EXPORTS)
endfunction()
cmake_language(DEFER CALL velk_share_objects_with_shared_build)
