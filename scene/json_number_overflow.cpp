#include "scene/json_number_overflow.h"

#include <nlohmann/json.hpp>

#include "scene/scene_json.h"

namespace scene {

namespace {

// Reads every event and keeps nothing; only the parser's error is of interest.
class OverflowFinder : public nlohmann::json_sax<Json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }

    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) override {
        // The position is where the number ends.
        constexpr int outOfRange = 406;
        if (error.id == outOfRange && position >= token.size())
            found_ = OverflowingNumber{position - token.size(), token};
        return false;
    }

    const std::optional<OverflowingNumber>& found() const { return found_; }

private:
    std::optional<OverflowingNumber> found_;
};

}  // namespace

std::optional<OverflowingNumber> findOverflowingNumber(const std::string& text) {
    OverflowFinder finder;
    Json::sax_parse(text, &finder);
    return finder.found();
}

}  // namespace scene
