/*
 * Checks which models can search the web, what request is sent for them and how replies turn into
 * text and sources. Address, body and reply errors are checked through static functions of
 * ModelClient, without a network. WebSearchResponse reads a complete reply, while ChatResponse
 * gathers sources over several chunks. A client object is built only for the blank query, which
 * must be refused before any usage is recorded.
 */
#include "features/ai/data/model_client.h"
#include "platform/in_memory_preferences_store.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// The name matters as well as the address, since one host below offers search for some model names
// only.
CustomModel searchModel(const QString& endpoint, const QString& name = QStringLiteral("m"))
{
    CustomModel model;
    model.id = QStringLiteral("s1");
    model.endpoint = endpoint;
    model.apiKey = QStringLiteral("sk-1");
    model.name = name;
    return model;
}

// Each source becomes "address|title", so one comparison covers order, duplicates and titles. A
// source without a title ends in a bare bar.
QStringList searchAddresses(const QList<WebsiteSource>& sources)
{
    QStringList out;
    for (const auto& source : sources)
        out.append(source.address() + "|" + source.title());
    return out;
}

} // namespace

TEST(WebSearch, EndpointsOnlyForServicesThatSearch)
{
    // Same address as the first row of the table, but customProtocol alone takes the search
    // address away.
    CustomModel custom = searchModel("https://api.openai.com/v1/chat/completions");
    custom.customProtocol = true;
    // Where search is offered, the chat path is swapped for "responses" and the rest of the
    // address stays: "/v1/chat/completions" becomes "/v1/responses". On the deepseek host the name
    // decides, as deepseek-flash gets an address and deepseek-pro does not.
    const std::vector<std::pair<CustomModel, std::optional<QString>>> table{
        {searchModel("https://api.openai.com/v1/chat/completions"), "https://api.openai.com/v1/responses"},
        {searchModel("https://dashscope.aliyuncs.com/compatible-mode/v1/chat/completions"),
         "https://dashscope.aliyuncs.com/compatible-mode/v1/responses"},
        {searchModel("https://api.deepseek.com/chat/completions", "deepseek-flash"),
         "https://api.deepseek.com/responses"},
        {searchModel("https://api.deepseek.com/chat/completions", "deepseek-pro"), std::nullopt},
        {searchModel("https://openrouter.ai/api/v1/chat/completions"), std::nullopt},
        {searchModel("https://api.moonshot.cn/v1/chat/completions"), std::nullopt},
        {searchModel("https://llm.unknown.example/v1/chat/completions"), std::nullopt},
        {searchModel("https://api.openai.com/v1/images/generations"), std::nullopt},
        {searchModel("http://127.0.0.1:11434/v1/chat/completions"), std::nullopt},
        {custom, std::nullopt},
    };
    for (const auto& [model, expected] : table)
        EXPECT_EQ(ModelClient::webSearchEndpoint(model), expected) << model.endpoint.toStdString();
}

TEST(WebSearch, RequestBodiesFollowTheProvider)
{
    const QString prompt =
        QStringLiteral("Use web search to answer this query and provide sources.\nrain in Oslo");
    CustomModel limited =
        searchModel("https://dashscope.aliyuncs.com/compatible-mode/v1/chat/completions", "qwen");
    // The limit appears in the body as max_output_tokens. The other two models have none, and the
    // member is left out there, not written as null.
    limited.outputLimit = 800;
    const std::vector<std::pair<CustomModel, QString>> table{
        {searchModel("https://api.openai.com/v1/chat/completions", "gpt"),
         R"({"model":"gpt","input":"PROMPT","tools":[{"type":"web_search"}],"tool_choice":"required",)"
         R"("include":["web_search_call.action.sources"],"store":false})"},
        {searchModel("https://api.deepseek.com/chat/completions", "deepseek-flash"),
         R"({"model":"deepseek-flash","input":"PROMPT","tools":[{"type":"deepseek_web_search"}],)"
         R"("reasoning":{"effort":"none"}})"},
        {limited,
         R"({"model":"qwen","input":"PROMPT","tools":[{"type":"web_search"}],"max_output_tokens":800})"},
    };
    for (const auto& [model, expected] : table) {
        const QByteArray written = ModelClient::webSearchBody(model, "rain in Oslo").toCompactUtf8();
        QString wanted = expected;
        // Inside JSON text a line break is written as a backslash and an n, so the prompt is
        // escaped before it goes into the expected body. The copy is needed because replace
        // changes the string it is called on.
        wanted.replace(QStringLiteral("PROMPT"), QString(prompt).replace(u'\n', QStringLiteral("\\n")));
        EXPECT_EQ(QString::fromUtf8(written), wanted) << model.endpoint.toStdString();
    }
}

