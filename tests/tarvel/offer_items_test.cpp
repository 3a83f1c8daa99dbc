/*
 * Checks how channel messages become drop offers while a drag hovers, and drop items once it ends.
 * Both parsers take loosely typed maps and lists, so much here concerns which oddities are
 * skipped, which fall back to a default and which fail the whole message. Items are then read
 * through their byte streams and turned back into previews. A temporary folder supplies real
 * paths, since the kind of an item can depend on what is on disk.
 */
#include "tarvel/presentation/drop_channel_call.h"
#include "tarvel/presentation/drop_items.h"
#include "tarvel/presentation/drop_offer.h"

#include "drop_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velk::tarvel;
using namespace velk::tarvel::test;

namespace {

// Wrapping the list in a call keeps its commas inside parentheses; a bare braced list would be
// split into several arguments by EXPECT_EQ.
QList<DropOperation> ops(std::initializer_list<DropOperation> list)
{
    return QList<DropOperation>(list);
}

} // namespace

TEST(DropOfferFromMap, ReadsPreviewsOperationsAndCompleteness)
{
    // The smallest offer: one entry with only a name and an empty list of operations. The
    // assertions below pin the defaults, namely a file whose type comes from the extension, copy
    // as the operation, and a complete offer.
    const DropOffer files = DropOffer::fromMap(
        map({{"items", list({map({{"name", "a.txt"}})})}, {"allowedOperations", list({})}}));
    ASSERT_EQ(files.previews.size(), 1);
    EXPECT_EQ(files.previews[0].kind, DropItemKind::file);
    EXPECT_EQ(files.previews[0].name, QStringLiteral("a.txt"));
    EXPECT_EQ(files.previews[0].mimeType(), QStringLiteral("text/plain"));
    EXPECT_EQ(files.allowedOperations, ops({DropOperation::copy}));
    EXPECT_TRUE(files.isComplete);

    // The message names link before copy, yet copy is expected first, so the result has its own
    // order and does not keep the sender's.
    const DropOffer texts = DropOffer::fromMap(map({{"strings", list({map({{"value", "x"}})})},
                                                    {"allowedOperations", list({"link", "copy"})},
                                                    {"isComplete", false}}));
    ASSERT_EQ(texts.previews.size(), 1);
    EXPECT_EQ(texts.previews[0].kind, DropItemKind::string);
    EXPECT_EQ(texts.previews[0].value, QStringLiteral("x"));
    // The entry gives no type, and text without one counts as text/plain.
    EXPECT_EQ(texts.previews[0].mimeType(), QStringLiteral("text/plain"));
    EXPECT_EQ(texts.allowedOperations, ops({DropOperation::copy, DropOperation::link}));
    EXPECT_FALSE(texts.isComplete);
}

TEST(DropOfferFromMap, OperationsFilesFirstAndSkippedElements)
{
    // One offer with the operations and the number of previews it must give; the label is printed
    // when a case fails.
    struct Case {
        const char* what;
        EncodableValue offer;
        QList<DropOperation> operations;
        int previews;
    };
    // Copy is the fallback when no usable name remains: a bare string is not a list, and in {"x",
    // 3} one name is unknown and the other is no string. {"move", "teleport"} still holds one
    // known name, so it gives move alone, with no copy added. When both keys are present, the two
    // entries of "files" count and the one of "items" does not, giving 2 and not 3. In the last
    // case "a", 1 and "b" drop out, leaving one file and one text.
    const Case cases[] = {
        {"move and an unknown name", map({{"allowedOperations", list({"move", "teleport"})}}),
         ops({DropOperation::move}), 0},
        {"no list", map({{"allowedOperations", "copy"}}), ops({DropOperation::copy}), 0},
        {"only unknown names", map({{"allowedOperations", list({"x", 3})}}), ops({DropOperation::copy}), 0},
        {"files win over items", map({{"files", list({map({}), map({})})}, {"items", list({map({})})}}),
         ops({DropOperation::copy}), 2},
        {"non-map elements skipped",
         map({{"items", list({"a", 1, map({})})}, {"strings", list({"b", map({})})}}),
         ops({DropOperation::copy}), 2},
    };
    for (const Case& c : cases) {
        const DropOffer offer = DropOffer::fromMap(c.offer);
        EXPECT_EQ(offer.allowedOperations, c.operations) << c.what;
        EXPECT_EQ(offer.previews.size(), c.previews) << c.what;
    }
    // "strings" stands first in the message but its text must come last: two entries from "items"
    // at 0 and 1, then the text at 2.
    const DropOffer both = DropOffer::fromMap(map(
        {{"strings", list({map({{"value", "t"}, {"mimeType", "text/html"}})})},
         {"items", list({map({{"isDirectory", true}, {"path", "/x"}}), map({{"isDirectory", "yes"}})})}}));
    ASSERT_EQ(both.previews.size(), 3);
    EXPECT_EQ(both.previews[0].kind, DropItemKind::directory);
    // An offer may already carry a path, and the preview keeps it.
    EXPECT_EQ(both.previews[0].localPath, QStringLiteral("/x"));
    EXPECT_EQ(both.previews[1].kind, DropItemKind::file); // a non-boolean flag is no directory
    EXPECT_EQ(both.previews[2].kind, DropItemKind::string);
    EXPECT_EQ(both.previews[2].mimeType(), QStringLiteral("text/html"));
}

