#include "frames/png_bands.h"

#include "frames/band_deflate.h"
#include "frames/band_threads.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace frames {
namespace {

constexpr std::size_t bandBytes = 256 * 1024;  // of raw rows: enough to compress well, small enough to spread
constexpr int sampleShare = 16;             // rows of a band tried every way: one in this many
constexpr std::size_t clearlyRuns = 32;     // plain rows that runs take below 1/this of their size: a diagram's
constexpr double runsAllowance = 1.0;       // how much larger than the thorough engine's runs may be

inline unsigned char paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One band's filtered rows, deflated as a raw stream that ends in a full flush
// (or, for the last band, the final block).
struct Band {
    int first = 0, last = 0;  // rows [first, last)
    std::vector<unsigned char> deflated;
    unsigned long adler = 0;
};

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

// Plain rows (a zero filter byte before each) all filtered with `filter` into
// `filtered`; `above` is the row above the first.
void filterRows(const std::vector<unsigned char>& plain, std::size_t n, int bpp, const std::vector<unsigned char>& above,
                int filter, std::vector<unsigned char>& filtered) {
    filtered.resize(plain.size());
    for (std::size_t at = 0; at < plain.size(); at += n + 1) {
        filtered[at] = static_cast<unsigned char>(filter);
        applyFilter(filter, &plain[at + 1], at == 0 ? above.data() : &plain[at - n], n, bpp, &filtered[at + 1]);
    }
}

// Whether every sampled row is one pixel repeated, the same in all: a band of
// background, which runs take whole without trials.
bool samplesFlat(const std::vector<unsigned char>& plainSample, std::size_t stride, int bpp) {
    const unsigned char* first = plainSample.data() + 1;
    bool same = true;
    for (std::size_t i = bpp; i + 1 < stride; ++i) same &= first[i] == first[i - bpp];
    for (std::size_t at = stride; same && at < plainSample.size(); at += stride)
        same = std::memcmp(first, &plainSample[at + 1], stride - 1) == 0;
    return same;
}

std::size_t deflatedSize(const std::vector<unsigned char>& sample, BandEngine engine) {
    return deflateBand(sample.data(), sample.size(), engine, true).size();
}

void compressBand(const PngRows& rows, Band& band, bool final) {
    const std::size_t n = static_cast<std::size_t>(rows.width) * rows.bytesPerPixel, stride = n + 1;
    const int count = band.last - band.first;
    // The band threads keep their buffers from frame to frame; every byte is written anew.
    thread_local std::vector<unsigned char> raw, filteredRows;
    raw.resize(static_cast<std::size_t>(count) * stride);
    for (int i = 0; i < count; ++i) {
        raw[i * stride] = 0;
        rows.pack(band.first + i, &raw[i * stride + 1]);
    }
    std::vector<unsigned char> above(n, 0);  // the row above the band, for the filters
    if (band.first > 0) rows.pack(band.first - 1, above.data());

    // Pairs of rows spread through the band choose how the whole band is
    // stored: filtered or not, by the runs engine where it does as well as the
    // thorough one (a diagram's runs and flats), else by the thorough one
    // (footage, glyphs' edges, gradients).
    std::vector<unsigned char> plainSample;
    std::vector<int> sampleRows;
    for (int i = 0; i < count; i += 2 * sampleShare)
        for (int r = i; r < std::min(count, i + 2); ++r) {
            sampleRows.push_back(r);
            plainSample.insert(plainSample.end(), raw.begin() + static_cast<std::ptrdiff_t>(r * stride),
                               raw.begin() + static_cast<std::ptrdiff_t>((r + 1) * stride));
        }
    BandEngine engine = BandEngine::Runs;
    const std::vector<unsigned char>* stored = &raw;
    if (!samplesFlat(plainSample, stride, rows.bytesPerPixel)) {
        // The band takes the filter that suits most of its sampled rows: one
        // filter a row costs a fifth of trying every one, and the rows of a band
        // are mostly alike.
        std::vector<unsigned char> filteredSample(plainSample.size());
        std::vector<int> preferred(sampleRows.size());
        int votes[filterCount] = {};
        auto priorOf = [&](int r) { return r == 0 ? above.data() : &raw[(r - 1) * stride + 1]; };
        for (std::size_t k = 0; k < sampleRows.size(); ++k) {
            const int r = sampleRows[k];
            // The first row of each pair votes; the second, like it, is stored with the winner.
            if (k > 0 && r == sampleRows[k - 1] + 1) {
                preferred[k] = -1;
                continue;
            }
            preferred[k] = filterRow(&raw[r * stride + 1], priorOf(r), n, rows.bytesPerPixel,
                                     &filteredSample[k * stride]);
            ++votes[preferred[k]];
        }
        int bandFilter = 0;
        for (int k = 1; k < filterCount; ++k)
            if (votes[k] > votes[bandFilter]) bandFilter = k;
        // The sample as the band would be stored, to weigh it against the plain one.
        for (std::size_t k = 0; k < sampleRows.size(); ++k)
            if (preferred[k] != bandFilter) {
                filteredSample[k * stride] = static_cast<unsigned char>(bandFilter);
                applyFilter(bandFilter, &raw[sampleRows[k] * stride + 1], priorOf(sampleRows[k]), n,
                            rows.bytesPerPixel, &filteredSample[k * stride + 1]);
            }
        const bool tryFilter = bandFilter != 0;
        auto sizes = [&](BandEngine e) {
            const std::size_t plain = deflatedSize(plainSample, e);
            return std::make_pair(plain, tryFilter ? deflatedSize(filteredSample, e) : plain);
        };
        const auto runs = sizes(BandEngine::Runs);
        bool filtered = runs.second < runs.first;
        // A band whose plain rows runs take far below their raw size is a
        // diagram's: the thorough engine, several times slower, is not tried on
        // it. (Filtered rows of a gradient run well too, yet the thorough
        // engine takes them much further.)
        const std::size_t runsBest = std::min(runs.first, runs.second);
        if (filtered || runsBest * clearlyRuns > plainSample.size()) {
            const auto thorough = sizes(BandEngine::Thorough);
            if (double(runsBest) > runsAllowance * double(std::min(thorough.first, thorough.second))) {
                engine = BandEngine::Thorough;
                filtered = thorough.second < thorough.first;
            }
        }
        if (filtered) {
            filterRows(raw, n, rows.bytesPerPixel, above, bandFilter, filteredRows);
            stored = &filteredRows;
        }
    }
    band.deflated = deflateBand(stored->data(), stored->size(), engine, final);
    band.adler = bandAdler32(stored->data(), stored->size());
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

    std::atomic<bool> failed{false};
    forEachBand(threads, bands.size(), [&](std::size_t i) {
        try {
            compressBand(rows, bands[i], i + 1 == bands.size());
        } catch (...) {
            failed = true;
        }
    });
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
