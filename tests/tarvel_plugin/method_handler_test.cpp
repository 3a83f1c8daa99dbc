/*
 * Sends method calls from the application end of an in-process channel to a TarvelPlugin at the
 * platform end and checks the replies. The plugin gets a scripted dialog runner, so no window
 * opens: the test fixes the answer beforehand and reads the recorded requests afterwards. A call
 * travels from the app channel through the hub to the plugin, on to the runner if a dialog is
 * needed, and back as a MethodReply. The last test leaves out the channel and checks the file type
 * filter functions directly.
 */
#include "engine/method_channel.h"
#include "tarvel_plugin/encodable_map.h"
#include "tarvel_plugin/tarvel_plugin.h"

#include "support/test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace velk::engine;
using namespace velk::tarvel;
using velk::test::map;

namespace {

// Answers dialogs the way the test says and remembers what was asked.
class ScriptedDialogs : public DialogRunner {
public:
    explicit ScriptedDialogs(DialogOutcome answer) : m_answer(std::move(answer)) {}
    // Calls done before returning, with the same answer for each request, so one script serves a
    // test that opens several dialogs.
    void run(const DialogRequest& request, QWidget*, std::function<void(DialogOutcome)> done) override
    {
        // Stored before done runs, so the request is already on record by the time the answer
        // travels on.
        requests.push_back(request);
        done(m_answer);
    }
    std::vector<DialogRequest> requests;

private:
    DialogOutcome m_answer;
};

// The channel handler holds a pointer to this object, so a Harness has to stay where it was
// constructed.
struct Harness {
    explicit Harness(DialogOutcome answer)
    {
        auto runner = std::make_unique<ScriptedDialogs>(std::move(answer));
        // Taken before runner is moved into the plugin, which leaves the local pointer null. From
        // then on the plugin owns the dialogs, and this pointer only observes them.
        dialogs = runner.get();
        auto channel = std::make_shared<MethodChannel>(hub.platform(), kDropChannel);
        plugin = std::make_unique<TarvelPlugin>(nullptr, channel, std::move(runner));
        // Set after plugin is assigned, because the lambda dereferences it on each call.
        channel->setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            plugin->handleCall(call, std::move(result));
        });
    }

    MethodReply call(const QString& method, const EncodableValue& arguments = {})
    {
        std::optional<MethodReply> reply;
        app.invokeMethod(method, arguments, [&](const MethodReply& r) { reply = r; });
        // ASSERT_TRUE works only in functions that return void. A missing reply is recorded as a
        // failure here, and the fallback below lets the caller go on with an error value.
        EXPECT_TRUE(velk::test::waitUntil([&] { return reply.has_value(); }));
        return reply.value_or(MethodReply::error("no_reply"));
    }

    // Declared first because app is initialised from it; members are destroyed in reverse, so the
    // hub also outlives app and plugin.
    MessengerHub hub;
    MethodChannel app{hub.application(), kDropChannel};
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<TarvelPlugin> plugin;
};

DialogOutcome cancelled()
{
    return {};
}
// The filter is the index that getSaveLocation reports as activeFilterIndex; without one the reply
// carries null there.
DialogOutcome chose(QStringList paths, std::optional<int> filter = std::nullopt)
{
    return {true, std::move(paths), filter};
}

} // namespace

TEST(TarvelMethods, SecureAccessCallsAndUnknownNames)
{
    Harness h(cancelled());
    auto start = h.call("startAccessingSecurityScopedResource", EncodableValue("ignored"));
    EXPECT_EQ(start.kind, MethodReply::Kind::Success);
    EXPECT_EQ(start.value, EncodableValue(false));
    auto stop = h.call("stopAccessingSecurityScopedResource");
    EXPECT_EQ(stop.value, EncodableValue(true));
    // Names are matched by case: OpenFile is unknown although openFile is a method.
    for (const char* name : {"releaseDropSession", "openContentStream", "readContentUri", "OpenFile", ""})
        EXPECT_EQ(h.call(name).kind, MethodReply::Kind::NotImplemented) << name;
    EXPECT_TRUE(h.dialogs->requests.empty());
}

// Closing a dialog is a success, not an error. Methods that return several paths answer with an
// empty list, the others with null.
TEST(TarvelMethods, CancellingAnswersEmptyListOrNull)
{
    Harness h(cancelled());
    struct Case {
        const char* method;
        EncodableValue expected;
    };
    const Case cases[] = {
        {"openFile", {}},         {"openFiles", EncodableList{}},
        {"getDirectoryPath", {}}, {"getDirectoryPaths", EncodableList{}},
        {"getSaveLocation", {}},
    };
    for (const auto& c : cases) {
        const auto reply = h.call(c.method);
        EXPECT_EQ(reply.kind, MethodReply::Kind::Success) << c.method;
        EXPECT_EQ(reply.value, c.expected) << c.method;
    }
}

