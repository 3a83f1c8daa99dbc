/*
 * Ties an application library to a message hub, a view and per-plugin registrars. Construction
 * makes the engine the current one, and load must then succeed before run can reach the entry.
 * Since run only posts the call, a failure arrives through failed() rather than a return value.
 */
#include "engine/engine.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace velk::engine {

namespace {
Engine* g_current = nullptr;
}

EngineProject EngineProject::fromFolder(const QString& dataFolder, const QStringList& arguments)
{
    // A relative data folder is resolved against the working directory at this moment; from /work,
    // data gives /work/data and /work/data/assets.
    const QDir dir(dataFolder);
    EngineProject project;
    project.dataPath = dir.absolutePath();
    project.assetsPath = dir.absoluteFilePath(QString::fromLatin1(kAssetFolderName));
    project.appLibraryPath = dir.absoluteFilePath(QString::fromLatin1(kAppLibraryName));
    project.entrypointArguments = arguments;
    return project;
}

Engine::Engine(EngineProject project, QObject* parent)
    : QObject(parent), m_project(std::move(project)), m_hub(new MessengerHub(this)), m_view(new EngineView())
{
    g_current = this;
}

Engine::~Engine()
{
    // Plugins go first: they hold the view and the channels.
    for (auto& [name, registrar] : m_registrars)
        registrar->releasePlugins();
    // Destroyed only after every registrar has released its plugins, and before the view is
    // deleted here.
    m_registrars.clear();
    // The view starts without a parent; once a widget has adopted it, that parent deletes it, and
    // the QPointer is null if this has already happened.
    if (m_view && !m_view->parent())
        delete m_view;
    // A later engine may have taken the slot, and its pointer must stay.
    if (g_current == this)
        g_current = nullptr;
}

Engine* Engine::current()
{
    return g_current;
}

bool Engine::load(QString* error)
{
    if (!QFileInfo::exists(m_project.appLibraryPath)) {
        if (error)
            *error = QStringLiteral("application library not found: %1").arg(m_project.appLibraryPath);
        return false;
    }
    m_library.setFileName(m_project.appLibraryPath);
    if (!m_library.load()) {
        if (error)
            *error = QStringLiteral("cannot load the application library: %1").arg(m_library.errorString());
        return false;
    }
    m_entry = reinterpret_cast<AppEntryFunction>(m_library.resolve(kAppEntrySymbol));
    if (!m_entry) {
        if (error)
            *error = QStringLiteral("the application library has no entry \"%1\"")
                         .arg(QString::fromLatin1(kAppEntrySymbol));
        return false;
    }
    return true;
}

void Engine::run()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_entry) {
                emit failed(QStringLiteral("the application library is not loaded"));
                return;
            }
            const int code = m_entry(this);
            if (code != 0)
                emit failed(QStringLiteral("the application could not start (code %1)").arg(code));
        },
        Qt::QueuedConnection);
}

VelkDesktopPluginRegistrarRef Engine::registrarForPlugin(const QString& name)
{
    // Indexing creates an empty slot for a new name, so the first call builds the registrar and
    // later ones reuse it.
    auto& slot = m_registrars[name];
    if (!slot)
        slot = std::make_unique<PluginRegistrar>(name, m_hub->platform(), m_view);
    return slot->ref();
}

} // namespace velk::engine
