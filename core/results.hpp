// Results beyond the report, for scripts and drawings: the support reactions,
// the global equilibrium of loads, reactions and soil, and values along the
// elements. The core part is the same for every element kind; what depends
// on the kind (the end forces with the report's meanings, the bending moment
// along an element, the soil it rests on) comes from Results<K>, which each
// program specialises for its kind.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "element.hpp"
#include "model.hpp"
#include "textfile.hpp"

namespace tvx {

// A value along an element, as a function of the abscissa s from 0 at IE to
// LE at JE.
using Line = std::function<double(double)>;

// Force along z and moments about x and about y of a set of forces, taken
// about the origin with the signs of the nodal variables: a force Fz at (x, y)
// does the work Fz*(thetay*x - thetax*y) in a rigid tilt, so it has the
// moment -y*Fz about x and x*Fz about y; a couple adds to its own component.
struct Resultant {
    double Fz = 0;
    double Mx = 0;
    double My = 0;
};

inline void add_force(Resultant& r, double x, double y, double Fz)
{
    r.Fz = r.Fz + Fz;
    r.Mx = r.Mx - y * Fz;
    r.My = r.My + x * Fz;
}

inline Resultant operator+(const Resultant& a, const Resultant& b) { return {a.Fz + b.Fz, a.Mx + b.Mx, a.My + b.My}; }

// Named values of an element, as the report names them.
struct NamedValue {
    std::string_view name;
    double value;
};

// The end forces of an element with the report's meanings: the nodal
// solution (from SE alone) and the general solution (span loads included).
struct ElementForces {
    std::vector<NamedValue> nodal;
    std::vector<NamedValue> general;
};

// The soil under an element: the deflection w(s); the soil's compression
// -KF*w(s), a force per unit length, positive where the beam has moved
// along -z into the soil (z points up, away from the soil) and negative
// where it has lifted and the soil's springs hold it back; and the
// resultant of the force the soil gives the element, -KF*w(s) along z,
// integrated exactly over the element.
struct SoilLine {
    bool on_soil = false;  // KF > 0
    Line w;
    Line compression;
    Resultant force;
};

// What an element kind adds to the results; each program specialises it.
template <class K>
struct Results;

// clang-format off
template <class K>
concept ResultsKind = ElementKind<K> && requires(Model<K::m>& md, int N) {
    // Whether the elements rest on a soil (then soil(md, N) gives a SoilLine).
    { Results<K>::has_soil } -> std::convertible_to<bool>;
    { Results<K>::forces(md, N) } -> std::same_as<ElementForces>;
    // The bending moment of the general solution along element N, with the
    // report's sign: M(0) is the moment at end i, M(LE) the one at end j.
    { Results<K>::moment(md, N) } -> std::same_as<Line>;
    // The shear T = dM/ds and the torque Mt of the general solution along
    // element N; at s = 0 and s = LE the report's values at ends i and j.
    { Results<K>::shear(md, N) } -> std::same_as<Line>;
    { Results<K>::torque(md, N) } -> std::same_as<Line>;
};
// clang-format on

// The reaction at one constrained variable (1 z, 2 rotx, 3 roty) of a node.
struct Reaction {
    std::int32_t node = 0;
    int var = 0;
    double prescribed = 0;  // the prescribed value, from F
    double value = 0;       // the force or couple the support gives the structure
};

// What the reactions take of element N: its work space as ELEMENT fills it,
// its span-load equivalents and its generalised forces.
template <int m>
struct ReactionTerms {
    const CHARELEM<m>& pc;
    std::array<double, 6> load;
    const Arr1<double, m>& SE;
};
// The sums of reactions() at every constrained equation w (R[w]), over the
// elements' terms(N) in element order: those of the elements listed, in
// ascending order, where the others have no end at a constrained variable.
template <int m, class Terms>
std::vector<double> reaction_sums(const Model<m>& md, const std::vector<std::int32_t>& elements, Terms&& terms)
{
    std::vector<double> R(static_cast<std::size_t>(md.NEQ) + 1, 0.0);
    for (const std::int32_t N : elements) {
        const ReactionTerms<m> t = terms(N);
        for (int I = 1; I <= 6; ++I) {
            if (t.pc.WE[I] <= md.NA) continue;
            double f = 0;
            for (int J = 1; J <= m; ++J) f = f + t.pc.A[J][I] * t.SE[J];
            double& r = R[static_cast<std::size_t>(t.pc.WE[I])];
            r = r + (f - t.load[static_cast<std::size_t>(I - 1)]);
        }
    }
    return R;
}
template <int m, class Terms>
std::vector<double> reaction_sums(const Model<m>& md, Terms&& terms)
{
    std::vector<std::int32_t> all(static_cast<std::size_t>(md.ne()));
    std::iota(all.begin(), all.end(), 1);
    return reaction_sums(md, all, terms);
}

// For each constrained variable, in node order and z, rotx, roty within a
// node: the sum over the elements, in element order, of their end forces
// A^T SE at that variable less their span-load equivalents there (the shares
// the load step dropped at a constrained variable). With the sign of a load,
// so that the reactions balance the applied loads. Calls ELEMENT for every
// element (PC is overwritten).
template <ElementKind K>
std::vector<Reaction> reactions(Model<K::m>& md)
{
    constexpr int m = K::m;
    const std::vector<double> R = reaction_sums(md, [&](std::int32_t N) {
        K::ELEMENT(md, N);
        return ReactionTerms<m>{md.PC, K::span_loads(md, N), md.PA[N].SE};
    });
    std::vector<Reaction> out;
    for (std::int32_t n = 1; n <= md.nn(); ++n)
        for (int I = 1; I <= 3; ++I) {
            const std::int32_t w = md.PN[n].W[I];
            if (w > md.NA) out.push_back({n, I, md.PN[n].F[I], R[static_cast<std::size_t>(w)]});
        }
    return out;
}

// A force or couple on variable var (1 z, 2 rotx, 3 roty) of a node at (x, y).
inline void add_nodal(Resultant& r, double x, double y, int var, double v)
{
    if (var == 1) add_force(r, x, y, v);
    if (var == 2) r.Mx = r.Mx + v;
    if (var == 3) r.My = r.My + v;
}

// The applied loads: nodal loads of the free variables, then every element's
// uniform load as its resultant PNE*LE at the midpoint and its uniform torque
// as the couple MTE*LE about the axis from IE to JE.
template <int m>
Resultant applied_loads(const Model<m>& md)
{
    Resultant r;
    for (std::int32_t n = 1; n <= md.nn(); ++n) {
        const NODE& nd = md.PN[n];
        for (int I = 1; I <= 3; ++I)
            if (nd.W[I] <= md.NA) add_nodal(r, nd.X, nd.Y, I, nd.F[I]);
    }
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const ELEM<m>& el = md.PA[N];
        const NODE& a = md.PN[el.IE];
        const NODE& b = md.PN[el.JE];
        add_force(r, (a.X + b.X) / 2, (a.Y + b.Y) / 2, el.PNE * el.LE);
        r.Mx = r.Mx + (el.MTE * el.LE) * el.CA;
        r.My = r.My + (el.MTE * el.LE) * el.SA;
    }
    return r;
}

