/*
 * Answers what a dropped thing is called, where it lies and how its bytes are read, for local
 * paths, content URIs and plain texts. The base class works from stored fields and derives what is
 * unset; directories put their backing first, and the dropped-item classes wrap another item and
 * may override its path. Because the base name and local path go through the virtual path(), an
 * overridden path changes those answers too.
 */
#include "tarvel/presentation/tarvel_item.h"

#include "tarvel/domain/drop_paths.h"
#include "tarvel/presentation/desktop_drop.h"

#include <QFileInfo>

namespace velk::tarvel {

bool isContentUri(const QString& path)
{
    // The match is case-sensitive and looks at the prefix alone; whatever does not match is
    // handled as a local path.
    return path.startsWith(QLatin1String("content://"));
}

bool platformIsDirectorySync(const QString& path)
{
    if (path.isEmpty() || isContentUri(path))
        return false;
    return QFileInfo(path).isDir();
}

DropByteStream platformOpenRead(const QString& path, std::shared_ptr<engine::MethodChannel> channel)
{
    if (isContentUri(path))
        return ChannelContentUriFileBacking(path, std::move(channel)).openRead();
    // The channel is not used here, so callers with a local path may pass null.
    return DropByteStream(localFileByteSource(path));
}

std::shared_ptr<TarvelItem> TarvelItem::fileSystem(const QString& path)
{
    // Name and directory flag stay unset, so name() and isDirectory() derive them from the path at
    // each call.
    Fields fields;
    fields.path = path;
    return std::make_shared<TarvelItem>(std::move(fields));
}

std::shared_ptr<TarvelItem> TarvelItem::fromPlatformData(const PlatformPickedFileData& data,
                                                         std::optional<QByteArray> appleBookmark,
                                                         bool isPromised)
{
    Fields fields;
    fields.path = data.path;
    fields.name = data.name;
    fields.mimeType = data.mimeType;
    fields.content = data.content;
    fields.appleBookmark = std::move(appleBookmark);
    fields.isPromised = isPromised;
    // A stored flag settles isDirectory() without asking the file system.
    fields.isDirectory = false;
    return std::make_shared<TarvelItem>(std::move(fields));
}

QString TarvelItem::name() const
{
    return m.name ? *m.name : extractPathBasename(path());
}

std::optional<QString> TarvelItem::localPath() const
{
    // Content backing wins over the path: even if the stored path looks local, the bytes come
    // through the channel.
    if (m.content)
        return std::nullopt;
    const QString p = path();
    if (p.isEmpty() || isContentUri(p))
        return std::nullopt;
    return p;
}

bool TarvelItem::isDirectory() const
{
    if (m.isDirectory)
        return *m.isDirectory;
    // Asks about the stored path, not the virtual path(), so an override in a derived class has no
    // effect here.
    if (m.path.isEmpty() || m.content)
        return false;
    return platformIsDirectorySync(m.path);
}

DropByteStream TarvelItem::openRead() const
{
    if (m.content)
        return m.content->openRead();
    // The process-wide bridge is asked for its channel only for a content URI; local reads do
    // without it.
    if (isContentUri(m.path))
        return platformOpenRead(m.path, DesktopDrop::instance().channel());
    return platformOpenRead(m.path, nullptr);
}

QString TarvelItem::toString() const
{
    return QStringLiteral("TarvelItem(path: %1, name: %2, isDirectory: %3)")
        .arg(path(), name(), isDirectory() ? QStringLiteral("true") : QStringLiteral("false"));
}

std::shared_ptr<DropItemDirectory> DropItemDirectory::fileSystem(const QString& path)
{
    Fields fields;
    fields.path = path;
    fields.isDirectory = true;
    // With no backing, path(), name() and localPath() fall back to the stored fields.
    return std::make_shared<DropItemDirectory>(std::move(fields), nullptr);
}

std::shared_ptr<DropItemDirectory>
DropItemDirectory::fromPlatformBacking(std::optional<QByteArray> appleBookmark,
                                       std::shared_ptr<const ChannelDirectoryBacking> backing,
                                       bool isPromised, std::optional<QString> name, QString path)
{
    Fields fields;
    fields.path = std::move(path);
    fields.appleBookmark = std::move(appleBookmark);
    fields.isPromised = isPromised;
    fields.name = std::move(name);
    fields.isDirectory = true;
    return std::make_shared<DropItemDirectory>(std::move(fields), std::move(backing));
}

QString DropItemDirectory::path() const
{
    if (m_directoryBacking && !m_directoryBacking->uri.isEmpty())
        return m_directoryBacking->uri;
    return m.path;
}

QString DropItemDirectory::name() const
{
    // An empty backing name counts as missing, unlike an empty stored name: backing "" with stored
    // "Photos" gives "Photos", while a stored "" is returned as it is.
    if (m_directoryBacking && m_directoryBacking->name && !m_directoryBacking->name->isEmpty())
        return *m_directoryBacking->name;
    return TarvelItem::name();
}

std::optional<QString> DropItemDirectory::localPath() const
{
    // Any backing rules out a local path, even one whose URI is empty and whose path() therefore
    // gives the stored path.
    if (m_directoryBacking)
        return std::nullopt;
    return TarvelItem::localPath();
}

QString DropDirectoryItem::path() const
{
    return m_pathOverride ? *m_pathOverride : m_directory->path();
}

QString DropDirectoryItem::name() const
{
    // A directory known only by its content URI is named by the wrapped directory first; otherwise
    // the item's own name comes first and the wrapped one fills in when that is empty. With own
    // name "Docs" and wrapped name "Trip", the first case gives "Trip" and the second "Docs".
    if (!m_pathOverride && isContentUri(m_directory->path()) && !m_directory->name().isEmpty())
        return m_directory->name();
    const QString own = DropItemDirectory::name();
    return own.isEmpty() ? m_directory->name() : own;
}

QString DropFileItem::path() const
{
    // The same override serves as localPath(), so without one this may be a content URI while
    // localPath() is none. The wrapped file must not be null.
    return m_pathOverride ? *m_pathOverride : m_file->storedPath();
}

std::optional<QString> DropFileItem::mimeType() const
{
    return inferMimeTypeFromPath(m.mimeType, name(), m_pathOverride);
}

namespace {

TarvelItem::Fields stringItemFields(const QString& mimeType)
{
    // The name is set to an empty text rather than left unset, so name() returns it directly
    // instead of deriving one from the path, which a text does not have.
    TarvelItem::Fields fields;
    fields.mimeType = mimeType;
    fields.name = QString();
    fields.isDirectory = false;
    return fields;
}

} // namespace

DropStringItem::DropStringItem(QString mimeType, QString value)
    : TarvelItem(stringItemFields(mimeType)), m_value(std::move(value))
{
}

QString DropStringItem::toString() const
{
    return QStringLiteral("DropStringItem(mimeType: %1, value: %2)").arg(mimeTypeText(), m_value);
}

} // namespace velk::tarvel
