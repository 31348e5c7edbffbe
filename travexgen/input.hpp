// What a generator file describes: a bridge deck for travex or a foundation
// raft for travexsoil, read from TOML into plain values. Every value is
// checked here, so the mesh is built from sound input only; the first fault
// throws Failure (code 106) with a line naming the file, the line and the key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "failure.hpp"

namespace tvx::gen {

// The generator's own failure sites, in a range the analysis programs do not use.
inline constexpr Site site_input = static_cast<Site>(0x0601);

// A section line of a data file; kf only for travexsoil.
struct Section {
    double A = 0, JF = 0, JT = 0, XHI = 0, E = 0, G = 0;
    double KF = 0;
};

enum class Mesh { oblique, orthogonal };

// What every girder end holds: the flags of z, rotx, roty.
struct Supports {
    bool z = true, rotx = false, roty = false;
};

// A traffic lane: a strip of the deck from offset to offset + width, measured
// across the girders from the edge of the deck at y = 0.
struct Lane {
    std::string name;
    double offset = 0;
    double width = 0;
    std::optional<double> step;
    std::optional<bool> both_directions;
};

struct Deck {
    int line = 0;  // of [deck], for messages
    double span = 0;
    int girders = 0;
    double spacing = 0;
    int bays = 0;
    double skew = 0;  // degrees
    Mesh mesh = Mesh::oblique;
    Supports supports;
    Section girder;
    std::optional<Section> edge_girder;
    Section cross_beam;
    std::optional<Section> end_diaphragm;
    double girder_pne = 0;
    std::vector<Lane> lanes;
};

// A column load at the grid node (ix, iy), counted from 0 along x and y.
struct Column {
    int ix = 0, iy = 0;
    double Fz = 0, Cx = 0, Cy = 0;
};

struct Raft {
    int line = 0;  // of [raft], for messages
    int nx = 0, ny = 0;
    double dx = 0, dy = 0;
    double k0 = 0;
    Section beam;  // with KF = k0 * width
    std::vector<Column> columns;
};

struct Input {
    std::string title;
    std::variant<Deck, Raft> model;
};

// The largest skew of the support lines, in degrees.
inline constexpr double max_skew = 60.0;

// The failure of a value of the file: its line and key (none when empty), and what is wrong.
[[noreturn]] void input_error(const std::string& file, int line, const std::string& key, const std::string& what);

// Read the TOML text of the file named file_name (as the user sees it).
Input read_input(std::string_view text, const std::string& file_name);

// A real as the shortest text that reads back as the same double.
std::string shortest(double v);

}  // namespace tvx::gen
