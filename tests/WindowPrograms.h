#pragma once

#include <string>

namespace pellowrin::test {

// The program that the tests of both window back ends convert: a rapid move, three cuts and a
// rapid move away.
inline const std::string kProgram =
    "FROM/0.0000,0.0000,100.0000\n"
    "USRSEQ/2,101,800\n"
    "RAPID\n"
    "GOTO/10.0000,20.0000,100.0000\n"
    "FEDRAT/MMPM,300.0000\n"
    "GOTO/10.0000,20.0000,5.0000\n"
    "GOTO/30.0000,20.0000,5.0000\n"
    "GOTO/30.0000,40.0000,5.0000\n"
    "RAPID\n"
    "GOTO/30.0000,40.0000,100.0000\n";

// The program after enough ignored lines that the run shows its progress a few times.
inline std::string LongProgram() {
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "TLDATA/MILL,10.0000\n";
    return text + kProgram;
}

}  // namespace pellowrin::test
