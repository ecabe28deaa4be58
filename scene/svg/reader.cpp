#include "scene/svg/reader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <unordered_map>

#include "platform/input_error.h"
#include "scene/svg/elements.h"
#include "scene/svg/values.h"

namespace scene::svg {

namespace {

// Containers whose children are drawn as they stand.
bool isGroup(const std::string& name) { return name == "g" || name == "a" || name == "switch"; }

// Elements that say nothing about shapes, or belong to an editor's namespace.
bool isSilent(const std::string& name) {
    static const char* const names[] = {"title", "desc", "metadata", "style", "script", "defs", "symbol"};
    return name.find(':') != std::string::npos ||
           std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::string localName(const pugi::xml_node& node) {
    std::string name = node.name();
    if (name.rfind("svg:", 0) == 0) name.erase(0, 4);
    return name;
}

// A presentation property from its attribute or the element's style declarations.
std::string property(const pugi::xml_node& e, const char* name) {
    std::string value = e.attribute(name).value();
    const std::string style = e.attribute("style").value();
    for (std::size_t at = 0; at < style.size();) {
        std::size_t end = style.find(';', at);
        if (end == std::string::npos) end = style.size();
        const std::string declaration = style.substr(at, end - at);
        const std::size_t colon = declaration.find(':');
        const auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(" \t\r\n"));
            s.erase(s.find_last_not_of(" \t\r\n") + 1);
            return s;
        };
        if (colon != std::string::npos && trim(declaration.substr(0, colon)) == name)
            value = trim(declaration.substr(colon + 1));
        at = end + 1;
    }
    return value;
}

struct Viewport {
    double width;
    double height;
};

class Walker {
public:
    Walker(std::string_view text, const std::string& label) : text_(text), label_(label) {}

    Drawing run(const pugi::xml_document& document) {
        const pugi::xml_node root = document.document_element();
        if (!root || localName(root) != "svg")
            failAt(root, std::string("the root element is <") + (root ? root.name() : "") + ">, not <svg>");
        indexIds(root);
        guard(root, [&] { rootViewport(root); });
        walkChildren(root, rootMap_, rootViewport_, 1);
        return std::move(drawing_);
    }

    [[noreturn]] void failAt(const pugi::xml_node& node, const std::string& problem) const {
        throw platform::InputError(placeOf(node ? node.offset_debug() : -1) + problem);
    }

    std::string placeOf(std::ptrdiff_t offset) const {
        if (offset < 0 || static_cast<std::size_t>(offset) > text_.size()) return label_ + ": ";
        const std::string_view before = text_.substr(0, static_cast<std::size_t>(offset));
        const std::size_t line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
        const std::size_t lineStart = before.rfind('\n');
        const std::size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        return label_ + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
    }

private:
    template <typename F>
    void guard(const pugi::xml_node& e, F&& f) {
        try {
            f();
        } catch (const ValueError& error) {
            failAt(e, "<" + localName(e) + ">: " + error.what());
        }
    }

    // Without an explicit stack a deep file would exhaust ours.
    void indexIds(const pugi::xml_node& root) {
        std::vector<pugi::xml_node> stack{root};
        while (!stack.empty()) {
            const pugi::xml_node node = stack.back();
            stack.pop_back();
            if (const char* id = node.attribute("id").value(); *id) ids_.emplace(id, node);
            for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
                if (child.type() == pugi::node_element) stack.push_back(child);
        }
    }

    void rootViewport(const pugi::xml_node& root) {
        const pugi::xml_attribute box = root.attribute("viewBox");
        const Box view = box ? viewBox(box.value()) : Box{};
        const auto side = [&](const char* name, double fromBox) {
            const pugi::xml_attribute a = root.attribute(name);
            if (!a || std::string(a.value()) == "auto") return fromBox;
            try {
                return length(a.value(), fromBox);
            } catch (const ValueError& error) {
                throw ValueError(std::string("attribute ") + name + ": " + error.what());
            }
        };
        drawing_.width = side("width", view.width);
        drawing_.height = side("height", view.height);
        if (!(drawing_.width > 0 && drawing_.height > 0))
            throw ValueError("the file's size is unknown or empty; give it a viewBox or a width and height above 0");
        // Lengths inside are in the viewBox's user units, percentages of its size.
        rootViewport_ = {drawing_.width, drawing_.height};
        if (box) {
            rootMap_ = viewBoxMap(view, drawing_.width, drawing_.height,
                                  aspectRatio(root.attribute("preserveAspectRatio").value()));
            rootViewport_ = {view.width, view.height};
        }
    }

