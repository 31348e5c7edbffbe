// The real program started from a test as a user starts it from a shell:
// in a folder, with arguments, its standard output collected, optionally
// under an address-space limit (as `prlimit --as` sets it).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tvx::test {

struct Started {
    pid_t pid = -1;
    int out = -1;  // the read end of its standard output
};

// Start program in dir with args; no core files; with as_limit > 0 the
// process's address space is limited to that many bytes.
inline Started start_program(const char* program, const std::filesystem::path& dir, const std::vector<std::string>& args,
                             std::uint64_t as_limit = 0)
{
    int p[2];
    if (pipe(p) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        if (as_limit > 0) {
            const rlimit as{as_limit, as_limit};
            setrlimit(RLIMIT_AS, &as);
        }
        dup2(p[1], 1);
        close(p[0]);
        close(p[1]);
        if (chdir(dir.c_str()) != 0) _exit(120);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(121);
    }
    close(p[1]);
    return {pid, p[0]};
}

struct Ended {
    int status = -1;  // exit status, or 1000 + the signal that ended it
    std::string console;
};

inline Ended finish_program(const Started& s)
{
    Ended e;
    char buf[4096];
    for (ssize_t n; (n = read(s.out, buf, sizeof buf)) > 0;) e.console.append(buf, static_cast<std::size_t>(n));
    close(s.out);
    int status = 0;
    waitpid(s.pid, &status, 0);
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return e;
}

inline Ended run_program(const char* program, const std::filesystem::path& dir, const std::vector<std::string>& args,
                         std::uint64_t as_limit = 0)
{
    return finish_program(start_program(program, dir, args, as_limit));
}

}  // namespace tvx::test
