#include "frames/band_deflate.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <memory>
#include <new>
#include <stdexcept>

#include "frames/deflate_join.h"

namespace frames {
namespace {

constexpr int thoroughLevel = 6;
constexpr int runsWindowBits = 3;  // 8 bytes back: a pixel of 16-bit channels

// Each thread's compressors, kept for the thread's life: the band threads live
// as long as the process, so a sequence allocates them once.
struct Compressors {
    isal_zstream runs{};
    std::unique_ptr<unsigned char[]> runsBuffer{new unsigned char[ISAL_DEF_LVL1_DEFAULT]};
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> thorough{
        libdeflate_alloc_compressor(thoroughLevel), libdeflate_free_compressor};
};

Compressors& compressors() {
    thread_local Compressors c;
    if (!c.thorough) throw std::bad_alloc();
    return c;
}

std::vector<unsigned char> igzipRuns(Compressors& c, const unsigned char* data, std::size_t size, bool final) {
    // A stateless call needs room for all it writes: at worst stored blocks of
    // 5 bytes a 64 KiB, and a block header.
    std::vector<unsigned char> out(size + size / 16384 * 5 + ISAL_DEF_MAX_HDR_SIZE + 64);
    isal_zstream& z = c.runs;
    isal_deflate_stateless_init(&z);
    z.level = 1;
    z.level_buf = c.runsBuffer.get();
    z.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
    z.flush = FULL_FLUSH;  // ends byte-aligned, and refers to nothing before the band
    z.hist_bits = runsWindowBits;
    z.end_of_stream = final ? 1 : 0;
    z.gzip_flag = IGZIP_DEFLATE;
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uint32_t>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uint32_t>(out.size());
    if (isal_deflate_stateless(&z) != COMP_OK || z.avail_in != 0) throw std::runtime_error("compression failed");
    out.resize(z.total_out);
    return out;
}

std::vector<unsigned char> libdeflate(Compressors& c, const unsigned char* data, std::size_t size, bool final) {
    std::vector<unsigned char> out(libdeflate_deflate_compress_bound(c.thorough.get(), size));
    out.resize(libdeflate_deflate_compress(c.thorough.get(), data, size, out.data(), out.size()));
    if (out.empty()) throw std::runtime_error("compression failed");
    // libdeflate writes whole streams only.
    if (!final) makeJoinable(out);
    return out;
}

}  // namespace

std::vector<unsigned char> deflateBand(const unsigned char* data, std::size_t size, BandEngine engine, bool final) {
    if (size > 0x7FFFFFFFu) throw std::runtime_error("compression failed: band too large");
    Compressors& c = compressors();
    return engine == BandEngine::Runs ? igzipRuns(c, data, size, final) : libdeflate(c, data, size, final);
}

unsigned long bandAdler32(const unsigned char* data, std::size_t size) { return libdeflate_adler32(1, data, size); }

}  // namespace frames
