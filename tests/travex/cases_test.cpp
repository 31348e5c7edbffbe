// Load cases in whole runs of travex: generated cases give the bits of the
// runs of their data files; a settlement case, its combination with the data
// file's loads and a rule envelope against the closed forms of a beam fixed
// at both ends.
#include <gtest/gtest.h>

#include "cases_check.hpp"
#include "case_tables.hpp"
#include "grillage_results.hpp"

namespace tvx::test {
namespace {

const ETYPE sec{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7};

TEST(LoadCases, GeneratedCasesGiveTheSectionsOfTheirDataFilesByteForByte)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        const GeneratedCases g = generate_cases(seed, sec, false, 4);
        CasesInProcessRun<GrillageBeam> run(g.data, g.toml);
        ASSERT_EQ(run.status, 0) << run.console.output;
        InProcessRun<GrillageBeam> base(g.data);
        EXPECT_EQ(listing_sections(run.report(), "* CASO DI CARICO / dati"), result_sections(base.report()));
        EXPECT_EQ(run.files.files.at("case.out"), base.report());
        for (std::size_t c = 0; c < g.names.size(); ++c) {
            InProcessRun<GrillageBeam> single(g.datas[c]);
            const std::string expected = result_sections(single.report());
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(listing_sections(run.report(), "* CASO DI CARICO / " + g.names[c]), expected) << "seed " << seed << " " << g.names[c];
        }
    }
}

// A beam 8 long fixed at both ends, its midpoint node free, loaded by 10 at
// the midpoint (the data file), by a settlement of 0.001 of the far end (S)
// or by a load on its second half (Q).
TEST(LoadCases, SettlementCombinationAndRuleEnvelopeOfAFixedBeam)
{
    const std::string data = data_file({sec}, {{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0, -10}, {8, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2}, {2, 3}}, false);
    const std::string toml = R"([[case]]
name = "S"
settlement = [ { node = 3, z = -0.001 } ]
[[case]]
name = "Q"
span = [ { element = 2, pne = -5 } ]
[[combination]]
name = "C"
factors = { dati = 1.35, S = 1.5 }
[[envelope]]
name = "E"
permanent = { dati = [1.0, 1.35] }
variable = { S = 1.5, Q = 1.5 }
exclusive = [ ["S", "Q"] ]
)";
    ScriptConsole console({"case"});
    MemFileSystem files;
    files.files["case.dat"] = data;
    files.files["cases.toml"] = toml;
    tvx::Run<GrillageBeam> run(console, files);
    CasesRun<GrillageBeam> cases(run, files, "cases.toml");
    run.after_output = [&] {
        CaseTables<GrillageBeam> t(run.model, cases.cases);
        ASSERT_EQ(t.cases.size(), 3u);
        const ElementLayout& L = t.layout;
        const Rows el1 = t.element_rows(1);
        // Fixed-end moment of a settlement with shear deformation: 6 EI d / (L^2 (1 + phi)),
        // phi = 12 EI / (chi G A L^2); of the midpoint load P L / 8.
        const double EI = sec.E * sec.JF;
        const double phi = 12 * EI / (sec.XHI * sec.G * sec.AN * 64);
        const double Ms = 6 * EI * 0.001 / (64 * (1 + phi));
        EXPECT_NEAR(el1[0][L.station(0)], 10.0, 1e-9);
        EXPECT_NEAR(el1[1][L.station(0)], Ms, 1e-9 * Ms);
        // Shear and reaction of the settlement: 2 M / L.
        EXPECT_NEAR(el1[1][L.end(0)], -2 * Ms / 8, 1e-9 * Ms);
        EXPECT_NEAR(t.support_rows(1)[1][0], -2 * Ms / 8, 1e-9 * Ms);
        // The combination is the factored sum of its cases.
        const EnvelopeTables<3> rule = t.envelope_tables(cases.cases.envelopes[0]);
        const Bounds at0 = rule.bounds(rule.prepare(el1), L.station(0));
        EXPECT_DOUBLE_EQ(at0.max.value, 1.35 * 10.0 + 1.5 * Ms);
        ASSERT_EQ(at0.max.taken.size(), 2u);
        EXPECT_EQ(at0.max.taken[1].k, 1u);  // S, not Q: the worse member of the group
        EXPECT_DOUBLE_EQ(at0.min.value, 10.0);
        const CaseState<3> c = t.combination_state(0);
        apply_state(run.model, c);
        EXPECT_NEAR(element_row<GrillageBeam>(run.model, 1, L)[L.station(0)], 1.35 * 10.0 + 1.5 * Ms, 1e-9);
        apply_state(run.model, t.cases[0]);
        // Along element 1 the moment is linear: its extremes at the ends.
        const SpanBounds sb = rule.span_bounds(rule.prepare(el1), L, 4.0);
        EXPECT_EQ(sb.max.peak.s, 0.0);
        EXPECT_DOUBLE_EQ(sb.max.peak.value, at0.max.value);
    };
    EXPECT_EQ(run.run(), 0);
}

}  // namespace
}  // namespace tvx::test
