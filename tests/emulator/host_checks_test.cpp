// The emulator holds an effect to the host's rules: every bad call is recorded.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "emulator/host_services.h"
#include "emulator/iteration_pool.h"
#include "emulator/layers/layer.h"
#include "emulator/layers/svg_path.h"
#include "hostapi/suites.h"

namespace {

using emulator::HostServices;

struct Suites {
    const SPBasicSuite* basic;
    template <typename T>
    const T* get(const char* name, int32_t version) {
        const void* s = nullptr;
        EXPECT_EQ(basic->AcquireSuite(name, version, &s), kSPNoError) << name;
        return static_cast<const T*>(s);
    }
};

struct BadCall {
    const char* name;
    std::function<void(HostServices&, PF_InData&, Suites&)> call;
    const char* violation;  // a part of the recorded text
};

PF_PathOutlinePtr checkoutMask(PF_InData& in, Suites& suites, PF_PathID id) {
    PF_PathOutlinePtr path = nullptr;
    suites.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckoutPath(in.effect_ref, id, 0, 100, 2400, &path);
    return path;
}

const BadCall badCalls[] = {
    {"unknown suite released",
     [](HostServices&, PF_InData&, Suites& s) { s.basic->ReleaseSuite("No Such Suite", 1); },
     "ReleaseSuite of a suite not held"},
    {"suite released twice",
     [](HostServices&, PF_InData&, Suites& s) {
         s.get<PF_ANSICallbacksSuite1>(kPFANSISuite, 1);
         s.basic->ReleaseSuite(kPFANSISuite, 1);
         s.basic->ReleaseSuite(kPFANSISuite, 1);
     },
     "ReleaseSuite of a suite not held"},
    {"parameter index out of range",
     [](HostServices&, PF_InData& in, Suites&) {
         PF_ParamDef def{};
         EXPECT_EQ(in.inter.checkout_param(in.effect_ref, 99, 0, 100, 2400, &def), PF_Err_INVALID_INDEX);
         in.inter.checkin_param(in.effect_ref, &def);
     },
     "index 99, outside"},
    {"check-in of a definition never checked out",
     [](HostServices&, PF_InData& in, Suites&) {
         PF_ParamDef def{};
         in.inter.checkin_param(in.effect_ref, &def);
     },
     "never checked out"},
    {"off-time check-out without wide time input",
     [](HostServices& h, PF_InData& in, Suites&) {
         h.setWideTimeInput(false);
         PF_ParamDef def{};
         EXPECT_NE(in.inter.checkout_param(in.effect_ref, 1, in.current_time - 100, 100, 2400, &def), PF_Err_NONE);
         in.inter.checkin_param(in.effect_ref, &def);
     },
     "without PF_OutFlag_WIDE_TIME_INPUT"},
    {"vertex index past the last",
     [](HostServices&, PF_InData& in, Suites& s) {
         PF_PathOutlinePtr path = checkoutMask(in, s, 1);
         PF_PathVertex v{};
         EXPECT_EQ(s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)->PF_PathVertexInfo(in.effect_ref, path, 4, &v),
                   PF_Err_INVALID_INDEX);
         s.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckinPath(in.effect_ref, 1, true, path);
     },
     "vertex 4, past the last (3)"},
    {"the null path of an unknown mask id read",
     [](HostServices&, PF_InData& in, Suites& s) {
         PF_PathOutlinePtr path = checkoutMask(in, s, 7);
         EXPECT_EQ(path, nullptr);
         A_long segments = 0;
         s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1)->PF_PathNumSegments(in.effect_ref, path, &segments);
         s.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckinPath(in.effect_ref, 7, true, path);
     },
     "PF_PathNumSegments of a path that is not checked out"},
    {"the null path of an unknown mask id never checked in",
     [](HostServices&, PF_InData& in, Suites& s) { EXPECT_EQ(checkoutMask(in, s, 7), nullptr); },
     "ended still holding checked-out mask 7"},
    {"world the host did not issue",
     [](HostServices&, PF_InData&, Suites& s) {
         std::vector<PF_Pixel> pixels(4);
         PF_EffectWorld fake{};
         fake.data = pixels.data(), fake.width = 2, fake.height = 2, fake.rowbytes = 8;
         PF_PixelFormat format;
         s.get<PF_WorldSuite2>(kPFWorldSuite, 2)->PF_GetPixelFormat(&fake, &format);
     },
     "did not issue or already disposed"},
    {"world disposed twice",
     [](HostServices&, PF_InData& in, Suites& s) {
         const PF_WorldSuite2* worlds = s.get<PF_WorldSuite2>(kPFWorldSuite, 2);
         PF_EffectWorld world{};
         ASSERT_EQ(worlds->PF_NewWorld(in.effect_ref, 4, 4, true, PF_PixelFormat_ARGB32, &world), PF_Err_NONE);
         worlds->PF_DisposeWorld(in.effect_ref, &world);
         worlds->PF_DisposeWorld(in.effect_ref, &world);
     },
     "PF_DisposeWorld of a world the host did not issue or already disposed"},
    {"deep-colour composite whose 16-bit opacity is left at 0",
     [](HostServices&, PF_InData& in, Suites& s) {
         const PF_WorldSuite2* worlds = s.get<PF_WorldSuite2>(kPFWorldSuite, 2);
         PF_EffectWorld src{}, dst{};
         ASSERT_EQ(worlds->PF_NewWorld(in.effect_ref, 4, 4, true, PF_PixelFormat_ARGB64, &src), PF_Err_NONE);
         ASSERT_EQ(worlds->PF_NewWorld(in.effect_ref, 4, 4, true, PF_PixelFormat_ARGB64, &dst), PF_Err_NONE);
         PF_CompositeMode mode{PF_Xfer_IN_FRONT, 0, 254, false, 0};
         const PF_Rect whole{0, 0, 4, 4};
         s.get<PF_WorldTransformSuite1>(kPFWorldTransformSuite, 1)
             ->transfer_rect(in.effect_ref, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, &whole, &src, &mode,
                             nullptr, 0, 0, &dst);
         worlds->PF_DisposeWorld(in.effect_ref, &src);
         worlds->PF_DisposeWorld(in.effect_ref, &dst);
     },
     "opacitySu 0 where opacity 254 gives 32639"},
    {"segment preparation used after clean-up",
     [](HostServices&, PF_InData& in, Suites& s) {
         const PF_PathDataSuite1* data = s.get<PF_PathDataSuite1>(kPFPathDataSuite, 1);
         PF_PathOutlinePtr path = checkoutMask(in, s, 1);
         PF_PathSegPrepPtr prep = nullptr;
         ASSERT_EQ(data->PF_PathPrepareSegLength(in.effect_ref, path, 0, 100, &prep), PF_Err_NONE);
         PF_PathSegPrepPtr stale = prep;
         data->PF_PathCleanupSegLength(in.effect_ref, path, 0, &prep);
         PF_FpLong length = 0;
         data->PF_PathGetSegLength(in.effect_ref, path, 0, &stale, &length);
         s.get<PF_PathQuerySuite1>(kPFPathQuerySuite, 1)->PF_CheckinPath(in.effect_ref, 1, true, path);
     },
     "preparation that is not live"},
    {"a suite still held when the command ends",
     [](HostServices&, PF_InData&, Suites& s) { s.get<PF_ANSICallbacksSuite1>(kPFANSISuite, 1); },
     "ended still holding suite \"PF ANSI Suite\""},
};

