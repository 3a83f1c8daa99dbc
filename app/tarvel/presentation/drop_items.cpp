/*
 * Turns a drop message from the native side into the items a target receives, and those items into
 * previews. parseDropItems() sends each entry of the item list one of three ways: plain text, a
 * text item map, or a file or directory map. Local entries get a file system handle, content files
 * a backing that is given the channel. A DropTypeError from one entry leaves parseDropItems() at
 * once, so the items built before it are lost too.
 */
#include "tarvel/presentation/drop_items.h"

#include "tarvel/domain/drop_paths.h"
#include "tarvel/presentation/drop_channel_call.h"
#include "tarvel/presentation/drop_values.h"

namespace velk::tarvel {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
namespace dv = drop_values;

namespace {

// The content URI test comes first, so that such a text is not put to the file system. It is taken
// as a file with no path set; a local text is looked up on disk to tell file from directory, and
// is kept as the item's path.
std::shared_ptr<const TarvelItem> dropItemFromText(const QString& text,
                                                   const std::shared_ptr<engine::MethodChannel>& channel)
{
    if (isContentUri(text)) {
        const QString name = extractPathBasename(text);
        PlatformPickedFileData data{text, name, std::nullopt,
                                    std::make_shared<ChannelContentUriFileBacking>(text, channel)};
        TarvelItem::Fields fields;
        fields.name = name;
        fields.isDirectory = false;
        return std::make_shared<DropFileItem>(
            std::move(fields), TarvelItem::fromPlatformData(data, std::nullopt, false), std::nullopt);
    }
    if (platformIsDirectorySync(text)) {
        auto directory = DropItemDirectory::fileSystem(text);
        TarvelItem::Fields fields;
        fields.path = text;
        fields.name = directory->name();
        fields.isDirectory = true;
        return std::make_shared<DropDirectoryItem>(std::move(fields), directory, text);
    }
    auto file = TarvelItem::fileSystem(text);
    TarvelItem::Fields fields;
    fields.path = text;
    fields.name = file->name();
    fields.isDirectory = false;
    return std::make_shared<DropFileItem>(std::move(fields), file, text);
}

// The value must be text, or the whole message fails; an empty text is accepted. The quoted value
// is cut to 64 characters to keep the error short.
std::shared_ptr<const TarvelItem> stringItemFromMap(const EncodableValue& map)
{
    const EncodableValue& value = map[QStringLiteral("value")];
    if (!value.is<QString>())
        throw DropTypeError(
            QStringLiteral("A text item needs a text \"value\", not %1").arg(value.debugString().left(64)));
    const QString mimeType =
        dv::optionalText(map, QStringLiteral("mimeType")).value_or(QStringLiteral("text/plain"));
    return std::make_shared<DropStringItem>(mimeType, value.as<QString>());
}

std::shared_ptr<const TarvelItem> dropItemFromMap(const EncodableValue& map,
                                                  const std::shared_ptr<engine::MethodChannel>& channel)
{
    const std::optional<QString> pathValue = dv::optionalText(map, QStringLiteral("path"));
    const std::optional<QString> uriValue = dv::optionalText(map, QStringLiteral("uri"));
    // Each key stands in for the other when missing: a map with only a uri uses it as the path
    // too, and the reverse.
    const QString path = pathValue ? *pathValue : uriValue.value_or(QString());
    const QString uri = uriValue ? *uriValue : path;
    // With both empty there is nothing to refer to, and the null tells parseDropItems() to leave
    // the entry out.
    if (path.isEmpty() && uri.isEmpty())
        return nullptr;

    // The flag can only add: a false one does not overrule a text that is itself a content URI.
    const EncodableValue& contentFlag = map[QStringLiteral("isContentUri")];
    const bool content =
        (contentFlag.is<bool>() && contentFlag.as<bool>()) || isContentUri(uri) || isContentUri(path);

    const EncodableValue& directoryFlag = map[QStringLiteral("isDirectory")];
    // A bool flag decides by itself. Without one, a local path is looked up on disk, while content
    // counts as a file.
    bool directory = false;
    if (directoryFlag.is<bool>())
        directory = directoryFlag.as<bool>();
    else if (!content)
        directory = !path.isEmpty() && platformIsDirectorySync(path);

    std::optional<QByteArray> bookmark;
    // The second spelling is read only when the first is null; a value other than bytes is
    // ignored, not an error.
    const EncodableValue& appleBookmark = map[QStringLiteral("appleBookmark")];
    const EncodableValue& bookmarkValue =
        appleBookmark.isNull() ? map[QStringLiteral("apple-bookmark")] : appleBookmark;
    if (bookmarkValue.is<QByteArray>())
        bookmark = bookmarkValue.as<QByteArray>();

    // The key fromPromise counts only when isPromised gives no value, so isPromised false with
    // fromPromise true is not promised.
    std::optional<bool> promisedValue = dv::optionalBool(map, QStringLiteral("isPromised"));
    if (!promisedValue)
        promisedValue = dv::optionalBool(map, QStringLiteral("fromPromise"));
    const bool promised = promisedValue.value_or(false);

    const std::optional<QString> mimeType = dv::optionalText(map, QStringLiteral("mimeType"));
    std::optional<QString> name = dv::optionalText(map, QStringLiteral("name"));

    TarvelItem::Fields fields;
    fields.appleBookmark = bookmark;
    fields.isPromised = promised;
    // Content items leave fields.path unset and pass no local path, since they are reached by
    // their URI.
    if (content) {
        if (!name)
            name = extractPathBasename(!path.isEmpty() ? path : uri);
        fields.name = name;
        if (directory) {
            auto backing = std::make_shared<ChannelDirectoryBacking>(ChannelDirectoryBacking{uri, name});
            auto handle = DropItemDirectory::fromPlatformBacking(bookmark, backing, promised, name, uri);
            fields.isDirectory = true;
            return std::make_shared<DropDirectoryItem>(std::move(fields), handle, std::nullopt);
        }
        PlatformPickedFileData data{uri, name, mimeType,
                                    std::make_shared<ChannelContentUriFileBacking>(uri, channel)};
        fields.mimeType = mimeType;
        fields.isDirectory = false;
        return std::make_shared<DropFileItem>(
            std::move(fields), TarvelItem::fromPlatformData(data, bookmark, promised), std::nullopt);
    }
    fields.path = path;
    if (directory) {
        auto handle = DropItemDirectory::fileSystem(path);
        fields.name = name ? *name : handle->name();
        fields.isDirectory = true;
        return std::make_shared<DropDirectoryItem>(std::move(fields), handle, path);
    }
    auto file = TarvelItem::fileSystem(path);
    fields.mimeType = mimeType;
    fields.name = name ? *name : file->name();
    fields.isDirectory = false;
    return std::make_shared<DropFileItem>(std::move(fields), file, path);
}

// A kind of "string" decides even when a path is there, and a missing value then makes
// stringItemFromMap() throw. Without that kind, a map is text only if it has neither a path nor a
// uri key and its value is text.
bool isTextItemMap(const EncodableValue& map)
{
    const EncodableValue& kind = map[QStringLiteral("kind")];
    if (kind.is<QString>() && kind.as<QString>() == QLatin1String("string"))
        return true;
    return !map.contains(QStringLiteral("path")) && !map.contains(QStringLiteral("uri")) &&
           map[QStringLiteral("value")].is<QString>();
}

} // namespace

DropItems parseDropItems(const EncodableValue& arguments, std::shared_ptr<engine::MethodChannel> channel)
{
    // A bare list is itself the item list and brings no text list. In a map, "files" is used only
    // when "items" is null, so an empty "items" list does not fall back.
    const EncodableValue* itemList = &arguments;
    const EncodableValue* textList = nullptr;
    if (arguments.is<EncodableMap>()) {
        const EncodableValue& items = arguments[QStringLiteral("items")];
        itemList = items.isNull() ? &arguments[QStringLiteral("files")] : &items;
        textList = &arguments[QStringLiteral("strings")];
    }

    DropItems result;
    if (itemList->is<EncodableList>()) {
        for (const EncodableValue& element : itemList->as<EncodableList>()) {
            if (element.is<QString>()) {
                if (!element.as<QString>().isEmpty())
                    result.append(dropItemFromText(element.as<QString>(), channel));
            } else if (element.is<EncodableMap>()) {
                if (isTextItemMap(element)) {
                    result.append(stringItemFromMap(element));
                } else if (auto item = dropItemFromMap(element, channel)) {
                    result.append(std::move(item));
                }
            }
        }
    }
    // Unlike a map of kind "string" in the item list, an entry without a text value is skipped
    // here instead of throwing.
    if (textList && textList->is<EncodableList>()) {
        for (const EncodableValue& element : textList->as<EncodableList>()) {
            if (element.is<EncodableMap>() && element[QStringLiteral("value")].is<QString>())
                result.append(stringItemFromMap(element));
        }
    }
    return result;
}

// Previews match the items one for one and in order. The pointers must not be null;
// parseDropItems() leaves null items out.
QList<DropItemPreview> previewsFromDropItems(const DropItems& items)
{
    QList<DropItemPreview> previews;
    previews.reserve(items.size());
    for (const auto& item : items) {
        DropItemPreview preview;
        // Text is tested first. A directory is recognised by its type or by isDirectory(), and its
        // preview gets no MIME type.
        if (const auto* text = dynamic_cast<const DropStringItem*>(item.get())) {
            preview.kind = DropItemKind::string;
            preview.value = text->value();
            preview.storedMimeType = text->mimeTypeText();
        } else if (dynamic_cast<const DropItemDirectory*>(item.get()) || item->isDirectory()) {
            preview.kind = DropItemKind::directory;
            preview.name = item->name();
            preview.localPath = item->localPath();
        } else {
            preview.kind = DropItemKind::file;
            preview.name = item->name();
            preview.localPath = item->localPath();
            preview.storedMimeType = item->mimeType();
        }
        previews.append(preview);
    }
    return previews;
}

} // namespace velk::tarvel
