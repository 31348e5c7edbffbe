// Load cases in whole runs of travexsoil: generated cases give the bits of
// the runs of their data files; a point load on a long beam on soil.
#include <gtest/gtest.h>

#include <cmath>

#include "case_tables.hpp"

#include "cases_check.hpp"
#include "winkler_results.hpp"
#include "winkler_outputs.hpp"
#include "winkler_run.hpp"

namespace tvx::test {
namespace {

const ETYPE soil{0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, 5e4};

TEST(LoadCases, GeneratedCasesGiveTheSectionsOfTheirDataFilesByteForByte)
{
    for (unsigned seed : {4u, 5u}) {
        const GeneratedCases g = generate_cases(seed, soil, true, 3);
        CasesInProcessRun<WinklerBeam> run(g.data, g.toml);
        ASSERT_EQ(run.status, 0) << run.console.output;
        InProcessRun<WinklerBeam> base(g.data);
        EXPECT_EQ(listing_sections(run.report(), "* CASO DI CARICO / dati"), result_sections(base.report()));
        for (std::size_t c = 0; c < g.names.size(); ++c) {
            InProcessRun<WinklerBeam> single(g.datas[c]);
            const std::string expected = result_sections(single.report());
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(listing_sections(run.report(), "* CASO DI CARICO / " + g.names[c]), expected) << "seed " << seed << " " << g.names[c];
        }
    }
}

// A long beam on soil, free at its ends 20 away from a point load P inside
// an element (lambda*20 = 9, so the ends are felt at 1e-4): under the load
// the soil's compression is k*w = P*lambda/2 and the bending moment
// P/(4*lambda), lambda = (k/(4 EI))^(1/4); the shear is -P/2 on the side of
// end i and P/2 on the side of end j (T = dM/ds), the extreme of the
// moment along the span.
TEST(LoadCases, PointLoadOnALongBeamOnSoil)
{
    const ETYPE s{0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, 5e4};
    const std::string data = data_file({s}, {{0, 0, 0, 0, 0, 0, 1, 0}, {15, 0}, {25, 0}, {40, 0, 0, 0, 0, 0, 1, 0}},
                                       {{1, 2}, {3, 2}, {3, 4}}, true);
    ScriptConsole console({"case"});
    MemFileSystem files;
    files.files["case.dat"] = data;
    files.files["cases.toml"] =
        "[[case]]\nname = \"P\"\npoint = [ { element = 2, a = 5.0, Fz = -100.0 } ]\n"
        "[[combination]]\nname = \"C\"\nfactors = { P = 1.0 }\n[[envelope]]\nname = \"E\"\ncombinations = [\"C\"]\n";
    tvx::Run<WinklerBeam> run(console, files);
    CasesRun<WinklerBeam> cases(run, files, "cases.toml");
    run.after_output = [&] {
        CaseTables<WinklerBeam> t(run.model, cases.cases);
        const auto er = t.element_rows(2);
        const double lambda = std::pow(s.KF / (4 * s.E * s.JF), 0.25);
        const double P = 100;
        EXPECT_NEAR(er.rows[1][t.layout.pressure(2)], P * lambda / 2, 1e-3 * P * lambda / 2);
        EXPECT_NEAR(std::abs(er.rows[1][t.layout.station(2)]), P / (4 * lambda), 1e-3 * P / (4 * lambda));
        const EnvelopeTables<5> et = t.envelope_tables(t.file.envelopes[0]);
        Rows storage;
        const SpanExtreme x = et.span_bounds(et.prepare(er.rows, storage), t.layout, er.samples).min;
        EXPECT_EQ(x.peak.s, 5.0);
        EXPECT_NEAR(x.peak.value, -P / (4 * lambda), 1e-3 * P / (4 * lambda));
        const std::vector<double> f = t.span_forces_of(2, et, x.extreme, x.peak.s);
        EXPECT_NEAR(f[ElementLayout::shear_i], -P / 2, 1e-3 * P);
        EXPECT_NEAR(f[ElementLayout::shear_j], P / 2, 1e-3 * P);
        EXPECT_NEAR(f[ElementLayout::compression], P * lambda / 2, 1e-3 * P * lambda / 2);
        EXPECT_EQ(f[ElementLayout::torque_i], 0.0);
        EXPECT_EQ(f[ElementLayout::torque_j], 0.0);
        // Along the span the shear is dM/ds, and it meets the general
        // solution's end shear TI.
        const CaseState<5>& st = t.cases[1];
        apply_element_state(run.model, st, 2);
        const Line M = moment_line<WinklerBeam>(run.model, 2, st);
        for (double at : {1.0, 2.5, 7.5}) {
            const double h = 1e-4;
            const double T = span_forces<WinklerBeam>(run.model, 2, t.layout, st, at)[ElementLayout::shear_j];
            EXPECT_NEAR(T, (M(at + h) - M(at - h)) / (2 * h), 1e-6 * P) << at;
        }
        const double TI = general_values<WinklerBeam>(run.model, 2, st)[0].value;
        EXPECT_NEAR(span_forces<WinklerBeam>(run.model, 2, t.layout, st, 1e-9)[ElementLayout::shear_j], TI, 1e-6 * P);
        apply_element_state(run.model, t.cases[0], 2);
    };
    EXPECT_EQ(run.run(), 0);
}

}  // namespace
}  // namespace tvx::test
