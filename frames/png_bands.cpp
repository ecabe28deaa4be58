#include "frames/png_bands.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace frames {
namespace {

constexpr std::size_t bandBytes = 256 * 1024;  // of raw rows: enough to compress well, small enough to spread
constexpr int sampleShare = 16;             // rows of a band tried both ways: one in this many


inline unsigned char paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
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

inline unsigned signedSize(unsigned char v) { return v < 128 ? v : 256u - v; }

constexpr int filterCount = 5;  // None, Sub, Up, Average, Paeth

// One row's n bytes filtered with `filter` into out. Each filter is one simple
// loop over the row, which the compiler vectorises.
void applyFilter(int filter, const unsigned char* row, const unsigned char* prior, std::size_t n, int bpp,
                 unsigned char* out) {
    // No pixel to the left of the first: Sub is None, Average halves the row above, Paeth takes it.
    const std::size_t lead = std::min(n, static_cast<std::size_t>(bpp));
    switch (filter) {
        case 0: std::memcpy(out, row, n); break;
        case 1:
            std::memcpy(out, row, lead);
            for (std::size_t i = lead; i < n; ++i) out[i] = static_cast<unsigned char>(row[i] - row[i - lead]);
            break;
        case 2:
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(row[i] - prior[i]);
            break;
        case 3:
            for (std::size_t i = 0; i < lead; ++i) out[i] = static_cast<unsigned char>(row[i] - prior[i] / 2);
            for (std::size_t i = lead; i < n; ++i)
                out[i] = static_cast<unsigned char>(row[i] - ((row[i - lead] + prior[i]) >> 1));
            break;
        default:
            for (std::size_t i = 0; i < lead; ++i) out[i] = static_cast<unsigned char>(row[i] - prior[i]);
            for (std::size_t i = lead; i < n; ++i)
                out[i] = static_cast<unsigned char>(row[i] - paeth(row[i - lead], prior[i], prior[i - lead]));
    }
}

// One row filtered with the filter of least cost (the sum of its bytes read as
// signed, earlier filters winning ties): its filter byte, then its bytes, into
// out. Returns the filter.
int filterRow(const unsigned char* row, const unsigned char* prior, std::size_t n, int bpp, unsigned char* out) {
    thread_local std::vector<unsigned char> trials;
    trials.resize(filterCount * n);
    int best = 0;
    unsigned long bestCost = ~0ul;
    for (int k = 0; k < filterCount; ++k) {
        unsigned char* t = trials.data() + k * n;
        applyFilter(k, row, prior, n, bpp, t);
        unsigned long cost = 0;
        for (std::size_t i = 0; i < n; ++i) cost += signedSize(t[i]);
        if (cost < bestCost) bestCost = cost, best = k;
    }
    out[0] = static_cast<unsigned char>(best);
    std::memcpy(out + 1, trials.data() + best * n, n);
    return best;
}

// Plain rows (a zero filter byte before each) all filtered with `filter`; `above` is the row above the first.
std::vector<unsigned char> filterRows(const std::vector<unsigned char>& plain, std::size_t n, int bpp,
                                      const std::vector<unsigned char>& above, int filter) {
    std::vector<unsigned char> filtered(plain.size());
    for (std::size_t at = 0; at < plain.size(); at += n + 1) {
        filtered[at] = static_cast<unsigned char>(filter);
        applyFilter(filter, &plain[at + 1], at == 0 ? above.data() : &plain[at - n], n, bpp, &filtered[at + 1]);
    }
    return filtered;
}

// The three encodings a band may take.
enum class Encoding { RunLength, Deflate, FilteredDeflate };

std::vector<unsigned char> encode(const std::vector<unsigned char>& data, Encoding e, bool final) {
    switch (e) {
        case Encoding::RunLength: return deflateRaw(data, 1, Z_RLE, final);
        case Encoding::Deflate: return deflateRaw(data, 6, Z_DEFAULT_STRATEGY, final);
        default: return deflateRaw(data, 6, Z_FILTERED, final);
    }
}

void compressBand(const PngRows& rows, Band& band, bool final) {
    const std::size_t n = static_cast<std::size_t>(rows.width) * rows.bytesPerPixel, stride = n + 1;
    const int count = band.last - band.first;
    band.raw.assign(static_cast<std::size_t>(count) * stride, 0);
    for (int i = 0; i < count; ++i) rows.pack(band.first + i, &band.raw[i * stride + 1]);
    std::vector<unsigned char> above(n, 0);  // the row above the band, for the filters
    if (band.first > 0) rows.pack(band.first - 1, above.data());

    // Pairs of rows spread through the band, tried every way, choose the
    // encoding of the whole band: a diagram is mostly runs of one byte
    // (transparent black, opaque white), which run-length coding takes whole at
    // little cost; coloured flats and glyphs want deflate's longer repeats (the
    // row above among them), footage its filters too.
    std::vector<unsigned char> plainSample;
    std::vector<int> sampleRows;
    for (int i = 0; i < count; i += 2 * sampleShare)
        for (int r = i; r < std::min(count, i + 2); ++r) {
            sampleRows.push_back(r);
            plainSample.insert(plainSample.end(), band.raw.begin() + static_cast<std::ptrdiff_t>(r * stride),
                               band.raw.begin() + static_cast<std::ptrdiff_t>((r + 1) * stride));
        }
    const double runLength = double(encode(plainSample, Encoding::RunLength, true).size());
    const double deflated = double(encode(plainSample, Encoding::Deflate, true).size());
    // Run-length coding is much the fastest: the others must win clearly. The
    // filters are tried only where runs do badly, as they cost a pass of their own.
    Encoding choice = deflated < 0.8 * runLength ? Encoding::Deflate : Encoding::RunLength;
    int bandFilter = 0;
    if (choice == Encoding::Deflate || runLength * 4 > plainSample.size()) {
        // The band takes the filter that suits most of its sampled rows: one
        // filter a row costs a fifth of trying every one, and the rows of a band
        // are mostly alike.
        std::vector<unsigned char> filteredSample(plainSample.size());
        std::vector<int> preferred(sampleRows.size());
        int votes[filterCount] = {};
        auto priorOf = [&](int r) { return r == 0 ? above.data() : &band.raw[(r - 1) * stride + 1]; };
        for (std::size_t k = 0; k < sampleRows.size(); ++k) {
            const int r = sampleRows[k];
            preferred[k] = filterRow(&band.raw[r * stride + 1], priorOf(r), n, rows.bytesPerPixel,
                                     &filteredSample[k * stride]);
            ++votes[preferred[k]];
        }
        for (int k = 1; k < filterCount; ++k)
            if (votes[k] > votes[bandFilter]) bandFilter = k;
        // The sample as the band would be stored, to weigh it against the others.
        for (std::size_t k = 0; k < sampleRows.size(); ++k)
            if (preferred[k] != bandFilter) {
                filteredSample[k * stride] = static_cast<unsigned char>(bandFilter);
                applyFilter(bandFilter, &band.raw[sampleRows[k] * stride + 1], priorOf(sampleRows[k]), n,
                            rows.bytesPerPixel, &filteredSample[k * stride + 1]);
            }
        const double filtered = double(encode(filteredSample, Encoding::FilteredDeflate, true).size());
        if (filtered < std::min(deflated, 0.8 * runLength)) choice = Encoding::FilteredDeflate;
    }
    if (choice == Encoding::FilteredDeflate)
        band.raw = filterRows(band.raw, n, rows.bytesPerPixel, above, bandFilter);
    band.deflated = encode(band.raw, choice, final);
    band.adler = adler32_z(adler32_z(0, nullptr, 0), band.raw.data(), band.raw.size());
    band.raw = {};
}

}  // namespace

std::vector<unsigned char> compressImageData(const PngRows& rows, int threads) {
    const std::size_t rowBytes = static_cast<std::size_t>(rows.width) * rows.bytesPerPixel + 1;
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, bandBytes / rowBytes));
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

}  // namespace frames
