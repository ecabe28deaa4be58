// The parameter set as the host receives it: the contract stored projects rely on.
#include <cstring>

#include "emulator/layers/layer_geometry.h"
#include "module_fixture.h"

namespace effect::testing {
namespace {

// Holds the expected parameter set as a table and compares it, field by field, with what the
// module registers. Small builder functions fill the fields that matter for each parameter kind,
// and the main test walks the table and switches on the type to pick the checks. The remaining
// tests disturb the set-up, with a refused addition or a host that offers no masks, and check the
// reported count and whether later indexes still name the same parameters. Stored index and id are
// separate numbers, and both are compared.
struct Expected {
    int index;
    A_long id;
    PF_ParamType type;
    const char* name;
    PF_ParamFlags flags;
    // popup: choices, count, default; slider: valid max, slider max, default, percent; colour: ARGB; checkbox: default
    const char* choices = nullptr;
    int count = 0;
    // One default serves popups, sliders and checkboxes; small whole numbers are exact in a
    // double, so comparing it with integer fields is reliable.
    double dflt = 0;
    float validMax = 0, sliderMax = 0;
    bool percent = false;
    PF_Pixel color{};
};

// The default is a position in the choice list counted from 1, so 1 in "Text|Mask" selects Text.
Expected popup(int i, A_long id, const char* name, const char* choices, int count, int dflt, PF_ParamFlags f = 0) {
    return {i, id, PF_Param_POPUP, name, f, choices, count, double(dflt)};
}
// validMax limits the value that can be entered, sliderMax the range of the slider. Length, for
// instance, accepts up to 500 while its slider ends at 100.
Expected slider(int i, A_long id, const char* name, float validMax, float sliderMax, double dflt, bool pct = false) {
    return {i, id, PF_Param_FLOAT_SLIDER, name, 0, nullptr, 0, dflt, validMax, sliderMax, pct};
}
// The colour is the last field, behind the popup and slider ones, so it is assigned by name rather
// than by filling in everything between.
Expected colour(int i, A_long id, const char* name, PF_Pixel c) {
    Expected e{i, id, PF_Param_COLOR, name, 0};
    e.color = c;
    return e;
}
// On and off become 1 and 0 in the shared default field.
Expected checkbox(int i, A_long id, const char* name, bool on, PF_ParamFlags f = 0) {
    return {i, id, PF_Param_CHECKBOX, name, f, nullptr, 0, double(on)};
}
Expected group(int i, A_long id, const char* name, PF_ParamFlags f = 0) {
    return {i, id, PF_Param_GROUP_START, name, f};
}
// The name is empty. Six of these close the six groups of the table, the inner ones before the
// group that holds them.
Expected end(int i, A_long id) { return {i, id, PF_Param_GROUP_END, "", 0}; }

// The separator "(-" takes a position of its own, which makes five choices. A default of 4 is
// therefore Diamond and 3 is Circle.
const char* shapes = "None|(-|Circle|Diamond|Square";
constexpr PF_Pixel white{255, 255, 255, 255};
constexpr PF_Pixel grey{255, 128, 128, 128};

// The first number is the position in the host's list, the second the id, and they need not agree:
// Length sits at index 17 with id 44. Moving a row shifts the indexes after it, which the param
// constants used by the other tests depend on. Index 0 is the input layer and has no row.
const Expected table[] = {
    popup(1, 1, "Mode", "Text|Mask", 2, 1, 0x2),
    {2, 2, PF_Param_PATH, "Mask", 0},
    group(3, 1, "Vertices"),
    popup(4, 2, "Style", shapes, 5, 4),
    slider(5, 3, "Size", 100, 20, 5),
    colour(6, 4, "Color", white),
    group(7, 36, "Stroke", 0x20),
    slider(8, 37, "Width", 100, 20, 0),
    colour(9, 38, "Color", grey),
    checkbox(10, 45, "Solo Stroke", false),
    end(11, 39),
    slider(12, 5, "Opacity", 100, 100, 100, true),
    end(13, 6),
    group(14, 7, "Handles"),
    checkbox(15, 8, "Enable", true),
    slider(16, 9, "Width", 100, 100, 3),
    slider(17, 44, "Length", 500, 100, 100, true),
    colour(18, 10, "Color", white),
    slider(19, 11, "Opacity", 100, 100, 100, true),
    group(20, 12, "Caps", 0x20),
    popup(21, 13, "Style", shapes, 5, 3),
    slider(22, 14, "Size", 100, 20, 3),
    checkbox(23, 42, "Inherit Handle Color", true, 0x202),
    colour(24, 43, "Color", grey),
    slider(25, 40, "Stroke Width", 100, 20, 0),
    colour(26, 41, "Stroke Color", grey),
    end(27, 15),
    end(28, 16),
    group(29, 17, "Original Path", 0x20),
    checkbox(30, 18, "Enable", false, 0x2),
    checkbox(31, 35, "Animate", true, 0x202),
    slider(32, 19, "Width", 100, 20, 1),
    colour(33, 20, "Color", white),
    slider(34, 21, "Opacity", 100, 100, 100, true),
    popup(35, 34, "Style", "Butt|Round|Square", 3, 1),
    end(36, 22),
    group(37, 23, "Animation", 0x20),
    checkbox(38, 24, "Enable", false, 0x2),
    slider(39, 25, "Completion", 100, 100, 100, true),
    slider(40, 26, "Stagger (frames)", 500, 5, 0),
    popup(41, 27, "Order Modifier", "None|Reverse|Random", 3, 1),
    end(42, 28),
    slider(43, 29, "Source Opacity", 100, 100, 100, true),
};

TEST_F(ModuleTest, ParameterSetMatchesTheStoredContract) {
    PF_OutData before{};
    // An unlikely starting value shows that the module wrote the count itself.
    before.num_params = 777;
    // Starts from an empty set, in which just the slot for the input layer remains, so the count
    // below comes from this command alone.
    services().resetParams();
    const emulator::CommandResult r = host->send(PF_Cmd_PARAMS_SETUP, &before);
    ASSERT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(r.out.num_params, 44);
    ASSERT_EQ(services().params().count(), 44);
    // The 43 rows and the input layer make up the 44 reported; a row left out of the table would
    // otherwise go unchecked.
    ASSERT_EQ(std::size(table), 43u);

    for (const Expected& e : table) {
        SCOPED_TRACE("index " + std::to_string(e.index) + " " + e.name);
        const PF_ParamDef& d = services().params().definition(e.index);
        EXPECT_EQ(d.uu.id, e.id);
        EXPECT_EQ(d.param_type, e.type);
        EXPECT_STREQ(d.name, e.name);
        EXPECT_EQ(d.flags, e.flags);
        EXPECT_EQ(d.ui_flags, PF_PUI_NONE);
        EXPECT_EQ(d.ui_width, 0);
        EXPECT_EQ(d.ui_height, 0);
        switch (e.type) {
            case PF_Param_POPUP:
                EXPECT_STREQ(d.u.pd.u.namesptr, e.choices);
                EXPECT_EQ(d.u.pd.num_choices, e.count);
                EXPECT_EQ(d.u.pd.value, e.dflt);
                EXPECT_EQ(d.u.pd.dephault, e.dflt);
                break;
            case PF_Param_FLOAT_SLIDER:
                EXPECT_EQ(d.u.fs_d.value, e.dflt);
                // The slider's default is held as a float and its value as a double, so the
                // expected number is narrowed for this comparison.
                EXPECT_EQ(d.u.fs_d.dephault, static_cast<float>(e.dflt));
                EXPECT_EQ(d.u.fs_d.valid_min, 0.0f);
                EXPECT_EQ(d.u.fs_d.valid_max, e.validMax);
                EXPECT_EQ(d.u.fs_d.slider_min, 0.0f);
                EXPECT_EQ(d.u.fs_d.slider_max, e.sliderMax);
                EXPECT_EQ(d.u.fs_d.precision, 1);
                EXPECT_EQ(d.u.fs_d.display_flags, e.percent ? PF_ValueDisplayFlag_PERCENT : 0);
                // The f suffix matters: 0.05 as a double is not equal to the nearest float.
                EXPECT_EQ(d.u.fs_d.curve_tolerance, 0.05f);
                EXPECT_EQ(d.u.fs_d.phase, 0);
                EXPECT_EQ(d.u.fs_d.fs_flags, 0u);
                EXPECT_EQ(d.u.fs_d.useExponent, 0);
                EXPECT_EQ(d.u.fs_d.exponent, 0.0f);
                break;
            case PF_Param_COLOR:
                // Comparing bytes covers alpha and the three colour channels in one step.
                EXPECT_EQ(std::memcmp(&d.u.cd.value, &e.color, sizeof e.color), 0);
                EXPECT_EQ(std::memcmp(&d.u.cd.dephault, &e.color, sizeof e.color), 0);
                break;
            case PF_Param_CHECKBOX:
                EXPECT_EQ(d.u.bd.value, e.dflt);
                EXPECT_EQ(d.u.bd.dephault, e.dflt);
                // The checkbox label is empty, but it has to point at a real string.
                ASSERT_NE(d.u.bd.u.nameptr, nullptr);
                EXPECT_STREQ(d.u.bd.u.nameptr, "");
                break;
            case PF_Param_PATH:
                EXPECT_EQ(d.u.path_d.path_id, 0u);
                EXPECT_EQ(d.u.path_d.dephault, 0);
                break;
            // Group starts and ends have no values of their own, so the fields checked above the
            // switch are enough.
            default:
                break;
        }
    }
    // Group ends carry no name, so the host's string copy is not asked for them.
    EXPECT_EQ(services().callLog().calls("strcpy").size(), 43u - 6u);
}

// An error from the host must stop the set-up at once and leave num_params as it was, since a
// partial count would describe a set that is not complete.
TEST_F(ModuleTest, ARefusedAdditionEndsTheSetUp) {
    services().resetParams();
    services().faults().failCall("add_param", 10, PF_Err_OUT_OF_MEMORY);
    PF_OutData before{};
    before.num_params = 777;
    const emulator::CommandResult r = host->send(PF_Cmd_PARAMS_SETUP, &before);
    EXPECT_EQ(r.err, PF_Err_OUT_OF_MEMORY);
    // The input layer plus the nine parameters accepted before the tenth was refused.
    EXPECT_EQ(services().params().count(), 1 + 9);
    EXPECT_EQ(services().callLog().calls("add_param").size(), 10u);
    EXPECT_EQ(r.out.num_params, 777);
}

// Has to be called before the parameters are set up, because it changes how the host treats the
// path parameter when it is added.
void withoutMasks(emulator::HostServices& s) { s.params().setOffersMasks(false); }

TEST_F(ModuleTest, AHostWithoutMasksStillGetsEveryOtherParameter) {
    services().resetParams();
    withoutMasks(services());
    const emulator::CommandResult r = host->send(PF_Cmd_PARAMS_SETUP);
    EXPECT_EQ(r.err, PF_Err_NONE);
    // The full number of additions was tried, so the lack of masks did not end the set-up as the
    // memory error does above.
    EXPECT_EQ(services().callLog().calls("add_param").size(), 43u);
    EXPECT_EQ(r.out.num_params, 44);
    EXPECT_EQ(r.out.num_params, services().params().count());
}

// Such a host keeps Mask's slot with nothing to choose, so every later index still
// names its parameter: the panel rules and the render work as anywhere else.
TEST_F(ModuleTest, AHostWithoutMasksKeepsEveryIndex) {
    withoutMasks(services());
    auto layer = shapeLayer(32, 32, {"M 4 4 L 28 4 L 28 28 Z"});
    // The layer is kept in a variable, because the expected pixels are worked out from it at the
    // end.
    services().setLayer(layer);
    // apply() throws if the reported and the added counts disagree, so returning normally already
    // shows that the slot was kept.
    ASSERT_NO_THROW(host->apply());
    ASSERT_EQ(services().params().count(), 44);
    for (const Expected& e : table) {
        // Mask's own slot holds something else on such a host, so its definition is not compared
        // with the table.
        if (e.index == paramMask) continue;
        SCOPED_TRACE("index " + std::to_string(e.index) + " " + e.name);
        const PF_ParamDef& d = services().params().definition(e.index);
        EXPECT_EQ(d.uu.id, e.id);
        EXPECT_EQ(d.param_type, e.type);
        EXPECT_STREQ(d.name, e.name);
    }
    EXPECT_TRUE(services().panel()[paramMode].hidden);
    EXPECT_TRUE(services().panel()[paramCapColor].hidden);
    EXPECT_EQ(host->setValue(paramOriginalPathEnable, number(1)), PF_Err_NONE);
    EXPECT_FALSE(services().panel()[paramOriginalPathWidth].disabled);

    // No mask can be chosen there, so a shape layer passes its input through.
    services().params().setValue(paramMask, number(1));
    const emulator::RenderResult r = host->render(0);
    EXPECT_EQ(r.err, PF_Err_NONE);
    emulator::LayerGeometry geometry(layer);
    // A largest difference of 0 means the output equals the layer's own pixels exactly.
    EXPECT_EQ(emulator::maxDifference(r.output, geometry.pixels(PF_PixelFormat_ARGB32, {1, 1}, {1, 1})), 0);
}

// A host that drops the slot instead leaves every later index on the wrong parameter.
TEST_F(ModuleTest, AHostThatDropsARefusedSlotIsCaught) {
    // The second addition is Mask. This error does not stop the module, which goes on to add the
    // rest and still reports 44, while the host holds the input layer and 42 parameters, 43 in
    // total.
    services().faults().failCall("add_param", 2, PF_Err_UNRECOGNIZED_PARAM_TYPE);
    services().setLayer(shapeLayer(32, 32));
    EXPECT_THROW(host->apply(), emulator::HostError);
    const auto violations = services().violations();
    // Ends the test here if the list is empty, because the next line reads its first entry.
    ASSERT_FALSE(violations.empty());
    EXPECT_EQ(violations[0], "PF_Cmd_PARAMS_SETUP reported 44 parameters but added 43");
    // The violation was expected, and TearDown would fail the test if it were still recorded.
    services().ledger().clearViolations();
}

}  // namespace
}  // namespace effect::testing
