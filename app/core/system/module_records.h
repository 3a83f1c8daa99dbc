#pragma once

namespace velk {

// One of the application's own modules as the build made it. A file of another size or header is
// not loaded: a truncated module faults inside the dynamic loader, which no caller could catch.
struct OnDemandModuleRecord {
    const char* fileName;
    long long bytes;
    // The first 64 bytes (the ELF header, which says where the rest lies) in lower-case hex.
    const char* headHex;
};

// Written by the build where modules are libraries of their own (module_records.cmake).
extern const OnDemandModuleRecord onDemandModuleRecords[];
extern const int onDemandModuleRecordCount;

} // namespace velk
