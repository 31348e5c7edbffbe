// The arithmetic ceiling of a register tile of the band factorisation on
// this processor, every operand in the first-level cache: a tile of rows x
// (4 x vectors) target entries takes the updates of 80 pivots, each
// target := target - C * u. Beside the tile the factorisation uses (a
// separate multiply and subtract, the multiplier read by the multiply
// itself from a vector that repeats it) stands the tile of a library's
// banded Cholesky (a fused multiply-add by a broadcast multiplier), whose
// single rounding gives other bits. The counter is updates per second.
#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstddef>

namespace tvx::bench {
namespace {

constexpr int pivots = 80;
constexpr int max_rows = 4;
constexpr int max_vectors = 3;

struct TileData {
    alignas(64) double u[max_vectors][pivots * 4];                 // the pivot rows' strips
    alignas(64) double broadcast[pivots * max_rows];              // C, one per row and pivot
    alignas(64) double repeated[pivots * max_rows * 4];           // C in every lane
    alignas(64) double target[max_rows][max_vectors * 4];
};

TileData& tile_data()
{
    static TileData d = [] {
        TileData t{};
        for (auto& strip : t.u)
            for (double& x : strip) x = 1e-9;
        for (double& x : t.broadcast) x = 1e-9;
        for (double& x : t.repeated) x = 1e-9;
        return t;
    }();
    return d;
}

enum class Form { multiply_subtract, fused };

template <int R, int NV, Form F>
__attribute__((target("avx2,fma"), noinline)) void apply_pivots(TileData& d)
{
    __m256d acc[R][NV];
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
        for (int k = 0; k < NV; ++k) acc[r][k] = _mm256_load_pd(&d.target[r][k * 4]);
    for (int n = 0; n < pivots; ++n) {
        __m256d u[NV];
#pragma GCC unroll 4
        for (int k = 0; k < NV; ++k) u[k] = _mm256_load_pd(&d.u[k][n * 4]);
#pragma GCC unroll 4
        for (int r = 0; r < R; ++r) {
            if constexpr (F == Form::multiply_subtract) {
                const double* c = &d.repeated[(n * R + r) * 4];
#pragma GCC unroll 4
                for (int k = 0; k < NV; ++k) acc[r][k] = _mm256_sub_pd(acc[r][k], _mm256_mul_pd(u[k], _mm256_load_pd(c)));
            } else {
                const __m256d c = _mm256_broadcast_sd(&d.broadcast[n * R + r]);
#pragma GCC unroll 4
                for (int k = 0; k < NV; ++k) acc[r][k] = _mm256_fnmadd_pd(c, u[k], acc[r][k]);
            }
        }
    }
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
        for (int k = 0; k < NV; ++k) _mm256_store_pd(&d.target[r][k * 4], acc[r][k]);
}

template <int R, int NV, Form F>
void BM_TileCeiling(benchmark::State& state)
{
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        state.SkipWithError("no AVX2 and FMA on this processor");
        return;
    }
    TileData& d = tile_data();
    constexpr int tiles_per_step = 1000;
    for (auto _ : state) {
        for (int t = 0; t < tiles_per_step; ++t) apply_pivots<R, NV, F>(d);
        benchmark::ClobberMemory();
    }
    const double updates = static_cast<double>(tiles_per_step) * pivots * R * NV * 4;
    state.counters["updates/s"] = benchmark::Counter(updates, benchmark::Counter::kIsIterationInvariantRate);
}

// The factorisation's AVX2 tile, and one a third wider.
BENCHMARK(BM_TileCeiling<4, 2, Form::multiply_subtract>)->Name("BM_TileCeiling_MultiplySubtract/rows:4/columns:8");
BENCHMARK(BM_TileCeiling<4, 3, Form::multiply_subtract>)->Name("BM_TileCeiling_MultiplySubtract/rows:4/columns:12");
BENCHMARK(BM_TileCeiling<4, 3, Form::fused>)->Name("BM_TileCeiling_FusedMultiplyAdd/rows:4/columns:12");

}  // namespace
}  // namespace tvx::bench
#endif
