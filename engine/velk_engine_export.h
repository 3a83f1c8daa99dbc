/*
 * Makes marked symbols visible when the engine library itself is built.
 */
#pragma once

#if defined(VELK_ENGINE_LIBRARY)
#define VELK_ENGINE_EXPORT __attribute__((visibility("default")))
#else
#define VELK_ENGINE_EXPORT
#endif
