// Rendered frames against the expected images kept beside the tests, read as
// premultiplied RGBA floats in [0, 1] whatever the file's depth or format.
#pragma once

#include <string>
#include <vector>

namespace cli::testing {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;  // premultiplied, row-major
};

// A PNG of 8 or 16 bits, or an EXR, by extension. Throws ImageError.
Picture readPicture(const std::string& path);

struct Comparison {
    bool sameSize = false;
    float maxDifference = 0;   // largest channel difference, in [0, 1]
    long pixelsOver = 0;       // pixels with a channel differing by more than the tolerance
};

Comparison compare(const Picture& actual, const Picture& expected, float tolerance);

// The difference, amplified, as an 8-bit PNG: black where the images agree.
void writeDifference(const Picture& actual, const Picture& expected, const std::string& path);

}  // namespace cli::testing
