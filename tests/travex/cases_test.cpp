// Load cases in whole runs of travex: generated cases give the bits of the
// runs of their data files; a settlement case, its combination with the data
// file's loads and a rule envelope against the closed forms of a beam fixed
// at both ends.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cases_check.hpp"
#include "case_tables.hpp"
#include "cases_report.hpp"
#include "grillage_results.hpp"
#include "grillage_outputs.hpp"
#include "grillage_run.hpp"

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

// NAME.json with cases: the case "dati" repeats the top level member for
// member, and a combination that doubles it is exactly twice it (a factor of
// 2 rounds nothing); the envelope names what governs.
TEST(LoadCases, JsonCasesCombinationsAndEnvelopes)
{
    const GeneratedCases g = generate_cases(7, sec, false, 2);
    const std::string toml = g.toml + R"([[combination]]
name = "D2"
factors = { dati = 2.0 }
[[envelope]]
name = "E"
combinations = ["D2"]
)";
    CasesInProcessRun<GrillageBeam> run(g.data, toml, {true, true, "travex", "test"});
    ASSERT_EQ(run.status, 0) << run.console.output;
    const nlohmann::json doc = nlohmann::json::parse(run.files.files.at("case.json"));
    ASSERT_EQ(doc["cases"].size(), 3u);
    const nlohmann::json& dati = doc["cases"][0];
    EXPECT_EQ(dati["name"], "dati");
    for (const char* member : {"displacements", "element_forces", "reactions"}) EXPECT_EQ(dati[member], doc[member]) << member;
    const nlohmann::json& d2 = doc["combinations"][0];
    EXPECT_EQ(d2["factors"]["dati"], 2.0);
    for (std::size_t n = 0; n < doc["displacements"].size(); ++n)
        for (const char* v : {"z", "rotx", "roty"})
            EXPECT_EQ(d2["displacements"][n][v].get<double>(), 2 * doc["displacements"][n][v].get<double>());
    for (std::size_t N = 0; N < doc["element_forces"].size(); ++N)
        for (const auto& [name, value] : doc["element_forces"][N]["general"].items())
            EXPECT_EQ(d2["element_forces"][N]["general"][name].get<double>(), 2 * value.get<double>()) << name;
    const nlohmann::json& e = doc["envelopes"][0];
    EXPECT_EQ(e["by"], "combinations");
    EXPECT_EQ(e["nodes"][1]["z"]["max"]["governs"]["combination"], "D2");
    EXPECT_EQ(e["nodes"][1]["z"]["max"]["value"], d2["displacements"][1]["z"]);
    EXPECT_NE(run.files.files.at("case.svg").find("Inviluppo E: momento flettente massimo"), std::string::npos);
}

// listing = false leaves out the sections of the cases and combinations and
// nothing else.
TEST(LoadCases, ListingOffLeavesOutTheSectionsOfCasesAndCombinations)
{
    const GeneratedCases g = generate_cases(5, sec, false, 2);
    const std::string rest = R"([[combination]]
name = "C"
factors = { dati = 1.0, C1 = 1.5 }
[[envelope]]
name = "E"
combinations = ["C"]
)";
    CasesInProcessRun<GrillageBeam> listed(g.data, g.toml + rest), unlisted(g.data, "listing = false\n" + g.toml + rest);
    ASSERT_EQ(listed.status, 0) << listed.console.output;
    ASSERT_EQ(unlisted.status, 0) << unlisted.console.output;
    const std::string& full = listed.report();
    const std::size_t from = full.find(cases_banner("CASI DI CARICO"));
    const std::size_t to = full.find(cases_banner("INVILUPPI"));
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_NE(full.find("* COMBINAZIONE / C =", from), std::string::npos);
    EXPECT_EQ(unlisted.report(), full.substr(0, from) + full.substr(to));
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
        const auto er = t.element_rows(1);
        const Rows& el1 = er.rows;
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
        // A worker model has the tables and displacements but not the band,
        // and gives the same rows.
        Model<3> w = t.worker_model();
        EXPECT_GT(run.model.ST.rows(), 0);
        EXPECT_EQ(w.ST.rows(), 0);
        EXPECT_EQ(t.element_rows(1, w).rows, el1);
        // The combination is the factored sum of its cases.
        const EnvelopeTables<3> rule = t.envelope_tables(cases.cases.envelopes[0]);
        Rows storage;
        const Bounds at0 = rule.bounds(rule.prepare(el1, storage), L.station(0), L.station(0), L.station(5));
        EXPECT_DOUBLE_EQ(at0.max.value, 1.35 * 10.0 + 1.5 * Ms);
        ASSERT_EQ(at0.max.taken.size(), 2u);
        EXPECT_EQ(at0.max.taken[1].k, 1u);  // S, not Q: the worse member of the group
        EXPECT_DOUBLE_EQ(at0.min.value, 10.0);
        const CaseState<3> c = t.combination_state(0);
        apply_state(run.model, c);
        EXPECT_NEAR(element_row<GrillageBeam>(run.model, 1, L, c, er.samples)[L.station(0)], 1.35 * 10.0 + 1.5 * Ms, 1e-9);
        apply_state(run.model, t.cases[0]);
        // Along element 1 the moment is linear: its extremes at the ends.
        const SpanBounds sb = rule.span_bounds(rule.prepare(el1, storage), L, er.samples);
        EXPECT_EQ(sb.max.peak.s, 0.0);
        EXPECT_DOUBLE_EQ(sb.max.peak.value, at0.max.value);
    };
    EXPECT_EQ(run.run(), 0);
}

