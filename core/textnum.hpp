// Text forms of numbers: the integer field, the fixed form w.d and the
// exponent form w in which every number of the console and the report is
// written. A field is a minimum width: shorter texts are right-aligned with
// blanks, longer ones are written whole.
#pragma once

#include <cstdint>
#include <string>

namespace tvx {

// The decimal digits of v, with "-" if negative, right-aligned in w characters.
std::string int_field(std::int64_t v, int w);

// Real to text: d >= 0 selects the fixed form with d decimals (at most 15
// are kept), d = -1 the exponent form. At most 15 significant digits;
// values with a decimal exponent above 35 come out in the exponent form in
// any field. Not-a-number is "Nan", the infinities "+Inf" and "-Inf".
std::string real_text(double v, int w, int d);

inline std::string fixed(double v, int w, int d) { return real_text(v, w, d); }
inline std::string expo(double v, int w) { return real_text(v, w, -1); }

// The same texts appended to out, for building a line without temporaries.
void append_int_field(std::string& out, std::int64_t v, int w);
void append_real_text(std::string& out, double v, int w, int d);

inline void append_fixed(std::string& out, double v, int w, int d) { append_real_text(out, v, w, d); }
inline void append_expo(std::string& out, double v, int w) { append_real_text(out, v, w, -1); }

}  // namespace tvx
