#pragma once

#include "engine/method_channel.h"
#include "tarvel/presentation/drop_byte_stream.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace velk::tarvel {

// The bytes of one content URI, read over the drop channel.
class ChannelContentUriFileBacking {
public:
    ChannelContentUriFileBacking(QString uri, std::shared_ptr<engine::MethodChannel> channel)
        : m_uri(std::move(uri)), m_channel(std::move(channel))
    {
    }
    const QString& uri() const { return m_uri; }
    DropByteStream openRead() const { return DropByteStream(contentUriByteSource(m_uri, m_channel)); }

private:
    QString m_uri;
    std::shared_ptr<engine::MethodChannel> m_channel;
};

// A directory known by its content URI.
struct ChannelDirectoryBacking {
    QString uri;
    std::optional<QString> name;
};

// A picked or dropped file as the platform describes it.
struct PlatformPickedFileData {
    QString path;
    std::optional<QString> name;
    std::optional<QString> mimeType;
    std::shared_ptr<const ChannelContentUriFileBacking> content;
};

// A handle on one dropped thing. Drop targets receive DropFileItem, DropDirectoryItem and
// DropStringItem objects; the derived values follow the rules of each class.
class TarvelItem {
public:
    struct Fields {
        QString path;
        std::optional<QString> mimeType;
        std::optional<QByteArray> appleBookmark;
        bool isPromised = false;
        std::optional<QString> name;
        std::optional<bool> isDirectory;
        std::shared_ptr<const ChannelContentUriFileBacking> content;
    };

    explicit TarvelItem(Fields fields) : m(std::move(fields)) {}
    virtual ~TarvelItem() = default;

    static std::shared_ptr<TarvelItem> fileSystem(const QString& path);
    static std::shared_ptr<TarvelItem> fromPlatformData(const PlatformPickedFileData& data,
                                                        std::optional<QByteArray> appleBookmark,
                                                        bool isPromised);

    virtual QString path() const { return m.path; }
    virtual std::optional<QString> mimeType() const { return m.mimeType; }
    // The stored name when set, even when empty; else the last segment of the path.
    virtual QString name() const;
    // None for content URIs; the path otherwise, when there is one.
    virtual std::optional<QString> localPath() const;
    // The stored flag, else the file system's answer for a local path.
    virtual bool isDirectory() const;
    // The bytes, lazily: nothing is opened before the first chunk is asked for.
    virtual DropByteStream openRead() const;
    virtual QString toString() const;

    const QString& storedPath() const { return m.path; }
    const std::optional<QString>& storedName() const { return m.name; }
    const std::optional<QByteArray>& appleBookmark() const { return m.appleBookmark; }
    bool isPromised() const { return m.isPromised; }
    bool hasContentBacking() const { return m.content != nullptr; }

protected:
    Fields m;
};

// A handle on a directory, on the local file system or behind a content URI.
class DropItemDirectory : public TarvelItem {
public:
    DropItemDirectory(Fields fields, std::shared_ptr<const ChannelDirectoryBacking> backing)
        : TarvelItem(std::move(fields)), m_directoryBacking(std::move(backing))
    {
    }

    static std::shared_ptr<DropItemDirectory> fileSystem(const QString& path);
    static std::shared_ptr<DropItemDirectory>
    fromPlatformBacking(std::optional<QByteArray> appleBookmark,
                        std::shared_ptr<const ChannelDirectoryBacking> backing, bool isPromised,
                        std::optional<QString> name, QString path);

    QString path() const override;
    QString name() const override;
    std::optional<QString> localPath() const override;

private:
    std::shared_ptr<const ChannelDirectoryBacking> m_directoryBacking;
};

// A dropped directory.
class DropDirectoryItem : public DropItemDirectory {
public:
    DropDirectoryItem(Fields fields, std::shared_ptr<const DropItemDirectory> directory,
                      std::optional<QString> pathOverride)
        : DropItemDirectory(std::move(fields), nullptr), m_directory(std::move(directory)),
          m_pathOverride(std::move(pathOverride))
    {
    }

    const DropItemDirectory& directory() const { return *m_directory; }
    QString path() const override;
    QString name() const override;

private:
    std::shared_ptr<const DropItemDirectory> m_directory;
    std::optional<QString> m_pathOverride;
};

// The common base of dropped files.
class DropItemFile : public TarvelItem {
public:
    using TarvelItem::TarvelItem;
};

// A dropped file; its bytes are read through `file`.
class DropFileItem : public DropItemFile {
public:
    DropFileItem(Fields fields, std::shared_ptr<const TarvelItem> file, std::optional<QString> pathOverride)
        : DropItemFile(std::move(fields)), m_file(std::move(file)), m_pathOverride(std::move(pathOverride))
    {
    }

    const TarvelItem& file() const { return *m_file; }
    QString path() const override;
    // The local path of the dropped file; none for a file that only has a content URI.
    std::optional<QString> localPath() const override { return m_pathOverride; }
    std::optional<QString> mimeType() const override;
    DropByteStream openRead() const override { return m_file->openRead(); }

private:
    std::shared_ptr<const TarvelItem> m_file;
    std::optional<QString> m_pathOverride;
};

// A dropped text.
class DropStringItem : public TarvelItem {
public:
    DropStringItem(QString mimeType, QString value);

    const QString& value() const { return m_value; }
    QString mimeTypeText() const { return m.mimeType.value_or(QString()); }
    QString toString() const override;

private:
    QString m_value;
};

// False for an empty path and for content URIs; else whether the path names a directory.
bool platformIsDirectorySync(const QString& path);

// A path or content URI as a lazy chunk stream; content URIs are read over the given channel.
DropByteStream platformOpenRead(const QString& path, std::shared_ptr<engine::MethodChannel> channel);

bool isContentUri(const QString& path);

} // namespace velk::tarvel
