/*
 * Runs tables of inputs and expected results through the helpers that take the last part of a path
 * and infer a MIME type, then checks that a drop preview infers its type in the same way. The
 * paths are plain text and need not exist on disk. Inference tries the given type first, then the
 * name, then the path, and gives no value when the extension is missing or unknown. Rows are
 * independent of each other, and a failing one prints its input.
 */
#include "tarvel/domain/drop_item_preview.h"
#include "tarvel/domain/drop_paths.h"

#include <gtest/gtest.h>

using namespace velk::tarvel;

TEST(ExtractPathBasename, TakesTheLastSegmentOfEitherSeparator)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // Separators at the end are dropped first, then everything up to the last remaining separator.
    // "/home/me/folder///" becomes "/home/me/folder" and gives "folder", while a path made only of
    // separators leaves an empty result. Slash and backslash count the same, even mixed in one
    // path.
    const Case cases[] = {
        {"", ""},
        {"report.pdf", "report.pdf"},
        {"/home/me/report.pdf", "report.pdf"},
        {"C:\\Users\\me\\report.pdf", "report.pdf"},
        {"/home/me/folder///", "folder"},
        {"C:\\data\\", "data"},
        {"///", ""},
        {"\\/\\", ""},
        {"C:\\mixed/dir\\leaf.txt", "leaf.txt"},
        {"a/b\\c/d", "d"},
        // Escapes stay as they are: the composer shows the name it was given.
        {"content://a.b/tree/a%20b.txt", "a%20b.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractPathBasename(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
}

TEST(InferMimeTypeFromPath, FollowsTheGivenTypeThenTheNameThenThePath)
{
    using Opt = std::optional<QString>;
    struct Case {
        Opt mimeType;
        Opt name;
        Opt path;
        Opt expected;
    };
    const QString docx =
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    // Only the part after the last dot counts, in any letter case: "backup.tar.gz" is looked up as
    // gz and "PHOTO.JPG" as jpg. A name that ends in a dot has no extension. An empty name falls
    // through to the path just like a missing one, but a name that is present and has no known
    // type ends the search.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("backup.tar.gz"), std::nullopt, QStringLiteral("application/gzip")},
        {std::nullopt, QStringLiteral(".bashrc"), std::nullopt, std::nullopt},
        {std::nullopt, QStringLiteral("report.final.docx"), std::nullopt, docx},
        {std::nullopt, QStringLiteral("PHOTO.JPG"), std::nullopt, QStringLiteral("image/jpeg")},
        {std::nullopt, QStringLiteral("trailing."), std::nullopt, std::nullopt},
        {QStringLiteral("application/x-custom"), QStringLiteral("a.png"), std::nullopt,
         QStringLiteral("application/x-custom")},
        // An empty type counts as none.
        {QString(), QStringLiteral("a.png"), std::nullopt, QStringLiteral("image/png")},
        {std::nullopt, QString(), QStringLiteral("/tmp/notes.md"), QStringLiteral("text/markdown")},
        {std::nullopt, std::nullopt, QStringLiteral("/tmp/notes.md"), QStringLiteral("text/markdown")},
        // A name without a dot wins over a path that has a known extension.
        {std::nullopt, QStringLiteral("Makefile"), QStringLiteral("/tmp/x.txt"), std::nullopt},
        {std::nullopt, QStringLiteral("clip.ts"), std::nullopt, QStringLiteral("video/mp2t")},
        {std::nullopt, QStringLiteral("archive.7z"), std::nullopt,
         QStringLiteral("application/x-7z-compressed")},
        {std::nullopt, QStringLiteral("script.rb"), std::nullopt, QStringLiteral("text/x-ruby")},
        {std::nullopt, QStringLiteral("data.unknownext"), std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // A missing name or path is printed as a dash, since an empty optional cannot be streamed
        // as text.
        EXPECT_EQ(inferMimeTypeFromPath(c.mimeType, c.name, c.path), c.expected)
            << c.name.value_or("-").toStdString() << " " << c.path.value_or("-").toStdString();
    }
}

TEST(InferMimeTypeFromPath, KnowsEveryExtensionOfTheTable)
{
    // Each extension of the table with its type; a typo in either column fails here.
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
    };
    // Guards the list above against a row being lost or added unnoticed. It counts only these
    // rows, so an extension added to the inference alone does not fail here and needs its own row.
    EXPECT_EQ(std::size(rows), 70u);
    for (const auto& row : rows) {
        // Only the name is given, without a type or a path, so the result rests on the extension
        // alone. The first row, for example, asks for "file.aac" and expects "audio/aac".
        const QString name = QStringLiteral("file.") + QString::fromLatin1(row[0]);
        EXPECT_EQ(inferMimeTypeFromPath(std::nullopt, name, std::nullopt), QString::fromLatin1(row[1]))
            << row[0];
    }
}

TEST(DropItemPreview, InfersTheTypeOfFilesOnlyAndPrintsIt)
{
    // No type is stored, only a name, so the text/plain expected below has to come from the txt
    // extension.
    DropItemPreview file{DropItemKind::file, std::nullopt, QStringLiteral("a.txt"), std::nullopt,
                         std::nullopt};
    EXPECT_EQ(file.mimeType(), QStringLiteral("text/plain"));
    // The printed type is the inferred one rather than the missing stored one, while the absent
    // path is printed as null.
    EXPECT_EQ(
        file.toString(),
        QStringLiteral(
            "DropItemPreview(kind: DropItemKind.file, name: a.txt, localPath: null, mimeType: text/plain)"));
    // The same name as above with another kind. An extension says nothing about the content of a
    // directory, so no type is inferred from it.
    DropItemPreview directory{DropItemKind::directory, std::nullopt, QStringLiteral("a.txt"), std::nullopt,
                              std::nullopt};
    EXPECT_EQ(directory.mimeType(), std::nullopt);
}
