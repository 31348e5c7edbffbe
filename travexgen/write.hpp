// The texts the generator writes: the data file of a numbered grid, and the
// lanes of a deck for its case file.
#pragma once

#include <string>

#include "grid.hpp"
#include "input.hpp"

namespace tvx::gen {

// The data file in the layout both programs read: headings on the skipped
// lines, record numbers equal to their positions, every real in the
// shortest form that reads back as the same double.
std::string data_text(const Grid& grid, const std::string& title);

// The [[lane]] entries of the deck's lanes, their paths on the plan of the
// generated grid, as TOML; source names the generator file and dat the data file.
std::string lanes_text(const Deck& deck, const std::string& source, const std::string& dat);

}  // namespace tvx::gen
