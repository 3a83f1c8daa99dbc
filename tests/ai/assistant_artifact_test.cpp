/*
 * Checks how a chat reply turns into files to offer, and how picked files turn into message
 * content. One group feeds sources, hints and an endpoint to the artifact code and compares name,
 * kind and type; another passes whole replies to the collector, which applies the address rules to
 * what it finds. The Markdown tests look at the parsed tree by node index. The attachment tests go
 * the other way, from a name and bytes to a typed attachment and then to JSON. The cases are
 * mostly tables of input and expected result, and the tests share only constants and small
 * helpers.
 */
#include "features/ai/domain/assistant_artifact.h"
#include "features/ai/domain/assistant_attachment.h"
#include "features/ai/domain/markdown_tree.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace velk;

namespace {

// Which addresses a reply may use depends on the endpoint it came from, so the tests need both a
// public HTTPS service and a loopback one on plain HTTP with its own port.
const QUrl kCloud("https://api.example.com/v1/chat/completions");
const QUrl kLocal("http://127.0.0.1:11434/v1/chat/completions");

std::optional<AssistantArtifact> artifactFrom(const QString& source, AssistantArtifact::Hints hints = {},
                                              const QUrl& endpoint = kCloud)
{
    return AssistantArtifact::fromSource(source, hints, endpoint);
}

// Turns the exception into its message so that a refusal can be compared in one line. An empty
// result means the file was accepted; an exception of another type is not caught here and fails
// the test.
std::string attachmentFailure(const QString& name, const QByteArray& bytes)
{
    try {
        AssistantAttachment::fromFile(name, bytes);
    } catch (const AttachmentFormatError& error) {
        return error.what();
    }
    return {};
}

// An argument given as {} becomes an empty optional, meaning no hint, which differs from a hint
// holding an empty string.
AssistantArtifact::Hints hintsOf(std::optional<QString> name, std::optional<QString> mime = std::nullopt,
                                 std::optional<QString> type = std::nullopt, bool requireKnownType = false)
{
    AssistantArtifact::Hints hints;
    hints.name = std::move(name);
    hints.mimeType = std::move(mime);
    hints.type = std::move(type);
    hints.requireKnownType = requireKnownType;
    return hints;
}

} // namespace

TEST(AssistantArtifact, AcceptsOnlyAddressesTheReplyMayUse)
{
    const std::vector<std::tuple<const char*, QUrl, bool>> table{
        {"http://h.example/a.png", kCloud, false},
        {"https://h.example/a.png", kCloud, true},
        {"https://user:pw@h.example/a.png", kCloud, false},
        {"https://user@h.example/a.png", kCloud, false},
        {"http://127.0.0.1:11434/i.png", kLocal, true},
        {"http://127.0.0.1:8080/i.png", kLocal, false},
        {"http://[::1]:11434/i.png", kLocal, false},
        {"https://127.0.0.1:11434/i.png", kLocal, false},
        {"http://localhost/i.png", QUrl("http://localhost:80/v1"), true},
        {"file:///etc/passwd", kCloud, false},
        // Link-local addresses are the local network's, like the private ranges: never fetched for
        // a cloud service's reply.
        {"https://192.168.1.1/x.png", kCloud, false},
        {"https://169.254.169.254/x.png", kCloud, false},
        {"https://[fe80::1]/x.png", kCloud, false},
        {"https://[::ffff:169.254.169.254]/x.png", kCloud, false},
        {"http://169.254.10.1:11434/i.png", QUrl("http://169.254.10.1:11434/v1/chat/completions"), true},
    };
    for (const auto& [address, endpoint, valid] : table)
        EXPECT_EQ(AssistantArtifact::validRemote(QUrl(address), endpoint), valid) << address;
}

