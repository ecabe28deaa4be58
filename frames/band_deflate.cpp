#include "frames/band_deflate.h"

#include <libdeflate.h>

#include <memory>
#include <new>
#include <stdexcept>

#include "frames/deflate_join.h"
#include "frames/runs_deflate.h"

namespace frames {
namespace {

constexpr int thoroughLevel = 6;

// Each thread's compressor, kept for the thread's life: the band threads live
// as long as the process, so a sequence allocates it once.
libdeflate_compressor* thoroughCompressor() {
    thread_local std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> c{
        libdeflate_alloc_compressor(thoroughLevel), libdeflate_free_compressor};
    if (!c) throw std::bad_alloc();
    return c.get();
}

std::vector<unsigned char> libdeflate(const unsigned char* data, std::size_t size, bool final) {
    libdeflate_compressor* c = thoroughCompressor();
    std::vector<unsigned char> out(libdeflate_deflate_compress_bound(c, size));
    out.resize(libdeflate_deflate_compress(c, data, size, out.data(), out.size()));
    if (out.empty()) throw std::runtime_error("compression failed");
    // libdeflate writes whole streams only.
    if (!final) makeJoinable(out);
    return out;
}

}  // namespace

std::vector<unsigned char> deflateBand(const unsigned char* data, std::size_t size, BandEngine engine, bool final) {
    if (size > 0x7FFFFFFFu) throw std::runtime_error("compression failed: band too large");
    return engine == BandEngine::Runs ? deflateRuns(data, size, final) : libdeflate(data, size, final);
}

unsigned long bandAdler32(const unsigned char* data, std::size_t size) { return libdeflate_adler32(1, data, size); }

}  // namespace frames
