// The model of one run: section types, nodes, elements, the equation
// numbering, the load and displacement vectors and the band stiffness matrix.
// Every node has three variables, in this order: 1 = displacement z,
// 2 = rotation about x, 3 = rotation about y.
#pragma once

#include <cstdint>
#include <string>

#include "band.hpp"
#include "vec1.hpp"

namespace tvx {

inline constexpr int MAXLOOP = 25;    // the last refinement pass that may end the solution normally
inline constexpr double TOLL = 1e-7;  // refinement tolerance; TOLL*TOLL is the relative threshold

inline std::int32_t MAX(std::int32_t T, std::int32_t B) { return T > B ? T : B; }
inline std::int32_t MIN(std::int32_t T, std::int32_t B) { return T < B ? T : B; }

// Section type.
struct ETYPE {
    double AN = 0;   // cross-section area
    double JF = 0;   // flexural moment of inertia
    double JT = 0;   // torsional moment of inertia
    double XHI = 0;  // shear factor
    double E = 0;    // Young's modulus
    double G = 0;    // shear modulus
    double KF = 0;   // Winkler soil coefficient Kf = k0*B (travexsoil only)
    int line = 0;    // line of the data file it was read from
};

struct NODE {
    double X = 0;
    double Y = 0;
    // On input the constraint flags (0 free, anything else constrained);
    // after the numbering the equation number of each variable.
    Arr1<std::int32_t, 3> W;
    // Nodal load (Fz, Cx, Cy) of a free variable, prescribed value of a
    // constrained one.
    Arr1<double, 3> F;
    int line = 0;  // line of the data file it was read from
};

template <int m>
struct ELEM {
    std::int32_t IE = 0;  // first node; after the numbering the smaller node number
    std::int32_t JE = 0;  // second node; after the numbering the larger
    bool reversed = false;  // the data file gave the larger node number first
    std::int32_t KE = 0;  // section type
    double LE = 0;        // length
    double CA = 0;        // direction cosines of the axis from IE to JE
    double SA = 0;
    double PNE = 0;      // uniform distributed load
    double MTE = 0;      // uniform distributed torque
    Arr1<double, m> SE;  // generalised forces of the last response
    int line = 0;        // line of the data file it was read from
};

// Characteristics of one element, filled by the element kind's ELEMENT.
template <int m>
struct CHARELEM {
    Arr1<std::int32_t, 6> WE;  // equation numbers: z, rotx, roty of IE, then of JE
    Mat1<double, m, 6> A;      // compatibility: generalised deformations EPS = A u
    Mat1<double, m, m> D;      // stiffness in generalised coordinates: SE = D EPS
};

template <int m>
struct Model;

// Equation numbers of an element's six variables: z, rotation about x,
// rotation about y of node IE, then the same of node JE.
template <int m>
Arr1<std::int32_t, 6> equation_map(const Model<m>& md, const ELEM<m>& el)
{
    Arr1<std::int32_t, 6> WE;
    for (int K = 1; K <= 3; ++K) {
        WE[K] = md.PN[el.IE].W[K];
        WE[K + 3] = md.PN[el.JE].W[K];
    }
    return WE;
}

// Everything of the model but the solve's band and its load and force
// vectors: the tables and the numbering the results of an element are
// formed from, and the displacements. A plain copy of it is a model for
// forming results on a thread of its own (the band is not copied).
template <int m>
struct ModelData {
    std::string FILENAME;         // base name as typed
    std::string TITOLOSTRUTTURA;  // at most 60 characters
    // Counts as read; a negative count behaves as 0.
    std::int32_t NT = 0;
    std::int32_t NN = 0;
    std::int32_t NE = 0;
    Vec1<ETYPE> PT;
    Vec1<NODE> PN;
    Vec1<ELEM<m>> PA;
    CHARELEM<m> PC;

    std::int32_t NEQ = 0;   // number of variables, 3*NN
    std::int32_t NA = 0;    // free variables, numbered 1..NA; constrained ones NA+1..NEQ
    std::int32_t NV = 0;    // counter of the constrained variables during the numbering
    std::int32_t BAND = 0;  // stored diagonals of ST, main diagonal included

    Vec1<double> U;  // displacements; prescribed values at the constrained numbers

    // Loop bounds: the counts as read, negative ones as 0.
    std::int32_t nt() const { return NT > 0 ? NT : 0; }
    std::int32_t nn() const { return NN > 0 ? NN : 0; }
    std::int32_t ne() const { return NE > 0 ? NE : 0; }
};

template <int m>
struct Model : ModelData<m> {
    Vec1<double> P;  // loads of the free variables
    Vec1<double> S;  // internal forces, residual and correction in turn
    BandMatrix ST;   // band stiffness of the free equations
};

// A model of md's tables and displacements, without a band or work vectors.
template <int m>
Model<m> without_band(const ModelData<m>& md)
{
    Model<m> w;
    static_cast<ModelData<m>&>(w) = md;
    return w;
}

}  // namespace tvx