    Affine ownTransform(const pugi::xml_node& e) {
        Affine m;
        guard(e, [&] {
            try {
                m = transformList(e.attribute("transform").value());
            } catch (const ValueError& error) {
                throw ValueError(std::string("attribute transform: ") + error.what());
            }
        });
        return m;
    }

    void walkChildren(const pugi::xml_node& parent, const Affine& ctm, Viewport vp, int depth) {
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element) walk(child, ctm, vp, depth);
    }

    void walk(const pugi::xml_node& e, const Affine& parentCtm, Viewport vp, int depth) {
        if (depth > maxDepth) failAt(e, "elements nest more than " + std::to_string(maxDepth) + " deep");
        if (++visits_ > 4 * maxShapes) failAt(e, "the file asks for more than " + std::to_string(4 * maxShapes) +
                                                     " elements to be drawn (counting each <use>)");
        const std::string name = localName(e);
        if (name == "defs") return noteDefinitions(e);
        if (isSilent(name)) return;
        if (property(e, "display") == "none") return;
        const Affine ctm = parentCtm * ownTransform(e);
        if (isShapeElement(name)) return addShapes(e, ctm, vp);
        if (isGroup(name)) return walkChildren(e, ctm, vp, depth + 1);
        if (name == "svg") return nestedSvg(e, ctm, vp, depth);
        if (name == "use") return use(e, ctm, vp, depth);
        skip(name);
    }

    void addShapes(const pugi::xml_node& e, const Affine& ctm, Viewport vp) {
        std::vector<emulator::PathShape> shapes;
        guard(e, [&] { shapes = elementShapes(e, vp.width, vp.height); });
        for (emulator::PathShape& shape : shapes) {
            if (shape.segmentCount() == 0) {
                ++drawing_.emptySubpaths;
                continue;
            }
            if (drawing_.shapes.size() == maxShapes)
                failAt(e, "the file draws more than " + std::to_string(maxShapes) + " shapes");
            ctm.apply(shape);
            drawing_.shapes.push_back(std::move(shape));
        }
    }

    void nestedSvg(const pugi::xml_node& e, const Affine& ctm, Viewport vp, int depth) {
        Viewport inner = vp;
        Affine map;
        guard(e, [&] {
            const double x = length(e.attribute("x").as_string("0"), vp.width);
            const double y = length(e.attribute("y").as_string("0"), vp.height);
            inner.width = length(e.attribute("width").as_string("100%"), vp.width);
            inner.height = length(e.attribute("height").as_string("100%"), vp.height);
            map = Affine::translate(x, y);
            if (const pugi::xml_attribute box = e.attribute("viewBox")) {
                const Box view = viewBox(box.value());
                map = map * viewBoxMap(view, inner.width, inner.height,
                                       aspectRatio(e.attribute("preserveAspectRatio").value()));
                inner = {view.width, view.height};
            }
        });
        walkChildren(e, ctm * map, inner, depth + 1);
    }