template <int m>
Resultant reaction_resultant(const Model<m>& md, const std::vector<Reaction>& rs)
{
    Resultant r;
    for (const Reaction& x : rs) add_nodal(r, md.PN[x.node].X, md.PN[x.node].Y, x.var, x.value);
    return r;
}

// The global equilibrium: applied loads, reactions and, on a soil, the
// forces the soil gives the elements; their sum is the residual, zero up to
// rounding for a solved model.
struct Equilibrium {
    Resultant applied;
    Resultant reactions;
    Resultant soil;
    Resultant residual;
};

template <ResultsKind K>
Equilibrium equilibrium(Model<K::m>& md, const std::vector<Reaction>& rs)
{
    Equilibrium e;
    e.applied = applied_loads(md);
    e.reactions = reaction_resultant(md, rs);
    if constexpr (Results<K>::has_soil)
        for (std::int32_t N = 1; N <= md.ne(); ++N) e.soil = e.soil + Results<K>::soil(md, N).force;
    e.residual = e.applied + e.reactions + e.soil;
    return e;
}

// Write a whole text file through the file system: under a temporary name,
// put in place only once complete.
inline void write_whole_file(FileSystem& fs, const std::string& name, std::string_view text)
{
    std::unique_ptr<OutFile> file = fs.create(name);
    file->write(text);
    file->commit();
}

// A point of a line and its value.
struct Peak {
    double s = 0;
    double value = 0;
};

// The two ends of f over [0, L] and its interior local maxima and minima,
// in order of s: found on n equal intervals, each refined by golden-section
// search to the rounding of s.
std::vector<Peak> peaks(const Line& f, double L, int n = 32);

// An 8-bit text (a title as read) as UTF-8: valid UTF-8 is kept, any other
// byte is taken as Latin-1; control characters other than tab, and U+FFFE
// and U+FFFF, which XML 1.0 forbids, become '?'.
std::string utf8_text(std::string_view text);

}  // namespace tvx
