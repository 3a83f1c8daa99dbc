/*
 * Splits start-up into a list of named steps and a runner that carries them out in order. Building
 * the list does no work; effects such as setting the application version or creating the
 * preferences store come when registerPlatformServices() runs it. A failing step is counted and
 * reported without stopping those after it.
 */
#include "shell/platform_registrant.h"

#include "app_version.h"
#include "core/system/log_categories.h"
#include "platform/json_file_preferences_store.h"

#include <QCoreApplication>
#include <QDebug>

namespace velk {

// The preferences step holds a reference to the services, so they must outlive the returned list.
// A store that is already set is kept, which also makes a second run harmless.
std::vector<PlatformRegistration> velkPlatformRegistrations(AppPlatformServices& services)
{
    // Bluetooth, the secure store, folders, sharing, links and file dialogs are served in-process by
    // Qt and need nothing at start; their steps stay so the order is kept when they do.
    const auto nothingYet = [] {};
    return {
        {QStringLiteral("bluetooth_le"), nothingYet},
        {QStringLiteral("secure_store"), nothingYet},
        {QStringLiteral("package_info"),
         [] {
             // Joins version and build with a plus sign: "1.2.0" and "45" would give "1.2.0+45".
             QCoreApplication::setApplicationVersion(QString::fromLatin1(engine::kPackageVersion) +
                                                     QLatin1Char('+') +
                                                     QString::fromLatin1(engine::kPackageBuild));
         }},
        {QStringLiteral("folders"), nothingYet},
        {QStringLiteral("share"), nothingYet},
        {QStringLiteral("preferences"),
         [&services] {
             // The file is read on first use, on the store's own thread.
             if (!services.preferences)
                 services.preferences = std::make_shared<JsonFilePreferencesStore>();
         }},
        {QStringLiteral("url_launcher"), nothingYet},
        {QStringLiteral("file_picker"), nothingYet},
    };
}

int registerPlatformServices(const std::vector<PlatformRegistration>& registrations,
                             const std::function<void(const QString& line)>& report)
{
    int failures = 0;
    for (const PlatformRegistration& registration : registrations) {
        try {
            // A registration with an empty function is skipped and does not count as a failure.
            if (registration.run)
                registration.run();
        } catch (const std::exception& error) {
            ++failures;
            // Both values go in with one arg() call, so a "%1" or "%2" inside the name or the
            // error text is left as it is.
            const QString line = QStringLiteral("Error registering plugin %1: %2")
                                     .arg(registration.name, QString::fromUtf8(error.what()));
            // The callback runs inside the handler, so it must not throw: its exception would
            // leave the loop and the remaining steps would not run.
            if (report)
                report(line);
            else
                qCWarning(logShell).noquote() << line;
        } catch (...) {
            ++failures;
            const QString line =
                QStringLiteral("Error registering plugin %1: unknown error").arg(registration.name);
            if (report)
                report(line);
            else
                qCWarning(logShell).noquote() << line;
        }
    }
    return failures;
}

} // namespace velk
