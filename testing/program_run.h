#pragma once

// A program under test run through the shell in the working directory, with what it printed.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/file_fixtures.h"

namespace tama::testing {

struct ProgramRun {
    int status;  // the exit status, or -1 when a signal ended the program
    std::string out;
    std::string err;
};

// The whole of a file as text.
inline std::string ReadText(const std::filesystem::path& path) {
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs program with args; before, if given, is put before the program in the shell's command
// (an environment or "ulimit -d N;"). The output goes through out.txt and err.txt, which are
// removed after.
inline ProgramRun RunProgram(const std::string& program, const std::string& args,
                             const std::string& before = "") {
    const std::string command = before + " '" + program + "' " + args + " >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText("out.txt"),
                   ReadText("err.txt")};
    std::filesystem::remove("out.txt");
    std::filesystem::remove("err.txt");
    return run;
}

}  // namespace tama::testing
