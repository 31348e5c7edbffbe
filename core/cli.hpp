// The whole program, shared by both programs. Without a data file name a run
// is the interactive one: the name is asked on the console and a key is
// awaited at the end. With one, the same analysis runs without asking and
// without waiting, and --json and --svg add NAME.json and NAME.svg beside
// the report.
#pragma once

#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cases_run.hpp"
#include "command_line.hpp"
#include "console.hpp"
#include "process.hpp"
#include "run_outputs.hpp"
#include "run.hpp"
#include "textfile.hpp"

namespace tvx {

// The end of a program whose memory ran out outside its run (reading its
// command line): the run's own failure form.
template <ResultsKind K>
int out_of_memory_end()
{
    Failure f = out_of_memory();
    try {
        f.add_call(std::string(K::program));
        StdConsole().write(failure_text(f, K::failure_style));
    } catch (const std::bad_alloc&) {
    } catch (const Failure&) {
    }
    return failure_status(f, K::failure_style);
}

// The whole program: command line, run, further outputs; the exit status.
template <ResultsKind K>
int program_main(int argc, const char* const* argv, std::string_view program_name, std::string_view version)
try {
    std::string_view task = K::task_line;
    task.remove_prefix(task.find(": ") + 2);
    const std::vector<std::string> args = start_process(argc, argv);
    std::vector<const char*> arg_texts;
    for (const std::string& a : args) arg_texts.push_back(a.c_str());
    CommandLine cl;
    if (const std::optional<int> end =
            parse_command_line(static_cast<int>(arg_texts.size()), arg_texts.data(), program_name, version, task, Results<K>::has_soil, cl, std::cout, std::cerr))
        return *end;
    StdConsole console;
    HostFileSystem files;
    RunOptions options;
    if (cl.name) {
        options.name = *cl.name;
        options.wait_key = false;
    }
    options.threads = cl.threads;
    options.renumber = cl.renumber;
    Run<K> run(console, files, options);
    std::optional<CasesRun<K>> cases;
    if (cl.cases) cases.emplace(run, files, *cl.cases);
    if (cl.json || cl.svg || cases)
        run.after_output = [&] {
            if (!write_run_outputs<K>(run.model, cases ? &cases->cases : nullptr, console, run.outputs(),
                                      {cl.json, cl.svg, program_name, version, run.threads()}))
                run.warned_after_output();
        };
    return run.run();
} catch (const std::bad_alloc&) {
    return out_of_memory_end<K>();
}

}  // namespace tvx
