/*
 * Checks how a model record is read, written, validated and turned into addresses, and how a list
 * of records keeps its default and survives a trip through a secure store. JSON enters through
 * readModel, while the other record cases start from settingsModel and change a field or two. The
 * store cases run each asynchronous load or save to its end with runTask and then look at either
 * the value or the error of the result. An in-memory store stands behind them, except in the last
 * case, which talks to the system keyring and needs a session bus.
 */
#include "features/ai/data/model_settings_store.h"
#include "features/ai/domain/model_record_error.h"
#include "platform/keychain_secure_store.h"

#include "support/in_memory_secure_store.h"
#include "support/run_task.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// The record passes valid() as it stands, so a case that changes a field can put the outcome down
// to that change. Fields not set here keep the defaults of CustomModel, such as a timeout of 90
// seconds and tools switched on.
CustomModel settingsModel(const QString& id,
                          const QString& endpoint = QStringLiteral("https://api.openai.com/v1"))
{
    CustomModel model;
    model.id = id;
    model.endpoint = endpoint;
    model.apiKey = QStringLiteral("sk-settings");
    model.name = QStringLiteral("gpt-5-mini");
    return model;
}

// The texts passed in are well-formed JSON, so a ModelRecordError comes from the shape of the
// record and not from parsing.
CustomModel readModel(const char* json)
{
    return CustomModel::fromJson(JsonValue::parseOrThrow(QString::fromUtf8(json)));
}

} // namespace

