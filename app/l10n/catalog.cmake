# The message catalog: app/l10n/*.json are turned into C++ accessors and tables at build time.
# A missing file of a locale is not an error (the locale shows English until it lands); any
# inconsistency in the files stops the build with the generator's message.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VELK_L10N_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/l10n)
set(VELK_L10N_OUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/l10n)
set(VELK_L10N_OUTPUTS
  ${VELK_L10N_OUT_DIR}/app_localizations_members.inc
  ${VELK_L10N_OUT_DIR}/catalog_size.h
  ${VELK_L10N_OUT_DIR}/app_localizations_data.cpp)

# Globbed with CONFIGURE_DEPENDS so a locale file added later is picked up without a manual re-run.
file(GLOB VELK_L10N_INPUTS CONFIGURE_DEPENDS
  ${VELK_L10N_SOURCE_DIR}/*.json ${VELK_L10N_SOURCE_DIR}/*.py)

add_custom_command(
  OUTPUT ${VELK_L10N_OUTPUTS}
  COMMAND Python3::Interpreter -B ${VELK_L10N_SOURCE_DIR}/gen_catalog.py
    --source ${VELK_L10N_SOURCE_DIR} --out ${VELK_L10N_OUT_DIR}
  DEPENDS ${VELK_L10N_INPUTS}
  COMMENT "Generating the message catalog"
  VERBATIM)

target_sources(velk_logic PRIVATE ${VELK_L10N_OUTPUTS})
