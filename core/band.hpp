// Banded symmetric solver: root-free factorisation K = L diag(d) L^T in place,
// without pivoting, and solution of K x = b with the energy product b^T x.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

#include "vec1.hpp"

namespace tvx {

// Band storage of the upper triangle of a symmetric NA x NA matrix with BAND
// stored diagonals (main diagonal included): ST[k][p] holds K(p, p+k-1).
// The values lie in one block, row by row of the band: row p holds
// ST[1][p], ST[2][p], ..., ST[BAND][p] one after the other, so that the
// elimination walks contiguous memory. Entries whose column p+k-1 exceeds NA
// lie outside K and stay zero. Indices are checked in Debug builds.
class BandMatrix {
public:
    BandMatrix() = default;
    BandMatrix(const BandMatrix& other);
    BandMatrix& operator=(const BandMatrix& other);
    BandMatrix(BandMatrix&&) noexcept = default;
    BandMatrix& operator=(BandMatrix&&) noexcept = default;

    // NA rows of BAND entries, all zero; no storage when either is 0 (or
    // negative). A large matrix lies in fresh zero pages of its own, huge
    // pages where the system gives them, and up to `threads` threads (0:
    // those the factorisation would use) write to each page first, so that
    // they are mapped by all of them at once; a small one comes from the
    // heap and the threads write its zeros. Throws std::bad_alloc.
    void allocate(int NA, int BAND, int threads = 0);
    void release();

    int rows() const { return na_; }
    int band() const { return band_; }

    // Row p: ST[1][p] .. ST[BAND][p], contiguous.
    double* row(int p)
    {
        assert(p >= 1 && p <= na_);
        return a_.get() + offset(p, band_);
    }
    const double* row(int p) const
    {
        assert(p >= 1 && p <= na_);
        return a_.get() + offset(p, band_);
    }

    // ST[k][p]: a proxy for diagonal k, indexed by row p.
    class Diagonal {
    public:
        Diagonal(double* base, int na, int band) : base_(base), na_(na), band_(band) {}
        double& operator[](int p) const
        {
            assert(p >= 1 && p <= na_);
            return base_[offset(p, band_)];
        }

    private:
        double* base_;
        [[maybe_unused]] int na_;
        int band_;
    };
    class ConstDiagonal {
    public:
        ConstDiagonal(const double* base, int na, int band) : base_(base), na_(na), band_(band) {}
        const double& operator[](int p) const
        {
            assert(p >= 1 && p <= na_);
            return base_[offset(p, band_)];
        }

    private:
        const double* base_;
        [[maybe_unused]] int na_;
        int band_;
    };
    Diagonal operator[](int k)
    {
        assert(k >= 1 && k <= band_);
        return {a_.get() + (k - 1), na_, band_};
    }
    ConstDiagonal operator[](int k) const
    {
        assert(k >= 1 && k <= band_);
        return {a_.get() + (k - 1), na_, band_};
    }

private:
    // Position of row p in the block, in size_t so that large models do not
    // overflow.
    static std::size_t offset(int p, int band) { return static_cast<std::size_t>(p - 1) * static_cast<std::size_t>(band); }

    std::size_t size() const { return static_cast<std::size_t>(na_) * static_cast<std::size_t>(band_); }

    // Values of 4 MB and more lie in pages of their own: below two huge
    // pages a matrix gains nothing from them, and the heap serves a small
    // one without a call to the system.
    static constexpr std::size_t pages_from = std::size_t{4} << 20;

    // Gives the values back as they were taken: a block of pages of its own
    // of `pages` bytes, or (0) the heap.
    struct Free {
        std::size_t pages;
        void operator()(double* a) const noexcept;
    };
    using Values = std::unique_ptr<double[], Free>;

    // Room for n values, not initialised but where they lie in pages of
    // their own: those are zero.
    static Values take(std::size_t n);

