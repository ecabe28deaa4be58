#include "scene/footage/jpeg_reader.h"

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

namespace scene::footage {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg only warns when the file ends early or its data is corrupt, and
// fills what is missing with grey: footage with a grey band is a broken file.
// The warnings that lose no pixels pass.
void onMessage(j_common_ptr info, int level) {
    const bool warning = level < 0;
    const int code = info->err->msg_code;
    if (warning && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM && code != JWRN_BOGUS_ICC) onError(info);
}

struct ClosedFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

emulator::RgbaImage readJpeg(std::FILE* file, const std::string& name) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    // Everything that must survive the jump lives outside this frame's locals.
    auto image = std::make_unique<emulator::RgbaImage>();
    std::vector<JSAMPLE> row;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        throw emulator::ImageError(name + ": not a readable JPEG: " + errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.image_width > emulator::maxImageSide || info.image_height > emulator::maxImageSide) {
        const std::string size = std::to_string(info.image_width) + " x " + std::to_string(info.image_height);
        jpeg_destroy_decompress(&info);
        throw emulator::ImageError(name + ": " + size + " pixels is larger than footage may be (" +
                                   std::to_string(emulator::maxImageSide) + " a side)");
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        throw emulator::ImageError(name + ": a CMYK JPEG; save it as RGB");
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image->width = static_cast<int>(info.output_width);
    image->height = static_cast<int>(info.output_height);
    // Reserved whole but filled row by row: a file that ends early costs
    // only the rows it held.
    const std::size_t rowBytes = static_cast<std::size_t>(image->width) * 4;
    image->rgba.reserve(rowBytes * image->height);
    row.resize(static_cast<std::size_t>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        image->rgba.resize(image->rgba.size() + rowBytes, 255);
        std::uint8_t* out = image->rgba.data() + image->rgba.size() - rowBytes;
        for (int x = 0; x < image->width; ++x) std::memcpy(out + x * 4, row.data() + x * 3, 3);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return std::move(*image);
}

emulator::RgbaImage readJpeg(const std::string& path) {
    const std::unique_ptr<std::FILE, ClosedFile> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw emulator::ImageError(path + ": cannot open: " + std::strerror(errno));
    return readJpeg(file.get(), path);
}

}  // namespace scene::footage