class HostChecks : public ::testing::TestWithParam<BadCall> {};

TEST_P(HostChecks, RecordsTheViolation) {
    HostServices host;
    auto layer = std::make_shared<emulator::Layer>();
    layer->width = layer->height = 32;
    layer->masks = emulator::parseSvgPath("M 1 1 L 10 1 L 10 10 Z");
    host.setLayer(layer);
    host.setCurrentFrame(5);
    PF_InData in = host.makeInData();
    PF_ParamDef slider{};
    slider.param_type = PF_Param_FLOAT_SLIDER;
    ASSERT_EQ(in.inter.add_param(in.effect_ref, -1, &slider), PF_Err_NONE);

    host.startCommand();
    Suites suites{in.pica_basicP};
    GetParam().call(host, in, suites);
    // Suites the case itself acquired are released, except where holding one is the fault.
    const std::pair<const char*, int32_t> used[] = {
        {kPFPathQuerySuite, 1}, {kPFPathDataSuite, 1}, {kPFWorldSuite, 2}, {kPFWorldTransformSuite, 1}};
    for (const auto& [name, version] : used)
        while (host.ledger().holds("suite \"" + std::string(name) + "\" version " + std::to_string(version)))
            suites.basic->ReleaseSuite(name, version);
    host.endCommand("test");

    const auto violations = host.violations();
    bool found = false;
    for (const auto& v : violations) found = found || v.find(GetParam().violation) != std::string::npos;
    std::string all;
    for (const auto& v : violations) all += "\n  " + v;
    EXPECT_TRUE(found) << "expected \"" << GetParam().violation << "\", recorded:" << all;
}

