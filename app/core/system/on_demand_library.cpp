/*
 * Finds, checks and opens libraries at run time and looks up symbols in them; off Linux the
 * opening and lookup functions give nullptr. A module passes through a fixed order: its path is
 * found, its size and head are compared with the build's record, and only then does the dynamic
 * loader see it. System libraries skip the search and the check. Reports of missing modules are
 * kept apart from this, in one mutex-guarded state that counts them until a handler is there to
 * take them.
 */
#include "core/system/on_demand_library.h"

#include "core/system/log_categories.h"

#include <QtGlobal>

#if defined(VELK_LOADS_MODULES)
#include "core/system/module_records.h"
#endif

#include <QMutex>
#include <QMutexLocker>

#include <cstring>
#include <utility>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velk {

namespace {

struct MissingModuleReports {
    QMutex mutex;
    std::function<void()> handler;
    // Reports made before a handler was set.
    int pending = 0;
};

MissingModuleReports& missingModuleReports()
{
    static MissingModuleReports reports;
    return reports;
}

#if defined(Q_OS_LINUX) && defined(VELK_LOADS_MODULES)
// The file's size and first 64 bytes in lower-case hex; false when it cannot be read.
bool onDemandModuleLooks(const std::string& path, long long& bytes, std::string& headHex)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat status {};
    unsigned char head[64];
    // pread returns fewer bytes at the end of a file, so one shorter than 64 bytes counts as
    // unreadable.
    const bool read =
        ::fstat(file, &status) == 0 && ::pread(file, head, sizeof head, 0) == ssize_t(sizeof head);
    ::close(file);
    if (!read)
        return false;
    bytes = status.st_size;
    static const char digits[] = "0123456789abcdef";
    headHex.clear();
    for (const unsigned char byte : head) {
        // The high half comes first, so byte 0x7f becomes "7f" and the whole head 128 characters.
        headHex += digits[byte >> 4];
        headHex += digits[byte & 15];
    }
    return true;
}
#endif

} // namespace

void setMissingModuleHandler(std::function<void()> handler)
{
    MissingModuleReports& reports = missingModuleReports();
    int pending = 0;
    {
        // Storing the handler and taking the count under one lock means a report from another
        // thread is either counted here or finds the new handler; none falls between.
        const QMutexLocker lock(&reports.mutex);
        reports.handler = handler;
        pending = std::exchange(reports.pending, 0);
    }
    // Runs outside the lock, since the mutex is not recursive and the handler may report again.
    // Three early reports still give one call.
    if (handler && pending > 0)
        handler();
}

void reportMissingModule()
{
    MissingModuleReports& reports = missingModuleReports();
    std::function<void()> handler;
    {
        const QMutexLocker lock(&reports.mutex);
        if (!reports.handler) {
            ++reports.pending;
            return;
        }
        // The copy stays callable after the lock is gone, even if another thread replaces the
        // handler meanwhile.
        handler = reports.handler;
    }
    handler();
}

void reportMissingModule(const char* fileName, const char* lost)
{
    qCWarning(logModules, "velk: %s could not be loaded; %s", fileName, lost);
    reportMissingModule();
}

bool onDemandModuleIntact(const std::string& path, const char* fileName)
{
#if defined(Q_OS_LINUX) && defined(VELK_LOADS_MODULES)
    for (int i = 0; i < onDemandModuleRecordCount; ++i) {
        const OnDemandModuleRecord& record = onDemandModuleRecords[i];
        if (std::strcmp(record.fileName, fileName) != 0)
            continue;
        long long bytes = 0;
        std::string headHex;
        return onDemandModuleLooks(path, bytes, headHex) && bytes == record.bytes &&
               headHex == record.headHex;
    }
    // A name the build did not record is refused, whatever the file holds.
    return false;
#else
    Q_UNUSED(path);
    Q_UNUSED(fileName);
    return false;
#endif
}

void* openOnDemandModuleFile(const std::string& path, const char* fileName)
{
#if defined(Q_OS_LINUX)
    // Kept loaded for the rest of the run; its symbols stay out of the global scope.
    return onDemandModuleIntact(path, fileName) ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
#else
    Q_UNUSED(path);
    Q_UNUSED(fileName);
    return nullptr;
#endif
}

void* openOnDemandLibrary(const char* fileName)
{
#if defined(Q_OS_LINUX)
    // Kept loaded for the rest of the run; its symbols stay out of the global scope.
    return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
#else
    Q_UNUSED(fileName);
    return nullptr;
#endif
}

std::string findOnDemandModule(const char* fileName)
{
#if defined(Q_OS_LINUX)
    // Asks which loaded file holds this function's own address, which gives the library or program
    // the code lives in.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&openOnDemandModule), &self) || !self.dli_fname)
        return {};
    std::string folder(self.dli_fname);
    // For code in /opt/app/data/libapp.so the first pass looks in /opt/app/data and the second in
    // /opt/app.
    for (int up = 0; up < 2; ++up) {
        const std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos)
            return {};
        folder.resize(slash);
        const std::string path = folder + '/' + fileName;
        if (::access(path.c_str(), F_OK) == 0)
            return path;
    }
    return {};
#else
    Q_UNUSED(fileName);
    return {};
#endif
}

void* openOnDemandModule(const char* fileName)
{
    const std::string path = findOnDemandModule(fileName);
    return path.empty() ? nullptr : openOnDemandModuleFile(path, fileName);
}

void* onDemandSymbol(void* library, const char* name)
{
#if defined(Q_OS_LINUX)
    // The null check matters: dlsym takes a null handle as the default search scope and could
    // return a symbol from an unrelated library.
    return library ? dlsym(library, name) : nullptr;
#else
    Q_UNUSED(library);
    Q_UNUSED(name);
    return nullptr;
#endif
}

} // namespace velk