    int na_ = 0;
    int band_ = 0;
    Values a_;
};

// The instruction sets the factorisation's kernels are built for. Every
// kernel gives the same bits; the vector one is only faster.
enum class BandKernel {
    portable,  // the build's baseline instruction set
    avx2,      // x86-64 with AVX2, where the processor has it
};

// Whether this processor can run the kernel, and the fastest one it can.
bool band_kernel_available(BandKernel kernel);
BandKernel band_kernel_best();

// Threads a factorisation uses by default: the processors this process may
// run on, or fewer when OMP_NUM_THREADS asks for fewer.
int band_default_threads();

// The threads worth starting for a factorisation of NA rows and BAND
// diagonals, at most `threads`: one for a small matrix, whose work would not
// pay for waking the others.
int band_useful_threads(int NA, int BAND, int threads);

// The team of a factorisation: band_useful_threads(), and no more than one
// thread for every 40 diagonals. Each panel's update of the rows below it is
// shared out in row blocks of 4, and a team with fewer than about ten of
// them each waits more than it works (measured on 15 processors: a band of
// 306 is fastest on 8 threads, 145 against 132 ms on 15; one of 606 on 11
// to 15).
int band_factor_threads(int NA, int BAND, int threads);

// Factorise ST in place. Afterwards ST[1][p] holds the pivot d_p and
// ST[k][p], k >= 2, the multiplier l(p+k-1, p). A row whose pivot is exactly
// zero is passed over: it keeps its reduced, undivided entries.
//
// Every entry, the ones beyond NA included, receives exactly the operations
// of the element-by-element elimination (banddec_reference) in the same
// order, so the result is the same to the bit for any number of threads and
// any kernel; only the order in which entries are visited differs. threads
// <= 0 takes band_factor_threads() of band_default_threads().
void BANDDEC(BandMatrix& ST, int NA, int BAND, int threads = 0);
void BANDDEC(BandMatrix& ST, int NA, int BAND, int threads, BandKernel kernel);

// BANDDEC, and along with it the forward reduction of BANDSOL on S[1..NA]
// (band_forward() over rows 1 .. NA), each pivot row reducing S once its
// panel is final: afterwards ST is what BANDDEC leaves and S what that
// sweep leaves, to the bit, and band_back() completes the solve. The rows
// are taken while they still lie in the processors' caches, where the
// sweep alone would stream the whole band from memory once more.
void BANDDEC_REDUCING(BandMatrix& ST, Vec1<double>& S, int NA, int BAND, int threads = 0);
void BANDDEC_REDUCING(BandMatrix& ST, Vec1<double>& S, int NA, int BAND, int threads, BandKernel kernel);

// The elimination pivot by pivot, row by row: the definition the blocked
// factorisation is held to.
void banddec_reference(BandMatrix& ST, int NA, int BAND);

// Replace S[1..NA] (the right-hand side b) by the solution x using the factors
// and return b^T x in DOT, summed as y_N^2 / d_N from row NA down to row 1.
// Rows with a zero pivot are passed over in all sweeps. Entries of S beyond
// NA are neither read nor written.
void BANDSOL(const BandMatrix& ST, Vec1<double>& S, double& DOT, int NA, int BAND);
// The same, its forward reduction shared among up to `threads` threads
// where the band is large enough (band_sweep_threads()): the same bits.
void BANDSOL(const BandMatrix& ST, Vec1<double>& S, double& DOT, int NA, int BAND, int threads);

// BANDSOL's two sweeps on their own. band_forward: the forward reduction by
// the pivot rows N_first .. N_last in ascending order, each reducing the
// rows below it, on s[p - 1] = S[p]; band_back: the back substitution and
// DOT, on S reduced by every row.
void band_forward(const BandMatrix& ST, double* s, int NA, int BAND, int N_first, int N_last);
void band_back(const BandMatrix& ST, Vec1<double>& S, double& DOT, int NA, int BAND);

// band_forward() over rows 1 .. NA on a team of `threads`, and the team
// worth starting for it, at most `threads`: 1 for a band that mostly lies
// in the caches or is narrow, or for fewer than four threads.
void band_forward_threads(const BandMatrix& ST, double* s, int NA, int BAND, int threads);
int band_sweep_threads(int NA, int BAND, int threads);

}  // namespace tvx
