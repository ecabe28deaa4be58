#include "scene/scene_json.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/input_error.h"
#include "scene/json_number_overflow.h"
#include "scene/nearest_names.h"
#include "scene/param_describe.h"
#include "scene/text_encoding.h"
#include "scene/text_position.h"

namespace scene {

namespace {

bool plainKey(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// "LINE:COLUMN" of the byte nlohmann stopped at (it counts bytes from 1).
std::string lineAndColumn(const std::string& text, std::size_t byte) { return textPosition(text, byte == 0 ? 0 : byte - 1); }

// Deeper nesting than any scene needs; the reader and the code after it walk
// values recursively, so a bound here keeps the stack small whatever the file.
constexpr std::size_t maxDepth = 100;

struct TooDeep {};

// The offset of the bracket that opens level maxDepth + 1, in text the parser
// read without fault up to there.
std::size_t tooDeepAt(const std::string& text) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\') ++at;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return at;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

// nlohmann's what() without its prefix and its own (miscounted) position.
std::string syntaxProblem(const std::string& what) {
    const std::string marker = "syntax error while parsing ";
    std::size_t p = what.find(marker);
    if (p != std::string::npos) {
        const std::size_t dash = what.find(" - ", p);
        if (dash != std::string::npos) return "syntax error: " + what.substr(dash + 3);
    }
    p = what.find(": ");
    return p == std::string::npos ? what : what.substr(p + 2);
}

// Notices keys given twice, which the parser would silently resolve to the
// last, and stops at nesting deeper than maxDepth.
class DocumentChecks {
public:
    bool operator()(int, Json::parse_event_t event, Json& parsed) {
        using E = Json::parse_event_t;
        switch (event) {
            case E::object_start:
            case E::array_start:
                if (frames_.size() == maxDepth) throw TooDeep{};
                frames_.push_back({event == E::object_start});
                break;
            case E::key: {
                Frame& top = frames_.back();
                top.key = parsed.get<std::string>();
                if (!top.keys.insert(top.key).second && first_.empty()) first_ = pathTo(top.key);
                break;
            }
            case E::value: elementDone(); break;
            case E::object_end:
            case E::array_end:
                frames_.pop_back();
                elementDone();
                break;
        }
        return true;
    }
    const std::string& firstKeyTwice() const { return first_; }

private:
    struct Frame {
        bool object;
        std::set<std::string> keys{};
        std::string key{};
        std::size_t index = 0;
    };
    void elementDone() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    }
    std::string pathTo(const std::string& key) const {
        JsonPath path;
        for (std::size_t i = 0; i + 1 < frames_.size(); ++i)
            path = frames_[i].object ? path.key(frames_[i].key) : path.index(frames_[i].index);
        return path.key(key).text();
    }
    std::vector<Frame> frames_;
    std::string first_;
};

std::string kindOf(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "true or false";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "a whole number";
        default: return "a number";
    }
}

}  // namespace

JsonPath JsonPath::key(const std::string& name) const {
    JsonPath p = *this;
    const std::string part = plainKey(name) ? name : Json(name).dump();
    p.text_ += (p.text_.empty() ? "" : ".") + part;
    return p;
}

JsonPath JsonPath::index(std::size_t i) const {
    JsonPath p = *this;
    p.text_ += "[" + std::to_string(i) + "]";
    return p;
}

Json parseJson(const std::string& text, const std::string& label) {
    requireUtf8(text, label);
    DocumentChecks checks;
    Json document;
    try {
        document = Json::parse(text, std::ref(checks));
    } catch (const TooDeep&) {
        throw platform::InputError(label + ":" + textPosition(text, tooDeepAt(text)) +
                                   ": lists and objects nested more than " + std::to_string(maxDepth) +
                                   " deep; a scene needs only a few levels");
    } catch (const Json::parse_error& e) {
        throw platform::InputError(label + ":" + lineAndColumn(text, e.byte) + ": " + syntaxProblem(e.what()));
    } catch (const Json::out_of_range& e) {
        const auto number = findOverflowingNumber(text);
        if (!number) throw platform::InputError(label + ": " + syntaxProblem(e.what()));
        throw platform::InputError(label + ":" + lineAndColumn(text, number->offset + 1) + ": " + number->text +
                         " is too large for a number; expected one within about 1.8e308");
    }
    if (!checks.firstKeyTwice().empty())
        throw platform::InputError(label + ": " + checks.firstKeyTwice() + ": given twice; give each key once");
    return document;
}

