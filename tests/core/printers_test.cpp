#include "platform/preferences_store.h"

#include "support/printers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using namespace velk;

// A failed comparison shows Qt's strings as text and the project's enums by name, not as bytes.
TEST(TestPrinters, ShowStringsAsTextAndEnumsByName)
{
    EXPECT_EQ(::testing::PrintToString(QString::fromUtf8("Grüße \"x\"")), "\"Grüße \"x\"\"");
    EXPECT_EQ(::testing::PrintToString(QByteArray("a\"\\\x01\xff", 5)),
              "QByteArray(\"a\\\"\\\\\\x01\\xff\")");
    EXPECT_EQ(::testing::PrintToString(QStringList{"a", "b"}), "{ \"a\", \"b\" }");
    EXPECT_EQ(::testing::PrintToString(QStringList()), "{}");
    EXPECT_EQ(::testing::PrintToString(PreferencesError::Cause::diskFull),
              "PreferencesError::Cause::diskFull (2)");
    // A value no enumerator has is its number.
    EXPECT_EQ(::testing::PrintToString(static_cast<PreferencesError::Cause>(40)), "40");
}
