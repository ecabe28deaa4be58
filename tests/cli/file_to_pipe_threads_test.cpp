// A frame's file into an encoder's pipe: every byte in order whether the pages
// are handed over (a pipe) or copied (anything else), and the two ways it
// fails, a file that ends early and a reader that has gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "cli/command_run.h"
#include "platform/fd_writes.h"
#include "platform/owned_fd.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

// Three pipes' worth and an odd tail, in a pattern where a byte out of place shows.
std::string frameBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // Within 4093 bytes the values repeat every 251, and the i / 4093 term then shifts them by
    // one, so the pattern never lines up with 4096-byte pages. A byte taken from one page further
    // on differs by 59 or 60 modulo 251, so swapped or repeated pages fail the comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4093) % 251);
    return bytes;
}

// Reads until end of file, which on a pipe comes only when every write end is closed. A caller
// must therefore close its write end before joining the thread that runs this.
std::string drain(int fd) {
    std::string got;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    return got;
}

class FileToPipe : public ::testing::Test {
protected:
    void SetUp() override {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
    }
    void TearDown() override { sigaction(SIGPIPE, &previous, nullptr); }
    platform::OwnedFd openFrame(const std::string& bytes) {
        writeFile(folder.file("frame.raw"), bytes);
        return platform::OwnedFd(::open(folder.file("frame.raw").c_str(), O_RDONLY | O_CLOEXEC));
    }
    TempFolder folder;
    struct sigaction previous {};
};

TEST_F(FileToPipe, EveryByteInOrderSplicedOrCopied) {
    const std::string bytes = frameBytes(3 * 1048576 + 4097);
    {
        SCOPED_TRACE("into a pipe: the file's pages handed over");
        const platform::OwnedFd from = openFrame(bytes);
        platform::Pipe ends;
        ASSERT_TRUE(platform::openPipe(ends));
        std::string got;
        std::thread reader([&] { got = drain(ends.read.get()); });
        EXPECT_TRUE(platform::copyFileToPipe(from.get(), ends.write.get(), bytes.size())) << std::strerror(errno);
        ends.write.reset();
        reader.join();
        EXPECT_TRUE(got == bytes) << got.size() << " bytes of " << bytes.size();
    }
    {
        SCOPED_TRACE("into a plain file, which cannot splice: the bytes copied through a buffer");
        const platform::OwnedFd from = openFrame(bytes);
        platform::OwnedFd to(::open(folder.file("copy.raw").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        EXPECT_TRUE(platform::copyFileToPipe(from.get(), to.get(), bytes.size())) << std::strerror(errno);
        to.reset();
        EXPECT_TRUE(readFile(folder.file("copy.raw")) == bytes);
    }
}

TEST_F(FileToPipe, AShortFileOrAGoneReaderFails) {
    const struct {
        const char* name;
        std::size_t fileBytes;
        bool readerGone;
        int error;
    } cases[] = {
        {"the file ends early", 100000, false, EIO},
        {"the reader has gone", 2 * 1048576, true, EPIPE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::OwnedFd from = openFrame(frameBytes(c.fileBytes));
        platform::Pipe ends;
        ASSERT_TRUE(platform::openPipe(ends));
        if (c.readerGone) ends.read.reset();
        std::thread reader([&] {
            if (!c.readerGone) drain(ends.read.get());
        });
        errno = 0;
        EXPECT_FALSE(platform::copyFileToPipe(from.get(), ends.write.get(), 2 * 1048576));
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
        ends.write.reset();
        reader.join();
    }
}

}  // namespace
}  // namespace cli::testing