TEST(TarvelMethods, ChosenPathsAndSaveLocation)
{
    {
        Harness h(chose({"/tmp/a", "", "/tmp/b"}));
        EXPECT_EQ(h.call("openFiles").value,
                  EncodableValue(EncodableList{EncodableValue("/tmp/a"), EncodableValue("/tmp/b")}));
    }
    {
        Harness h(chose({"/tmp/a"}));
        EXPECT_EQ(h.call("openFile").value, EncodableValue("/tmp/a"));
    }
    {
        Harness h(chose({"/tmp/out.png"}, 1));
        EXPECT_EQ(h.call("getSaveLocation").value,
                  map({{"path", "/tmp/out.png"}, {"activeFilterIndex", std::int32_t(1)}}));
    }
    {
        // Without a filter the key stays in the map with a null value; it is not left out.
        Harness h(chose({"/tmp/out.png"}));
        EXPECT_EQ(h.call("getSaveLocation").value,
                  map({{"path", "/tmp/out.png"}, {"activeFilterIndex", {}}}));
    }
    {
        Harness h(chose({""}));
        EXPECT_TRUE(h.call("openFile").value.isNull());
    }
}

TEST(TarvelMethods, DialogOptionsAreReadFromTheArgumentsMap)
{
    // The answer does not matter here, since the checks look at the recorded requests.
    Harness h(cancelled());
    const EncodableValue groups =
        EncodableList{map({{"label", "Images"}, {"extensions", EncodableList{EncodableValue("png")}}})};
    h.call("openFiles", map({{"acceptedTypeGroups", groups},
                             {"initialDirectory", "/tmp"},
                             {"confirmButtonText", "Attach"},
                             {"suggestedName", std::int32_t(3)}}));
    h.call("getDirectoryPath", map({{"acceptedTypeGroups", groups}}));
    // Arguments that are not a map do not stop the call: the dialog is still requested, as the
    // third entry shows.
    h.call("openFile", EncodableValue("not a map"));
    // ASSERT, because the lines below index the list.
    ASSERT_EQ(h.dialogs->requests.size(), 3u);
    const auto& files = h.dialogs->requests[0];
    EXPECT_EQ(files.kind, DialogRequest::Kind::OpenFiles);
    EXPECT_EQ(files.initialDirectory, "/tmp");
    EXPECT_EQ(files.confirmButtonText, "Attach");
    EXPECT_EQ(files.suggestedName, QString()); // wrong type counts as absent
    EXPECT_EQ(files.filters, (QList<FileTypeFilter>{{"Images", "*.png"}}));
    EXPECT_TRUE(h.dialogs->requests[1].filters.isEmpty()); // folder pickers ignore file types
    EXPECT_EQ(h.dialogs->requests[2].kind, DialogRequest::Kind::OpenFile);
}

TEST(TarvelFileTypes, FilterRules)
{
    // The label is an EncodableValue and not a string, so that a case can pass a number.
    auto group = [](EncodableValue label, EncodableList extensions) {
        return map({{"label", label}, {"extensions", EncodableValue(std::move(extensions))}});
    };
    struct Case {
        const char* name;
        EncodableValue groups;
        QList<FileTypeFilter> expected;
    };
    // In the third case the numeric label falls back to Files, ".." has nothing left once its dots
    // are gone, true is not text, and "..md" becomes *.md. A group left without extensions matches
    // everything through *.*.
    const Case cases[] = {
        {"mixed extension forms",
         EncodableList{
             group("Images", {EncodableValue("png"), EncodableValue(".jpg"), EncodableValue("*.gif")})},
         {{"Images", "*.png;*.jpg;*.gif"}}},
        {"empty label and no extensions", EncodableList{group("", {})}, {{"Files", "*.*"}}},
        {"dots only and wrong types",
         EncodableList{
             group(std::int32_t(1), {EncodableValue(".."), EncodableValue(true), EncodableValue("..md")})},
         {{"Files", "*.md"}}},
        {"a bare '*.' keeps nothing", EncodableList{group("X", {EncodableValue("*.")})}, {{"X", "*.*"}}},
        {"non-map elements are skipped",
         EncodableList{EncodableValue("x"), group("Text", {EncodableValue("txt")})},
         {{"Text", "*.txt"}}},
        {"not a list", EncodableValue("png"), {}},
        {"empty list", EncodableList{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileTypeFilters(map({{"acceptedTypeGroups", c.groups}})), c.expected) << c.name;
    // Qt separates patterns by spaces, so the semicolons go. The catch-all *.* turns into a plain
    // *, which also matches names without a dot.
    EXPECT_EQ(qtNameFilter({"Images", "*.png;*.jpg"}), "Images (*.png *.jpg)");
    EXPECT_EQ(qtNameFilter({"Files", "*.*"}), "Files (*)");
}
