#include "support/image_reader.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace cli::testing {

ExrImage readExr(const std::string& path) {
    try {
        Imf::InputFile file(path.c_str());
        const Imath::Box2i window = file.header().dataWindow();
        ExrImage image;
        // Data window bounds are inclusive, hence the + 1: columns 2 to 5 make a width of 4.
        image.width = window.max.x - window.min.x + 1;
        image.height = window.max.y - window.min.y + 1;
        image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0.0f);

        const char* names[] = {"R", "G", "B", "A"};
        Imf::FrameBuffer frame;
        // Strides are in bytes: an image 10 pixels wide has 16 between pixels and 160 between
        // rows.
        const std::size_t xStride = 4 * sizeof(float), yStride = xStride * image.width;
        // Slices are addressed by absolute pixel position, so shift the base by the window origin.
        char* base = reinterpret_cast<char*>(image.rgba.data()) -
                     static_cast<std::ptrdiff_t>(window.min.x) * xStride -
                     static_cast<std::ptrdiff_t>(window.min.y) * yStride;
        for (int c = 0; c < 4; ++c) {
            const Imf::Channel* channel = file.header().channels().findChannel(names[c]);
            if (!channel) throw ImageError(path + ": no " + names[c] + " channel");
            // The R channel alone decides this flag.
            if (c == 0) image.half = channel->type == Imf::HALF;
            frame.insert(names[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float), xStride, yStride));
        }
        file.setFrameBuffer(frame);
        file.readPixels(window.min.y, window.max.y);
        return image;
    } catch (const ImageError&) {
        // This error already starts with the path, so it passes on unchanged.
        throw;
    } catch (const std::exception& e) {
        throw ImageError(path + ": " + e.what());
    }
}

}  // namespace cli::testing
