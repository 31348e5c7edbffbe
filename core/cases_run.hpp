// A run with a load-case file: the file is read and checked against the
// model right after the numbering, before any analysis. Influence surfaces
// are asked only of a kind that has them.
#pragma once

#include <string>

#include "cases.hpp"
#include "influence.hpp"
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
                if constexpr (!InfluenceKind<K>)
                    if (!cases.influences.empty())
                        case_error(cases.file, cases.influences.front().at, "superfici di influenza solo in travex");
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
