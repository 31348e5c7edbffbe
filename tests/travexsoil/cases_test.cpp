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
// P/(4*lambda), lambda = (k/(4 EI))^(1/4).
TEST(LoadCases, PointLoadOnALongBeamOnSoil)
{
    const ETYPE s{0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, 5e4};
    const std::string data = data_file({s}, {{0, 0, 0, 0, 0, 0, 1, 0}, {15, 0}, {25, 0}, {40, 0, 0, 0, 0, 0, 1, 0}},
                                       {{1, 2}, {3, 2}, {3, 4}}, true);
    ScriptConsole console({"case"});
    MemFileSystem files;
    files.files["case.dat"] = data;
    files.files["cases.toml"] = "[[case]]\nname = \"P\"\npoint = [ { element = 2, a = 5.0, Fz = -100.0 } ]\n";
    tvx::Run<WinklerBeam> run(console, files);
    CasesRun<WinklerBeam> cases(run, files, "cases.toml");
    run.after_output = [&] {
        CaseTables<WinklerBeam> t(run.model, cases.cases);
        const auto er = t.element_rows(2);
        const double lambda = std::pow(s.KF / (4 * s.E * s.JF), 0.25);
        const double P = 100;
        EXPECT_NEAR(er.rows[1][t.layout.pressure(2)], P * lambda / 2, 1e-3 * P * lambda / 2);
        EXPECT_NEAR(std::abs(er.rows[1][t.layout.station(2)]), P / (4 * lambda), 1e-3 * P / (4 * lambda));
    };
    EXPECT_EQ(run.run(), 0);
}

}  // namespace
}  // namespace tvx::test