std::string shown(const Json& value) {
    if (value.is_array()) return value.empty() ? "[]" : "a list";
    if (value.is_object()) return value.empty() ? "{}" : "an object";
    if (value.is_number_float()) return numberText(value.get<double>());
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

JsonValue::JsonValue() : value_(std::make_unique<Json>(Json::object())) {}
JsonValue::JsonValue(Json value) : value_(std::make_unique<Json>(std::move(value))) {}
JsonValue::JsonValue(const JsonValue& other) : value_(std::make_unique<Json>(*other.value_)) {}
JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this != &other) value_ = std::make_unique<Json>(*other.value_);
    return *this;
}
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;
JsonValue::~JsonValue() = default;

Field::Field(const Json& value, std::string label, JsonPath path)
    : value_(&value), label_(std::move(label)), path_(std::move(path)) {}

void Field::fail(const std::string& problem) const {
    throw platform::InputError(label_ + ": " + (path_.empty() ? "" : path_.text() + ": ") + problem);
}

void Field::expected(const std::string& expected) const {
    const Json& v = *value_;
    if (v.is_array() || v.is_object())
        fail("found " + kindOf(v) + "; expected " + expected);
    fail(shown(v) + " is " + kindOf(v) + "; expected " + expected);
}

double Field::number() const {
    if (!value_->is_number()) expected("a number");
    return value_->get<double>();
}

double Field::numberIn(double min, double max) const {
    if (!value_->is_number()) expected("a number from " + numberText(min) + " to " + numberText(max));
    const double v = value_->get<double>();
    if (!(v >= min && v <= max)) fail(shown(*value_) + " is outside " + numberText(min) + " to " + numberText(max));
    return v;
}

long Field::integerIn(long min, long max) const {
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    if (!value_->is_number()) expected("a whole number from " + range);
    const double v = value_->get<double>();
    if (v != std::floor(v)) fail(shown(*value_) + " is not a whole number; expected a whole number from " + range);
    if (!(v >= min && v <= max)) fail(shown(*value_) + " is outside " + range);
    return static_cast<long>(v);
}

bool Field::boolean() const {
    if (!value_->is_boolean()) expected("true or false");
    return value_->get<bool>();
}

std::string Field::string() const {
    if (!value_->is_string()) expected("a string");
    return value_->get<std::string>();
}

void Field::requireObject(std::initializer_list<const char*> allowed) const {
    requireObject(std::vector<const char*>(allowed));
}

void Field::requireObject(const std::vector<const char*>& allowed) const {
    if (!value_->is_object()) expected("an object");
    const std::vector<std::string> names(allowed.begin(), allowed.end());
    for (const auto& item : value_->items()) {
        if (std::find(names.begin(), names.end(), item.key()) != names.end()) continue;
        const Field unknown(item.value(), label_, path_.key(item.key()));
        unknown.fail("unknown key; did you mean " + quotedAlternatives(nearestNames(item.key(), names, 1)) +
                     "? (the keys here are " + quotedAlternatives(names) + ")");
    }
}

bool Field::has(const std::string& key) const { return value_->is_object() && value_->contains(key); }

std::size_t Field::size() const { return value_->size(); }

Field Field::operator[](const std::string& key) const {
    if (!has(key)) fail("\"" + key + "\" is missing");
    return Field(value_->at(key), label_, path_.key(key));
}

void Field::requireArray(std::size_t minSize, std::size_t maxSize, const std::string& expectation) const {
    if (!value_->is_array() || value_->size() < minSize || value_->size() > maxSize) {
        if (value_->is_array())
            fail("a list of " + std::to_string(value_->size()) + (value_->size() == 1 ? " item" : " items") +
                 "; expected " + expectation);
        expected(expectation);
    }
}

Field Field::operator[](std::size_t i) const { return Field(value_->at(i), label_, path_.index(i)); }

}  // namespace scene