INSTANTIATE_TEST_SUITE_P(BadCalls, HostChecks, ::testing::ValuesIn(badCalls),
                         [](const ::testing::TestParamInfo<BadCall>& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c) n += std::isalnum(*c) ? *c : '_';
                             return n;
                         });

TEST(IterationPoolThreads, CallbacksRunConcurrentlyOnSeveralThreads) {
    emulator::IterationPool pool(4);
    struct Shared {
        std::atomic<int> inside{0};
        std::atomic<int> mostAtOnce{0};
        std::atomic<int> calls{0};
    } shared;
    // Each call waits (bounded) for a second one to arrive, which only happens if they overlap.
    const A_Err err = pool.run(64, &shared, [](void* refcon, A_long, A_long, A_long) -> A_Err {
        auto* s = static_cast<Shared*>(refcon);
        const int now = ++s->inside;
        int seen = s->mostAtOnce.load();
        while (now > seen && !s->mostAtOnce.compare_exchange_weak(seen, now)) {
        }
        for (int spin = 0; spin < 2000 && s->mostAtOnce.load() < 2; ++spin) std::this_thread::yield();
        ++s->calls;
        --s->inside;
        return 0;
    });
    EXPECT_EQ(err, 0);
    EXPECT_EQ(shared.calls.load(), 64);
    EXPECT_GE(shared.mostAtOnce.load(), 2);
    EXPECT_GE(pool.threadsUsedLastRun(), 2);
}

TEST(IterationPoolThreads, EveryIterationRunsOnceAndTheFirstErrorIsReturned) {
    for (int threads : {1, 3, 16}) {
        emulator::IterationPool pool(threads);
        std::vector<std::atomic<int>> hits(1000);
        const A_Err err = pool.run(1000, &hits, [](void* refcon, A_long, A_long i, A_long) -> A_Err {
            (*static_cast<std::vector<std::atomic<int>>*>(refcon))[i]++;
            return i == 500 ? 7 : 0;
        });
        EXPECT_EQ(err, 7);
        for (auto& h : hits) EXPECT_EQ(h.load(), 1);
    }
}

}  // namespace

namespace {

TEST(HostServicesLifetime, AnEndedHostIsNeverMadeActiveAgain) {
    auto first = std::make_unique<emulator::HostServices>();
    auto second = std::make_unique<emulator::HostServices>();  // active now, the first before it
    first.reset();
    second.reset();  // must not hand the thread back to the ended first one
    EXPECT_EQ(emulator::HostServices::activeOrNull(), nullptr);
    emulator::HostServices third;
    EXPECT_EQ(emulator::HostServices::activeOrNull(), &third);
}

}  // namespace