TEST(DropOfferFromMap, WrongTypesFailTheMessage)
{
    // Each offer has a single field of the wrong type. A list element of the wrong type is
    // skipped, but a wrong field inside a map fails the whole offer. "isDirectory" is the
    // exception, as the case above shows.
    const EncodableValue bad[] = {
        map({{"isComplete", "no"}}),
        map({{"items", list({map({{"name", 7}})})}}),
        map({{"items", list({map({{"path", true}})})}}),
        map({{"items", list({map({{"mimeType", list({})}})})}}),
        map({{"items", list({map({{"isPromised", "yes"}})})}}),
        map({{"items", list({map({{"fromPromise", 1}})})}}),
        map({{"strings", list({map({{"value", 3}})})}}),
        map({{"strings", list({map({{"value", "x"}, {"mimeType", 3}})})}}),
    };
    for (const EncodableValue& offer : bad)
        EXPECT_THROW(DropOffer::fromMap(offer), DropTypeError) << offer.debugString().toStdString();
    // A null counts as absent.
    EXPECT_TRUE(DropOffer::fromMap(map({{"isComplete", EncodableValue()}})).isComplete);
}

// Gives each test a fresh folder holding a directory "sub" and a file "f.csv", so that parsing can
// find out from the file system what a path is.
class DropItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so tests can rely on the
        // folder and its contents.
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
        ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));
        // Closed when it goes out of scope at the end of SetUp, before a test looks at the file.
        QFile csv(folder + QStringLiteral("/f.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("a,b\n");
    }

    // Owns the folder on disk and removes it with the fixture; the string below is just its path.
    QTemporaryDir dir;
    QString folder;
};

TEST_F(DropItemsTest, TextMapsAndPlainPathListsBecomeItems)
{
    // The entry has no "kind" and no path; a value with a type is enough to make it a text item.
    const DropItems html = parseDropItems(
        map({{"items", list({map({{"value", "hello"}, {"mimeType", "text/html"}})})}}), nullptr);
    ASSERT_EQ(html.size(), 1);
    const auto* textItem = dynamic_cast<const DropStringItem*>(html[0].get());
    ASSERT_NE(textItem, nullptr);
    EXPECT_EQ(textItem->value(), QStringLiteral("hello"));
    EXPECT_EQ(textItem->mimeType(), QStringLiteral("text/html"));

    // The message may also be a bare list of paths. The empty path is dropped, so three entries
    // give two items, and the file system decides that the first is a directory and the second a
    // file.
    const DropItems plain = parseDropItems(list({text(folder), text(folder + "/f.csv"), text("")}), nullptr);
    ASSERT_EQ(plain.size(), 2);
    const auto* directory = dynamic_cast<const DropDirectoryItem*>(plain[0].get());
    ASSERT_NE(directory, nullptr);
    // Without a name in the message, the last part of the path serves as one.
    EXPECT_EQ(directory->name(), QDir(folder).dirName());
    EXPECT_EQ(directory->localPath(), folder);
    EXPECT_TRUE(directory->isDirectory());
    const auto* file = dynamic_cast<const DropFileItem*>(plain[1].get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->mimeType(), QStringLiteral("text/csv"));
    EXPECT_EQ(file->name(), QStringLiteral("f.csv"));
    EXPECT_EQ(file->localPath(), folder + "/f.csv");
    EXPECT_FALSE(file->isDirectory());
}

