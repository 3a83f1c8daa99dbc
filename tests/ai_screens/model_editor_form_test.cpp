/*
 * Checks the rules behind the model editor without any widget. Text as typed sits in the string
 * fields of ModelEditorFields, the validate methods answer with an optional error, and draft()
 * turns the same text into a CustomModel. A form starts from initial(), either blank for a kind or
 * filled from an existing model, and applyPreset() then replaces the address and, depending on
 * what stood there before, the name and the key. Trimming, number conversion and the added scheme
 * are therefore looked for in the draft and not in the fields.
 */
#include "features/ai/presentation/model_editor_form.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// The tests start from this filled-in form and spoil one field at a time, so that a refusal can
// only come from the field under test.
ModelEditorFields validLocalFields()
{
    ModelEditorFields fields = ModelEditorFields::initial(ModelKind::local, std::nullopt);
    fields.endpoint = QStringLiteral("http://127.0.0.1:11434/v1");
    fields.name = QStringLiteral("llama");
    return fields;
}

TEST(ModelEditorFormTest, TimeoutsOutsideOneToThreeHundredSecondsAreRefused)
{
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"0", false}, {"301", false}, {"abc", false}, {"", false},
                 {"1", true},  {"300", true},  {" 90 ", true}};
    for (const auto& c : cases) {
        ModelEditorFields fields = validLocalFields();
        fields.timeout = QString::fromLatin1(c.text);
        // No error means accepted, hence the negation. The spaces around 90 are no reason to
        // refuse it, while an empty timeout is one, unlike an empty limit.
        EXPECT_EQ(!fields.validateTimeout(), c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_EQ(fields.validateTimeout(), ModelFieldError::invalidTimeout) << c.text;
        }
    }
}

TEST(ModelEditorFormTest, LimitsAreEmptyOrPositiveWholeNumbers)
{
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"0", false}, {"-3", false}, {"1.5", false}, {"8k", false},
                 {"", true},   {"  ", true},  {"1", true},    {"131072", true}};
    for (const auto& c : cases) {
        const auto error = ModelEditorFields::validateLimit(QString::fromLatin1(c.text));
        EXPECT_EQ(!error, c.accepted) << c.text;
        if (error) {
            EXPECT_EQ(*error, ModelFieldError::invalidLimit);
        }
    }
    ModelEditorFields fields = validLocalFields();
    fields.inputLimit = QStringLiteral("");
    fields.outputLimit = QStringLiteral(" 4096 ");
    // An empty limit becomes no value at all, not zero, and " 4096 " is trimmed before it is
    // turned into a number.
    EXPECT_FALSE(fields.draft().inputLimit);
    EXPECT_EQ(fields.draft().outputLimit, 4096);
}

TEST(ModelEditorFormTest, ParametersMustBeAnObjectWithoutReservedKeys)
{
    // 1e999 and -1e400 are well-formed JSON but lie beyond the range of a double, and the second
    // one shows that nested arrays and objects are searched too.
    const char* refused[] = {"[]",
                             "{",
                             R"({"stream": true})",
                             R"({"tool_choice": "auto"})",
                             R"({"model": "x"})",
                             "3",
                             R"({"temperature": 1e999})",
                             R"({"a": {"b": [-1e400]}})"};
    for (const char* text : refused)
        EXPECT_FALSE(ModelEditorFields::requestParameters(QString::fromUtf8(text))) << text;
    for (const char* text : {"", "  ", "{}"}) {
        const auto parameters = ModelEditorFields::requestParameters(QString::fromUtf8(text));
        ASSERT_TRUE(parameters) << text;
        EXPECT_TRUE(parameters->isObject());
        EXPECT_TRUE(parameters->isEmpty());
    }
    const auto topP = ModelEditorFields::requestParameters(QStringLiteral(R"({"top_p": 0.9, "seed": 7})"));
    ASSERT_TRUE(topP);
    // The order of the keys must be kept as typed. A sorted object would put seed before top_p.
    EXPECT_EQ(topP->keyAt(0), QStringLiteral("top_p"));
    EXPECT_EQ(topP->keyAt(1), QStringLiteral("seed"));

    ModelEditorFields fields = validLocalFields();
    fields.customProtocol = true;
    fields.parameters = QStringLiteral("[]");
    // The refusal must show up twice: as the field's own error and as a failure of the advanced
    // section.
    EXPECT_EQ(fields.validateParameters(), ModelFieldError::invalidParameters);
    EXPECT_TRUE(fields.advancedSectionFails());
}