// The rows of element 1 and the supports' reactions of the cases of a run,
// in process, with a case file.
struct CaseRows {
    CaseRows(const std::string& data, const std::string& toml)
    {
        ScriptConsole console({"case"});
        MemFileSystem files;
        files.files["case.dat"] = data;
        files.files["cases.toml"] = toml;
        tvx::Run<GrillageBeam> run(console, files);
        CasesRun<GrillageBeam> cases(run, files, "cases.toml");
        run.after_output = [&] {
            CaseTables<GrillageBeam> t(run.model, cases.cases);
            layout = t.layout;
            auto er = t.element_rows(1);
            rows = er.rows;
            samples = er.samples;
            for (std::size_t r = 0; r < t.supports.size(); ++r) reactions.push_back(t.support_rows(r));
            const EnvelopeTables<3> e = t.envelope_tables(cases.cases.envelopes.at(0));
            Rows storage;
            span = e.span_bounds(e.prepare(rows, storage), layout, samples);
            write_cases_report<GrillageBeam>(run.model, t, run.outputs());
        };
        status = run.run();
        report = files.files["case.cas.out"];
    }
    int status = -1;
    ElementLayout layout;
    Rows rows;
    Samples samples;
    std::vector<Rows> reactions;
    SpanBounds span;
    std::string report;
};

// A section with shear deformation negligible (a huge area), so that the
// closed forms of the slender beam hold to 1e-9.
const ETYPE slender{1e9, 0.02, 0.04, 1.2, 3e7, 1.2e7};

// A point load P on one element fixed at both ends, written from its far
// node: a = 2 from node 2 is s = 6 from node 1. End moments P a b^2 / L^2 and
// P a^2 b / L^2, the moment under the load 2 P a^2 b^2 / L^3, the reaction
// P b^2 (3a + b) / L^3.
TEST(LoadCases, PointLoadOnAFixedBeamWrittenFromItsFarEnd)
{
    const std::string data = data_file({slender}, {{0, 0, 0, 0, 0, 1, 1, 1}, {8, 0, 0, 0, 0, 1, 1, 1}}, {{2, 1}}, false);
    const CaseRows c(data, R"([[case]]
name = "P"
point = [ { element = 1, a = 2.0, Fz = -100.0 } ]
[[combination]]
name = "C"
factors = { P = 1.0 }
[[envelope]]
name = "E"
combinations = ["C"]
)");
    ASSERT_EQ(c.status, 0);
    const double P = 100, a = 6, b = 2, L = 8;
    const std::vector<double>& r = c.rows[1];
    EXPECT_NEAR(r[c.layout.station(0)], P * a * b * b / (L * L), 1e-9);
    EXPECT_NEAR(r[c.layout.station(4)], P * a * a * b / (L * L), 1e-9);
    EXPECT_NEAR(c.reactions[0][1][0], P * b * b * (3 * a + b) / (L * L * L), 1e-9);
    EXPECT_NEAR(c.reactions[1][1][0], P * a * a * (3 * b + a) / (L * L * L), 1e-9);
    // The smallest moment along the span is under the load, a corner of the line.
    EXPECT_EQ(c.span.min.peak.s, 6.0);
    EXPECT_NEAR(c.span.min.peak.value, -2 * P * a * a * b * b / (L * L * L), 1e-9);
    // The listing shows the general solution with the point load: the shears
    // Ti = -R and Tj = P - R at the ends (dM/ds = T).
    const double R = P * b * b * (3 * a + b) / (L * L * L);
    EXPECT_NE(c.report.find("   1   " + fixed(-R, 15, 3) + " " + fixed(P - R, 15, 3) + "   "), std::string::npos)
        << c.report;
}

