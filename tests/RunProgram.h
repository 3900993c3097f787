#pragma once

#include <string>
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

}  // namespace pellowrin::test
