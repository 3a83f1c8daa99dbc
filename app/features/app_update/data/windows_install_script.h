#pragma once

#include <QString>

namespace velk {

// The one script that finds out how Velk was installed on Windows and deploys a package, run by
// Windows PowerShell with "-Command". Its only inputs are the variables VELK_RUNNING_EXE,
// VELK_PENDING_MSIX and VELK_PENDING_VERSION; it prints "inno", the installed package version or
// nothing (no pending package), or the deployed version, and exits with 1 at the first error.
QString windowsInstallScript();

} // namespace velk
