/*
 * Builds channel values from literals and plays the platform's side of the drop channel for tests.
 * A test composes arguments with the value helpers, sends them through the scripted end and checks
 * the reply, or lets the application call out and reads what was recorded. The answer table is
 * looked up afresh at each call, so a test may fill or change it until the call arrives.
 */
#pragma once

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/method_channel.h"

#include "support/printers.h"
#include "support/test_support.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velk::tarvel::test {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodReply;

inline EncodableValue map(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    // Entries are appended in the order written, and nothing here looks for a duplicate key.
    EncodableMap m;
    for (const auto& [k, v] : entries)
        m.emplace_back(EncodableValue(k), v);
    return m;
}

inline EncodableValue list(std::initializer_list<EncodableValue> entries)
{
    return EncodableList(entries);
}

inline EncodableValue text(const QString& value)
{
    return EncodableValue(value);
}

// The platform's end of the drop channel, scripted: records every call of the application and
// answers it from a table (not implemented when the table has nothing for the method).
class ScriptedNativeEnd {
public:
    using Answer = std::function<MethodReply(const EncodableValue& arguments)>;

    explicit ScriptedNativeEnd(engine::BinaryMessenger* platform)
        : m_channel(platform, QStringLiteral("com.corvalent.tarvel"))
    {
        // The handler captures this, so the object must stay at its address for as long as the
        // channel can call it.
        m_channel.setMethodCallHandler(
            [this](const MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
                // Recorded before the lookup, so methods without an answer also appear in
                // methods().
                calls.push_back(call);
                const auto found = answers.find(call.method);
                if (found == answers.end()) {
                    result->notImplemented();
                    return;
                }
                const MethodReply reply = found->second(call.arguments);
                switch (reply.kind) {
                case MethodReply::Kind::Success:
                    result->success(reply.value);
                    break;
                case MethodReply::Kind::Error:
                    result->error(reply.errorCode, reply.errorMessage);
                    break;
                case MethodReply::Kind::NotImplemented:
                    result->notImplemented();
                    break;
                }
            });
    }

    // Sends a message to the application and waits for its answer.
    MethodReply send(const QString& method, const EncodableValue& arguments = {})
    {
        // The slot is shared with the callback, so a reply that comes after the timeout still
        // writes to live memory.
        auto reply = std::make_shared<std::optional<MethodReply>>();
        m_channel.invokeMethod(method, arguments, [reply](const MethodReply& r) { *reply = r; });
        if (!velk::test::waitUntil([reply] { return reply->has_value(); }))
            return MethodReply::error(QStringLiteral("test_timeout"));
        // Reached only when the slot is filled; a timeout has already returned an error reply with
        // the code test_timeout.
        return **reply;
    }

    // Sends without waiting (the plugin never waits).
    void post(const QString& method, const EncodableValue& arguments = {})
    {
        m_channel.invokeMethod(method, arguments);
    }

    std::vector<QString> methods() const
    {
        std::vector<QString> names;
        for (const auto& call : calls)
            names.push_back(call.method);
        return names;
    }

    std::vector<MethodCall> calls;
    std::map<QString, Answer> answers;

private:
    engine::MethodChannel m_channel;
};

} // namespace velk::tarvel::test
