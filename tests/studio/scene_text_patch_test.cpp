// Saving rewrites only the settings that changed, in the file's own layout.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "studio/scene_text_patch.h"

namespace studio::testing {
namespace {

using scene::Json;

struct PatchCase {
    // Becomes the last part of the test's name, so it must be unique and hold letters, digits or
    // underscores only.
    const char* name;
    const char* instance;  // where the settings sit: "effect" or "effects[N]"
    const char* before;
    // May also list settings whose value is the one in the file already; those must keep their
    // text.
    const char* changed;  // the settings changed, as JSON
    // Compared byte for byte, so whitespace and the spelling of numbers count.
    const char* after;
};

class PatchEffectSettings : public ::testing::TestWithParam<PatchCase> {};

TEST_P(PatchEffectSettings, RewritesOnlyWhatChanged) {
    const PatchCase& c = GetParam();
    const std::string patched = studio::patchEffectSettings(c.before, c.instance, Json::parse(c.changed));
    EXPECT_EQ(patched, c.after);
    // Checks the patched text by itself, so an expected text that is wrong in the same way cannot
    // hide broken JSON.
    EXPECT_TRUE(Json::accept(patched)) << patched;
}

const PatchCase patchCases[] = {
    {"ChangedValueInPlace", "effect",
     "{\n  \"name\": \"a\",  \"width\": 10,\n  \"effect\": {\n    \"Vertices > Size\": 9,\n    \"Mask\": 1\n  }\n}\n",
     R"({"Vertices > Size": 12.5, "Mask": 1})",
     "{\n  \"name\": \"a\",  \"width\": 10,\n  \"effect\": {\n    \"Vertices > Size\": 12.5,\n    \"Mask\": 1\n  }\n}\n"},
    {"UnchangedValueKeepsItsSpelling", "effect",
     "{\"effect\": {\"Handles>Width\": 2.50, \"Mask\": 1}}",
     R"({"Handles>Width": 2.5, "Mask": 2})",
     "{\"effect\": {\"Handles>Width\": 2.50, \"Mask\": 2}}"},
    {"NewSettingOnItsOwnLine", "effect",
     "{\n\t\"effect\": {\n\t\t\"Mask\": 1\n\t}\n}",
     R"({"Mask": 1, "Animation > Completion": {"keyframes": [[0, 0], [10, 50]]}})",
     "{\n\t\"effect\": {\n\t\t\"Mask\": 1,\n\t\t\"Animation > Completion\": {\"keyframes\": [[0, 0], [10, 50]]}\n\t}\n}"},
    {"KeyframesRewrittenOnOneLine", "effect",
     "{\n  \"effect\": {\n    \"Animation > Completion\": { \"keyframes\": [[0, 0],\n      [29, 100]] }\n  }\n}\n",
     R"({"Animation > Completion": {"keyframes": [[0, 0], [12, 40], [29, 100]]}})",
     "{\n  \"effect\": {\n    \"Animation > Completion\": {\"keyframes\": [[0, 0], [12, 40], [29, 100]]}\n  }\n}\n"},
    {"EmptyEffectObject", "effect",
     "{\n  \"width\": 10,\n  \"effect\": {}\n}\n",
     R"({"Vertices > Size": 3})",
     "{\n  \"width\": 10,\n  \"effect\": {\n    \"Vertices > Size\": 3\n  }\n}\n"},
    {"NoEffectYet", "effect",
     "{\n  \"width\": 10,\n  \"layer\": {\"type\": \"solid\"}\n}\n",
     R"({"Vertices > Size": 3})",
     "{\n  \"width\": 10,\n  \"layer\": {\"type\": \"solid\"},\n  \"effect\": {\n    \"Vertices > Size\": 3\n  }\n}\n"},
    {"CompactFileStaysCompact", "effect",
     "{\"width\":10,\"effect\":{\"Mask\":1}}",
     R"({"Mask": 1, "Vertices > Color": "#ff0000"})",
     "{\"width\":10,\"effect\":{\"Mask\":1, \"Vertices > Color\":\"#ff0000\"}}"},
    {"StringsWithBracesAndQuotes", "effect",
     "{\"layer\": {\"text\": \"a } \\\" {\"}, \"effect\": {\"Mask\": 1}}",
     R"({"Mask": 2})",
     "{\"layer\": {\"text\": \"a } \\\" {\"}, \"effect\": {\"Mask\": 2}}"},
    {"OneInstanceOfAList", "effects[1]",
     "{\"effects\": [{\"Mask\": 1, \"Vertices > Size\": 3}, {\"Mask\": 2, \"Vertices > Size\": 3}]}",
     R"({"Vertices > Size": 5})",
     "{\"effects\": [{\"Mask\": 1, \"Vertices > Size\": 3}, {\"Mask\": 2, \"Vertices > Size\": 5}]}"},
    {"SettingsNotChangedStayAsWritten", "effect",
     "{\"effect\": {\"Mask\": \"all\", \"Vertices > Size\": 3}}",
     R"({"Vertices > Size": 4})",
     "{\"effect\": {\"Mask\": \"all\", \"Vertices > Size\": 4}}"},
    // Null: the setting is gone, and so is the comma that joined it.
    {"SettingGoneFromTheMiddle", "effect",
     "{\n  \"effect\": {\n    \"Mask\": 1,\n    \"Vertices > Size\": 9,\n    \"Handles > Length\": 80\n  }\n}\n",
     R"({"Vertices > Size": null})",
     "{\n  \"effect\": {\n    \"Mask\": 1,\n    \"Handles > Length\": 80\n  }\n}\n"},
    {"FirstAndLastGoneOthersChanged", "effect",
     "{\"effect\": {\"Mask\": 1, \"Vertices > Size\": 9, \"Handles > Length\": 80}}",
     R"({"Mask": null, "Vertices > Size": 4, "Handles > Length": null, "Vertices > Color": "#ff0000"})",
     "{\"effect\": {\"Vertices > Size\": 4, \"Vertices > Color\": \"#ff0000\"}}"},
    {"OnlySettingGone", "effects[0]",
     "{\"effects\": [{\n    \"Mask\": 1\n  }, {\"Mask\": 2}]}",
     R"({"Mask": null})",
     "{\"effects\": [{}, {\"Mask\": 2}]}"},
    {"SettingTheFileNeverHadStaysOut", "effect",
     "{\n  \"effect\": {\n    \"Mask\": 1\n  }\n}\n",
     R"({"Vertices > Size": null, "Mask": 1})",
     "{\n  \"effect\": {\n    \"Mask\": 1\n  }\n}\n"},
    {"NoEffectAndNothingToWrite", "effect",
     "{\"width\": 10}",
     R"({"Vertices > Size": null})",
     "{\"width\": 10}"},
};

INSTANTIATE_TEST_SUITE_P(Scenes, PatchEffectSettings, ::testing::ValuesIn(patchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace studio::testing