TEST(AssistantArtifact, NamesAndTypesFromHintsAddressesAndData)
{
    struct Case {
        QString source;
        AssistantArtifact::Hints hints;
        std::optional<QString> fileName; // none: refused
        AssistantArtifactKind kind = AssistantArtifactKind::file;
        std::optional<QString> mime;
    };
    const QString png = "data:image/png;base64,iVBORw0KGgo=";
    // A name hint wins over the address, but a missing extension is still added from the type:
    // "chart" with x.png gives chart.png. Separators become underscores and leading dots go, so
    // "../a/b?c" ends as "_a_b_c"; a name with nothing left falls back to "file", or "image.png"
    // for the PNG data. Windows device names get an underscore, judged without regard to case on
    // the part before the first dot: "Aux.tar.gz" is prefixed, "console.txt" and "com10" are not.
    const std::vector<Case> cases{
        {"https://h.example/r/report.pdf", {}, "report.pdf", AssistantArtifactKind::file, "application/pdf"},
        {"https://h.example/x.png", hintsOf("chart", {}, "image"), "chart.png", AssistantArtifactKind::image,
         "image/png"},
        {png, {}, "image.png", AssistantArtifactKind::image, "image/png"},
        {"data:text/plain,hi", {}, std::nullopt, AssistantArtifactKind::file, std::nullopt},
        {"data:image/png;base64,@@@", {}, std::nullopt, AssistantArtifactKind::file, std::nullopt},
        {"https://h.example/f", hintsOf("../a/b?c"), "_a_b_c", AssistantArtifactKind::file, std::nullopt},
        {"https://h.example/f.bin", hintsOf(". . ."), "file", AssistantArtifactKind::file, std::nullopt},
        {png, hintsOf(" .. "), "image.png", AssistantArtifactKind::image, "image/png"},
        {"https://h.example/f", hintsOf({}, "IMAGE/PNG; q=1"), "f.png", AssistantArtifactKind::image,
         "image/png"},
        {"https://h.example/about", hintsOf({}, {}, {}, true), std::nullopt, AssistantArtifactKind::file,
         std::nullopt},
        {"https://h.example/clip", hintsOf({}, {}, "output_video"), "clip", AssistantArtifactKind::video,
         std::nullopt},
        {"https://h.example/con.txt", {}, "_con.txt", AssistantArtifactKind::file, "text/plain"},
        {"https://h.example/x", hintsOf("LPT9"), "_LPT9", AssistantArtifactKind::file, std::nullopt},
        {"https://h.example/x", hintsOf("Aux.tar.gz"), "_Aux.tar.gz", AssistantArtifactKind::file,
         std::nullopt},
        {"https://h.example/x", hintsOf("console.txt"), "console.txt", AssistantArtifactKind::file,
         "text/plain"},
        {"https://h.example/x", hintsOf("com10"), "com10", AssistantArtifactKind::file, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto artifact = artifactFrom(c.source, c.hints);
        // Has to be fatal: past this line an artifact exists only if a name was expected, which
        // the dereference of c.fileName relies on.
        ASSERT_EQ(artifact.has_value(), c.fileName.has_value()) << c.source.toStdString();
        if (!artifact)
            continue;
        EXPECT_EQ(artifact->fileName, *c.fileName) << c.source.toStdString();
        EXPECT_EQ(artifact->kind, c.kind) << c.source.toStdString();
        EXPECT_EQ(artifact->mimeType, c.mime) << c.source.toStdString();
    }
}

TEST(AssistantArtifact, SaveNamesDropInvisibleCharactersAndFitIn255Bytes)
{
    const QString a = QString(u'a');
    const QString longStem = a.repeated(300);
    const QString han = QString(u'\u65E5').repeated(200);                // 3 bytes each
    const QString emoji = QString::fromUcs4(U"\U0001F600").repeated(70); // 4 bytes each
    // The limit counts UTF-8 bytes, extension included, and a cut never splits a character. With
    // ".txt" taking 4 bytes, 83 Han characters make 249 + 4 = 253, and one more would make 256.
    // For the emoji, left(124) counts UTF-16 units, so it keeps 62 emoji: 248 + 4 = 252. After
    // "a." the 300 letters are too long to be kept as an extension, so the name is simply cut at
    // 255. In the last row the stem may have 251 bytes, which would end in a dot, so it shrinks to
    // 250.
    const struct {
        QString hint;
        std::optional<QString> mime;
        QString fileName;
    } cases[] = {
        {u"re\u0085port.pdf"_qs, {}, u"report.pdf"_qs},
        {u"a\u200Bb\u202Ec\uFEFF\u00AD.txt"_qs, {}, u"abc.txt"_qs},
        {u"x"_qs + QString::fromUcs4(U"\U000E0001") + u"y.txt"_qs, {}, u"xy.txt"_qs},
        {u"a"_qs + QChar(0xD800) + u"b.txt"_qs, {}, u"ab.txt"_qs}, // a lone surrogate
        {u"a\u0001b"_qs, {}, u"a_b"_qs},                           // ASCII controls stay visible
        {u"\u200B\u2066"_qs, {}, u"file"_qs},
        {a.repeated(251) + u".pdf"_qs, {}, a.repeated(251) + u".pdf"_qs}, // exactly 255 bytes
        {longStem + u".pdf"_qs, {}, a.repeated(251) + u".pdf"_qs},
        {longStem, u"image/png"_qs, a.repeated(251) + u".png"_qs},
        {longStem, {}, a.repeated(255)},
        {han + u".txt"_qs, {}, han.left(83) + u".txt"_qs},
        {emoji + u".png"_qs, {}, emoji.left(124) + u".png"_qs},
        {u"a."_qs + QString(u'c').repeated(300), {}, u"a."_qs + QString(u'c').repeated(253)},
        {a.repeated(250) + u".....x.txt"_qs,
         {},
         a.repeated(250) + u".txt"_qs}, // the cut stem keeps no final dot
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint.toStdString());
        const auto artifact = artifactFrom(u"https://h.example/f"_qs, hintsOf(c.hint, c.mime));
        ASSERT_TRUE(artifact.has_value());
        EXPECT_EQ(artifact->fileName, c.fileName);
        // Measured in UTF-8 because QString::size() counts UTF-16 units and would let a long
        // non-Latin name pass.
        EXPECT_LE(artifact->fileName.toUtf8().size(), 255);
    }
}