TEST_F(DropItemsTest, MapsOfFilesDirectoriesAndTexts)
{
    // This file is never created. The boolean flag in its map settles that it is a file, and the
    // upper-case extension must still give the PDF type.
    const QString pdf = folder + QStringLiteral("/Scan.PDF");
    // Of the six entries in "items", the one with empty path and uri and the number 7 drop out,
    // leaving four. "files" is ignored because "items" is present. Of the three in "strings", only
    // the map with a value counts, which makes five in all.
    const DropItems items = parseDropItems(
        map({{"items",
              list({map({{"path", text(folder)}, {"isDirectory", "yes"}}),
                    map({{"path", text(pdf)}, {"isDirectory", false}}),
                    map({{"kind", "string"}, {"value", "plain"}}), map({{"path", ""}, {"uri", ""}}),
                    map({{"path", text(folder + "/sub")}, {"name", "Renamed"}, {"isPromised", true}}), 7})},
             {"files", list({text(folder + "/f.csv")})},
             {"strings", list({map({{"value", "tail"}}), map({{"mimeType", "text/plain"}}), "loose"})}}),
        nullptr);
    // "items" wins over "files"; texts come last; the empty map, the number and the loose entries are
    // skipped.
    ASSERT_EQ(items.size(), 5);
    EXPECT_NE(dynamic_cast<const DropDirectoryItem*>(items[0].get()), nullptr)
        << "a non-boolean flag asks the file system";
    const auto* scan = dynamic_cast<const DropFileItem*>(items[1].get());
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->name(), QStringLiteral("Scan.PDF"));
    EXPECT_EQ(scan->localPath(), pdf);
    EXPECT_EQ(scan->mimeType(), QStringLiteral("application/pdf"));
    const auto* plain = dynamic_cast<const DropStringItem*>(items[2].get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mimeType(), QStringLiteral("text/plain"));
    // This map has no directory flag, so the kind comes from the file system, while the given name
    // wins over "sub".
    const auto* renamed = dynamic_cast<const DropDirectoryItem*>(items[3].get());
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->name(), QStringLiteral("Renamed"));
    EXPECT_TRUE(renamed->isPromised());
    EXPECT_EQ(dynamic_cast<const DropStringItem*>(items[4].get())->value(), QStringLiteral("tail"));
}

TEST_F(DropItemsTest, ContentUrisAreFilesWithoutLocalPaths)
{
    // Three forms of content address: a map with the address alone, a map with every detail given,
    // and a bare string among the items. The string is recognised by its form and is not taken for
    // a file path.
    const DropItems items =
        parseDropItems(map({{"items", list({map({{"uri", "content://media/external/photo%201.png"}}),
                                            map({{"uri", "content://docs/tree/Folder"},
                                                 {"isDirectory", true},
                                                 {"name", "Folder"},
                                                 {"appleBookmark", EncodableValue(QByteArray("bm"))}}),
                                            text("content://docs/x/report.txt")})}}),
                       nullptr);
    ASSERT_EQ(items.size(), 3);
    const auto* photo = dynamic_cast<const DropFileItem*>(items[0].get());
    ASSERT_NE(photo, nullptr);
    // Its own path is empty; the derived path is that of the handle that reads it.
    EXPECT_EQ(photo->storedPath(), QString());
    EXPECT_EQ(photo->path(), QStringLiteral("content://media/external/photo%201.png"));
    EXPECT_EQ(photo->localPath(), std::nullopt);
    // The name is the last segment as it stands; the escape %20 is not turned into a space.
    EXPECT_EQ(photo->name(), QStringLiteral("photo%201.png"));
    EXPECT_EQ(photo->mimeType(), QStringLiteral("image/png"));
    EXPECT_FALSE(photo->isDirectory());
    const auto* folderItem = dynamic_cast<const DropDirectoryItem*>(items[1].get());
    ASSERT_NE(folderItem, nullptr);
    EXPECT_EQ(folderItem->path(), QStringLiteral("content://docs/tree/Folder"));
    EXPECT_EQ(folderItem->name(), QStringLiteral("Folder"));
    // A content address is reached through its provider, so there is no file path to offer, for
    // directories as well as files.
    EXPECT_EQ(folderItem->localPath(), std::nullopt);
    EXPECT_EQ(folderItem->appleBookmark(), QByteArray("bm"));
    const auto* report = dynamic_cast<const DropFileItem*>(items[2].get());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->name(), QStringLiteral("report.txt"));
    EXPECT_EQ(report->mimeType(), QStringLiteral("text/plain"));
    EXPECT_EQ(report->localPath(), std::nullopt);

    // Goes the other way, from finished items to previews, and keeps their order, kinds and names.
    const QList<DropItemPreview> previews = previewsFromDropItems(items);
    ASSERT_EQ(previews.size(), 3);
    EXPECT_EQ(previews[0].kind, DropItemKind::file);
    EXPECT_EQ(previews[0].mimeType(), QStringLiteral("image/png"));
    EXPECT_EQ(previews[1].kind, DropItemKind::directory);
    EXPECT_EQ(previews[1].name, QStringLiteral("Folder"));
}

