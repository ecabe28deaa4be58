// What reaches the studio from outside and how it copes: clients that are slow
// or send too much, text that is not what it expects, more frames than the
// memory holds, and a signal while a frame is still rendering.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "raw_connection.h"
#include "studio_process.h"

namespace studio::testing {
namespace {

namespace fs = std::filesystem;
using cli::testing::readFile;
using cli::testing::TempFolder;
using cli::testing::writeFile;

std::string example(const std::string& name) { return std::string(KNOTWISP_SOURCE_DIR) + "/examples/" + name; }

std::string errorOf(const std::string& body) {
    try {
        return Json::parse(body).value("error", "");
    } catch (const Json::exception&) {
        return "(not JSON: " + body + ")";
    }
}

TEST(StudioDoors, AnswersWhileSlowClientsHoldConnections) {
    TempFolder folder;
    StudioProcess studio({example("closed-mask.json")}, folder.file(""));
    // Each sends its head a byte at a time, as slowly as a read timeout allows.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 64; ++i) {
        slow.push_back(std::make_unique<RawConnection>(studio.port()));
        ASSERT_TRUE(slow.back()->send("G"));
    }
    std::atomic<bool> probing{true};
    std::thread trickle([&] {
        const std::string head = "ET / HTTP/1.1\r\nHost: " + studio.host() + "\r\n";
        for (std::size_t at = 0; probing && at < head.size(); ++at) {
            for (auto& c : slow) c->send(head.substr(at, 1));
            for (int i = 0; probing && i < 30; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    auto probe = std::async(std::launch::async, [&] {
        auto client = studio.client();
        client->set_read_timeout(20);
        const auto r = client->Get("/api/render");
        return r ? r->status : 0;
    });
    const bool answered = probe.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    probing = false;
    trickle.join();
    ASSERT_TRUE(answered) << "the studio did not answer while slow clients held connections";
    EXPECT_EQ(probe.get(), 200);

    // A request that has not all arrived by its deadline is refused, however it trickles.
    const std::string late = slow.front()->reply();
    EXPECT_EQ(replyStatus(late), 408) << late;
    EXPECT_NE(errorOf(replyBody(late)).find("did not all arrive"), std::string::npos) << late;
}

TEST(StudioDoors, RefusesBodiesOverTheLimitWhateverTheirFraming) {
    TempFolder folder;
    StudioProcess studio({example("closed-mask.json")}, folder.file(""));
    const std::string session = studio.openSession();
    struct Case {
        const char* name;
        std::string head;   // the request's head after its first line
        std::string piece;  // sent over and over, up to 256 MiB
    };
    const std::string piece(64 * 1024, ' ');
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    const Case cases[] = {
        {"chunked", "Transfer-Encoding: chunked\r\n", size + piece + "\r\n"},
        {"with a length", "Content-Length: 268435456\r\n", piece},
        {"one large chunk", "Transfer-Encoding: chunked\r\n", "10000000\r\n" + piece},
    };
    for (const Case& c : cases) {
        RawConnection connection(studio.port());
        connection.send("POST /api/sessions/" + session + "/change HTTP/1.1\r\nHost: " + studio.host() +
                        "\r\nContent-Type: application/json\r\n" + c.head + "\r\n");
        for (std::size_t sent = 0; sent < (std::size_t(256) << 20) && !connection.replied(); sent += c.piece.size())
            if (!connection.send(c.piece)) break;
        const std::string reply = connection.reply();
        EXPECT_EQ(replyStatus(reply), 413) << c.name << ": " << reply.substr(0, 200);
        EXPECT_NE(errorOf(replyBody(reply)).find("larger than the studio takes (64 KiB)"), std::string::npos)
            << c.name << ": " << reply.substr(0, 400);
    }
    const auto after = studio.client()->Get(("/api/sessions/" + session + "/panel?frame=0").c_str());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200) << "the studio goes on after refusing";
}

// Text the studio did not write: a byte-order mark, a file name that is not
// UTF-8. Every reply is JSON a page can read, and no fault text goes into a header.
TEST(StudioDoors, ScenesWithUnexpectedTextWorkAsTheyDoFromTheCommand) {
    struct Case {
        const char* name;
        std::string file;
        std::string prefix;  // put before the scene's text
    };
    const Case cases[] = {
        {"a byte-order mark", "scene.json", "\xef\xbb\xbf"},
        {"a file name that is not UTF-8", "sc\xff\xfe" "ene.json", ""},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeFile(folder.file(c.file), c.prefix + readFile(example("closed-mask.json")));
        StudioProcess studio({c.file}, folder.file(""));
        const std::string session = studio.openSession();
        const std::string api = "/api/sessions/" + session + "/";
        auto client = studio.client();
        const auto check = [&](const char* what, const httplib::Result& r) {
            ASSERT_TRUE(r) << c.name << ": " << what;
            EXPECT_EQ(r->status, 200) << c.name << ": " << what << ": " << r->body;
            EXPECT_FALSE(r->has_header("EXCEPTION_WHAT")) << c.name << ": " << what;
            EXPECT_NO_THROW(Json::parse(r->body)) << c.name << ": " << what;
        };
        check("a change", client->Post((api + "change").c_str(), R"({"param": 5, "frame": 0, "value": 13})",
                                       "application/json"));
        check("Save", client->Post((api + "save").c_str(), "{}", "application/json"));
        check("Render", client->Post((api + "render").c_str(), "{}", "application/json"));
        const std::string saved = readFile(folder.file(c.file));
        EXPECT_EQ(saved.substr(0, c.prefix.size()), c.prefix) << c.name << ": Save keeps what the file began with";
        EXPECT_NE(saved.find("\"Vertices > Size\": 13"), std::string::npos) << c.name << ": " << saved;
        client->Post("/api/render/cancel", "{}", "application/json");
    }
}

TEST(StudioDoors, TheStudioTakesNoMoreMemoryThanItIsGiven) {
    TempFolder folder;
    writeFile(folder.file("big.json"), R"({"width": 2048, "height": 2048, "frames": [0, 7],
      "layer": {"type": "solid", "color": "#336699"}})");
    writeFile(folder.file("huge.json"), R"({"width": 4096, "height": 4096, "frames": [0, 1],
      "layer": {"type": "solid", "color": "#336699"}})");
    // A frame of the big scene needs about 165 MB: one at a time fits.
    StudioProcess big({"big.json", "--memory", "300M"}, folder.file(""));
    std::vector<std::string> sessions;
    for (int i = 0; i < 8; ++i) sessions.push_back(big.openSession());
    std::vector<std::future<std::pair<int, std::string>>> frames;
    for (int i = 0; i < 8; ++i)
        frames.push_back(std::async(std::launch::async, [&, i] {
            const auto r = big.client()->Get(("/api/sessions/" + sessions[i] + "/frame?frame=" + std::to_string(i)).c_str());
            return r ? std::make_pair(r->status, r->status == 200 ? std::string() : r->body)
                     : std::make_pair(0, std::string("no answer"));
        }));
    for (auto& f : frames) {
        const auto [status, body] = f.get();
        EXPECT_EQ(status, 200) << "frames wait for room instead of failing: " << body;
    }

    // A frame of the huge scene needs about 518 MB: it never fits.
    StudioProcess huge({"huge.json", "--memory", "300M"}, folder.file(""));
    const std::string session = huge.openSession();
    auto client = huge.client();
    for (const auto& r : {client->Get(("/api/sessions/" + session + "/frame?frame=0").c_str()),
                          client->Post(("/api/sessions/" + session + "/render").c_str(), "{}", "application/json")}) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 507) << r->body;
        EXPECT_NE(errorOf(r->body).find("out of memory"), std::string::npos) << r->body;
        EXPECT_NE(errorOf(r->body).find("--memory allows 300 MB"), std::string::npos) << r->body;
    }
}

TEST(StudioDoors, EndsAtOnceOnASignalWithAFrameStillRendering) {
    for (const int signal : {SIGINT, SIGTERM}) {
        TempFolder folder;
        // The slow module takes 15 s over frame 100.
        writeFile(folder.file("slow.json"), R"({"name": "slow", "width": 32, "height": 32, "frames": [98, 101],
          "layer": {"type": "solid", "color": "#336699"}})");
        StudioProcess studio({"slow.json", "--plugin", KNOTWISP_SLOW_MODULE_PATH}, folder.file(""));
        const std::string session = studio.openSession();
        RawConnection page(studio.port());  // an open page's idle connection
        RawConnection frame(studio.port());
        frame.send("GET /api/sessions/" + session + "/frame?frame=100 HTTP/1.1\r\nHost: " + studio.host() + "\r\n\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(studio.endWith(signal, std::chrono::seconds(10)), 0)
            << strsignal(signal) << ": the studio waited for the frame, or did not end";
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"slow.json"}) << "nothing is left half-written";
    }
}

}  // namespace
}  // namespace studio::testing
