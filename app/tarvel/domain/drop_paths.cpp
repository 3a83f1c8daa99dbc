/*
 * Works on the textual paths of dropped items without touching the file system. One function cuts
 * out the last segment; the other settles a MIME type by trying the sent type, then the extension
 * of the name or path, looked up in a table built on first use. Nothing here looks at file
 * contents, so a type that was not sent is only as good as the extension.
 */
#include "tarvel/domain/drop_paths.h"

#include <QHash>

namespace velk::tarvel {

namespace {

// Keys are lower case and have no dot, so a lookup must bring its extension into that form first.
// A key listed twice would keep its last row, because insert replaces.
const QHash<QString, QString>& dropMimeTable()
{
    static const QHash<QString, QString> table = [] {
        const char* rows[][2] = {
            {"aac", "audio/aac"},
            {"avi", "video/x-msvideo"},
            {"avif", "image/avif"},
            {"bmp", "image/bmp"},
            {"bz2", "application/x-bzip2"},
            {"c", "text/x-c"},
            {"cc", "text/x-c++src"},
            {"cpp", "text/x-c++src"},
            {"css", "text/css"},
            {"csv", "text/csv"},
            {"db", "application/vnd.sqlite3"},
            {"doc", "application/msword"},
            {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
            {"flac", "audio/flac"},
            {"gif", "image/gif"},
            {"go", "text/x-go"},
            {"gz", "application/gzip"},
            {"h", "text/x-chdr"},
            {"heic", "image/heic"},
            {"hpp", "text/x-c++hdr"},
            {"htm", "text/html"},
            {"html", "text/html"},
            {"ico", "image/x-icon"},
            {"ini", "text/plain"},
            {"java", "text/x-java-source"},
            {"jpeg", "image/jpeg"},
            {"jpg", "image/jpeg"},
            {"js", "text/javascript"},
            {"json", "application/json"},
            {"kt", "text/x-kotlin"},
            {"log", "text/plain"},
            {"m4a", "audio/mp4"},
            {"md", "text/markdown"},
            {"mjs", "text/javascript"},
            {"mkv", "video/x-matroska"},
            {"mov", "video/quicktime"},
            {"mp3", "audio/mpeg"},
            {"mp4", "video/mp4"},
            {"ogg", "audio/ogg"},
            {"pdf", "application/pdf"},
            {"png", "image/png"},
            {"ppt", "application/vnd.ms-powerpoint"},
            {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
            {"py", "text/x-python"},
            {"rar", "application/vnd.rar"},
            {"rs", "text/rust"},
            {"rtf", "application/rtf"},
            {"sh", "application/x-sh"},
            {"sqlite", "application/vnd.sqlite3"},
            {"svg", "image/svg+xml"},
            {"swift", "text/x-swift"},
            {"tar", "application/x-tar"},
            {"tgz", "application/gzip"},
            {"tif", "image/tiff"},
            {"tiff", "image/tiff"},
            {"toml", "application/toml"},
            // The MPEG transport stream, not a script.
            {"ts", "video/mp2t"},
            {"txt", "text/plain"},
            {"wasm", "application/wasm"},
            {"wav", "audio/wav"},
            {"webm", "video/webm"},
            {"webp", "image/webp"},
            {"xls", "application/vnd.ms-excel"},
            {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
            {"xml", "application/xml"},
            {"xz", "application/x-xz"},
            {"yaml", "application/yaml"},
            {"yml", "application/yaml"},
            {"zip", "application/zip"},
            {"7z", "application/x-7z-compressed"},
            // One more source language of our own choosing.
            {"rb", "text/x-ruby"},
        };
        QHash<QString, QString> map;
        for (const auto& row : rows)
            map.insert(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
        return map;
    }();
    return table;
}

bool isDropPathSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

} // namespace

// Scans backwards twice: first over trailing separators, then to the separator before the segment.
// "/home/a/b.txt//" has 15 characters; end drops to 13, start stops at 8, and mid(8, 5) gives
// "b.txt".
QString extractPathBasename(const QString& path)
{
    qsizetype end = path.size();
    while (end > 0 && isDropPathSeparator(path.at(end - 1)))
        --end;
    if (end == 0)
        return {};
    qsizetype start = end;
    while (start > 0 && !isDropPathSeparator(path.at(start - 1)))
        --start;
    return path.mid(start, end - start);
}

std::optional<QString> inferMimeTypeFromPath(const std::optional<QString>& mimeType,
                                             const std::optional<QString>& name,
                                             const std::optional<QString>& path)
{
    // An empty sent type counts as missing, while any other is returned unchecked.
    if (mimeType && !mimeType->isEmpty())
        return mimeType;
    // A name that is not empty wins even when its extension leads nowhere; the path is not tried
    // after it.
    const QString candidate = name && !name->isEmpty() ? *name : path.value_or(QString());
    // The last dot decides, so "a.tar.gz" is looked up as "gz" and gives application/gzip. When
    // the dot sits in a directory name, as in "/a.b/c", the lookup key is "b/c", which matches no
    // row.
    const qsizetype dot = candidate.lastIndexOf(QLatin1Char('.'));
    // Covers no dot at all and a dot at the very end, which leaves no extension. A leading dot
    // passes: ".png" yields image/png.
    if (dot < 0 || dot == candidate.size() - 1)
        return std::nullopt;
    const auto found = dropMimeTable().constFind(candidate.mid(dot + 1).toLower());
    if (found == dropMimeTable().constEnd())
        return std::nullopt;
    return *found;
}

} // namespace velk::tarvel
