#pragma once

#include <QtGlobal>

#include <functional>
#include <string>

namespace velk {

// A system library the application loads when a feature first needs it rather than with the
// application: every library loaded at start costs the start its mapping and relocations. Each
// loads once, from any thread, and stays loaded; a missing library or function is each caller's
// own failure. Elsewhere than on Linux the tables hold the linked functions.
//
// A table is a struct with a member per function (or object) the application uses:
//
//     #define VELK_LIB_X_FUNCTIONS(X) X(x_open) X(x_close)
//     struct LibX { VELK_LIB_X_FUNCTIONS(VELK_ON_DEMAND_MEMBER) };
//
// and its source defines its accessor with VELK_DEFINE_ON_DEMAND_TABLE.
#define VELK_ON_DEMAND_MEMBER(name) decltype(&::name) name = nullptr;

// The library of that name, or nullptr when it cannot be loaded (Linux only).
void* openOnDemandLibrary(const char* fileName);
// One of the application's own modules: looked for in the folder of the library or program that
// holds the application's code, then in the folder above it (the host program's, when the code is
// the application library in data/). Not through the run path: a sanitizer's dlopen hides who
// asks. nullptr when it cannot be loaded or is not as the build made it (Linux only).
void* openOnDemandModule(const char* fileName);
// Where openOnDemandModule finds the module: the first of its folders that holds a file of that
// name; empty when none does (or elsewhere than on Linux).
std::string findOnDemandModule(const char* fileName);
// Whether the file is the module of that name as the build made it (its size and header as
// recorded then). A truncated module faults inside the dynamic loader and ends the process, so a
// file that differs counts as missing.
bool onDemandModuleIntact(const std::string& path, const char* fileName);
// The module at `path` when it is intact, else nullptr.
void* openOnDemandModuleFile(const std::string& path, const char* fileName);

// A module of the application's own that is missing or damaged means a damaged installation, which
// the user is told about: the root sets the handler, which shows it. Called from any thread each
// time a feature finds its module missing; reports made before the handler is set reach it then.
void setMissingModuleHandler(std::function<void()> handler);
void reportMissingModule();
// The same, with a warning that names the module's file and what is lost without it.
void reportMissingModule(const char* fileName, const char* lost);

// A symbol of a library openOnDemandLibrary gave, or nullptr.
void* onDemandSymbol(void* library, const char* name);

// Inside a loader that has `table`, `library` and `bool complete` in scope.
#define VELK_ON_DEMAND_RESOLVE(name)                                                                         \
    table.name = reinterpret_cast<decltype(&::name)>(::velk::onDemandSymbol(library, #name));                \
    complete = complete && table.name != nullptr;
#define VELK_ON_DEMAND_LINK(name) table.name = &::name;

// Defines `const Table* accessor()`: the table of the functions `LIST` names, resolved on the first
// call (from any thread) in the library the expression `open` gives; nullptr, after the statement
// `onMissing`, when it or one of them is missing.
#define VELK_DEFINE_LOADED_TABLE(Table, accessor, LIST, open, onMissing)                                     \
    const Table* accessor()                                                                                  \
    {                                                                                                        \
        static const Table* const loaded = []() -> const Table* {                                            \
            static Table table;                                                                              \
            void* library = open;                                                                            \
            bool complete = library != nullptr;                                                              \
            LIST(VELK_ON_DEMAND_RESOLVE)                                                                     \
            if (complete)                                                                                    \
                return &table;                                                                               \
            onMissing;                                                                                       \
            return nullptr;                                                                                  \
        }();                                                                                                 \
        return loaded;                                                                                       \
    }

// The same accessor over the functions as the program links them, where nothing is loaded on demand.
#define VELK_DEFINE_LINKED_TABLE(Table, accessor, LIST)                                                      \
    const Table* accessor()                                                                                  \
    {                                                                                                        \
        static const Table* const linked = [] {                                                              \
            static Table table;                                                                              \
            LIST(VELK_ON_DEMAND_LINK)                                                                        \
            return &table;                                                                                   \
        }();                                                                                                 \
        return linked;                                                                                       \
    }

// A system library's table: loaded from `fileName` on Linux, linked elsewhere.
#if defined(Q_OS_LINUX)
#define VELK_DEFINE_ON_DEMAND_TABLE(Table, accessor, LIST, fileName)                                         \
    VELK_DEFINE_LOADED_TABLE(Table, accessor, LIST, ::velk::openOnDemandLibrary(fileName), (void)0)
#else
#define VELK_DEFINE_ON_DEMAND_TABLE(Table, accessor, LIST, fileName)                                         \
    VELK_DEFINE_LINKED_TABLE(Table, accessor, LIST)
#endif

// One of the application's own modules (platform/<name>_module/): loaded from `fileName` where the
// build makes the modules libraries of their own (VELK_LOADS_MODULES), with a warning that names what
// is lost (a string literal) when it cannot be; linked in elsewhere.
#if defined(VELK_LOADS_MODULES)
#define VELK_DEFINE_MODULE_TABLE(Table, accessor, LIST, fileName, lost)                                      \
    VELK_DEFINE_LOADED_TABLE(Table, accessor, LIST, ::velk::openOnDemandModule(fileName),                    \
                             ::velk::reportMissingModule(fileName, lost))
#else
#define VELK_DEFINE_MODULE_TABLE(Table, accessor, LIST, fileName, lost)                                      \
    VELK_DEFINE_LINKED_TABLE(Table, accessor, LIST)
#endif

} // namespace velk