TEST(ModelEditorFormTest, ExactPathOffSendsNoParameters)
{
    ModelEditorFields fields = validLocalFields();
    fields.parameters = QStringLiteral(R"({"temperature": 0.2})");
    fields.customProtocol = false;
    // No parameters means an empty object, not null, so both properties are checked.
    EXPECT_TRUE(fields.draft().requestParameters.isObject());
    EXPECT_TRUE(fields.draft().requestParameters.isEmpty());
    fields.customProtocol = true;
    fields.endpoint = QStringLiteral("http://127.0.0.1:11434/v1/chat/completions");
    EXPECT_EQ(fields.draft().requestParameters.size(), 1);
}

TEST(ModelEditorFormTest, KeysWithControlCharactersAreRefusedAndSpacesTrimmed)
{
    ModelEditorFields fields = validLocalFields();
    fields.key = QStringLiteral("sk-\tabc");
    EXPECT_EQ(fields.validateKey(), ModelFieldError::invalidKey);
    // 0x7F is the delete character. It lies above the printable ASCII range, so a test for codes
    // below the space alone would let it through.
    fields.key = QStringLiteral("sk-abc") + QChar(0x7F);
    EXPECT_EQ(fields.validateKey(), ModelFieldError::invalidKey);
    fields.key = QStringLiteral("  sk-abc  ");
    EXPECT_FALSE(fields.validateKey());
    EXPECT_EQ(fields.draft().apiKey, QStringLiteral("sk-abc"));
}

TEST(ModelEditorFormTest, AddressesMustBeSafeAndLeadToAChatEndpoint)
{
    ModelEditorFields fields = validLocalFields();
    fields.kind = ModelKind::internet;
    fields.endpoint = QStringLiteral("http://api.example.net");
    EXPECT_EQ(fields.validateEndpoint(), ModelFieldError::invalidEndpoint);
    fields.endpoint = QStringLiteral("https://user@api.example.net/v1");
    EXPECT_EQ(fields.validateEndpoint(), ModelFieldError::invalidEndpoint);
    // A single word is not an address.
    fields.endpoint = QStringLiteral("openai");
    // Only the presence of an error is checked here, not which one it is.
    EXPECT_TRUE(fields.validateEndpoint());
    // An address that gives neither a chat nor an image endpoint needs the full endpoint.
    fields.endpoint = QStringLiteral("https://api.deepseek.com/v1/images/generations");
    EXPECT_EQ(fields.validateEndpoint(), ModelFieldError::endpointPath);
    // The flag alone turns the refused address into an accepted one, since the path is then taken
    // as typed.
    fields.customProtocol = true;
    EXPECT_FALSE(fields.validateEndpoint());
    // Image endpoints need no chat path.
    fields.customProtocol = false;
    fields.endpoint = QStringLiteral("https://api.openai.com/v1/images/generations");
    EXPECT_FALSE(fields.validateEndpoint());
    EXPECT_TRUE(fields.draft().generatesImages());
    // A typed local address gets plain HTTP.
    fields.endpoint = QStringLiteral("192.168.1.20:11434");
    // The kind is still internet at this point, so plain HTTP comes from the private address
    // itself and not from the kind of model.
    EXPECT_EQ(fields.draft().endpoint, QStringLiteral("http://192.168.1.20:11434"));
}

