#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellowrin::test {

struct ProgramResult {
    int exitStatus = -1;  // -1: it could not be started or did not end normally
    std::string out;
    std::string err;  // empty when mergeErr: then both streams are in out, in their order
};

// Starts a program directly, without a shell: every argument reaches it exactly as given
// (UTF-8; on Windows passed on as UTF-16). Standard input is empty; the output streams are
// collected in files outside the working folder, so the folder sees only what the program does.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder = "", bool mergeErr = false);

// UTF-8 text as a program of ours writes it into a file or a pipe: unchanged on POSIX; on
// Windows in the ANSI code page (the programs that RunProgram starts have no console) with "?"
// for a character that the code page lacks, and CR LF line ends. So the tests read what a user
// reads, in the English (1252) and the Japanese (932) locale alike.
std::string Redirected(std::string_view utf8);

}  // namespace pellowrin::test
