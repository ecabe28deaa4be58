// Saving rewrites only the settings that changed, in the file's own layout.
#include <gtest/gtest.h>

#include "studio/scene_text_patch.h"

namespace {

using cli::Json;

struct PatchCase {
    const char* name;
    const char* before;
    const char* effect;  // the settings after the change, as JSON
    const char* after;
};

class PatchEffectSettings : public ::testing::TestWithParam<PatchCase> {};

TEST_P(PatchEffectSettings, RewritesOnlyWhatChanged) {
    const PatchCase& c = GetParam();
    const std::string patched = studio::patchEffectSettings(c.before, Json::parse(c.effect));
    EXPECT_EQ(patched, c.after);
    EXPECT_EQ(Json::parse(patched)["effect"], Json::parse(c.effect));
}

const PatchCase patchCases[] = {
    {"ChangedValueInPlace",
     "{\n  \"name\": \"a\",  \"width\": 10,\n  \"effect\": {\n    \"Vertices > Size\": 9,\n    \"Mask\": 1\n  }\n}\n",
     R"({"Vertices > Size": 12.5, "Mask": 1})",
     "{\n  \"name\": \"a\",  \"width\": 10,\n  \"effect\": {\n    \"Vertices > Size\": 12.5,\n    \"Mask\": 1\n  }\n}\n"},
    {"UnchangedValueKeepsItsSpelling",
     "{\"effect\": {\"Handles>Width\": 2.50, \"Mask\": 1}}",
     R"({"Handles>Width": 2.5, "Mask": 2})",
     "{\"effect\": {\"Handles>Width\": 2.50, \"Mask\": 2}}"},
    {"NewSettingOnItsOwnLine",
     "{\n\t\"effect\": {\n\t\t\"Mask\": 1\n\t}\n}",
     R"({"Mask": 1, "Animation > Completion": {"keyframes": [[0, 0], [10, 50]]}})",
     "{\n\t\"effect\": {\n\t\t\"Mask\": 1,\n\t\t\"Animation > Completion\": {\"keyframes\": [[0, 0], [10, 50]]}\n\t}\n}"},
    {"KeyframesRewrittenOnOneLine",
     "{\n  \"effect\": {\n    \"Animation > Completion\": { \"keyframes\": [[0, 0],\n      [29, 100]] }\n  }\n}\n",
     R"({"Animation > Completion": {"keyframes": [[0, 0], [12, 40], [29, 100]]}})",
     "{\n  \"effect\": {\n    \"Animation > Completion\": {\"keyframes\": [[0, 0], [12, 40], [29, 100]]}\n  }\n}\n"},
    {"EmptyEffectObject",
     "{\n  \"width\": 10,\n  \"effect\": {}\n}\n",
     R"({"Vertices > Size": 3})",
     "{\n  \"width\": 10,\n  \"effect\": {\n    \"Vertices > Size\": 3\n  }\n}\n"},
    {"NoEffectYet",
     "{\n  \"width\": 10,\n  \"layer\": {\"type\": \"solid\"}\n}\n",
     R"({"Vertices > Size": 3})",
     "{\n  \"width\": 10,\n  \"layer\": {\"type\": \"solid\"},\n  \"effect\": {\n    \"Vertices > Size\": 3\n  }\n}\n"},
    {"CompactFileStaysCompact",
     "{\"width\":10,\"effect\":{\"Mask\":1}}",
     R"({"Mask": 1, "Vertices > Color": "#ff0000"})",
     "{\"width\":10,\"effect\":{\"Mask\":1, \"Vertices > Color\":\"#ff0000\"}}"},
    {"StringsWithBracesAndQuotes",
     "{\"layer\": {\"text\": \"a } \\\" {\"}, \"effect\": {\"Mask\": 1}}",
     R"({"Mask": 2})",
     "{\"layer\": {\"text\": \"a } \\\" {\"}, \"effect\": {\"Mask\": 2}}"},
};

INSTANTIATE_TEST_SUITE_P(Scenes, PatchEffectSettings, ::testing::ValuesIn(patchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
