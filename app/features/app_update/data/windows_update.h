#pragma once

#include "features/app_update/domain/update_types.h"
#include "platform/update_platform.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace velk {

// The Windows end of the updater: which way the running copy was installed, handing a verified
// installer to Inno Setup, and deploying a package through the system's package manager. All
// detection and deployment goes through one script; nothing here touches the registry or the
// package manager itself. Holds no state.
class WindowsUpdate {
public:
    // The installer's switches: close Velk, install, start it again, never restart the computer.
    static const QStringList& installerArguments();

    explicit WindowsUpdate(std::shared_ptr<UpdatePlatform> platform);

    // The process that runs the script: powershell.exe under %SystemRoot% with the script as its
    // command and the VELK_* variables added to `environment`. None when SystemRoot is not set.
    static std::optional<UpdateProcess> scriptProcess(const QProcessEnvironment& environment,
                                                      const QString& runningExecutable,
                                                      const QString& pendingPackage,
                                                      const QString& pendingVersion);

    // The installation, or none when the copy is neither an Inno Setup installation with a plain
    // build number nor the installed package. Throws UpdateStateError when the script cannot run.
    QCoro::Task<std::optional<UpdateTarget>> installed(QString architecture, QString build,
                                                       QString version) const;
    // Runs the script; its trimmed output. Throws UpdateStateError("Windows system directory is
    // missing") without SystemRoot and UpdateStateError("Windows deployment failed") for an exit
    // code other than 0.
    QCoro::Task<QString> deploy(QString pendingPackage = {}, QString pendingVersion = {}) const;
    // Checks that this is still an Inno Setup installation and that the file is the package's,
    // byte for byte, then starts it detached. Throws UpdateFormatError("Invalid Windows
    // installer") when a check fails (nothing is started) and UpdateStateError when it does not start.
    QCoro::Task<> installInno(QString file, UpdatePackage package) const;
    // Deploys the package; throws UpdateFormatError("Windows deployment did not accept the
    // update") unless the script prints exactly the build.
    QCoro::Task<> install(QString file, QString build) const;

private:
    std::shared_ptr<UpdatePlatform> m_platform;
};

} // namespace velk