TEST_F(DropItemsTest, WrongTypesFailTheDrop)
{
    // One wrong field fails the whole drop, even beside a valid path. A text entry in "items" that
    // declares its kind but has no value also fails, whereas a map without a value in "strings" is
    // merely skipped.
    const EncodableValue bad[] = {
        map({{"items", list({map({{"path", "/x"}, {"name", 7}})})}}),
        map({{"items", list({map({{"path", 3}})})}}),
        map({{"items", list({map({{"uri", false}})})}}),
        map({{"items", list({map({{"path", "/x"}, {"mimeType", 1}})})}}),
        map({{"items", list({map({{"path", "/x"}, {"isPromised", "no"}})})}}),
        map({{"items", list({map({{"kind", "string"}})})}}),
        map({{"items", list({map({{"kind", "string"}, {"value", "v"}, {"mimeType", 2}})})}}),
        map({{"strings", list({map({{"value", "v"}, {"mimeType", true}})})}}),
    };
    for (const EncodableValue& message : bad)
        EXPECT_THROW(parseDropItems(message, nullptr), DropTypeError) << message.debugString().toStdString();
    // Tolerant keys: a bookmark that is no bytes is dropped, "isContentUri" other than true is false.
    const DropItems lenient = parseDropItems(map({{"items", list({map({{"path", text(folder + "/f.csv")},
                                                                       {"appleBookmark", 5},
                                                                       {"isContentUri", "yes"}})})}}),
                                             nullptr);
    ASSERT_EQ(lenient.size(), 1);
    EXPECT_EQ(lenient[0]->appleBookmark(), std::nullopt);
    // The path is still local, so the "yes" was not taken as marking a content address.
    EXPECT_EQ(lenient[0]->localPath(), folder + "/f.csv");
}

TEST_F(DropItemsTest, LocalFilesAreReadLazilyAndExactly)
{
    QByteArray big(200000, 'x');
    // 31 and 251 share no factor, so the pattern repeats only every 251 bytes: byte 1 is 31 and
    // byte 9 is 279 - 251 = 28. Misplaced blocks show up in the comparison. The largest product is
    // about 6.2 million and fits an int.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 % 251);
    QFile file(folder + QStringLiteral("/big.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(big);
    // The object stays in scope during the read below, so it has to be closed by hand to get its
    // buffered bytes onto the disk.
    file.close();

    const DropItems items = parseDropItems(list({text(file.fileName())}), nullptr);
    ASSERT_EQ(items.size(), 1);
    // The optional tells a read that has not finished from one that gave no bytes.
    auto done = std::make_shared<std::optional<QByteArray>>();
    // State goes in as parameters, because captures would not outlive the temporary lambda. An
    // error in the read leaves the slot empty, and the wait below then fails.
    [](std::shared_ptr<const TarvelItem> item,
       std::shared_ptr<std::optional<QByteArray>> out) -> QCoro::Task<> {
        auto read = readAllDropBytes(item->openRead());
        *out = co_await read;
    }(items[0], done);
    ASSERT_TRUE(velk::test::waitUntil([done] { return done->has_value(); }));
    EXPECT_EQ(**done, big);

    // A file that is gone fails the stream with its path; opening alone does nothing.
    auto failure = std::make_shared<std::optional<QString>>();
    DropByteStream missing = TarvelItem::fileSystem(folder + QStringLiteral("/gone.bin"))->openRead();
    // The stream is moved into the coroutine's frame, where it lives as long as the pending read
    // does.
    [](DropByteStream stream, std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<> {
        // If the read does not throw, an empty string is stored, so the test fails on the missing
        // file name and not on a timeout.
        try {
            auto next = stream.next();
            co_await next;
            *out = QString();
        } catch (const std::exception& error) {
            *out = QString::fromUtf8(error.what());
        }
    }(std::move(missing), failure);
    ASSERT_TRUE(velk::test::waitUntil([failure] { return failure->has_value(); }));
    EXPECT_TRUE((*failure)->contains(QStringLiteral("gone.bin"))) << (*failure)->toStdString();
}

TEST(TarvelItemText, PrintsPathNameAndFlag)
{
    // The path does not exist: the name is taken from the path itself and the directory flag is
    // false.
    const auto item = TarvelItem::fileSystem(QStringLiteral("/nowhere/a.txt"));
    EXPECT_EQ(item->toString(),
              QStringLiteral("TarvelItem(path: /nowhere/a.txt, name: a.txt, isDirectory: false)"));
    const DropStringItem text(QStringLiteral("text/plain"), QStringLiteral("hi"));
    EXPECT_EQ(text.toString(), QStringLiteral("DropStringItem(mimeType: text/plain, value: hi)"));
    // A text has neither a name nor a place on disk; one is an empty string, the other an absent
    // value.
    EXPECT_EQ(text.name(), QString());
    EXPECT_EQ(text.localPath(), std::nullopt);
}
