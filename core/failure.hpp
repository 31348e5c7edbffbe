// The one failure type of a run. The first failed operation throws it; each
// stage it passes through adds its name, so the report lists the active calls
// from the innermost outwards. main() turns it into the program's failure
// report and exit status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "heap.hpp"

namespace tvx {

// Failure codes a run can end with.
namespace code {
inline constexpr int file_not_found = 2;
inline constexpr int invalid_filename = 3;
inline constexpr int access_denied = 5;
inline constexpr int read_error = 100;  // any other host error while reading
inline constexpr int disk_full = 101;
inline constexpr int write_error = 102;    // any other host error while writing
inline constexpr int invalid_input = 106;  // malformed number, or data that gives no analysis
inline constexpr int out_of_memory = 203;
}  // namespace code

// Fixed location numbers of the failure sites, printed as 16 hex digits, so
// that the console text of a failure is the same on every build.
enum class Site : std::uint32_t {
    console_write = 0x0101,
    console_read = 0x0102,
    data_open = 0x0201,
    data_read = 0x0202,
    data_integer = 0x0203,
    data_real = 0x0204,
    data_not_text = 0x0205,
    work_area = 0x0301,
    band_matrix = 0x0302,
    heap = 0x0303,  // any other allocation of a run
    element_data = 0x0401,
    case_file = 0x0402,
    report_create = 0x0501,
    report_write = 0x0502,
    report_close = 0x0503,
};

// What kind of failure it is, for the type name in the travexsoil report.
enum class FailureKind { input_output, out_of_memory, data };

class Failure : public std::exception {
public:
    Failure(int code, Site site, FailureKind kind = FailureKind::input_output) : code_(code), site_(site), kind_(kind) {}

    int code() const { return code_; }
    Site site() const { return site_; }
    FailureKind kind() const { return kind_; }
    // Lines naming the active calls, innermost first.
    const std::vector<std::string>& calls() const { return calls_; }
    Failure& add_call(std::string line)
    {
        calls_.push_back(std::move(line));
        return *this;
    }
    const char* what() const noexcept override { return message(code_); }

    // The English message of a code, as travexsoil prints it.
    static const char* message(int code);

private:
    int code_;
    Site site_;
    FailureKind kind_;
    std::vector<std::string> calls_;
};

// text as it can be shown in a message line: bytes below 32 or above 126
// become '?', and a long text is cut after max bytes with "...".
std::string printable(std::string_view text, std::size_t max = 40);

// The report of a failure as the program writes it to standard output.
enum class FailureStyle {
    runtime_error,        // "Runtime error N at $..." and exit status N
    unhandled_exception,  // "An unhandled exception occurred at $... :" and exit status 217
};
std::string failure_text(const Failure& f, FailureStyle style);
int failure_status(const Failure& f, FailureStyle style);

// The failure of an allocation that fails anywhere in a run.
inline Failure out_of_memory() { return Failure(code::out_of_memory, Site::heap, FailureKind::out_of_memory); }

// Run body(), naming the stage in any failure that passes through it; an
// allocation that fails in it, or that took the run's reserve (heap.hpp)
// before it or in it, is such a failure too.
template <class F>
void in_stage(const char* name, F&& body)
{
    try {
        check_memory();
        body();
        check_memory();
    } catch (Failure& f) {
        f.add_call(name);
        throw;
    } catch (const std::bad_alloc&) {
        Failure f = out_of_memory();
        f.add_call(name);
        throw f;
    }
}

}  // namespace tvx
