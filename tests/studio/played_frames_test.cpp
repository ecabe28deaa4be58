// Playback's frames, rendered ahead by worker processes: each is the frame the
// studio renders itself for the same settings, a change or a jump drops the
// frames ahead, and a frame asked for before a change is refused once the
// page has moved on.
#include <gtest/gtest.h>

#include <string>

#include "cli/temp_folder.h"
#include "studio_process.h"

namespace studio::testing {
namespace {

using cli::testing::TempFolder;

struct Frame {
    int status = 0;
    bool ahead = false;  // from the workers rendering ahead
    std::string rgba;    // decoded; the message when refused
};

class PlayedFrames : public ::testing::Test {
protected:
    void SetUp() override {
        studio = std::make_unique<StudioProcess>(std::vector<std::string>{example("closed-mask.json")}, folder.file(""));
        session = studio->openSession();
    }

    Frame get(long frame, long after, bool play) const {
        const std::string path = "/api/sessions/" + session + "/frame?frame=" + std::to_string(frame) +
                                 "&after=" + std::to_string(after) + (play ? "&play=1" : "");
        const auto r = studio->client()->Get(path.c_str());
        if (!r) return {};
        Frame f{r->status, r->has_header("X-Rendered-Ahead"), r->body};
        if (r->status == 200) f.rgba = decodedPixels(r->body);
        return f;
    }

    // Plays `from` to `to` in order, each frame held to the studio's own render
    // of it; the first starts a run of workers unless `going` says it goes on
    // with one. The workers render some of the rest: which ones depends on how
    // soon they get there (with one worker, the studio may take a frame first).
    void playMatching(long from, long to, long after, const std::string& what, bool going = false) const {
        int ahead = 0;
        for (long frame = from; frame <= to; ++frame) {
            const Frame played = get(frame, after, true);
            ASSERT_EQ(played.status, 200) << what << ", frame " << frame << ": " << played.rgba;
            if (frame == from && !going) {
                EXPECT_FALSE(played.ahead) << what << ": the first frame of a run is the studio's own";
            }
            ahead += played.ahead;
            const Frame own = get(frame, after, false);
            ASSERT_EQ(own.status, 200) << own.rgba;
            EXPECT_FALSE(own.ahead);
            EXPECT_TRUE(played.rgba == own.rgba) << what << ", frame " << frame << " differs from the studio's own";
        }
        EXPECT_GT(ahead, 0) << what << ": no frame came from the workers";
    }

    int change(const std::string& body) const {
        const auto r = studio->client()->Post(("/api/sessions/" + session + "/change").c_str(), body, "application/json");
        return r ? r->status : 0;
    }

    TempFolder folder;
    std::unique_ptr<StudioProcess> studio;
    std::string session;
};

TEST_F(PlayedFrames, AreTheStudiosOwnFramesAcrossTheLoopAndAfterAJump) {
    playMatching(24, 29, 0, "played to the end");
    // Round again from the first frame: still the run's frames.
    const Frame first = get(0, 0, true);
    ASSERT_EQ(first.status, 200) << first.rgba;
    EXPECT_TRUE(first.ahead) << "playback goes round from the last frame to the first";
    playMatching(0, 3, 0, "after a jump back to the frame just shown");
    // A frame the page skipped is dropped; the rest are still rendered ahead.
    // One frame only: with one worker (two usable cores) the window holds two.
    playMatching(5, 8, 0, "after skipping a frame", true);
}

TEST_F(PlayedFrames, AChangeDropsTheFramesAheadAndRefusesRequestsMadeBeforeIt) {
    playMatching(3, 6, 0, "before the change");
    ASSERT_EQ(change(R"({"param": 5, "frame": 7, "value": 30})"), 200);
    playMatching(7, 10, 1, "after the change");
    const Frame late = get(11, 0, true);
    EXPECT_EQ(late.status, 409) << "a request made before the change, after its frames: " << late.rgba;
}

}  // namespace
}  // namespace studio::testing
