/*
 * Turns a Failure into the text and exit status that end a run. failure_text builds the heading
 * from the code and site in one of two styles, then lists the recorded calls; failure_status picks
 * the status belonging to that heading, so both must be given the same style.
 */
#include "failure.hpp"

#include <cstdio>

namespace tvx {

const char* Failure::message(int code)
{
    switch (code) {
    case code::file_not_found: return "File not found";
    case code::invalid_filename: return "Invalid filename";
    case code::access_denied: return "Access denied";
    case code::read_error: return "Read error";
    case code::disk_full: return "Disk Full";
    case code::write_error: return "Write error";
    case code::invalid_input: return "Invalid input";
    case code::out_of_memory: return "Out of memory";
    default: return "Unknown error";
    }
}

std::string printable(std::string_view text, std::size_t max)
{
    // The result can be three bytes longer than max: 41 bytes with max 40 give 40 and the dots.
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < max; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out += (c < 32 || c > 126) ? '?' : static_cast<char>(c);
    }
    if (text.size() > max) out += "...";
    return out;
}

namespace {

std::string hex16(Site site)
{
    // Sixteen digits and the closing null; Site::heap gives 0000000000000303.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016X", static_cast<unsigned>(site));
    return buf;
}

const char* type_name(FailureKind kind)
{
    switch (kind) {
    case FailureKind::out_of_memory: return "EOutOfMemory";
    case FailureKind::data: return "EDataError";
    case FailureKind::input_output: break;
    }
    // Also reached by a value outside the enumerators.
    return "EInputOutputError";
}

}  // namespace

std::string failure_text(const Failure& f, FailureStyle style)
{
    std::string text;
    if (style == FailureStyle::runtime_error) {
        text = "Runtime error " + std::to_string(f.code()) + " at $" + hex16(f.site()) + "\n";
    } else {
        text = "An unhandled exception occurred at $" + hex16(f.site()) + " :\n";
        text += std::string(type_name(f.kind())) + " : " + Failure::message(f.code()) + "\n";
    }
    // Stages append themselves as the failure unwinds, so the stored order is already innermost
    // first.
    for (const std::string& call : f.calls()) text += "  " + call + "\n";
    text += "\n";
    return text;
}

int failure_status(const Failure& f, FailureStyle style) { return style == FailureStyle::runtime_error ? f.code() : 217; }

}  // namespace tvx
