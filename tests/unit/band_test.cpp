// The band factorisation and solve: against a dense solve on seeded random
// symmetric positive definite band matrices, and to the bit against the
// algorithm written out index by index on one vector per diagonal.
#include "band.hpp"
#include "band_kernel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#endif

#include "environment.hpp"

namespace tvx {
namespace {

// Dense symmetric matrix indexed (1..n, 1..n).
struct Dense {
    int n = 0;
    std::vector<double> a;
    explicit Dense(int size) : n(size), a(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0.0) {}
    double& operator()(int i, int j)
    {
        return a[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j - 1)];
    }
};

// Diagonally dominant, hence positive definite, with couplings only within
// the band; about zero_share of them exactly zero. The rows in `empty` couple
// to nothing and have a zero diagonal.
Dense random_band(int NA, int BAND, double zero_share, const std::vector<int>& empty, std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Dense K(NA);
    auto is_empty = [&](int p) { return std::find(empty.begin(), empty.end(), p) != empty.end(); };
    for (int p = 1; p <= NA; ++p)
        for (int q = p + 1; q <= std::min(NA, p + BAND - 1); ++q)
            if (!is_empty(p) && !is_empty(q) && unit(rng) >= zero_share) K(p, q) = K(q, p) = value(rng);
    for (int p = 1; p <= NA; ++p) {
        if (is_empty(p)) continue;
        double sum = 0.5 + unit(rng);
        for (int q = 1; q <= NA; ++q)
            if (q != p) sum += std::abs(K(p, q));
        K(p, p) = sum;
    }
    return K;
}

BandMatrix to_band(Dense& K, int BAND)
{
    BandMatrix ST;
    ST.allocate(K.n, BAND);
    for (int k = 1; k <= BAND; ++k)
        for (int p = 1; p + k - 1 <= K.n; ++p) ST[k][p] = K(p, p + k - 1);
    return ST;
}

// Gauss elimination with partial pivoting in long double, on the rows and
// columns not listed in `skip`; their solution entries are their b.
std::vector<double> dense_solve(Dense K, std::vector<double> b, const std::vector<int>& skip)
{
    const int n = K.n;
    std::vector<int> idx;
    for (int p = 1; p <= n; ++p)
        if (std::find(skip.begin(), skip.end(), p) == skip.end()) idx.push_back(p);
    const std::size_t m = idx.size();
    std::vector<std::vector<long double>> a(m, std::vector<long double>(m + 1));
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < m; ++j) a[i][j] = K(idx[i], idx[j]);
        a[i][m] = b[static_cast<std::size_t>(idx[i])];
    }
    for (std::size_t c = 0; c < m; ++c) {
        std::size_t piv = c;
        for (std::size_t r = c + 1; r < m; ++r)
            if (std::abs(a[r][c]) > std::abs(a[piv][c])) piv = r;
        std::swap(a[c], a[piv]);
        for (std::size_t r = c + 1; r < m; ++r) {
            const long double f = a[r][c] / a[c][c];
            for (std::size_t j = c; j <= m; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (std::size_t c = m; c-- > 0;) {
        long double v = a[c][m];
        for (std::size_t j = c + 1; j < m; ++j) v -= a[c][j] * b[static_cast<std::size_t>(idx[j])];
        b[static_cast<std::size_t>(idx[c])] = static_cast<double>(v / a[c][c]);
    }
    return b;
}

// The algorithm as it reads, on one vector per diagonal: D[k][p] = ST[k][p].
using Diagonals = std::vector<std::vector<double>>;

Diagonals diagonals(Dense& K, int BAND)
{
    Diagonals D(static_cast<std::size_t>(BAND) + 1, std::vector<double>(static_cast<std::size_t>(K.n) + 1, 0.0));
    for (int k = 1; k <= BAND; ++k)
        for (int p = 1; p + k - 1 <= K.n; ++p) D[k][p] = K(p, p + k - 1);
    return D;
}

void reference_banddec(Diagonals& ST, int NA, int BAND)
{
    for (int N = 1; N <= NA; ++N) {
        if (ST[1][N] == 0) continue;
        for (int M = 2; M <= BAND; ++M) {
            if (ST[M][N] == 0) continue;
            const int I = N + M - 1;
            if (I > NA) continue;
            const double C = ST[M][N] / ST[1][N];
            int J = 0;
            for (int K = M; K <= BAND; ++K) {
                J = J + 1;
                ST[J][I] = ST[J][I] - C * ST[K][N];
            }
            ST[M][N] = C;
        }
    }
}

void reference_bandsol(const Diagonals& ST, std::vector<double>& S, double& DOT, int NA, int BAND)
{
    for (int N = 1; N <= NA; ++N) {
        if (ST[1][N] == 0) continue;
        for (int M = 2; M <= BAND; ++M) {
            const int I = N + M - 1;
            if (S[N] != 0 && I <= NA) S[I] = S[I] - ST[M][N] * S[N];
        }
    }
    DOT = 0;
    for (int N = NA; N >= 1; --N) {
        if (ST[1][N] == 0) continue;
        double C = S[N] / ST[1][N];
        DOT = DOT + C * S[N];
        for (int M = 2; M <= BAND; ++M) {
            const int I = N + M - 1;
            if (I <= NA) C = C - ST[M][N] * S[I];
        }
        S[N] = C;
    }
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

struct Case {
    int NA;
    int BAND;
    double zero_share;       // share of exactly zero couplings inside the band
    std::vector<int> empty;  // rows that couple to nothing, zero pivot
};

const Case cases[] = {
    {0, 0, 0.0, {}},          {1, 1, 0.0, {}},  {1, 1, 0.0, {1}},  {7, 1, 0.0, {3}},          {12, 4, 0.0, {}},
    {10, 4, 0.0, {1, 6, 10}}, {50, 9, 0.3, {}}, {40, 40, 0.0, {}}, {200, 25, 0.5, {17, 200}},
    {300, 97, 0.3, {5, 150, 300}},
};

TEST(Band, SolvesRandomBandMatricesLikeTheDenseSolveAndTheAlgorithmToTheBit)
{
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "NA=" << c.NA << " BAND=" << c.BAND << " empty rows " << c.empty.size());
        Dense K = random_band(c.NA, c.BAND, c.zero_share, c.empty, rng);
        // b has a few exact zeros, whose propagation is skipped.
        std::vector<double> b(static_cast<std::size_t>(c.NA) + 1, 0.0);
        for (int p = 1; p <= c.NA; ++p) b[static_cast<std::size_t>(p)] = p % 5 == 2 ? 0.0 : value(rng);

        BandMatrix ST = to_band(K, c.BAND);
        BANDDEC(ST, c.NA, c.BAND);
        Diagonals R = diagonals(K, c.BAND);
        reference_banddec(R, c.NA, c.BAND);
        for (int k = 1; k <= c.BAND; ++k)
            for (int p = 1; p <= c.NA; ++p) {
                ASSERT_EQ(bits(ST[k][p]), bits(R[k][p])) << "ST[" << k << "][" << p << "]";
                if (p + k - 1 > c.NA) {
                    ASSERT_EQ(bits(ST[k][p]), bits(0.0)) << "outside K: ST[" << k << "][" << p << "]";
                }
            }
        for (int p : c.empty) EXPECT_EQ(ST[1][p], 0.0);

        // Two entries past NA must stay as they are.
        const double beyond = 7.5;
        Vec1<double> S(static_cast<std::size_t>(c.NA) + 2, beyond);
        for (int p = 1; p <= c.NA; ++p) S[p] = b[static_cast<std::size_t>(p)];
        double DOT = -1;
        BANDSOL(ST, S, DOT, c.NA, c.BAND);
        EXPECT_EQ(S[c.NA + 1], beyond);
        EXPECT_EQ(S[c.NA + 2], beyond);

        std::vector<double> x = b;
        double ref_dot = -1;
        reference_bandsol(R, x, ref_dot, c.NA, c.BAND);
        EXPECT_EQ(bits(DOT), bits(ref_dot));
        for (int p = 1; p <= c.NA; ++p) ASSERT_EQ(bits(S[p]), bits(x[static_cast<std::size_t>(p)])) << "S[" << p << "]";

        const std::vector<double> dense = dense_solve(K, b, c.empty);
        long double btx = 0;
        for (int p = 1; p <= c.NA; ++p) {
            EXPECT_NEAR(S[p], dense[static_cast<std::size_t>(p)], 1e-12) << "S[" << p << "]";
            if (std::find(c.empty.begin(), c.empty.end(), p) == c.empty.end())
                btx += static_cast<long double>(b[static_cast<std::size_t>(p)]) * S[p];
        }
        for (int p : c.empty) EXPECT_EQ(S[p], b[static_cast<std::size_t>(p)]);
        EXPECT_NEAR(DOT, static_cast<double>(btx), 1e-13 * std::max(1.0, std::abs(DOT)));
        if (c.NA == 0) {
            EXPECT_EQ(bits(DOT), bits(0.0));
        }

        // The factors are only read: a second solve gives the same bits.
        Vec1<double> again(static_cast<std::size_t>(c.NA) + 2, beyond);
        for (int p = 1; p <= c.NA; ++p) again[p] = b[static_cast<std::size_t>(p)];
        double DOT2 = -1;
        BANDSOL(ST, again, DOT2, c.NA, c.BAND);
        EXPECT_EQ(bits(DOT2), bits(DOT));
        for (int p = 1; p <= c.NA; ++p) ASSERT_EQ(bits(again[p]), bits(S[p]));
    }
}

// K = [1 1 0; 1 1 2; 0 2 5]: eliminating row 1 leaves row 2 an exactly zero
// pivot. Row 2 keeps its reduced, undivided coupling, eliminates nothing,
// and in the solve keeps its forward-reduced value and adds nothing to DOT.
TEST(Band, PivotThatBecomesZeroIsPassedOver)
{
    BandMatrix ST;
    ST.allocate(3, 2);
    ST[1][1] = 1;
    ST[1][2] = 1;
    ST[1][3] = 5;
    ST[2][1] = 1;
    ST[2][2] = 2;
    BANDDEC(ST, 3, 2);
    EXPECT_EQ(ST[1][1], 1.0);
    EXPECT_EQ(ST[1][2], 0.0);
    EXPECT_EQ(ST[1][3], 5.0);
    EXPECT_EQ(ST[2][1], 1.0);
    EXPECT_EQ(ST[2][2], 2.0);
    EXPECT_EQ(ST[2][3], 0.0);

    Vec1<double> S(3);
    S[1] = 1;
    S[2] = 2;
    S[3] = 3;
    double DOT = -1;
    BANDSOL(ST, S, DOT, 3, 2);
    EXPECT_EQ(S[1], 0.0);
    EXPECT_EQ(S[2], 1.0);
    EXPECT_EQ(S[3], 3.0 / 5.0);
    EXPECT_EQ(DOT, 3.0 / 5.0 * 3.0 + 1.0);
}

// Random band matrices for the blocked factorisation, written straight into
// band storage (entries beyond NA stay +0, as assembled).
enum class Kind {
    definite,      // positive definite, with +0 and -0 couplings
    integers,      // small integers: exact cancellations, -0, negative and zero pivots
    overflow,      // the same with huge entries late in the matrix: Inf and NaN
    empty_rows,    // the same with whole rows and columns of zeros: exact zero pivots
};

const char* kind_name(Kind k)
{
    switch (k) {
        case Kind::definite:
            return "definite";
        case Kind::integers:
            return "integers";
        case Kind::overflow:
            return "overflow";
        case Kind::empty_rows:
            return "empty rows";
    }
    return "";
}

BandMatrix random_kind(Kind kind, int NA, int BAND, std::mt19937_64& rng)
{
    BandMatrix ST;
    ST.allocate(NA, BAND);
    std::uniform_int_distribution<int> small(-2, 2);
    std::uniform_int_distribution<int> pivot(-2, 3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto coupling = [&] {
        const double u = unit(rng);
        if (u < 0.2) return 0.0;
        if (u < 0.4) return -0.0;
        if (kind == Kind::definite) return 2 * unit(rng) - 1;
        const int v = small(rng);
        return v == 0 ? -0.0 : static_cast<double>(v);
    };
    for (int p = 1; p <= NA; ++p)
        for (int k = 2; k <= BAND && p + k - 1 <= NA; ++k) ST[k][p] = coupling();
    for (int p = 1; p <= NA; ++p) {
        if (kind == Kind::definite) {
            double sum = 0.5;
            for (int k = 2; k <= BAND; ++k) {
                if (p + k - 1 <= NA) sum += std::abs(ST[k][p]);
                if (p - k + 1 >= 1) sum += std::abs(ST[k][p - k + 1]);
            }
            ST[1][p] = sum;
        } else {
            ST[1][p] = pivot(rng);
        }
    }
    if (kind == Kind::overflow) {
        std::uniform_int_distribution<int> late(NA / 2 + 1, NA);
        for (int j = 0; j < 6; ++j) {
            const int p = late(rng);
            ST[1][p] = 1;
            for (int k = 2; k <= std::min(BAND, 3) && p + k - 1 <= NA; ++k) ST[k][p] = k == 2 ? 1e200 : -1e200;
        }
    }
    if (kind == Kind::empty_rows) {
        std::uniform_int_distribution<int> any(1, NA);
        for (int j = 0; j < std::max(2, NA / 40); ++j) {
            const int p = any(rng);
            for (int k = 1; k <= BAND; ++k) {
                if (p + k - 1 <= NA) ST[k][p] = 0.0;
                if (p - k + 1 >= 1) ST[k][p - k + 1] = 0.0;
            }
        }
    }
    return ST;
}

// A right-hand side of NA entries and one beyond, which no sweep may touch:
// reals, +0 and -0 (a row the sweep passes over), now and then an infinity
// or a NaN.
Vec1<double> random_rhs(int NA, std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Vec1<double> S(static_cast<std::size_t>(NA) + 1, 7.0);
    for (int p = 1; p <= NA; ++p) {
        const double u = unit(rng);
        S[p] = u < 0.2    ? 0.0
               : u < 0.3  ? -0.0
               : u < 0.31 ? (u < 0.305 ? HUGE_VAL : std::nan(""))
                          : 4 * unit(rng) - 2;
    }
    return S;
}

bool same_bits(const BandMatrix& a, const BandMatrix& b)
{
    if (a.rows() != b.rows() || a.band() != b.band()) return false;
    if (a.rows() == 0) return true;
    const std::size_t n = static_cast<std::size_t>(a.rows()) * static_cast<std::size_t>(a.band());
    return std::memcmp(a.row(1), b.row(1), n * sizeof(double)) == 0;
}

// What a factorised matrix shows, to make sure each kind reaches the cases
// it is there for.
struct Features {
    int negative_zeros = 0;
    int zero_pivots = 0;
    int negative_pivots = 0;
    int not_finite = 0;
};

Features features(const BandMatrix& ST)
{
    Features f;
    for (int p = 1; p <= ST.rows(); ++p) {
        if (ST[1][p] == 0) ++f.zero_pivots;
        if (ST[1][p] < 0) ++f.negative_pivots;
        for (int k = 1; k <= ST.band(); ++k) {
            const double v = ST[k][p];
            if (v == 0 && std::signbit(v)) ++f.negative_zeros;
            if (!std::isfinite(v)) ++f.not_finite;
        }
    }
    return f;
}

std::vector<BandKernel> kernels()
{
    std::vector<BandKernel> k{BandKernel::portable};
    if (band_kernel_available(BandKernel::avx2)) k.push_back(BandKernel::avx2);
    return k;
}

// The blocked factorisation against the element-by-element one, memcmp over
// the whole storage (entries beyond NA included), for every kernel and
// thread count. NA is never a multiple of the tile or the panel height.
TEST(Banddec, BlockedGivesTheSameBitsAsTheElementByElementElimination)
{
    // The widest bands run at fewer thread counts, and the widest on the
    // best kernel only, to keep the test quick in a Debug build: they cross
    // no tile, strip or panel edge that the narrower ones do not.
    struct Size {
        int NA;
        int BAND;
        std::vector<int> threads;
        bool every_kernel = true;
    };
    const std::vector<int> all = {1, 2, 4, 8};
    const Size sizes[] = {{1, 1, all},      {2, 2, all},        {13, 7, all},          {203, 7, all},
                          {150, 16, all},   {261, 17, all},     {409, 45, all},        {333, 81, all},
                          {517, 97, all},   {421, 161, all},    {437, 307, {1, 8}},    {611, 606, {8}, false}};
    const Kind kinds[] = {Kind::definite, Kind::integers, Kind::overflow, Kind::empty_rows};
    // Every thread count asked for, whatever the machine's load.
    test::set_environment("OMP_DYNAMIC", "false");
    std::mt19937_64 rng(777);
    Features seen[4];
    for (const Size& sz : sizes) {
        for (Kind kind : kinds) {
            SCOPED_TRACE(testing::Message() << kind_name(kind) << " NA=" << sz.NA << " BAND=" << sz.BAND);
            const BandMatrix K = random_kind(kind, sz.NA, sz.BAND, rng);
            BandMatrix R = K;
            banddec_reference(R, sz.NA, sz.BAND);
            const Features f = features(R);
            Features& s = seen[static_cast<int>(kind)];
            s.negative_zeros += f.negative_zeros;
            s.zero_pivots += f.zero_pivots;
            s.negative_pivots += f.negative_pivots;
            s.not_finite += f.not_finite;
            const Vec1<double> b = random_rhs(sz.NA, rng);
            Vec1<double> reduced = b;
            band_forward(R, reduced.data(), sz.NA, sz.BAND, 1, sz.NA);
            for (BandKernel kernel : sz.every_kernel ? kernels() : std::vector<BandKernel>{band_kernel_best()}) {
                for (int threads : sz.threads) {
                    SCOPED_TRACE(testing::Message() << (kernel == BandKernel::avx2 ? "avx2" : "portable") << ", " << threads
                                                    << " threads");
                    BandMatrix B = K;
                    BANDDEC(B, sz.NA, sz.BAND, threads, kernel);
                    ASSERT_TRUE(same_bits(B, R));
                    // Reducing a right-hand side along the way changes no
                    // factor, and leaves it as the forward sweep alone does.
                    BandMatrix BR = K;
                    Vec1<double> S = b;
                    BANDDEC_REDUCING(BR, S, sz.NA, sz.BAND, threads, kernel);
                    ASSERT_TRUE(same_bits(BR, R));
                    ASSERT_EQ(std::memcmp(S.data(), reduced.data(), static_cast<std::size_t>(S.size()) * sizeof(double)), 0);
                }
            }
        }
    }
    const Features& definite = seen[static_cast<int>(Kind::definite)];
    EXPECT_GT(definite.negative_zeros, 0);
    EXPECT_EQ(definite.zero_pivots + definite.negative_pivots + definite.not_finite, 0);
    const Features& integers = seen[static_cast<int>(Kind::integers)];
    EXPECT_GT(integers.negative_zeros, 0);
    EXPECT_GT(integers.negative_pivots, 0);
    EXPECT_GT(integers.zero_pivots, 0);
    EXPECT_GT(seen[static_cast<int>(Kind::overflow)].not_finite, 0);
    EXPECT_GT(seen[static_cast<int>(Kind::empty_rows)].zero_pivots, seen[static_cast<int>(Kind::integers)].zero_pivots);
}

// The forward reduction on threads against the one of one thread, memcmp of
// the whole right-hand side, on factors of every kind (any values will do:
// the sweep only reads them), bands narrower and wider than a block of rows
// or the matrix, and right-hand sides that begin anywhere in a cache line.
TEST(Bandsol, ForwardReductionOnThreadsGivesTheSameBits)
{
    struct Size {
        int NA;
        int BAND;
    };
    const Size sizes[] = {{1, 1},     {2, 2},     {15, 7},     {16, 16},   {17, 17},  {100, 64},
                          {333, 97},  {1000, 17}, {1001, 250}, {300, 305}, {3001, 130}};
    const Kind kinds[] = {Kind::definite, Kind::integers, Kind::overflow, Kind::empty_rows};
    test::set_environment("OMP_DYNAMIC", "false");
    std::mt19937_64 rng(4242);
    for (const Size& sz : sizes) {
        for (Kind kind : kinds) {
            const BandMatrix ST = random_kind(kind, sz.NA, sz.BAND, rng);
            const Vec1<double> b = random_rhs(sz.NA, rng);
            for (int at = 0; at < 8; at += 3) {
                std::vector<double> one(static_cast<std::size_t>(sz.NA) + 9, 7.0);
                std::copy(b.data(), b.data() + sz.NA, one.data() + at);
                std::vector<double> many = one;
                band_forward(ST, one.data() + at, sz.NA, sz.BAND, 1, sz.NA);
                for (int threads : {2, 3, 8}) {
                    SCOPED_TRACE(testing::Message() << kind_name(kind) << " NA=" << sz.NA << " BAND=" << sz.BAND << " at "
                                                    << at << ", " << threads << " threads");
                    std::vector<double> s = many;
                    band_forward_threads(ST, s.data() + at, sz.NA, sz.BAND, threads);
                    ASSERT_EQ(std::memcmp(s.data(), one.data(), s.size() * sizeof(double)), 0);
                }
            }
        }
    }
    // BANDSOL itself, on a band large enough to take the threads.
    const int NA = 70000;
    const int BAND = 250;
    ASSERT_GT(band_sweep_threads(NA, BAND, 8), 1);
    const BandMatrix ST = random_kind(Kind::integers, NA, BAND, rng);
    const Vec1<double> b = random_rhs(NA, rng);
    Vec1<double> one = b;
    Vec1<double> many = b;
    double dot_one = 0;
    double dot_many = 0;
    BANDSOL(ST, one, dot_one, NA, BAND);
    BANDSOL(ST, many, dot_many, NA, BAND, 8);
    EXPECT_EQ(std::memcmp(one.data(), many.data(), static_cast<std::size_t>(one.size()) * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&dot_one, &dot_many, sizeof dot_one), 0);
}

// Other work running while a factorisation starts leaves it fewer processors:
// it never starts more threads than are free, and at least one; with
// OMP_DYNAMIC set it starts those asked for (OMP_DYNAMIC=false) or lets the
// runtime choose.
TEST(BandThreads, NoMoreThanTheProcessorsOtherWorkLeavesFree)
{
    std::optional<std::string> saved;
    if (const char* v = std::getenv("OMP_DYNAMIC")) saved = v;
    test::unset_environment("OMP_DYNAMIC");
    EXPECT_EQ(band_threads_for_load(1), 1);
#if defined(__linux__)
    // Other work: processes of their own, each keeping a processor busy
    // (this process's own threads are not other work, and are not counted).
    constexpr int busy = 3;
    std::vector<pid_t> spinners;
    for (int k = 0; k < busy; ++k) {
        const pid_t pid = fork();
        if (pid < 0) break;
        if (pid == 0) {
            volatile unsigned long turns = 0;
            for (;;) turns = turns + 1;
        }
        spinners.push_back(pid);
    }
    const int free_now = band_threads_for_load(1024);
    for (const pid_t pid : spinners) kill(pid, SIGKILL);
    for (const pid_t pid : spinners) waitpid(pid, nullptr, 0);
    ASSERT_EQ(spinners.size(), std::size_t{busy});
    EXPECT_GE(free_now, 1);
    EXPECT_LE(free_now, std::max(1, band_default_threads() - busy));
#endif
    test::set_environment("OMP_DYNAMIC", "false");
    EXPECT_EQ(band_threads_for_load(1024), 1024);
    if (saved)
        test::set_environment("OMP_DYNAMIC", saved->c_str());
    else
        test::unset_environment("OMP_DYNAMIC");
}

TEST(BandMatrix, RowsAreContiguousAndAllocationStartsFromZero)
{
    BandMatrix ST;
    ST.allocate(4, 3);
    EXPECT_EQ(ST.rows(), 4);
    EXPECT_EQ(ST.band(), 3);
    ST[2][3] = 8;
    EXPECT_EQ(&ST.row(3)[1], &ST[2][3]);
    EXPECT_EQ(ST.row(3) + 3, ST.row(4));
    ST.allocate(4, 3);
    EXPECT_EQ(ST[2][3], 0.0);

    for (auto [NA, BAND] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{3, 0}}) {
        ST.allocate(NA, BAND);
        EXPECT_EQ(ST.rows(), 0);
        EXPECT_EQ(ST.band(), 0);
    }
    ST.allocate(2, 2);
    ST.release();
    EXPECT_EQ(ST.rows(), 0);
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// A band matrix of 192 MB allocated by four threads under an address-space
// limit with room for it and `more` bytes: exit status 0 once it is zero.
[[noreturn]] void allocate_under_a_tight_limit(std::uint64_t more)
{
    test::set_environment("OMP_DYNAMIC", "false");
    constexpr int NA = 60000;
    constexpr int BAND = 400;
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const std::uint64_t bytes = std::uint64_t{NA} * BAND * sizeof(double);
    const rlimit limit{pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + bytes + more, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    BandMatrix ST;
    ST.allocate(NA, BAND, 4);
    std::exit(ST[BAND][NA] == 0 && ST[1][1] == 0 ? 0 : 2);
}

// Under an address-space limit the threads that zero a band matrix are
// counted once it is allocated: with room for the matrix but not for their
// stacks, none is started (a thread that cannot start ends the process with
// status 1, outside the run's failure form). With room for less than the
// huge page more that the block aligned to them asks for, the heap serves.
TEST(BandMatrixDeathTest, ZeroingStartsNoThreadsTheLimitLeavesNoRoomFor)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(allocate_under_a_tight_limit(std::uint64_t{4} << 20), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(allocate_under_a_tight_limit(std::uint64_t{1} << 20), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace tvx
