# The classical text table: zhouyi_text.json is compiled into velk_logic as a byte array, checked
# for its shape on the way, so no resource file has to be found or registered at run time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VELK_ZHOUYI_DIR ${CMAKE_CURRENT_SOURCE_DIR}/features/wisdom/domain)
set(VELK_ZHOUYI_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/wisdom/zhouyi_text_data.cpp)

add_custom_command(
  OUTPUT ${VELK_ZHOUYI_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated/wisdom
  COMMAND Python3::Interpreter ${VELK_ZHOUYI_DIR}/gen_zhouyi_text.py
    ${VELK_ZHOUYI_DIR}/zhouyi_text.json ${VELK_ZHOUYI_OUTPUT}
  DEPENDS ${VELK_ZHOUYI_DIR}/zhouyi_text.json ${VELK_ZHOUYI_DIR}/gen_zhouyi_text.py
  COMMENT "Compiling the classical text table"
  VERBATIM)

target_sources(velk_logic PRIVATE ${VELK_ZHOUYI_OUTPUT})
