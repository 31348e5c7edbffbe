// One whole run in process on arbitrary bytes as the data file: reading,
// checks, numbering, assembly, factorisation, refinement and report, on an
// in-memory file system. Besides the sanitizers it checks what a user is
// promised: the run ends in one of its known ways, a displacement, element
// force or input value that is not finite reaches the report only after a
// warning line on the console, and a run that warns does not end with status 0.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fakes.hpp"
#include "run.hpp"

namespace tvx::fuzz {

// The band matrix may take this much, so that the larger inputs meet the
// memory guard (a band of some 500 equations fills it).
inline constexpr std::uint64_t memory_limit = std::uint64_t{2} << 20;

inline bool known_status(int status, FailureStyle style)
{
    if (status == status::ok || status == status::not_converged) return true;
    if (style == FailureStyle::unhandled_exception) return status == 217;
    switch (status) {
    case code::invalid_input:
    case code::out_of_memory: return true;
    default: return false;
    }
}

// Whether every number the report shows, the input echo included, is finite.
template <int m>
bool all_finite(const Model<m>& md)
{
    auto fin = [](double v) { return std::isfinite(v); };
    for (std::int32_t k = 1; k <= md.nt(); ++k) {
        const ETYPE& t = md.PT[k];
        for (double v : {t.AN, t.JF, t.JT, t.XHI, t.E, t.G, t.KF})
            if (!fin(v)) return false;
    }
    for (std::int32_t N = 1; N <= md.nn(); ++N) {
        const NODE& n = md.PN[N];
        if (!fin(n.X) || !fin(n.Y)) return false;
        for (int I = 1; I <= 3; ++I)
            if (!fin(n.F[I])) return false;
    }
    for (std::int32_t k = 1; k <= md.NEQ; ++k)
        if (!fin(md.U[k])) return false;
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const ELEM<m>& e = md.PA[N];
        if (!fin(e.PNE) || !fin(e.MTE)) return false;
        for (int I = 1; I <= m; ++I)
            if (!fin(e.SE[I])) return false;
    }
    return true;
}

template <class K>
int run_bytes(const std::uint8_t* data, std::size_t size)
{
    test::ScriptConsole console;
    test::MemFileSystem files;
    files.files["fuzz.dat"] = std::string(reinterpret_cast<const char*>(data), size);
    RunOptions options;
    options.name = "fuzz";
    options.wait_key = false;
    options.memory_limit = memory_limit;
    Run<K> run(console, files, options);
    bool finite = true;
    run.after_output = [&] { finite = all_finite(run.model); };
    const int status = run.run();
    if (!known_status(status, K::failure_style)) std::abort();
    if (files.files.count("fuzz.out") != 0) {
        const bool warned = console.output.find("\nAttenzione: ") != std::string::npos;
        // The numbers of the report, after the title (free text of the data file).
        const std::string& report = files.files["fuzz.out"];
        const std::size_t numbers = report.find(">>>........................................................>>>>>>>>> INPUT");
        const bool shows_non_finite = numbers != std::string::npos && (report.find("Nan", numbers) != std::string::npos ||
                                                                       report.find("Inf", numbers) != std::string::npos);
        if ((!finite || shows_non_finite) && !warned) std::abort();
        if ((status == status::ok) == warned) std::abort();
    }
    return 0;
}

}  // namespace tvx::fuzz
