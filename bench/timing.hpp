// The timed loops of the band solver, shared by the benchmarks on generated
// band matrices and on assembled grillages: each pass works on a fresh copy,
// made outside the timing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "band.hpp"

namespace tvx::bench {

inline void size_counters(benchmark::State& state, int NA, int BAND)
{
    state.counters["NA"] = NA;
    state.counters["BAND"] = BAND;
}

// BANDDEC on copies of K, with the rate of the multiply-adds it performs;
// threads 0 is the default number.
inline void time_banddec(benchmark::State& state, const BandMatrix& K, int NA, int BAND, std::uint64_t multiply_adds,
                         int threads = 0)
{
    BandMatrix ST;
    for (auto _ : state) {
        state.PauseTiming();
        ST = K;
        state.ResumeTiming();
        BANDDEC(ST, NA, BAND, threads);
        benchmark::DoNotOptimize(ST.row(1));
        benchmark::ClobberMemory();
    }
    size_counters(state, NA, BAND);
    state.counters["threads"] = threads > 0 ? threads : band_default_threads();
    state.counters["madd"] = static_cast<double>(multiply_adds);
    state.counters["madd/s"] =
        benchmark::Counter(static_cast<double>(multiply_adds), benchmark::Counter::kIsIterationInvariantRate);
}

// One BANDSOL on the factors for a copy of the right-hand side b.
inline void time_bandsol(benchmark::State& state, const BandMatrix& factors, const Vec1<double>& b, int NA, int BAND)
{
    Vec1<double> S;
    double DOT = 0;
    for (auto _ : state) {
        state.PauseTiming();
        S = b;
        state.ResumeTiming();
        BANDSOL(factors, S, DOT, NA, BAND);
        benchmark::DoNotOptimize(DOT);
        benchmark::ClobberMemory();
    }
    size_counters(state, NA, BAND);
}

}  // namespace tvx::bench