    void use(const pugi::xml_node& e, const Affine& ctm, Viewport vp, int depth) {
        pugi::xml_attribute href = e.attribute("href");
        if (!href) href = e.attribute("xlink:href");
        const std::string ref = href.value();
        if (ref.empty()) return;
        if (ref[0] != '#')
            failAt(e, "<use> refers to \"" + ref.substr(0, 80) +
                          "\" outside this file; only references within it (\"#id\") are followed");
        const auto found = ids_.find(ref.substr(1));
        if (found == ids_.end()) failAt(e, "<use> refers to \"" + ref.substr(0, 80) + "\", which no element has as its id");
        const pugi::xml_node target = found->second;
        if (active_.count(target.internal_object()))
            failAt(e, "<use> refers to \"" + ref.substr(0, 80) + "\", which contains this <use>");

        Affine at;
        Viewport inner = vp;
        bool symbol = localName(target) == "symbol";
        guard(e, [&] {
            at = Affine::translate(length(e.attribute("x").as_string("0"), vp.width),
                                   length(e.attribute("y").as_string("0"), vp.height));
            if (!symbol) return;
            const pugi::xml_attribute box = target.attribute("viewBox");
            if (!box) return;
            const Box view = viewBox(box.value());
            // The symbol fills the viewport its <use> gives it: all of the
            // current one unless a width and height say otherwise.
            const double w = length(e.attribute("width").as_string("100%"), vp.width);
            const double h = length(e.attribute("height").as_string("100%"), vp.height);
            at = at * viewBoxMap(view, w, h, aspectRatio(target.attribute("preserveAspectRatio").value()));
            inner = {view.width, view.height};
        });
        active_.insert(target.internal_object());
        if (symbol) {
            if (property(target, "display") != "none")
                walkChildren(target, ctm * at * ownTransform(target), inner, depth + 1);
        } else {
            walk(target, ctm * at, inner, depth + 1);
        }
        active_.erase(target.internal_object());
    }

    // Definitions draw nothing where they stand; those that would change a
    // shape where they are used (clipped, masked, marked or patterned) are
    // named in the warning, as they are outside <defs>.
    void noteDefinitions(const pugi::xml_node& defs) {
        static const char* const reported[] = {"clipPath", "mask", "marker", "pattern", "text"};
        std::vector<pugi::xml_node> stack;
        const auto pushChildren = [&](const pugi::xml_node& node) {
            for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
                if (child.type() == pugi::node_element) stack.push_back(child);
        };
        pushChildren(defs);
        while (!stack.empty()) {
            const pugi::xml_node node = stack.back();
            stack.pop_back();
            const std::string name = localName(node);
            if (std::find(std::begin(reported), std::end(reported), name) != std::end(reported))
                skip(name);
            else
                pushChildren(node);
        }
    }

    void skip(const std::string& name) {
        for (auto& kind : drawing_.skipped)
            if (kind.first == name) return void(++kind.second);
        drawing_.skipped.emplace_back(name, 1);
    }

    std::string_view text_;
    std::string label_;
    Drawing drawing_;
    Affine rootMap_;
    Viewport rootViewport_{0, 0};
    std::unordered_map<std::string, pugi::xml_node> ids_;
    std::set<const void*> active_;
    std::size_t visits_ = 0;
};

// A file past the limit is refused before it is read or parsed.
void refuseIfTooLarge(std::uintmax_t bytes, const std::string& label) {
    if (bytes > maxFileBytes)
        throw platform::InputError(label + ": the file is " + std::to_string(bytes >> 20) + " MB; SVG files up to " +
                         std::to_string(maxFileBytes >> 20) + " MB are read");
}

}  // namespace

Drawing parseSvg(std::string_view text, const std::string& label) {
    refuseIfTooLarge(text.size(), label);
    pugi::xml_document document;
    // No doctype processing, so no entity is declared or expanded; line ends are
    // kept as they are so offsets still count lines and columns of the text.
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_eol,
                             pugi::encoding_utf8);
    Walker walker(text, label);
    if (!parsed) throw platform::InputError(walker.placeOf(parsed.offset) + "malformed XML: " + parsed.description());
    return walker.run(document);
}

Drawing readSvgFile(const std::string& path, const std::string& label) { return parseSvg(readSvgText(path, label), label); }

std::string readSvgText(const std::string& path, const std::string& label) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw platform::InputError(label + ": cannot read the SVG file: " + std::strerror(errno));
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    refuseIfTooLarge(static_cast<std::uintmax_t>(std::max<std::streamoff>(size, 0)), label);
    in.seekg(0);
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (!in) throw platform::InputError(label + ": cannot read the SVG file: " + std::strerror(errno));
    return text;
}

std::string skippedSummary(const Drawing& drawing) {
    if (drawing.skipped.empty()) return {};
    std::string text = "skipped elements that carry no path:";
    for (std::size_t i = 0; i < drawing.skipped.size(); ++i)
        text += (i ? ", " : " ") + std::to_string(drawing.skipped[i].second) + " " + drawing.skipped[i].first;
    return text;
}

}  // namespace scene::svg