TEST(CustomModel, ReadsStoredObjectsWithTheirDefaults)
{
    const CustomModel local =
        readModel(R"({"id":"a","endpoint":"http://10.0.0.5:8080","apiKey":"","name":"llama"})");
    EXPECT_EQ(local.kind, ModelKind::local);
    EXPECT_EQ(local.timeoutSeconds, 90);
    EXPECT_TRUE(local.tools);
    EXPECT_FALSE(local.images);
    EXPECT_FALSE(local.customProtocol);
    // Absent parameters read as an empty object rather than null, while an absent limit stays
    // unset.
    EXPECT_EQ(local.requestParameters, JsonValue::object());
    EXPECT_FALSE(local.inputLimit.has_value());

    const CustomModel custom = readModel(
        R"({"id":"b","endpoint":"https://llm.example.org/x","apiKey":"k","name":"m","kind":"cloud",)"
        R"("customProtocol":true,"tools":null,"images":"yes","requestParameters":{"z":1,"a":[true]},"outputLimit":null})");
    // "cloud" names no kind, so the kind is derived.
    EXPECT_EQ(custom.kind, ModelKind::custom);
    // A flag that is not a boolean falls back to its default instead of failing the read: null
    // leaves tools true, and the text "yes" leaves images false.
    EXPECT_TRUE(custom.tools);
    EXPECT_FALSE(custom.images);
    // Parameter names keep the order of the stored text, z before a, and are not sorted.
    EXPECT_EQ(custom.requestParameters.keys(), (std::vector<QString>{"z", "a"}));

    // A stored kind that is known wins over the derived one. The same address without a kind gives
    // internet, as the second read shows.
    const CustomModel internet = readModel(
        R"({"id":"c","endpoint":"https://api.openai.com","apiKey":"k","name":"m","tools":false,"kind":"local"})");
    EXPECT_EQ(internet.kind, ModelKind::local);
    EXPECT_FALSE(internet.tools);
    EXPECT_EQ(readModel(R"({"id":"c","endpoint":"https://api.openai.com","apiKey":"k","name":"m"})").kind,
              ModelKind::internet);

    // Shapes a reader cannot take.
    for (const char* json :
         {R"({"id":"a","endpoint":"e","apiKey":""})", R"({"id":"a","endpoint":"e","apiKey":1,"name":"n"})",
          R"({"id":"a","endpoint":"e","apiKey":"","name":"n","timeoutSeconds":90.5})",
          R"({"id":"a","endpoint":"e","apiKey":"","name":"n","timeoutSeconds":"90"})",
          R"({"id":"a","endpoint":"e","apiKey":"","name":"n","inputLimit":1.0})",
          R"({"id":"a","endpoint":"e","apiKey":"","name":"n","requestParameters":[]})", R"([])"}) {
        // Required members and numbers are read strictly, unlike flags. A missing name, a numeric
        // key, a fractional or textual timeout and a list of parameters each throw. So does a
        // limit written as 1.0, although its value is whole.
        EXPECT_THROW(readModel(json), ModelRecordError) << json;
    }
}

TEST(CustomModel, WritesAllThirteenMembersInOrder)
{
    CustomModel model = settingsModel("id-1");
    // inputLimit stays unset, so the expected text shows one limit as null and the other as a
    // number: an unset member is still written.
    model.outputLimit = 4096;
    model.requestParameters = JsonValue::object({{"temperature", 0.5}});
    // The whole text is compared, so moving, renaming or dropping a member in toJson fails here
    // even if the record would still read back.
    EXPECT_EQ(
        model.toJson().toCompactString(),
        QStringLiteral(R"({"id":"id-1","endpoint":"https://api.openai.com/v1","apiKey":"sk-settings",)"
                       R"("name":"gpt-5-mini","kind":"internet","timeoutSeconds":90,"images":false,)"
                       R"("reasoning":false,"tools":true,"customProtocol":false,)"
                       R"("requestParameters":{"temperature":0.5},"inputLimit":null,"outputLimit":4096})"));
    EXPECT_EQ(CustomModel::fromJson(model.toJson()), model);
}

TEST(CustomModel, ValidityFollowsAddressKeyTimeoutNameParametersAndLimits)
{
    // The text in what is printed on failure, since every case shares the same assertion.
    struct Case {
        const char* what;
        std::function<void(CustomModel&)> change;
        bool valid;
    };
    // The unchanged first row is the control: if it failed, the rows expecting false would prove
    // nothing. The timeout rows pin both ends of an inclusive range, as 1 and 300 pass while 0 and
    // 301 fail. A limit may be unset, but 0 and -1 are refused. In a key, a tab passes while a
    // line feed or a carriage return does not.
    const std::vector<Case> cases{
        {"as made", [](CustomModel&) {}, true},
        {"plain http to a private host", [](CustomModel& m) { m.endpoint = "http://192.168.1.20:11434"; },
         true},
        {"plain http to a public host", [](CustomModel& m) { m.endpoint = "http://llm.example.org/v1"; },
         false},
        {"a query", [](CustomModel& m) { m.endpoint = "https://llm.example.org/v1?x=1"; }, false},
        {"an empty fragment", [](CustomModel& m) { m.endpoint = "https://llm.example.org/v1#"; }, false},
        {"user information", [](CustomModel& m) { m.endpoint = "https://user@llm.example.org/v1"; }, false},
        {"no scheme", [](CustomModel& m) { m.endpoint = "api.openai.com/v1"; }, false},
        {"a path the provider does not serve",
         [](CustomModel& m) { m.endpoint = "https://api.openai.com/v2"; }, false},
        {"a key with a tab", [](CustomModel& m) { m.apiKey = "sk\tx"; }, true},
        {"a key with a line feed", [](CustomModel& m) { m.apiKey = "sk\nx"; }, false},
        {"a key with a carriage return", [](CustomModel& m) { m.apiKey = "sk\rx"; }, false},
        {"timeout 0", [](CustomModel& m) { m.timeoutSeconds = 0; }, false},
        {"timeout 1", [](CustomModel& m) { m.timeoutSeconds = 1; }, true},
        {"timeout 300", [](CustomModel& m) { m.timeoutSeconds = 300; }, true},
        {"timeout 301", [](CustomModel& m) { m.timeoutSeconds = 301; }, false},
        {"a name of spaces", [](CustomModel& m) { m.name = "   "; }, false},
        {"input limit 0", [](CustomModel& m) { m.inputLimit = 0; }, false},
        {"output limit -1", [](CustomModel& m) { m.outputLimit = -1; }, false},
        {"tool_choice without exact path",
         [](CustomModel& m) {
             // Accepted here, while the next case refuses the same parameter once customProtocol
             // is set. The rule depends on the two together.
             m.requestParameters = JsonValue::object({{"tool_choice", "auto"}});
         },
         true},
        {"tool_choice with exact path",
         [](CustomModel& m) {
             m.customProtocol = true;
             m.requestParameters = JsonValue::object({{"tool_choice", "auto"}});
         },
         false},
        {"stream with exact path",
         [](CustomModel& m) {
             m.customProtocol = true;
             // stream comes second, after top_p, so a check of the first name alone would miss it.
             m.requestParameters = JsonValue::object({{"top_p", 1}, {"stream", true}});
         },
         false},
        {"an image model without a chat address",
         [](CustomModel& m) { m.endpoint = "https://api.openai.com/v1/images/generations"; }, true},
    };
    for (const Case& c : cases) {
        // A fresh model for each case keeps one change from leaking into the next.
        CustomModel model = settingsModel("m");
        c.change(model);
        EXPECT_EQ(model.valid(), c.valid) << c.what;
    }
}

TEST(CustomModel, DerivesModelListAndCompletionAddresses)
{
    // The trailing slash and the chat path are both taken off before the list path is added:
    // "/x/chat/completions/" becomes "/x" and then "/x/models".
    CustomModel exact = settingsModel("m", "https://llm.example.org/x/chat/completions/");
    exact.customProtocol = true;
    EXPECT_EQ(exact.modelsEndpoint(), QStringLiteral("https://llm.example.org/x/models"));
    // An exact path ending in "responses" does not have that chat ending, so no list address is
    // derived and the result is empty.
    exact.endpoint = "https://llm.example.org/x/responses";
    EXPECT_FALSE(exact.modelsEndpoint().has_value());
    EXPECT_EQ(settingsModel("m").modelsEndpoint(), QStringLiteral("https://api.openai.com/v1/models"));

    // Such a record is valid, yet it has neither a list address nor a chat address. Callers have
    // to ask generatesImages() before completionEndpoint(), which throws for it.
    const CustomModel image = settingsModel("m", "https://api.openai.com/v1/images/generations");
    EXPECT_TRUE(image.generatesImages());
    EXPECT_FALSE(image.modelsEndpoint().has_value());
    try {
        (void)image.completionEndpoint();
        // Without this line a call that returned normally would pass unnoticed, because the
        // message is only compared in the handler.
        ADD_FAILURE() << "an image model has no chat address";
    } catch (const ModelRecordError& error) {
        EXPECT_STREQ(error.what(), "A full model endpoint is required");
    }
    EXPECT_EQ(settingsModel("m").completionEndpoint(),
              QStringLiteral("https://api.openai.com/v1/chat/completions"));
}

TEST(ModelSettings, SettlesTheDefaultThroughUpsertAndRemove)
{
    const ModelSettings none;
    EXPECT_TRUE(none.models().isEmpty());
    EXPECT_FALSE(none.defaultId().has_value());
    EXPECT_FALSE(none.defaultModel().has_value());

    // A default id that no model carries falls back to the first model, so "zz" over a and b
    // settles on a. An id that is present, like "b" below, is kept.
    const ModelSettings unknown({settingsModel("a"), settingsModel("b")}, QStringLiteral("zz"));
    EXPECT_EQ(unknown.defaultId(), QStringLiteral("a"));
    EXPECT_EQ(ModelSettings({settingsModel("a"), settingsModel("b")}, QStringLiteral("b")).defaultId(),
              QStringLiteral("b"));

    // upsert returns new settings and leaves the object it is called on as it was. The first model
    // added to an empty list becomes the default, and adding b afterwards does not take that place
    // away.
    const ModelSettings first = none.upsert(settingsModel("a"));
    EXPECT_EQ(first.defaultId(), QStringLiteral("a"));
    const ModelSettings two = first.upsert(settingsModel("b"));
    EXPECT_EQ(two.models().size(), 2);
    EXPECT_EQ(two.defaultId(), QStringLiteral("a"));

    CustomModel renamed = settingsModel("b");
    renamed.name = "renamed";
    // Duplicate ids are kept by the constructor, which gives the list b, a, b.
    const ModelSettings shared =
        ModelSettings({settingsModel("b"), settingsModel("a"), settingsModel("b")}, "a");
    // upsert replaces every entry with the same id where it stands. Positions 0 and 2 take the new
    // name, position 1 is untouched, and nothing is appended.
    const ModelSettings replaced = shared.upsert(renamed);
    ASSERT_EQ(replaced.models().size(), 3);
    EXPECT_EQ(replaced.models()[0].name, "renamed");
    EXPECT_EQ(replaced.models()[1].name, "gpt-5-mini");
    EXPECT_EQ(replaced.models()[2].name, "renamed");

    // Removing the default model hands the default to one that remains. Removing the last model
    // leaves no default at all.
    const ModelSettings removed = two.withDefault("b").remove("b");
    EXPECT_EQ(removed.defaultId(), QStringLiteral("a"));
    EXPECT_FALSE(removed.remove("a").defaultId().has_value());
}

TEST(ModelSettingsStore, LoadsSavesAndDeletesThroughTheSecureStore)
{
    auto secure = std::make_shared<InMemorySecureStore>();
    // The case keeps its own pointer to the secure store, so it can look at the raw text behind
    // ModelSettingsStore.
    const ModelSettingsStore store(secure);

    // A missing key is not an error: it loads as empty settings.
    const auto empty = runTask(store.load());
    ASSERT_FALSE(empty.error) << errorMessage(empty.error);
    EXPECT_TRUE(empty.value->models().isEmpty());
    EXPECT_FALSE(empty.value->defaultId().has_value());

    const ModelSettings settings({settingsModel("a"), settingsModel("b")}, QStringLiteral("b"));
    ASSERT_FALSE(runTask(store.save(settings)).error);
    const auto stored = secure->value(ModelSettingsStore::key);
    ASSERT_TRUE(stored.has_value());
    // The start and the end pin the outer layout, models before defaultId, without repeating the
    // members of each record.
    EXPECT_TRUE(stored->startsWith(R"({"models":[{"id":"a",)"));
    EXPECT_TRUE(stored->endsWith(R"(],"defaultId":"b"})"));
    const auto loaded = runTask(store.load());
    ASSERT_FALSE(loaded.error);
    EXPECT_EQ(*loaded.value, settings);

    // Empty settings delete the key rather than store an empty list.
    ASSERT_FALSE(runTask(store.save(ModelSettings())).error);
    EXPECT_FALSE(secure->contains(ModelSettingsStore::key));
}

TEST(ModelSettingsStore, ReadsStoredDefaultsAndFailsOnUnreadableValuesWithoutTouchingThem)
{
    auto secure = std::make_shared<InMemorySecureStore>();
    const ModelSettingsStore store(secure);
    const QString model = R"({"id":"a","endpoint":"https://api.openai.com","apiKey":"k","name":"m"})";
    // A null default, an id that names no model and an absent member all settle on the first model
    // without an error.
    for (const QString& text :
         {"{\"models\":[" + model + "],\"defaultId\":null}",
          "{\"models\":[" + model + "],\"defaultId\":\"gone\"}", "{\"models\":[" + model + "]}"}) {
        secure->put(ModelSettingsStore::key, text);
        const auto loaded = runTask(store.load());
        ASSERT_FALSE(loaded.error) << errorMessage(loaded.error);
        EXPECT_EQ(loaded.value->defaultId(), QStringLiteral("a")) << text.toStdString();
    }

    // One incomplete record fails the whole load and is not skipped. This is also the only text in
    // the list that holds the address looked for in the message below.
    const QString missingName =
        R"({"models":[{"id":"a","endpoint":"https://x.org","apiKey":"k"}],"defaultId":"a"})";
    for (const QString& text : {QString("not json"), QString("[]"), QString(R"({"defaultId":"a"})"),
                                missingName, QString(R"({"models":[],"defaultId":3})")}) {
        secure->put(ModelSettingsStore::key, text);
        const auto loaded = runTask(store.load());
        EXPECT_TRUE(raised<ModelRecordError>(loaded.error)) << text.toStdString();
        // The message never repeats the stored text.
        EXPECT_EQ(QString::fromStdString(errorMessage(loaded.error)).indexOf("https://x.org"), -1);
        // The unreadable value stays in place, so a failed load loses nothing of what was stored.
        EXPECT_EQ(secure->value(ModelSettingsStore::key), text);
    }
    // put does not count as a write: it has been called eight times by now, three in the first
    // loop and five in the second. Zero therefore means that no load repaired or rewrote the
    // stored text.
    EXPECT_EQ(secure->writeCount(), 0);

    // An invalid model is loaded as it is.
    secure->put(
        ModelSettingsStore::key,
        R"({"models":[{"id":"a","endpoint":"http://llm.example.org","apiKey":"k","name":"m"}],"defaultId":"a"})");
    const auto invalid = runTask(store.load());
    ASSERT_FALSE(invalid.error);
    // Plain http to a public host makes the model invalid, but load does not judge that. Validity
    // is enforced when saving.
    EXPECT_FALSE(invalid.value->models().first().valid());
}

TEST(ModelSettingsStore, RefusesToSaveAnInvalidModelAndPassesKeyringFailuresOn)
{
    auto secure = std::make_shared<InMemorySecureStore>();
    const ModelSettingsStore store(secure);
    // A marker rather than a settings document; a refused save has to leave it exactly as it is.
    secure->put(ModelSettingsStore::key, "previous");
    CustomModel invalid = settingsModel("b");
    invalid.timeoutSeconds = 0;
    // One invalid model refuses the whole list, even behind a valid one, and the refusal comes
    // before anything is written.
    const auto saved = runTask(store.save(ModelSettings({settingsModel("a"), invalid})));
    ASSERT_TRUE(raised<ModelRecordError>(saved.error));
    EXPECT_EQ(errorMessage(saved.error), "Invalid model configuration");
    EXPECT_EQ(secure->writeCount(), 0);
    EXPECT_EQ(secure->value(ModelSettingsStore::key), QStringLiteral("previous"));

    // From here the secure store itself fails, and its error must arrive as SecureStoreError, not
    // turned into a ModelRecordError. Saving empty settings is tried as well because it deletes
    // the key instead of writing it.
    secure->setAllFail(SecureStoreFailure::unavailable);
    EXPECT_TRUE(raised<SecureStoreError>(runTask(store.load()).error));
    EXPECT_TRUE(raised<SecureStoreError>(runTask(store.save(ModelSettings({settingsModel("a")}))).error));
    EXPECT_TRUE(raised<SecureStoreError>(runTask(store.save(ModelSettings())).error));
    EXPECT_EQ(secure->value(ModelSettingsStore::key), QStringLiteral("previous"));
}

// CTest runs this program on a private session bus with an unlocked keyring
// (tests/support/with_session_keyring.sh).
TEST(ModelSettingsStore, RoundTripsThroughTheSystemKeyring)
{
    // Without a bus there is no keyring to reach, so the case is skipped instead of failing for a
    // reason outside the code.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs a session bus with a keyring (CTest runs it on one)";
    // Its own service, never the application's entries.
    const auto keyring = std::make_shared<KeychainSecureStore>(
        QStringLiteral("velk-test-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    // The random part of the service name keeps this run apart from entries left by an earlier or
    // parallel one.
    const ModelSettingsStore store(keyring);
    CustomModel model = settingsModel("a");
    // Cyrillic letters and an emoji take two and four bytes each in UTF-8, so a lossy conversion
    // on the way to the keyring would break the comparison below.
    model.apiKey = QStringLiteral("sk-тест-🔑");
    model.requestParameters = JsonValue::object({{"temperature", 0.25}});
    const ModelSettings settings({model, settingsModel("b")}, QStringLiteral("b"));

    const auto saved = runTask(store.save(settings));
    ASSERT_FALSE(saved.error) << errorMessage(saved.error);
    const auto loaded = runTask(store.load());
    ASSERT_FALSE(loaded.error) << errorMessage(loaded.error);
    EXPECT_EQ(*loaded.value, settings);
    // Saving empty settings also cleans up, as it deletes the entry from the real keyring. The
    // load that follows must then find nothing.
    ASSERT_FALSE(runTask(store.save(ModelSettings())).error);
    const auto cleared = runTask(store.load());
    ASSERT_FALSE(cleared.error);
    EXPECT_TRUE(cleared.value->models().isEmpty());
}