// A patch q over 1 <= a <= 5 from node 2 of a simply supported beam 8 long
// (3 <= s <= 7 from node 1): reaction q c (L - x)/L at node 1 with c = 4 and
// x = 5, the largest moment where the shear vanishes, s = 3 + R/q.
TEST(LoadCases, PatchLoadOnASimplySupportedBeam)
{
    const std::string data = data_file({slender}, {{0, 0, 0, 0, 0, 1, 1, 0}, {8, 0, 0, 0, 0, 1, 1, 0}}, {{2, 1}}, false);
    const CaseRows c(data, R"([[case]]
name = "Q"
patch = [ { element = 1, a = 1.0, b = 5.0, q = -10.0 } ]
[[envelope]]
name = "E"
variable = { Q = 1.0 }
)");
    ASSERT_EQ(c.status, 0);
    const double q = 10, R = q * 4 * 3 / 8;
    EXPECT_NEAR(c.reactions[0][1][0], R, 1e-9);
    EXPECT_NEAR(c.reactions[1][1][0], q * 4 - R, 1e-9);
    const double s0 = 3 + R / q;
    EXPECT_NEAR(c.span.min.peak.s, s0, 1e-9);
    EXPECT_NEAR(c.span.min.peak.value, -(R * s0 - q * (s0 - 3) * (s0 - 3) / 2), 1e-9);
    EXPECT_NEAR(c.rows[1][c.layout.station(0)], 0.0, 1e-9);
}

