#pragma once

// Field texts of every shape a number reader must tell apart: empty and lone signs or points,
// doubled signs and points, blanks and tabs, exponent and hexadecimal forms, bytes of another
// encoding, halfway cases of the rounding, values about 2^53 and 2^64, the word range's bounds.
#include <string>
#include <vector>

namespace pellowrin::test {

inline std::vector<std::string> HardFields() {
    return {"",
            "-",
            "+",
            ".",
            "-.",
            "+.",
            "..",
            "1.",
            ".5",
            "-0.0",
            "+0.000",
            "007",
            "1.5.2",
            "1-2",
            "+-1",
            "--1",
            "2+",
            "1e3",
            "1E3",
            "1.0e-3",
            "1d3",
            " 1.0",
            "1.0 ",
            "\t1",
            "1,2",
            "0x1p3",
            "inf",
            "nan",
            "\x82\x4f",
            "0.0005",
            "1.0005",
            "2.675",
            "-0.0625",
            "9007199254740993",
            "9007199254740993.0",
            "900719925474099.3",
            "18446744073709551616",
            "99999999999999999999.5",
            "0.00000000000000000000000001",
            "1234567.12345678",
            "12345678.1234567",
            "-99999.999",
            "99999.9995"};
}

}  // namespace pellowrin::test
