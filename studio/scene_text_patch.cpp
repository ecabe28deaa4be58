#include "studio/scene_text_patch.h"

#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

namespace studio {

namespace {

using scene::Json;

// Offsets into the scanned text: keyStart is the key's opening quote, valueEnd is one past the
// value's last character.
struct Member {
    std::string key;
    std::size_t keyStart = 0;
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
};

struct ObjectSpan {
    std::size_t open = 0;   // the '{'
    std::size_t close = 0;  // the '}'
    std::vector<Member> members;
};

// Walks text that is known to be valid JSON; it only finds where values are.
class Scanner {
public:
    explicit Scanner(const std::string& text) : t_(text) {}

    std::size_t skipSpace(std::size_t p) const {
        while (p < t_.size() && (t_[p] == ' ' || t_[p] == '\t' || t_[p] == '\n' || t_[p] == '\r')) ++p;
        return p;
    }

    // Takes the offset of the opening quote and returns the one after the closing quote. A
    // backslash takes the next character with it, so an escaped quote does not end the string.
    std::size_t skipString(std::size_t p) const {
        for (++p; p < t_.size() && t_[p] != '"'; ++p)
            if (t_[p] == '\\') ++p;
        return p + 1;
    }

    std::size_t skipValue(std::size_t p) const {
        if (t_[p] == '"') return skipString(p);
        if (t_[p] == '{' || t_[p] == '[') {
            // One counter serves braces and brackets, since valid text nests them properly. In
            // [{"a":1}] it goes 1, 2, 1, 0 and the result is 9, just past the last bracket.
            int depth = 0;
            for (; p < t_.size(); ++p) {
                const char c = t_[p];
                if (c == '"') {
                    // Strings are jumped over whole, as a bracket inside one must not count; the
                    // loop's ++p makes up for the 1.
                    p = skipString(p) - 1;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0) return p + 1;
                }
            }
            throw std::logic_error("unbalanced JSON text");
        }
        // A number, true, false or null has no closing mark, so it ends at the first comma,
        // closing bracket or blank.
        while (p < t_.size() && t_[p] != ',' && t_[p] != '}' && t_[p] != ']' && t_[p] != ' ' && t_[p] != '\n' &&
               t_[p] != '\t' && t_[p] != '\r')
            ++p;
        return p;
    }

    // Where each element of the array opening at `open` starts.
    std::vector<std::size_t> elements(std::size_t open) const {
        std::vector<std::size_t> starts;
        std::size_t p = skipSpace(open + 1);
        while (t_[p] != ']') {
            starts.push_back(p);
            p = skipSpace(skipValue(p));
            if (t_[p] == ',') p = skipSpace(p + 1);
        }
        return starts;
    }