// The span extremes of a beam 8 long on fork supports (held against twist)
// with their concomitant shear and torque, against the closed forms: a
// uniform q, the largest moment q L^2 / 8 at midspan with T = 0 and Mt = 0;
// a force P and a couple C at a = 2 (b = 6), the moment P a b / L under
// them with the shear P b / L on the side of end i and -P a / L on the side
// of end j, and the torque C b / L and -C a / L; by rule the same times the
// factor 1.5.
TEST(LoadCases, SpanExtremesCarryTheShearAndTorqueOfTheirArrangementAtTheirAbscissa)
{
    const std::string data = data_file({slender}, {{0, 0, 0, 0, 0, 1, 1, 0}, {8, 0, 0, 0, 0, 1, 1, 0}}, {{1, 2}}, false);
    const std::string toml = R"([[case]]
name = "U"
span = [ { element = 1, pne = -10.0 } ]
[[case]]
name = "P"
point = [ { element = 1, a = 2.0, Fz = -100.0, Mt = 30.0 } ]
[[combination]]
name = "CU"
factors = { U = 1.0 }
[[combination]]
name = "CP"
factors = { P = 1.0 }
[[envelope]]
name = "EU"
combinations = ["CU"]
[[envelope]]
name = "EP"
combinations = ["CP"]
[[envelope]]
name = "R"
variable = { P = 1.5 }
)";
    CasesInProcessRun<GrillageBeam> run(data, toml, {true, false, "travex", "test"});
    ASSERT_EQ(run.status, 0) << run.console.output;
    const nlohmann::json doc = nlohmann::json::parse(run.files.files.at("case.json"));
    const double q = 10, L = 8, P = 100, C = 30, a = 2, b = 6;
    struct Expected {
        std::size_t envelope;
        double f, M, s, Ti, Tj, Mti, Mtj;
    };
    for (const Expected& x : {Expected{0, 1, q * L * L / 8, 4, 0, 0, 0, 0}, Expected{1, 1, P * a * b / L, a, P * b / L, -P * a / L, C * b / L, -C * a / L},
                              Expected{2, 1.5, P * a * b / L, a, P * b / L, -P * a / L, C * b / L, -C * a / L}}) {
        const nlohmann::json& m = doc["envelopes"][x.envelope]["elements"][0]["moment"]["min"];
        const std::string name = doc["envelopes"][x.envelope]["name"];
        // Loads along -z: the moment and the shear on the side of end i
        // come out negative (T = dM/ds).
        EXPECT_NEAR(m["M"].get<double>(), -x.f * x.M, 1e-9 * x.M) << name;
        EXPECT_NEAR(m["s"].get<double>(), x.s, 1e-9) << name;
        EXPECT_NEAR(m["shear"][0].get<double>(), -x.f * x.Ti, 1e-9 * P) << name;
        EXPECT_NEAR(m["shear"][1].get<double>(), -x.f * x.Tj, 1e-9 * P) << name;
        EXPECT_NEAR(m["torque"][0].get<double>(), x.f * x.Mti, 1e-9 * C) << name;
        EXPECT_NEAR(m["torque"][1].get<double>(), x.f * x.Mtj, 1e-9 * C) << name;
    }
    // The report's line: moment, abscissa, T(s-), T(s+), Mt(s-), Mt(s+), what governs.
    std::string line = std::string("    1 min") + fixed(-1.5 * P * a * b / L, 12, 3) + fixed(a, 10, 3);
    for (double v : {-1.5 * P * b / L, 1.5 * P * a / L, 1.5 * C * b / L, -1.5 * C * a / L}) line += fixed(v, 12, 3);
    EXPECT_NE(run.report().find(line + "   1.500*P\r\n"), std::string::npos) << run.report();
}

// A beam 6 long fixed at both ends under a uniform q: every extreme of an
// end force has the end moments beside it, q L^2 / 12 at both ends, with
// the shears -q L / 2 and q L / 2 (T = dM/ds).
TEST(LoadCases, EndForceExtremesCarryTheEndMomentsOfTheirArrangement)
{
    const std::string data = data_file({slender}, {{0, 0, 0, 0, 0, 1, 1, 1}, {6, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2}}, false);
    const std::string toml = R"([[case]]
name = "U"
span = [ { element = 1, pne = -10.0 } ]
[[envelope]]
name = "R"
permanent = { U = [1.0, 1.0] }
)";
    CasesInProcessRun<GrillageBeam> run(data, toml, {true, false, "travex", "test"});
    ASSERT_EQ(run.status, 0) << run.console.output;
    const nlohmann::json doc = nlohmann::json::parse(run.files.files.at("case.json"));
    const double q = 10, L = 6;
    const nlohmann::json& general = doc["envelopes"][0]["elements"][0]["general"];
    for (const char* end : {"TI", "TJ", "Mti", "Mtj"})
        for (const char* bound : {"max", "min"}) {
            const nlohmann::json& with = general[end][bound]["with"];
            EXPECT_NEAR(with["TI"].get<double>(), -q * L / 2, 1e-9) << end << bound;
            EXPECT_NEAR(with["TJ"].get<double>(), q * L / 2, 1e-9) << end << bound;
            EXPECT_NEAR(with["MFI"].get<double>(), q * L * L / 12, 1e-9) << end << bound;
            EXPECT_NEAR(with["MFJ"].get<double>(), q * L * L / 12, 1e-9) << end << bound;
        }
    std::string line = "    1 TI   max";
    for (double v : {-q * L / 2, q * L / 2, 0.0, 0.0, q * L * L / 12, q * L * L / 12}) line += fixed(v, 12, 3);
    EXPECT_NE(run.report().find(line + "   1.000*U\r\n"), std::string::npos) << run.report();
    EXPECT_NE(run.report().find("max e min con (TI, TJ, Mti, Mtj, MFI, MFJ) concomitanti"), std::string::npos);
}

}  // namespace
}  // namespace tvx::test
