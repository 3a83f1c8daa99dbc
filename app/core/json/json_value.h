#pragma once

#include "core/json/json_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velk {

struct JsonNode;

// One JSON value: null, a boolean, an integer (64-bit), a real (double, remembering the text it
// was read from), a string, an array, or an object whose members keep their order.
//
// Values are cheap to copy: arrays and objects share their contents until one copy is changed.
// Nothing here recurses over the nesting, so values of any depth are parsed, copied, compared,
// written and destroyed without exhausting the stack.
//
// Reading a record:
//     JsonParseError error;
//     const auto value = JsonValue::parse(text, &error);   // std::nullopt on bad JSON
//     if (!value || !value->isObject()) return std::nullopt;
//     const auto name = (*value)["name"].asString();       // std::optional<QString>
//     const auto count = (*value)["count"].asInteger();    // std::optional<qint64>
// Writing one:
//     const JsonValue record = JsonValue::object({{"expression", expr}, {"value", 192.0}});
//     record.toCompactString();  // {"expression":"128 + 64","value":192.0}
class JsonValue {
public:
    enum class Kind { Null, Bool, Integer, Real, String, Array, Object };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : m_kind(Kind::Bool), m_bool(value) {}
    JsonValue(int value) : m_kind(Kind::Integer), m_integer(value) {}
    JsonValue(long value) : m_kind(Kind::Integer), m_integer(value) {}
    JsonValue(long long value) : m_kind(Kind::Integer), m_integer(value) {}
    JsonValue(unsigned int value) : m_kind(Kind::Integer), m_integer(value) {}
    // Unsigned values beyond the signed 64-bit range become reals that keep their digits.
    JsonValue(unsigned long value) : JsonValue(static_cast<unsigned long long>(value)) {}
    JsonValue(unsigned long long value);
    JsonValue(float value) : JsonValue(static_cast<double>(value)) {}
    // A real: written with ".0" when whole ("192.0"), so it reads back as a real.
    JsonValue(double value) : m_kind(Kind::Real), m_real(value) {}
    JsonValue(const QString& value) : m_kind(Kind::String), m_text(value) {}
    JsonValue(const char* utf8) : m_kind(Kind::String), m_text(QString::fromUtf8(utf8)) {}
    JsonValue(QLatin1String value) : m_kind(Kind::String), m_text(value) {}
    // An array of strings.
    JsonValue(const QStringList& strings);

    static JsonValue array(std::initializer_list<JsonValue> elements = {});
    static JsonValue array(std::vector<JsonValue> elements);
    // Members in the given order; a repeated key keeps its last value at its first place.
    static JsonValue object(std::initializer_list<std::pair<QString, JsonValue>> members = {});
    // A real that keeps the text it was read from; the writer uses that text only where the
    // shortest form of `value` would stand for another number.
    static JsonValue real(double value, const QString& literal);

    // Strict RFC 8259 parsing of one value with optional white space (space, tab, CR, LF) around
    // it: no comments, no trailing commas, no single quotes. A key that occurs twice keeps its
    // last value at the place of its first occurrence. An integer literal that fits 64 bits is
    // an integer; every other number a real (out-of-range magnitudes become ±infinity or zero).
    static std::optional<JsonValue> parse(QStringView text, JsonParseError* error = nullptr);
    // The same over UTF-8 bytes, decoded strictly (malformed UTF-8 is an error).
    static std::optional<JsonValue> parseUtf8(const QByteArray& utf8, JsonParseError* error = nullptr);
    // The same, raising JsonFormatError instead.
    static JsonValue parseOrThrow(QStringView text);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isBool() const { return m_kind == Kind::Bool; }
    bool isInteger() const { return m_kind == Kind::Integer; }
    bool isReal() const { return m_kind == Kind::Real; }
    bool isNumber() const { return m_kind == Kind::Integer || m_kind == Kind::Real; }
    bool isString() const { return m_kind == Kind::String; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isObject() const { return m_kind == Kind::Object; }

    // Typed reads; none when the value is of another kind.
    std::optional<bool> asBool() const;
    std::optional<qint64> asInteger() const; // integers only
    std::optional<double> asDouble() const;  // integers and reals (a real may be infinite)
    std::optional<QString> asString() const;
    std::optional<QStringList> asStringList() const; // an array holding only strings
    // The text a real was read from; empty for values made in code.
    const QString& literal() const;

    // Arrays and objects: the number of elements or members (0 for other kinds).
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The element or member value at the index; null when out of range.
    const JsonValue& at(qsizetype index) const;
    // Objects: the member's value, or a shared null when absent (also for non-objects).
    const JsonValue& operator[](QStringView key) const;
    const JsonValue* find(QStringView key) const;
    bool contains(QStringView key) const { return find(key) != nullptr; }
    // The same with a UTF-8 key literal: record["name"].
    const JsonValue& operator[](const char* key) const { return (*this)[QString::fromUtf8(key)]; }
    const JsonValue* find(const char* key) const { return find(QString::fromUtf8(key)); }
    bool contains(const char* key) const { return find(key) != nullptr; }
    // Objects: the keys in order. Arrays and objects: the element or member values in order.
    const std::vector<QString>& keys() const;
    const std::vector<JsonValue>& values() const;
    const QString& keyAt(qsizetype index) const;

    // Changes. On a value of another kind, insert turns it into an object and append into an
    // array first.
    void insert(const QString& key, JsonValue value); // replaces in place when the key exists
    bool remove(QStringView key);
    bool remove(const char* key) { return remove(QString::fromUtf8(key)); }
    void append(JsonValue value);

    // Exact JSON text. Compact: nothing between tokens. Indented: two spaces per level, members
    // and elements on lines of their own, "\n" between lines and none at the end. Strings get
    // only the escapes JSON needs (non-ASCII and "/" stay as they are). Raise JsonWriteError for
    // a real that is not finite.
    QString toCompactString() const;
    QString toIndentedString() const;
    QByteArray toCompactUtf8() const { return toCompactString().toUtf8(); }

    // Same kind and same contents, member order included; reals compare by value.
    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    friend struct JsonNode;
    friend class JsonParser;
    JsonNode& mutableNode();
    const JsonNode* node() const { return m_node.get(); }

    Kind m_kind = Kind::Null;
    bool m_bool = false;
    qint64 m_integer = 0;
    double m_real = 0;
    QString m_text; // a string's text, or a real's literal
    std::shared_ptr<JsonNode> m_node;
};

// The contents of an array (values only) or an object (keys and values side by side).
struct JsonNode {
    std::vector<QString> keys;
    std::vector<JsonValue> values;

    JsonNode() = default;
    JsonNode(const JsonNode&) = default;
    JsonNode& operator=(const JsonNode&) = default;
    // Takes deeper levels apart in a loop rather than by recursion.
    ~JsonNode();
};

// A string as a JSON string literal with its quotes, escaped as the writer does.
QString jsonQuoted(QStringView text);

} // namespace velk
