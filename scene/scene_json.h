// Reading a scene's JSON with every problem placed: syntax errors by line and
// column, everything else by the value's path in the document.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace scene {

// Keeps keys in document order, so the first problem reported is the first in the file.
using Json = nlohmann::ordered_json;

// A JSON value held where only the library's declarations are seen, so the
// headers that carry one leave the whole library to the files that use it.
// Copies as the value does; starts as an empty object.
class JsonValue {
public:
    JsonValue();
    JsonValue(Json value);  // implicit, as a Json member would take one
    JsonValue(const JsonValue& other);
    JsonValue& operator=(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    Json& operator*() { return *value_; }
    const Json& operator*() const { return *value_; }
    Json* operator->() { return value_.get(); }
    const Json* operator->() const { return value_.get(); }

private:
    std::unique_ptr<Json> value_;
};

// Where a value sits: `layer.masks[0].path`, `effect."Vertices > Size"`.
class JsonPath {
public:
    JsonPath key(const std::string& name) const;
    JsonPath index(std::size_t i) const;
    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Parses `text`; throws InputError "LABEL:LINE:COLUMN: ..." for text that is
// not UTF-8, bad syntax and nesting deeper than a scene needs, and
// "LABEL: PATH: ..." for a key given twice in one object.
Json parseJson(const std::string& text, const std::string& label);

// A value as a message shows it: 250, "abc", true, a list, an object.
std::string shown(const Json& value);

// One value of a scene, the label of its document and its path, with readers
// that throw InputError naming all three, what was found and what was expected.
class Field {
public:
    Field(const Json& value, std::string label, JsonPath path);

    const Json& json() const { return *value_; }
    const JsonPath& path() const { return path_; }
    const std::string& label() const { return label_; }

    [[noreturn]] void fail(const std::string& problem) const;
    // "<value> is <kind>; expected <expected>".
    [[noreturn]] void expected(const std::string& expected) const;

    double number() const;
    double numberIn(double min, double max) const;  // inclusive
    long integerIn(long min, long max) const;
    bool boolean() const;
    std::string string() const;

    // An object whose keys are all among `allowed` (an unknown key names the nearest ones).
    void requireObject(std::initializer_list<const char*> allowed) const;
    void requireObject(const std::vector<const char*>& allowed) const;
    bool has(const std::string& key) const;
    Field operator[](const std::string& key) const;  // throws when missing
    void requireArray(std::size_t minSize, std::size_t maxSize, const std::string& expectation) const;
    std::size_t size() const;
    Field operator[](std::size_t i) const;

private:
    const Json* value_;
    std::string label_;
    JsonPath path_;
};

}  // namespace scene