TEST(ModelEditorFormTest, NewAndEditedFieldsStartFromTheRightValues)
{
    const ModelEditorFields custom = ModelEditorFields::initial(ModelKind::custom, std::nullopt);
    EXPECT_TRUE(custom.customProtocol);
    EXPECT_EQ(custom.timeout, QStringLiteral("90"));
    EXPECT_TRUE(custom.tools);
    EXPECT_EQ(custom.id.size(), 36);
    // A new model has no id to keep, so two blank forms must not share one.
    EXPECT_NE(custom.id, ModelEditorFields::initial(ModelKind::custom, std::nullopt).id);

    CustomModel model;
    model.id = QStringLiteral("m1");
    model.endpoint = QStringLiteral("https://api.openai.com/v1");
    model.name = QStringLiteral("gpt");
    model.apiKey = QStringLiteral("sk");
    model.kind = ModelKind::internet;
    model.timeoutSeconds = 45;
    model.outputLimit = 8192;
    model.customProtocol = true;
    model.requestParameters = JsonValue::object({{QStringLiteral("top_p"), JsonValue(0.5)}});
    const ModelEditorFields edited = ModelEditorFields::initial(ModelKind::internet, model);
    EXPECT_EQ(edited.id, QStringLiteral("m1"));
    EXPECT_EQ(edited.timeout, QStringLiteral("45"));
    EXPECT_EQ(edited.inputLimit, QString());
    EXPECT_EQ(edited.outputLimit, QStringLiteral("8192"));
    EXPECT_EQ(edited.parameters, QStringLiteral("{\n  \"top_p\": 0.5\n}"));
    // The way from model to text and back loses nothing: opening a model and saving it unedited
    // gives an equal one, with the missing input limit still missing.
    EXPECT_EQ(edited.draft(), model);
}

// Finds a preset by its label, so the tests don't depend on its place in the list. An unknown
// label throws, which fails the calling test.
const ModelServicePreset& internationalPreset(const char* label)
{
    for (const ModelServicePreset& preset : ModelServicePreset::international()) {
        if (preset.label == QString::fromUtf8(label))
            return preset;
    }
    throw std::runtime_error(label);
}

TEST(ModelEditorFormTest, PresetsFillTheAddressAndMoveThePresetName)
{
    ModelEditorFields fields = ModelEditorFields::initial(ModelKind::local, std::nullopt);
    // Handed to each applyPreset() call, this tells a name that a preset filled in from one the
    // user typed. Below, gpt-5-mini gives way to the next preset's name, while my-model stays.
    std::optional<QString> presetModel;
    fields.customProtocol = true;
    fields.key = QStringLiteral("typed before any address");
    fields.applyPreset(ModelServicePreset::local().at(1), presetModel);
    EXPECT_EQ(fields.endpoint, QStringLiteral("http://127.0.0.1:1234/v1"));
    EXPECT_EQ(fields.name, QString());
    EXPECT_FALSE(fields.customProtocol);
    EXPECT_EQ(fields.key, QString());

    fields = ModelEditorFields::initial(ModelKind::internet, std::nullopt);
    // The form is new, so the name remembered for the old one must go as well.
    presetModel.reset();
    fields.applyPreset(internationalPreset("OpenAI"), presetModel);
    EXPECT_EQ(fields.name, QStringLiteral("gpt-5-mini"));
    fields.key = QStringLiteral("sk-openai");
    fields.applyPreset(internationalPreset("Groq"), presetModel);
    EXPECT_EQ(fields.name, QStringLiteral("llama-3.3-70b-versatile"));
    EXPECT_EQ(fields.key, QString()) << "a key never follows another service's address";

    // The preset already in the field (with any path) keeps the key.
    fields.key = QStringLiteral("gsk-1");
    fields.endpoint += QStringLiteral("/chat/completions");
    fields.applyPreset(internationalPreset("Groq"), presetModel);
    EXPECT_EQ(fields.key, QStringLiteral("gsk-1"));

    // A name the user typed survives.
    fields.name = QStringLiteral("my-model");
    fields.applyPreset(internationalPreset("OpenAI"), presetModel);
    EXPECT_EQ(fields.name, QStringLiteral("my-model"));
    EXPECT_TRUE(fields.endpoint.startsWith(QStringLiteral("https://api.openai.com")));
}

} // namespace
} // namespace velk