TEST(AssistantArtifacts, CollectsPartsThenMarkdownOncePerAddressUpToTwenty)
{
    const JsonValue imagePart = JsonValue::object(
        {{"type", "image_url"}, {"image_url", JsonValue::object({{"url", "https://h.example/a.png"}})}});
    // Same address as imagePart under another name: the first one found keeps its place and name,
    // so "other" must not appear in the result.
    const JsonValue again = JsonValue::object({{"image", "https://h.example/a.png"}, {"name", "other"}});
    const JsonValue filePart = JsonValue::object(
        {{"type", "file"},
         {"file", JsonValue::object({{"file_data", "https://h.example/d"}, {"filename", "data.csv"}})}});
    // The "about" link is left out because nothing in it tells a file type, while the bare address
    // counts as a link. The image's alt text serves as its name, giving chart.png from x.png.
    const QString text =
        "See [the report](https://h.example/report.pdf), [about](https://h.example/about) and "
        "![chart](https://h.example/x.png). Bare https://h.example/raw.zip too.";
    // The number 42 is not an object and must be skipped without disturbing the parts around it.
    const auto artifacts =
        AssistantArtifacts::collect(text, {imagePart, again, filePart, JsonValue(42)}, kCloud);
    QStringList names;
    for (const auto& a : artifacts)
        names.append(a.fileName);
    EXPECT_EQ(names, (QStringList{"a.png", "data.csv", "report.pdf", "chart.png", "raw.zip"}));
    // The address ends in "d" with no extension, so the type has to come from the part's filename.
    EXPECT_EQ(artifacts[1].mimeType, "text/csv");

    // All 25 addresses differ, so only the cap shortens the list; it keeps the earliest, numbers 0
    // to 19.
    QString many;
    for (int i = 0; i < 25; ++i)
        many += QStringLiteral("![p](https://h.example/%1.png)\n").arg(i);
    const auto first20 = AssistantArtifacts::collect(many, {}, kCloud);
    ASSERT_EQ(first20.size(), 20);
    EXPECT_EQ(first20.back().uri.toString(), "https://h.example/19.png");
}

