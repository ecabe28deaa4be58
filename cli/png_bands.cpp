#include "cli/png_bands.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace cli {
namespace {

constexpr std::size_t kBandBytes = 256 * 1024;  // of raw rows: enough to compress well, small enough to spread
constexpr int kSampleShare = 16;             // rows of a band tried both ways: one in this many

enum Filter : unsigned char { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

inline unsigned char paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Writes `row` filtered by `filter` into out; `prior` is the row above (zeros for the first).
void applyFilter(Filter filter, const unsigned char* row, const unsigned char* prior, std::size_t n, int bpp,
                 unsigned char* out) {
    for (std::size_t i = 0; i < n; ++i) {
        const int a = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
        const int b = prior[i];
        const int c = i >= static_cast<std::size_t>(bpp) ? prior[i - bpp] : 0;
        int predicted = 0;
        switch (filter) {
            case kNone: predicted = 0; break;
            case kSub: predicted = a; break;
            case kUp: predicted = b; break;
            case kAverage: predicted = (a + b) / 2; break;
            case kPaeth: predicted = paeth(a, b, c); break;
        }
        out[i] = static_cast<unsigned char>(row[i] - predicted);
    }
}

// The usual choice: the filter whose bytes, read as signed, sum to the least.
unsigned long filterCost(const unsigned char* bytes, std::size_t n) {
    unsigned long sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
    return sum;
}

// One band's filtered rows, deflated as a raw stream that ends in a full flush
// (or, for the last band, the final block).
struct Band {
    int first = 0, last = 0;  // rows [first, last)
    std::vector<unsigned char> raw;
    std::vector<unsigned char> deflated;
    unsigned long adler = 0;
};

std::vector<unsigned char> deflateRaw(const std::vector<unsigned char>& raw, int level, int strategy, bool final) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) throw std::bad_alloc();
    std::vector<unsigned char> out(deflateBound(&z, raw.size()) + 16);
    z.next_in = const_cast<unsigned char*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, final ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (r != (final ? Z_STREAM_END : Z_OK)) throw std::runtime_error("compression failed");
    return out;
}

// Rows filtered one by one with the filter of least cost; `prior` is the row above the first.
std::vector<unsigned char> filterRows(const std::vector<unsigned char>& plain, std::size_t n, int bpp,
                                      std::vector<unsigned char> prior) {
    std::vector<unsigned char> filtered(plain.size()), trial(n);
    for (std::size_t at = 0; at < plain.size(); at += n + 1) {
        const unsigned char* row = &plain[at + 1];
        unsigned long best = ~0ul;
        for (Filter f : {kNone, kSub, kUp, kAverage, kPaeth}) {
            applyFilter(f, row, prior.data(), n, bpp, trial.data());
            const unsigned long cost = filterCost(trial.data(), n);
            if (cost < best) best = cost, filtered[at] = f, std::memcpy(&filtered[at + 1], trial.data(), n);
        }
        std::memcpy(prior.data(), row, n);
    }
    return filtered;
}

void compressBand(const PngRows& rows, Band& band, bool final) {
    const std::size_t n = static_cast<std::size_t>(rows.width) * rows.bytesPerPixel;
    const int count = band.last - band.first;
    // Plain rows first: a diagram is mostly runs of one byte (transparent black,
    // opaque white), which run-length coding takes whole at little cost.
    band.raw.assign(static_cast<std::size_t>(count) * (n + 1), 0);
    for (int i = 0; i < count; ++i) rows.pack(band.first + i, &band.raw[i * (n + 1) + 1]);
    band.deflated = deflateRaw(band.raw, 1, Z_RLE, final);
    // Both ways over pairs of rows spread through the band tell whether full
    // deflate, with repeats over longer distances (the row above, coloured
    // flats, glyphs, footage), pays for its time.
    std::vector<unsigned char> sample;
    for (int i = 0; i < count; i += 2 * kSampleShare) {
        const int last = std::min(count, i + 2);
        sample.insert(sample.end(), band.raw.begin() + static_cast<std::ptrdiff_t>(i * (n + 1)),
                      band.raw.begin() + static_cast<std::ptrdiff_t>(last * (n + 1)));
    }
    const double runLength = double(deflateRaw(sample, 1, Z_RLE, true).size());
    const double lz = double(deflateRaw(sample, 6, Z_DEFAULT_STRATEGY, true).size());
    if (lz < 0.8 * runLength) {
        std::vector<unsigned char> deflated = deflateRaw(band.raw, 6, Z_DEFAULT_STRATEGY, final);
        if (deflated.size() < band.deflated.size()) band.deflated.swap(deflated);
        std::vector<unsigned char> prior(n, 0);
        if (band.first > 0) rows.pack(band.first - 1, prior.data());
        std::vector<unsigned char> filtered = filterRows(band.raw, n, rows.bytesPerPixel, std::move(prior));
        deflated = deflateRaw(filtered, 6, Z_FILTERED, final);
        if (deflated.size() < band.deflated.size()) band.deflated.swap(deflated), band.raw.swap(filtered);
    }
    band.adler = adler32_z(adler32_z(0, nullptr, 0), band.raw.data(), band.raw.size());
    band.raw = {};
}

}  // namespace

std::vector<unsigned char> compressImageData(const PngRows& rows, int threads) {
    const std::size_t rowBytes = static_cast<std::size_t>(rows.width) * rows.bytesPerPixel + 1;
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / rowBytes));
    std::vector<Band> bands;
    for (int y = 0; y < rows.height; y += bandRows) {
        bands.emplace_back();
        bands.back().first = y;
        bands.back().last = std::min(rows.height, y + bandRows);
    }

    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < bands.size();) {
            try {
                compressBand(rows, bands[i], i + 1 == bands.size());
            } catch (...) {
                failed = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    const int extra = std::min(static_cast<int>(bands.size()), std::max(threads, 1)) - 1;
    for (int t = 0; t < extra; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
    if (failed) throw std::runtime_error("out of memory compressing the image");

    // A zlib header (deflate, 32K window, no dictionary), the bands, the Adler-32 of all rows.
    std::vector<unsigned char> stream{0x78, 0x01};
    unsigned long adler = adler32_z(0, nullptr, 0);
    for (const Band& b : bands) {
        stream.insert(stream.end(), b.deflated.begin(), b.deflated.end());
        adler = adler32_combine(adler, b.adler, static_cast<z_off_t>((b.last - b.first) * rowBytes));
    }
    for (int shift : {24, 16, 8, 0}) stream.push_back(static_cast<unsigned char>(adler >> shift));
    return stream;
}

}  // namespace cli
