/*
 * Turns text literals into JSON values and instants, and JSON back into a compact string, so tests
 * can state their data as text.
 */
#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"

#include <gtest/gtest.h>

namespace velk::test {

inline JsonValue json(const char* text)
{
    JsonParseError error;
    const auto value = JsonValue::parse(QString::fromUtf8(text), &error);
    EXPECT_TRUE(value.has_value()) << text << ": " << error.message.toStdString();
    // The failed check above doesn't stop the test, so it goes on with a default value.
    return value.value_or(JsonValue());
}

inline Instant instant(const char* text)
{
    const auto value = Instant::parse(QString::fromLatin1(text));
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Instant());
}

inline std::string compact(const JsonValue& value)
{
    return value.toCompactString().toStdString();
}

} // namespace velk::test
