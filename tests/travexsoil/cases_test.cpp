// Load cases in whole runs of travexsoil: generated cases give the bits of
// the runs of their data files.
#include <gtest/gtest.h>

#include "cases_check.hpp"
#include "winkler_results.hpp"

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

}  // namespace
}  // namespace tvx::test