TEST(AssistantArtifacts, LeavesOutImagesOnTheLocalNetworkOfACloudReply)
{
    // The addresses are all HTTPS, so the scheme cannot be what excludes the first three; their
    // local hosts are.
    const auto artifacts = AssistantArtifacts::collect("![meta](https://169.254.169.254/x.png) "
                                                       "![lan](https://192.168.1.1/y.png) "
                                                       "![v6](https://[fe80::1]/z.png) "
                                                       "![ok](https://h.example/ok.png)",
                                                       {}, kCloud);
    ASSERT_EQ(artifacts.size(), 1);
    EXPECT_EQ(artifacts[0].uri.toString(), "https://h.example/ok.png");
}

TEST(MarkdownTree, KeepsLineBreaksImagesLinksAndNoHtml)
{
    const MarkdownTree tree =
        MarkdownTree::parse("one\ntwo  \nthree <b>x</b> &amp; &#65;\n\n![alt *x*](https://h/a.png \"T\") "
                            "[l](https://h/ \"t\")\n\n"
                            "| a | b |\n|---|--:|\n| 1 | 2 |\n\n```cpp\nint x;\n```\n- [x] done");
    QStringList names;
    // Text nodes print as "#", so one string pins both the tree's shape and its order.
    for (int index : tree.documentOrder())
        names.append(tree.node(index).isText() ? "#" : tree.node(index).name);
    // Two spaces before a newline give "br", a bare newline "softbr". The third line is a single
    // "#": its tags and entities make no nodes of their own. The image keeps its alt text as
    // children, and the task marker leaves only an attribute on "li".
    EXPECT_EQ(names.join(' '),
              "body p # softbr # br # p img # em # # a # table thead tr th # th # tbody tr td # "
              "td # pre # ul li #");
    const auto& first = tree.node(tree.root().children[0]);
    EXPECT_EQ(tree.plainText(tree.root().children[0]), "one\ntwo\nthree <b>x</b> & A");
    EXPECT_EQ(first.name, "p");
    // These checks run only for nodes that are found; the sequence compared above is what shows
    // that img, pre and li are there.
    for (int index : tree.documentOrder()) {
        const auto& node = tree.node(index);
        if (node.name == "img") {
            EXPECT_EQ(node.attribute("src"), "https://h/a.png");
            // The alt attribute is the flattened text of the image's children, without the
            // emphasis marks.
            EXPECT_EQ(node.attribute("alt"), "alt x");
            EXPECT_EQ(node.attribute("title"), "T");
        }
        if (node.name == "pre") {
            EXPECT_EQ(node.attribute("lang"), "cpp");
        }
        if (node.name == "li") {
            EXPECT_EQ(node.attribute("checked"), "true");
        }
    }
}

TEST(MarkdownTree, DeepNestingNeitherRecursesNorFails)
{
    // Each ">" opens another quote level, so work that used a stack frame per level could exhaust
    // the stack. The size check asks for just over 1000 nodes, not one per level.
    const MarkdownTree tree = MarkdownTree::parse(QString(20000, u'>') + " deep");
    EXPECT_GT(tree.size(), 1000);
    EXPECT_TRUE(tree.plainText(0).contains("deep"));
}