TEST(WebSearch, AFailedStatusOrAnErrorIsAServerFailure)
{
    // Gives the failure kind, or nothing when the reply is accepted. An exception of another type
    // is not caught and fails the case.
    const auto failureOf = [](const char* text) -> std::optional<ModelFailure> {
        try {
            ModelClient::readWebSearch(*JsonValue::parseUtf8(text));
        } catch (const ModelFailureError& failure) {
            return failure.failure();
        }
        return std::nullopt;
    };
    EXPECT_EQ(failureOf(R"({"status":"failed","output":[]})"), ModelFailure::server);
    EXPECT_EQ(failureOf(R"({"error":{"message":"quota"},"output":[]})"), ModelFailure::server);
    // A missing output list is a malformed reply and not a server failure. The last row shows that
    // a null error counts as no error and that an empty output list is accepted.
    EXPECT_EQ(failureOf(R"({"status":"completed"})"), ModelFailure::invalidResponse);
    EXPECT_EQ(failureOf(R"({"status":"completed","error":null,"output":[]})"), std::nullopt);
}

TEST(WebSearch, ABlankQueryIsRefusedWithoutARecord)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    ModelClient client{HttpClient(), ModelUsageStore(preferences)};
    int records = 0;
    // The callback counts usage records. A query of spaces has to be refused before one is
    // reported, so the counter stays at 0.
    const auto outcome = runTask(client.searchWeb(searchModel("https://api.openai.com/v1/chat/completions"),
                                                  "   ", [&](const ModelUsageRecord&) { ++records; }));
    ASSERT_TRUE(raised<ModelFailureError>(outcome.error));
    EXPECT_EQ(records, 0);
}

TEST(WebSearch, ReadsResponsesApiRepliesAndCitedSources)
{
    // The search call lists b before a without titles, and the assistant's text then cites a with
    // a title.
    const auto reply = JsonValue::parseUtf8(R"({"output":[
        {"type":"web_search_call","action":{"sources":[{"url":"https://b.example/x"},{"url":"https://a.example/"}]}},
        {"type":"message","role":"assistant","content":[
            {"type":"output_text","text":"One","annotations":[{"type":"url_citation","url":"https://a.example/","title":"A"}]},
            {"type":"output_text","text":"Two"},{"type":"refusal","text":"no"}]},
        {"type":"message","role":"user","content":[{"type":"output_text","text":"mine"}]}]})");
    ASSERT_TRUE(reply);
    const WebSearchResponse response = WebSearchResponse::fromResponsesApi(*reply);
    // Text parts are joined by an empty line. The refusal and the message with the user role add
    // nothing.
    EXPECT_EQ(response.text, "One\n\nTwo");
    // Cited sources come first and the others follow, so a leads although the search listed it
    // second. It appears once, with the title from its citation.
    EXPECT_EQ(searchAddresses(response.sources),
              (QStringList{"https://a.example/|A", "https://b.example/x|"}));
    // An output that is an object instead of a list gives an empty text and no exception.
    EXPECT_TRUE(
        WebSearchResponse::fromResponsesApi(JsonValue::object({{"output", JsonValue::object({{"a", 1}})}}))
            .text.isEmpty());
}

TEST(WebSearch, ChatSourcesGatherEveryPlaceOnce)
{
    // The sources are spread over the reply object and the message part, in different shapes:
    // plain texts, search results, and annotations with or without a nested url_citation.
    const auto object = JsonValue::parseUtf8(R"({"citations":["https://c.example/"],
        "search_info":{"search_results":[{"url":"https://s.example/","title":"S"}]}})");
    const auto part =
        JsonValue::parseUtf8(R"({"annotations":[{"url_citation":{"url":"https://c.example/","title":"C"}},
        {"url":"ftp://bad.example/"}]})");
    // The address c arrives twice, untitled and titled, and is merged into one titled source. The
    // ftp address is dropped.
    EXPECT_EQ(searchAddresses(WebSearchResponse::chatSources(*object, *part)),
              (QStringList{"https://c.example/|C", "https://s.example/|S"}));

    // Across chunks the source stays in its first place and takes the title when it comes.
    ChatResponse response;
    response.read(*JsonValue::parseUtf8(
                      R"({"choices":[{"delta":{"content":"a"}}],"citations":["https://c.example/"]})"),
                  true);
    // A chunk with no choices is still read for its sources. It names d before c, yet c keeps the
    // place it got from the first chunk.
    response.read(
        *JsonValue::parseUtf8(
            R"({"choices":[],"search_results":[{"url":"https://d.example/"},{"url":"https://c.example/","title":"C"}]})"),
        true);
    EXPECT_EQ(searchAddresses(response.sources()),
              (QStringList{"https://c.example/|C", "https://d.example/|"}));
}
