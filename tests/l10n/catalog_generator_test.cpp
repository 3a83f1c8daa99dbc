/*
 * Runs the Python catalog generator as a separate process and judges it by its exit code and error
 * text. Most tests write a small set of catalog files into a temporary folder; others use the
 * repository's own catalog, either in place or as an altered copy. Together they show which
 * catalogs are accepted, which are refused and with what message. Two tests depend on the real
 * catalog's contents, so edits to its texts can require changes here.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace velk {
namespace {

// Runs the catalog generator over a folder of catalog files, as the build does.
class CatalogGeneratorTest : public ::testing::Test {
protected:
    struct Result {
        int exitCode;
        QString errors;
    };

    // Both temporary folders are deleted on return, so only the exit code and the errors outlive
    // the call. A test that needs the generated files must own its output folder and call runIn.
    Result run(const std::map<QString, QByteArray>& files)
    {
        QTemporaryDir source;
        QTemporaryDir out;
        for (const auto& [name, content] : files) {
            QFile file(source.filePath(name));
            // ASSERT_TRUE can't be used here, since it returns without a value and this method
            // returns a Result.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // The file is closed and flushed when it leaves scope at the end of each pass, before
            // the generator starts reading.
            file.write(content);
        }
        return runIn(source.path(), out.path());
    }

    Result runIn(const QString& source, const QString& out)
    {
        QProcess process;
        // -B: the generator's imports must not leave __pycache__ in the source tree.
        process.start(python(),
                      {QStringLiteral("-B"), QStringLiteral(VELK_SOURCE_DIR "/app/l10n/gen_catalog.py"),
                       "--source", source, "--out", out});
        // As long as the generator runs, however busy the machine (CTest's timeout ends a hang).
        EXPECT_TRUE(process.waitForFinished(-1));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

    // The system interpreter when there is one: version-manager shims on PATH take seconds to start.
    static QString python()
    {
        // Looked up once per test process, then reused by every run.
        static const QString path = [] {
            const QString system = QStandardPaths::findExecutable("python3", {"/usr/bin", "/usr/local/bin"});
            // The bare name leaves the search to PATH.
            return system.isEmpty() ? QStringLiteral("python3") : system;
        }();
        return path;
    }

    // The template the small cases build on: a plain text, a plural with its count, a message with
    // three arguments, and a text whose braces are literal. "{1}" and "{ }" aren't placeholders,
    // and "help" declares an argument that its text never uses, which the generator must accept.
    static constexpr const char* kEnglish = R"({
  "title": "Velk",
  "devices": {"one": "1 device found", "other": "{count} devices found"},
  "@devices": {"args": [{"name": "count", "type": "int"}]},
  "issueAt": "Line {line}, column {column} · {message}",
  "@issueAt": {"args": [{"name": "line", "type": "int"}, {"name": "column", "type": "int"},
                        {"name": "message", "type": "String"}]},
  "help": "Up to 50 sites {1} are saved { }.",
  "@help": {"args": [{"name": "limit", "type": "int"}]}
})";
};

TEST_F(CatalogGeneratorTest, TheRepositoryCatalogGenerates)
{
    QTemporaryDir out;
    const Result result = runIn(QStringLiteral(VELK_SOURCE_DIR "/app/l10n"), out.path());
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath("app_localizations_data.cpp")));
    // 815 accessors: 779 plain texts and 36 messages.
    QFile members(out.filePath("app_localizations_members.inc"));
    ASSERT_TRUE(members.open(QIODevice::ReadOnly));
    int plain = 0;
    int messages = 0;
    // A declaration with an empty parameter list is a plain text, and any other accessor takes
    // arguments and counts as a message. For example, "QString title() const;" is plain and
    // "QString issueAt(int line) const;" is a message.
    for (const QByteArray& line : members.readAll().split('\n')) {
        if (line.startsWith("QString ") && line.contains("() const"))
            ++plain;
        else if (line.startsWith("QString "))
            ++messages;
    }
    // Adding or removing a key in the repository catalog changes these totals, so update them
    // together with it.
    EXPECT_EQ(plain, 779);
    EXPECT_EQ(messages, 36);
}

TEST_F(CatalogGeneratorTest, TheChecksHoldTheRandomCategoryEqualToDiscoveryInPartialLocales)
{
    // Each case makes one replacement in one locale file. An empty "to" deletes the whole entry,
    // so the second case leaves Japanese without its own text for the key.
    const struct {
        const char* name;
        const char* locale;
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"a different word", "de", "\"toolCategoryRandom\": \"Zufällig\"",
         "\"toolCategoryRandom\": \"Zufall\"",
         "de: toolCategoryRandom and discoveryRandom must be the same text"},
        {"left in English", "ja", "  \"toolCategoryRandom\": \"ランダム\",\n", "",
         "ja: 1 key(s) without a text of their own, first: toolCategoryRandom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir source;
        QTemporaryDir out;
        const QDir repository(QStringLiteral(VELK_SOURCE_DIR "/app/l10n"));
        // The Python files are copied too, because the translation checks are read from the source
        // folder, next to the catalogs.
        for (const QString& name : repository.entryList({"*.json", "*.py"}, QDir::Files)) {
            QFile in(repository.filePath(name));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            QByteArray content = in.readAll();
            if (name == QString::fromUtf8(c.locale) + ".json") {
                // If the repository text is reworded, the replacement would do nothing and the
                // case would run on an unaltered catalog. This stops with a clear failure instead.
                ASSERT_TRUE(content.contains(c.from));
                content.replace(c.from, c.to);
            }
            QFile copy(source.filePath(name));
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write(content);
        }
        const Result result = runIn(source.path(), out.path());
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.errors.contains(QString::fromUtf8(c.message))) << result.errors.toStdString();
    }
}

TEST_F(CatalogGeneratorTest, AcceptsMissingLocaleFilesAndLiteralBraces)
{
    // German leaves out "devices" and "help", and the other locales have no file at all; both are
    // allowed. Simplified Chinese must have every key, but may give a plural as one text without
    // forms.
    const Result result = run({
        {"en.json", kEnglish},
        {"de.json", R"({"title": "Velk", "issueAt": "Zeile {line}, Spalte {column} · {message}"})"},
        {"zh.json", R"({"title": "Velk 岚栖", "devices": "找到 {count} 台设备",
                        "issueAt": "第 {line} 行第 {column} 列 · {message}", "help": "最多 50 个"})"},
    });
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
}

TEST_F(CatalogGeneratorTest, RejectsInconsistentCatalogs)
{
    // Each case should break a single rule, so that its message can't come from another check.
    // "Missing argument", for instance, drops only {column} from the French text. In "translation
    // check", the function is handed just the English catalog, hence the count in "de lacks 1".
    const struct {
        const char* name;
        std::map<QString, QByteArray> files;
        // A fragment of the error text, so the words around it may change freely.
        const char* message;
    } cases[] = {
        {"malformed locale file",
         {{"en.json", kEnglish}, {"fr.json", R"({"title": "Velk",)"}},
         "malformed JSON"},
        {"unknown key",
         {{"en.json", kEnglish}, {"fr.json", R"({"titel": "Velk"})"}},
         "unknown key \"titel\""},
        {"missing argument",
         {{"en.json", kEnglish}, {"fr.json", R"({"issueAt": "Ligne {line} · {message}"})"}},
         "where English uses"},
        {"undeclared argument",
         {{"en.json", kEnglish}, {"fr.json", R"({"issueAt": "Ligne {line}, {col} {column} · {message}"})"}},
         "unknown argument"},
        {"forms on a plain message",
         {{"en.json", kEnglish}, {"fr.json", R"({"issueAt": {"one": "a", "other": "b"}})"}},
         "only plural messages"},
        {"metadata in a locale file",
         {{"en.json", kEnglish}, {"fr.json", R"({"@title": {}})"}},
         "no metadata"},
        {"incomplete Simplified Chinese",
         {{"en.json", kEnglish}, {"zh.json", R"({"title": "Velk"})"}},
         "missing"},
        {"duplicate key", {{"en.json", R"({"title": "a", "title": "b"})"}}, "appears twice"},
        {"empty text", {{"en.json", kEnglish}, {"de.json", R"({"title": ""})"}}, "empty"},
        {"plural without count",
         {{"en.json",
           R"({"n": {"one": "1", "other": "{x}"}, "@n": {"args": [{"name": "x", "type": "int"}]}})"}},
         "\"count\""},
        {"undeclared English placeholder",
         {{"en.json", R"({"n": "Near {place}", "@n": {"args": [{"name": "city", "type": "String"}]}})"}},
         "undeclared"},
        {"unknown argument type",
         {{"en.json", R"({"n": "{x}", "@n": {"args": [{"name": "x", "type": "DateTime"}]}})"}},
         "unknown type"},
        {"stray metadata", {{"en.json", R"({"a": "b", "@c": {"args": []}})"}}, "belongs to no key"},
        {"reserved key name", {{"en.json", R"({"localeTag": "x"})"}}, "not a usable key name"},
        {"not a catalog locale", {{"en.json", kEnglish}, {"fi.json", "{}"}}, "not a catalog locale"},
        {"translation check",
         {{"en.json", kEnglish},
          {"translation_checks.py", "def check(catalogs):\n    return ['de lacks ' + str(len(catalogs))]\n"}},
         "de lacks 1"},
        {"translation check that raises",
         {{"en.json", kEnglish},
          {"translation_checks.py", "def check(catalogs):\n    raise ValueError('zh short')\n"}},
         "ValueError: zh short"},
        {"no template", {{"de.json", R"({"title": "Velk"})"}}, "en.json: cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.files);
        EXPECT_NE(result.exitCode, 0);
        // The exit code alone would also pass for an unrelated failure, such as a crash of the
        // script. The message shows that the intended check refused the catalog.
        EXPECT_TRUE(result.errors.contains(QString::fromUtf8(c.message))) << result.errors.toStdString();
    }
}

} // namespace
} // namespace velk