TEST(AssistantAttachment, ReadsFilesByExtensionAndContent)
{
    // Exactly 128 KiB, the largest text accepted; the same bytes plus one are refused below. The
    // letters are one byte each, so the decoded text has the same length.
    const QByteArray text(131'072, 'a');
    const auto notes = AssistantAttachment::fromFile("NOTES.TXT", text);
    EXPECT_EQ(notes.text->size(), 131'072);
    EXPECT_FALSE(notes.bytes.has_value());
    EXPECT_EQ(attachmentFailure("NOTES.TXT", text + "a"), "Unsupported attachment");
    EXPECT_EQ(AssistantAttachment::fromFile("main.cpp", "int x;").text, "int x;");
    // Without an extension even plain text is refused, and a .pdf name is not enough without the
    // PDF signature.
    EXPECT_EQ(attachmentFailure("Makefile", "all:"), "Unsupported attachment");
    EXPECT_EQ(attachmentFailure("doc.pdf", "not a pdf"), "Unsupported attachment");
    EXPECT_EQ(AssistantAttachment::fromFile("doc.pdf", "%PDF-1.7").mimeType, "application/pdf");
    // These bytes are not valid UTF-8. Only the fact of a refusal is checked, not its wording.
    EXPECT_FALSE(attachmentFailure("bad.md", "\xff\xfe").empty());

    // For images the leading bytes decide the type and the extension does not: a JPEG named
    // photo.png is sent as image/jpeg.
    const QByteArray jpeg("\xff\xd8\xff\xe0rest", 8);
    EXPECT_EQ(AssistantAttachment::fromFile("photo.png", jpeg).mimeType, "image/jpeg");
    const QByteArray pngHead("\x89PNG\r\n\x1a\n", 8);
    EXPECT_EQ(AssistantAttachment::fromFile("x.webp", pngHead).mimeType, "image/png");
    // RIFF is a container for several formats, so the tag at bytes 8 to 11 must read WEBP as well.
    EXPECT_EQ(attachmentFailure("x.webp", "RIFF0000WEBX"), "Unsupported image");
    EXPECT_EQ(AssistantAttachment::fromFile("x.webp", "RIFF0000WEBPVP8").mimeType, "image/webp");

    // Signature plus padding comes to exactly 8 MiB, the largest image accepted. The zeros after
    // the signature are no real picture, so the type is told without decoding one.
    QByteArray big = pngHead + QByteArray(8'388'608 - 8, 0);
    EXPECT_EQ(AssistantAttachment::image("big.png", big).mimeType, "image/png");
    EXPECT_EQ(attachmentFailure("big.png", big + '0'), "Image exceeds the attachment limit");
}

TEST(AssistantAttachment, BuildsTheMessageContent)
{
    const auto n = AssistantAttachment::fromFile("n.txt", "1");
    const auto m = AssistantAttachment::fromFile("m.csv", "a,b");
    // With text files only, the content is a plain string rather than a list of parts. Each file
    // is its name, a colon and its text, with an empty line between files and none in front when
    // the question is empty.
    EXPECT_EQ(AssistantAttachment::messageContent("", {n, m}), JsonValue("n.txt:\n1\n\nm.csv:\na,b"));

    const auto jpeg = AssistantAttachment::image("p.jpg", QByteArray("\xff\xd8\xff", 3));
    EXPECT_EQ(
        AssistantAttachment::messageContent("Q", {jpeg}).toCompactString(),
        R"([{"type":"text","text":"Q"},{"type":"image_url","image_url":{"url":"data:image/jpeg;base64,/9j/"}}])");
    // An empty question adds no empty text part, so the image stands alone.
    EXPECT_EQ(AssistantAttachment::messageContent("", {jpeg}).size(), 1);

    const auto pdf = AssistantAttachment::fromFile("r.pdf", "%PDF-");
    const auto mixed = AssistantAttachment::messageContent("Read", {n, pdf});
    // Text files join the question in the one text part, while the PDF becomes a part of its own
    // as a data address. Comparing the compact string also pins the order of parts and keys.
    EXPECT_EQ(
        mixed.toCompactString(),
        R"([{"type":"text","text":"Read\n\nn.txt:\n1"},{"type":"file","file":{"filename":"r.pdf","file_data":"data:application/pdf;base64,JVBERi0="}}])");
}
