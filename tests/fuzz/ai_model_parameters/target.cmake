target_sources(${VELK_FUZZ_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/app/features/ai/presentation/model_editor_form.cpp)
