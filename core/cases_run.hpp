// A run with a load-case file: the file is read and checked against the
// model right after the numbering, before any analysis.
#pragma once

#include <string>

#include "cases.hpp"
#include "run.hpp"

namespace tvx {

template <ElementKind K>
class CasesRun {
public:
    CasesRun(Run<K>& run, FileSystem& files, std::string name) : run_(run), fs_(files), name_(std::move(name))
    {
        run_.after_preprocessing = [this] {
            in_stage("CASIDICARICO", [&] {
                cases = load_case_file(fs_, name_);
                check_case_file(cases, run_.model);
            });
        };
    }
    CasesRun(const CasesRun&) = delete;
    CasesRun& operator=(const CasesRun&) = delete;

    CaseFile cases;

private:
    Run<K>& run_;
    FileSystem& fs_;
    std::string name_;
};

}  // namespace tvx