    ObjectSpan object(std::size_t open) const {
        ObjectSpan span;
        span.open = open;
        std::size_t p = skipSpace(open + 1);
        while (t_[p] != '}') {
            Member m;
            m.keyStart = p;
            const std::size_t keyEnd = skipString(p);
            // Parsed rather than cut out, so a key written with escapes still equals the setting's
            // name.
            m.key = Json::parse(t_.substr(p, keyEnd - p)).get<std::string>();
            p = skipSpace(skipSpace(keyEnd) + 1);  // past ':'
            m.valueStart = p;
            m.valueEnd = skipValue(p);
            span.members.push_back(m);
            p = skipSpace(m.valueEnd);
            if (t_[p] == ',') p = skipSpace(p + 1);
        }
        span.close = p;
        return span;
    }

private:
    // Held by reference: the text must outlive the scanner.
    const std::string& t_;
};

// The blanks that open the line `at` stands on, when only blanks come before it.
bool lineIndent(const std::string& text, std::size_t at, std::string& indent) {
    const std::size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
    // Filled in even when the answer is false: appended() then trims it to the blanks that open
    // the line.
    indent = text.substr(from, at - from);
    return indent.find_first_not_of(" \t") == std::string::npos;
}

// One step of the file's indentation, learned from its first indented member.
std::string indentStep(const std::string& text, const ObjectSpan& root) {
    std::string indent;
    if (!root.members.empty() && lineIndent(text, root.members.front().keyStart, indent) && !indent.empty())
        return indent;
    return "  ";
}

// A value on one line, spaced the way `text` spaces its own (", " and ": ", or none).
std::string inlineJson(const Json& value, const std::string& text);

std::string memberText(const std::string& key, const Json& value, const std::string& text) {
    return Json(key).dump() + (text.find("\": ") != std::string::npos ? ": " : ":") + inlineJson(value, text);
}

// Appends members to an object, each on its own line when the object's members are.
std::string appended(const std::string& text, const ObjectSpan& object, const std::vector<std::string>& members,
                     const std::string& step) {
    if (members.empty()) return text;
    if (!object.members.empty()) {
        const Member& last = object.members.back();
        std::string indent;
        // Judged by the last member: with an indent of four spaces the new text is a comma, a line
        // break, four spaces and the member; otherwise it stays on the same line.
        const bool ownLines = lineIndent(text, last.keyStart, indent);
        std::string added;
        for (const auto& m : members) added += ownLines ? ",\n" + indent + m : ", " + m;
        return text.substr(0, last.valueEnd) + added + text.substr(last.valueEnd);
    }
    std::string outer;
    lineIndent(text, object.open, outer);
    outer = outer.substr(0, outer.find_first_not_of(" \t"));  // the blanks that open the brace's line
    std::string added;
    for (std::size_t i = 0; i < members.size(); ++i) added += (i ? ",\n" : "\n") + outer + step + members[i];
    // Whatever stood between the braces, only blanks in an empty object, is dropped. For a brace
    // on a line indented by two spaces, with a step of two, members get four and the closing brace
    // two.
    return text.substr(0, object.open + 1) + added + "\n" + outer + text.substr(object.close);
}

// The object without its member `at`, and the comma that joined it to the others.
std::string withoutMember(const std::string& text, const ObjectSpan& object, std::size_t at) {
    const std::vector<Member>& members = object.members;
    if (members.size() == 1) return text.substr(0, object.open + 1) + text.substr(object.close);
    if (at == 0) return text.substr(0, members[0].keyStart) + text.substr(members[1].keyStart);
    return text.substr(0, members[at - 1].valueEnd) + text.substr(members[at].valueEnd);
}

std::string inlineJson(const Json& value, const std::string& text) {
    const bool spaced = text.find(", ") != std::string::npos || text.find("\": ") != std::string::npos;
    const std::string comma = spaced ? ", " : ",";
    const std::string colon = spaced ? ": " : ":";
    if (value.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i) out += (i ? comma : "") + inlineJson(value[i], text);
        return out + "]";
    }
    if (value.is_object()) {
        std::string out = "{";
        bool first = true;
        for (const auto& item : value.items()) {
            out += (first ? "" : comma) + Json(item.key()).dump() + colon + inlineJson(item.value(), text);
            first = false;
        }
        return out + "}";
    }
    return value.dump();
}

}  // namespace

std::string patchEffectSettings(const std::string& text, const std::string& instance, const Json& changed) {
    // A byte-order mark the file opens with stays where it is, outside the JSON.
    static const std::string byteOrderMark = "\xef\xbb\xbf";
    if (text.rfind(byteOrderMark, 0) == 0)
        return byteOrderMark + patchEffectSettings(text.substr(byteOrderMark.size()), instance, changed);
    const Scanner scan(text);
    const ObjectSpan root = scan.object(scan.skipSpace(0));
    const std::string step = indentStep(text, root);
    const bool listed = instance.rfind("effects[", 0) == 0;
    const std::string key = listed ? "effects" : "effect";

    const Member* member = nullptr;
    for (const auto& m : root.members)
        if (m.key == key) member = &m;
    if (!member) {
        bool anyValue = false;
        for (const auto& item : changed.items()) anyValue = anyValue || !item.value().is_null();
        if (!anyValue || listed) return text;
        return patchEffectSettings(appended(text, root, {memberText("effect", Json::object(), text)}, step), instance,
                                   changed);
    }
    std::size_t open = member->valueStart;
    if (listed) {
        const std::size_t n = std::stoul(instance.substr(8));
        const std::vector<std::size_t> elements = scan.elements(open);
        if (n >= elements.size()) throw std::logic_error("no effect instance " + instance);
        open = elements[n];
    }

    const ObjectSpan object = scan.object(open);
    // Settings gone go first, one at a time, so every offset is found anew.
    for (std::size_t i = 0; i < object.members.size(); ++i) {
        const auto wanted = changed.find(object.members[i].key);
        if (wanted != changed.end() && wanted->is_null())
            return patchEffectSettings(withoutMember(text, object, i), instance, changed);
    }
    std::vector<std::string> added;
    for (const auto& item : changed.items()) {
        bool present = false;
        for (const auto& m : object.members) present = present || m.key == item.key();
        if (!present && !item.value().is_null()) added.push_back(memberText(item.key(), item.value(), text));
    }
    // Appending comes after the last member and rewriting runs backwards, so
    // every offset still points where it did.
    std::string out = appended(text, object, added, step);
    for (auto m = object.members.rbegin(); m != object.members.rend(); ++m) {
        if (!changed.contains(m->key)) continue;
        const Json& wanted = changed.at(m->key);
        if (Json::parse(text.substr(m->valueStart, m->valueEnd - m->valueStart)) == wanted) continue;
        out.replace(m->valueStart, m->valueEnd - m->valueStart, inlineJson(wanted, text));
    }
    return out;
}

}  // namespace studio
