#include "frames/render_options.h"

#include <algorithm>

#include "platform/input_error.h"

namespace frames {

const std::vector<std::string>& renderFormats() {
    static const std::vector<std::string> formats{"png", "exr", "mov", "webm", "mp4", "gif"};
    return formats;
}

const std::vector<int>& renderDepths() {
    static const std::vector<int> depths{8, 16, 32};
    return depths;
}

void checkRenderChoices(const RenderOptions& options, const RenderFieldNames& names) {
    const auto& formats = renderFormats();
    if (!options.format.empty() && std::find(formats.begin(), formats.end(), options.format) == formats.end()) {
        std::string list;
        for (const std::string& f : formats) list += (list.empty() ? "" : ", ") + f;
        throw platform::InputError(names.format + " " + options.format + ": expected one of " + list);
    }
    const auto& depths = renderDepths();
    if (options.depth != 0 && std::find(depths.begin(), depths.end(), options.depth) == depths.end())
        throw platform::InputError(names.depth + " " + std::to_string(options.depth) +
                                   ": expected 8, 16 or 32 bits per channel");
}

}  // namespace frames
