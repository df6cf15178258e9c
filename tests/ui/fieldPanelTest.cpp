// The "Deformable distance field" panel section: its controls clamp like
// the deformable object's (to the scene keys' lower limits) and reach the
// field's own integrator and the state, not the deformable object's.

#include <gtest/gtest.h>

#include "geometry/distanceFieldDomain.h"
#include "geometry/domainFixtures.h"
#include "reduced/reducedNewmarkSolver.h"
#include "scene/deformableFieldScene.h"
#include "scene/settingTable.h"
#include "tests/ui/panelFixture.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The panel fixture's state with a one-domain field of one mode attached
// (its voxel map stays, so switching the field on must turn it off).
struct FieldPanelFixture : PanelFixture {
    FieldPanelFixture() {
        domainFixtures::DomainSpec spec;
        spec.proxies = domainFixtures::helixProxies(4);
        captureStdout([&] { domain = DistanceFieldDomain::load(domainFixtures::writeDomain(dir, spec).c_str()); });
        const double mass = 1.0;
        field.model.integrator = std::make_unique<ReducedNewmarkSolver>(
            1, 0.001, &mass, nullptr, ReducedNewmarkSolver::kPositiveDefinite, 0.0, 0.0, 1, 1e-6, 0.25, 0.5);
        field.config.deformableObjectCompliance = 2.0f;
        field.config.baseFrequency = 3.0f;
        const float home[3] = {0, 0, 0};
        state.attachDeformableDistanceField({domain.get()}, 1, field.model.integrator.get(), home);
        scene.deformableDistanceFieldMode = true;
        scene.enableDeformableDistanceField = 1;
        context.deformableField = &field;
        table = buildControlTable(context);
    }
    ReducedNewmarkSolver& integrator() { return *field.model.integrator; }

    std::unique_ptr<DistanceFieldDomain> domain;
    DeformableFieldScene field;
};

TEST(FieldPanel, SpinnersClampAndReachTheFieldsIntegratorAndState) {
    FieldPanelFixture f;
    struct Case {
        const char* label;
        float value, expected;
    };
    // Occurrence 1: the field's, below the deformable object's.
    const Case cases[] = {
        {"Compliance:", -1.0f, 0.0f},
        {"Lowest frequency: [Hz]", 0.0f, 0.01f},
        {"Mass-proportional", -1.0f, 0.0f},
        {"Stiffness-proportional", -1.0f, 0.0f},
        {"Compliance:", 0.5f, 0.5f},
        {"Lowest frequency: [Hz]", 4.0f, 4.0f},
        {"Mass-proportional", 0.25f, 0.25f},
        {"Stiffness-proportional", 0.125f, 0.125f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(f.change(c.label, c.value, 1), c.expected) << c.label;
    EXPECT_FLOAT_EQ(f.state.deformableField->compliance.load(kRelaxed), 0.5f);
    EXPECT_DOUBLE_EQ(f.integrator().internalForceScaling(), 16.0);
    EXPECT_DOUBLE_EQ(f.integrator().dampingMassCoef(), 0.25);
    EXPECT_DOUBLE_EQ(f.integrator().dampingStiffnessCoef(), 0.125);
    // The deformable object's values are left alone.
    EXPECT_FLOAT_EQ(f.scene.baseFrequency, 2.0f);
    EXPECT_FLOAT_EQ(f.state.deformable.compliance.load(kRelaxed), 1.0f);
}

TEST(FieldPanel, EnableSwitchesTheFieldAndTheVoxmapAndGreysItsSpinners) {
    FieldPanelFixture f;
    f.panel.useVoxmap = 1;
    f.state.contactSettings.useVoxmap.store(1, kRelaxed);
    EXPECT_EQ(f.change("Enable", 1, 1), 1);
    EXPECT_EQ(f.state.switches.deformableDistanceFieldEnabled.load(kRelaxed), 1);
    EXPECT_EQ(f.panel.useVoxmap, 0);
    EXPECT_EQ(f.state.contactSettings.useVoxmap.load(kRelaxed), 0);
    const Control* spinner = findControl(f.table, "Compliance:", 1);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(controlEnabled(f.table, *spinner, f.context));

    EXPECT_EQ(f.change("Enable", 0, 1), 0);
    EXPECT_EQ(f.state.switches.deformableDistanceFieldEnabled.load(kRelaxed), 0);
    EXPECT_TRUE(f.state.deformableField->model.resetRequested.load(kRelaxed));  // q2 back to rest
    EXPECT_FALSE(controlEnabled(f.table, *spinner, f.context));
    EXPECT_FALSE(controlEnabled(f.table, *findControl(f.table, "Stiffness-proportional", 1), f.context));
}

// What the scene assembly does at its end, in both programs: the
// configuration's values reach the field's integrator and the state.
TEST(FieldPanel, ApplyingAllSettingsPushesTheFieldsConfiguration) {
    FieldPanelFixture f;
    f.field.config.dampingMassCoef = 0.5f;
    f.field.config.dampingStiffnessCoef = 0.01f;
    captureStdout([&] { applyAllSettings(f.context); });
    EXPECT_EQ(f.state.switches.deformableDistanceFieldEnabled.load(kRelaxed), 1);
    EXPECT_FLOAT_EQ(f.state.deformableField->compliance.load(kRelaxed), 2.0f);
    EXPECT_DOUBLE_EQ(f.integrator().internalForceScaling(), 9.0);
    EXPECT_DOUBLE_EQ(f.integrator().dampingMassCoef(), 0.5);
    EXPECT_DOUBLE_EQ(f.integrator().dampingStiffnessCoef(), 0.01f);
}

TEST(FieldPanel, NoSectionOutsideTheMode) {
    PanelFixture f;
    EXPECT_EQ(findControl(f.table, "Deformable distance field"), nullptr);
    EXPECT_EQ(findControl(f.table, "Compliance:", 1), nullptr);
}

}  // namespace
