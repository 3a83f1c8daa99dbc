#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_view.h"
#include "engine/plugin_registrar.h"

#include <QLibrary>
#include <QObject>
#include <QStringList>

#include <map>
#include <memory>

namespace velk::engine {

class Engine;

// The application library's entry: called once on the event loop with the running engine.
// A non-zero result means the application could not start.
extern "C" {
typedef int (*AppEntryFunction)(Engine* engine);
}
inline constexpr const char* kAppEntrySymbol = "velkAppMain";
inline constexpr const char* kAppLibraryName = "libapp.so";
inline constexpr const char* kAssetFolderName = "assets";

// Where the engine finds the application: a folder (normally "data" beside the executable)
// holding the application library and the asset folder, plus the entry's arguments.
struct VELK_ENGINE_EXPORT EngineProject {
    QString dataPath;
    QString assetsPath;
    QString appLibraryPath;
    QStringList entrypointArguments;
    // The user's data folder when nothing keeps a second start of the program off it (neither its
    // lock nor a hand-over socket could be had), for the application to tell the user; else empty.
    QString unguardedDataFolder;

    static EngineProject fromFolder(const QString& dataFolder, const QStringList& arguments);
};

class VELK_ENGINE_EXPORT Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(EngineProject project, QObject* parent = nullptr);
    ~Engine() override;

    // Loads the application library and finds its entry; on failure says why and returns false.
    bool load(QString* error);
    // Calls the entry on the event loop; failed() reports a non-zero result.
    void run();

    const EngineProject& project() const { return m_project; }
    EngineView* view() const { return m_view; }
    BinaryMessenger* applicationMessenger() const { return m_hub->application(); }
    BinaryMessenger* platformMessenger() const { return m_hub->platform(); }

    // The registrar for one plugin registration name; the engine owns it.
    VelkDesktopPluginRegistrarRef registrarForPlugin(const QString& name);

    // The engine that is running the application in this process (the application reads it in its entry).
    static Engine* current();

    // Passes on the arguments of a later start of the program that found this one running.
    void deliverArguments(const QStringList& arguments) { emit argumentsArrived(arguments); }

signals:
    void failed(const QString& reason);
    // A later start of the program handed its command-line arguments to this one and ended.
    void argumentsArrived(const QStringList& arguments);

private:
    EngineProject m_project;
    QLibrary m_library;
    AppEntryFunction m_entry = nullptr;
    MessengerHub* m_hub;
    QPointer<EngineView> m_view;
    std::map<QString, std::unique_ptr<PluginRegistrar>> m_registrars;
};

} // namespace velk::engine
