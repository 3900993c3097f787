// The fast number reader, decimal text and word search against their straightforward form (a
// second build of the converter, tests/reference/): the same NC bytes, messages, status line and
// result fields on generated programs with and without faults and on the real clsf files, and
// the same value, text or field result on a large table of awkward numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/Words.h"
#include "bench/ArcClsfGenerator.h"
#include "bench/ClsfGenerator.h"
#include "convert/NumberReader.h"
#include "ncout/BlockWriter.h"
#include "ncout/DecimalText.h"
#include "ncout/NcWriter.h"
#include "platform/ThreadStart.h"
#include "tests/HardFields.h"
#include "tests/Harness.h"
#include "tests/RealCorpus.h"
#include "tests/reference/ReferenceConvert.h"

namespace pellowrin::test {
namespace {

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What a user sees of the run, against the straightforward form's.
void ExpectSame(const Conversion& fast, const straightforward::Run& reference) {
    EXPECT_EQ(static_cast<int>(fast.outcome), reference.outcome);
    // Whole texts compared as booleans first: a mismatch of megabytes is not printed.
    EXPECT_TRUE(fast.ncText == reference.ncText) << "NC text differs";
    EXPECT_TRUE(fast.ncFile == reference.ncFile) << "NC file differs";
    EXPECT_EQ(fast.messages, reference.messages);
    EXPECT_EQ(fast.status, reference.status);
    EXPECT_EQ(fast.fields, reference.fields);
    std::vector<straightforward::Run::Notice> notices;
    for (const RunNotice& notice : fast.notices)
        notices.push_back({static_cast<int>(notice.kind), notice.line, notice.figure});
    EXPECT_EQ(notices, reference.notices);
}

// chunkBytes also makes the pieces that are read ahead small, so that lines, and lines longer
// than a piece, straddle their boundaries everywhere.
void ExpectSameRun(std::string_view clsf, bool showMaxLines, const std::vector<bool>& answers,
                   std::size_t chunkBytes = 0) {
    ConvertOptions options;
    options.showMaxLines = showMaxLines;
    options.chunkBytes = chunkBytes;
    options.scanPieceBytes = chunkBytes == 0 ? 0 : chunkBytes / 37;
    // Reading ahead and writing behind even on a machine of one core; small pieces also come
    // with small batches of blocks, so that the text of arcs and headers falls between them.
    options.scanThreads = 2;
    options.blocksBehind = 1;
    options.blockBatch = chunkBytes == 0 ? 0 : 7;
    for (const bool yes : answers)
        options.answers.push_back(yes ? BoxAnswer::Yes : BoxAnswer::No);
    ExpectSame(Convert(clsf, options), straightforward::Convert(clsf, showMaxLines, answers));
}

TEST(ExactnessTest, GeneratedProgramsConvertAsTheStraightforwardFormDoes) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::string clsf = gen::GenerateClsf(30000, seed);
        ExpectSameRun(clsf, false, {});
        // Every message of the show-max-lines check box, and the NC text in small pieces.
        ExpectSameRun(clsf, true, {}, 4096);
    }
}

// Where the compiler has no streaming stores the blocks behind the run go through the cache, as
// they do here.
TEST(ExactnessTest, BlocksHandedOverThroughTheCacheConvertTheSame) {
    const bool streamed = BlockWriter::StreamBlocksForTesting(false);
    const std::string clsf = gen::GenerateClsf(30000, 4);
    ExpectSameRun(clsf, false, {});
    ExpectSameRun(clsf, false, {}, 4096);
    BlockWriter::StreamBlocksForTesting(streamed);
}

TEST(ExactnessTest, GeneratedProgramsWithFaultsStopAsTheStraightforwardFormDoes) {
    const gen::Fault kFaults[] = {gen::Fault::BadNumber,  gen::Fault::LineStart,
                                  gen::Fault::RapidText,  gen::Fault::NoFeed,
                                  gen::Fault::CircleAxis, gen::Fault::OpenCutcom};
    for (const gen::Fault fault : kFaults) {
        for (const std::uint64_t line : {1u, 700u, 9000u}) {
            SCOPED_TRACE(testing::Message()
                         << "fault " << static_cast<int>(fault) << " at " << line);
            const std::string clsf = gen::GenerateClsf(20000, 5, fault, line);
            ExpectSameRun(clsf, false, {}, 1024);
        }
    }
}

TEST(ExactnessTest, LinesReadAheadAreTheLinesOfTheText) {
    const std::string program = gen::GenerateClsf(3000, 7);
    // Empty lines, a line far longer than a piece, and no line feed at the end.
    std::string awkward;
    std::size_t lines = 0;
    for (std::size_t start = 0; start < program.size(); ++lines) {
        const std::size_t end = program.find('\n', start) + 1;
        awkward.append(program, start, end - start);
        if (lines % 97 == 0)
            awkward += "\n\n";
        if (lines == 1500)
            awkward += "PPRINT/" + std::string(5000, 'x') + "\n";
        start = end;
    }
    const std::string noFinalLineFeed = program.substr(0, program.size() - 1);
    for (const std::string_view clsf :
         {std::string_view(awkward), std::string_view(noFinalLineFeed)}) {
        ExpectSameRun(clsf, false, {}, 4096);
        ExpectSameRun(clsf, false, {}, 37);
    }
}

// Pieces of empty and very short lines hold more lines than are scanned ahead in one piece: the
// run reads the rest of such a piece itself, up to the next piece's scanned lines.
TEST(ExactnessTest, PiecesOfMoreLinesThanAreScannedConvertTheSame) {
    const std::string program = gen::GenerateClsf(60000, 11);
    std::string clsf;
    std::size_t lines = 0;
    for (std::size_t start = 0; start < program.size(); ++lines) {
        const std::size_t end = program.find('\n', start) + 1;
        clsf.append(program, start, end - start);
        if (lines % 20000 == 100)
            clsf.append(300000, '\n');
        if (lines % 20000 == 10000) {
            for (int i = 0; i < 100000; ++i)
                clsf += i % 2 == 0 ? "A\n" : "\n";
        }
        start = end;
    }
    ExpectSameRun(clsf, false, {});
}

// A machine that gives no thread (a process limit reached): the run reads its lines and writes
// its blocks itself, with the same result, whole or stopped at a fault.
TEST(ExactnessTest, RunWithoutAThreadToBeHadConvertsTheSame) {
    const bool before = FailThreadStartsForTesting(true);
    for (const std::string& clsf :
         {gen::GenerateClsf(20000, 8), gen::GenerateClsf(20000, 9, gen::Fault::NoFeed, 12000)}) {
        ExpectSameRun(clsf, false, {}, 4096);
        ExpectSameRun(clsf, true, {});
    }
    FailThreadStartsForTesting(before);
}

// The threads that read ahead and the file's writer start afresh with every run of a window,
// after a run that stopped at an error too.
TEST(ExactnessTest, RunsInARowReadAheadAfresh) {
    MemoryFiles files;
    Session session(files);
    ConvertOptions options;
    options.chunkBytes = 4096;
    options.scanPieceBytes = 997;
    options.scanThreads = 2;
    options.blocksBehind = 1;
    options.blockBatch = 5;
    const std::string whole = gen::GenerateClsf(20000, 3);
    const std::string faulty = gen::GenerateClsf(20000, 4, gen::Fault::BadNumber, 9000);
    for (const std::string* clsf : {&whole, &faulty, &whole}) {
        files.files.erase(kNcPath);
        ExpectSame(session.Convert(*clsf, options), straightforward::Convert(*clsf, false, {}));
    }
}

// Arcs in a row, more text than a piece holds, go behind the run in order with the straight
// moves before them that the writing thread has not written yet.
TEST(ExactnessTest, ArcsInARowStayBehindTheStraightMovesBeforeThem) {
    std::string body =
        "RAPID\nGOTO/10.0000,0.0000,0.0000\nFEDRAT/MMPM,500.0\n"
        "GOTO/10.0000,0.0000,-1.0000\n";
    char line[96];
    for (int step = 1; step <= 300; ++step) {
        const double angle = step * 3.14159265358979 / 180.0;
        body += "CIRCLE/0.0000,0.0000,-1.0000,0.0000000,0.0000000,1.0000000,10.0000\n";
        std::snprintf(line, sizeof line, "GOTO/%.4f,%.4f,-1.0000\n", 10.0 * std::cos(angle),
                      10.0 * std::sin(angle));
        body += line;
    }
    body += "GOTO/0.0000,0.0000,-1.0000\n";
    const std::string clsf = Program(body, "FROM/10.0,0.0,0.0");
    const straightforward::Run reference = straightforward::Convert(clsf, false, {});
    ASSERT_EQ(reference.outcome, static_cast<int>(RunOutcome::Written));
    ExpectSameRun(clsf, false, {}, 1024);
}

// The arc-heavy program of the benchmarks with some of its CIRCLE/ lines changed by change
// (given the line, the GOTO/ line before it, where its arc starts, and its count from 0).
using CircleChange = std::function<void(std::string& circle, const std::string& start, int)>;

std::string ChangedArcs(std::uint64_t arcs, const CircleChange& change) {
    gen::ArcClsfGenerator generator(arcs, 3);
    std::string text;
    while (generator.Next(text)) {
    }
    std::string clsf;
    std::string start;
    int circles = 0;
    for (std::string& line : Lines(text)) {
        if (line.starts_with("GOTO/"))
            start = line;
        if (line.starts_with("CIRCLE/"))
            change(line, start, circles++);
        clsf += line + "\n";
    }
    return clsf;
}

// The comma-separated fields of a statement behind its word.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t from = line.find('/') + 1;
    for (std::size_t comma; (comma = line.find(',', from)) != std::string_view::npos;
         from = comma + 1) {
        fields.emplace_back(line.substr(from, comma - from));
    }
    fields.emplace_back(line.substr(from));
    return fields;
}

// A CIRCLE/ line with its fields changed by change.
void ChangeFields(std::string& circle,
                  const std::function<void(std::vector<std::string>& fields)>& change) {
    std::vector<std::string> fields = Fields(circle);
    change(fields);
    circle = "CIRCLE/";
    for (std::size_t i = 0; i < fields.size(); ++i)
        circle += (i == 0 ? "" : ",") + fields[i];
}

std::string Shifted(const std::string& field, double by) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::stod(field) + by);
    return text;
}

// The run reading and writing every line itself.
ConvertOptions ReadingAndWritingAlone() {
    ConvertOptions options;
    options.scanThreads = 0;
    options.blocksBehind = 0;
    return options;
}

// Two reading threads in pieces of scanPieceBytes, every block handed over on its own, and the
// NC text in small pieces: as many hand-overs as a program can have.
ConvertOptions SmallestPieces(std::size_t scanPieceBytes) {
    ConvertOptions options;
    options.chunkBytes = 61;
    options.scanPieceBytes = scanPieceBytes;
    options.scanThreads = 2;
    options.blocksBehind = 1;
    options.blockBatch = 1;
    return options;
}

// What the reading threads read of a CIRCLE/ converts as the run reading it itself does: arcs off
// their circle, off their plane and starting on their centre, and fields that fail to read, in
// pieces that end everywhere and with blocks handed over one at a time.
TEST(ExactnessTest, CirclesReadAheadConvertAsTheRunReadingThemItself) {
    const auto every = [](int n, CircleChange change) -> CircleChange {
        return [=](std::string& circle, const std::string& start, int index) {
            if (index % n == n - 1)
                change(circle, start, index);
        };
    };
    // The 300th arc's CIRCLE/, its field which made text.
    const auto faultyField = [](std::size_t which, std::string text) -> CircleChange {
        return [=](std::string& circle, const std::string&, int index) {
            if (index == 300)
                ChangeFields(circle,
                             [&](std::vector<std::string>& fields) { fields[which] = text; });
        };
    };
    const CircleChange offRadius = [](std::string& circle, const std::string&, int index) {
        ChangeFields(circle, [&](std::vector<std::string>& fields) {
            fields[6] = Shifted(fields[6], index % 2 == 0 ? 0.05 : -0.0150);
        });
    };
    // The centre moved along the circle's axis (the field of the axis that is not 0).
    const CircleChange offPlane = [](std::string& circle, const std::string&, int index) {
        ChangeFields(circle, [&](std::vector<std::string>& fields) {
            std::size_t normal = 0;
            while (std::stod(fields[3 + normal]) == 0.0)
                ++normal;
            fields[normal] = Shifted(fields[normal], index % 3 == 0 ? 0.0020 : -0.0007);
        });
    };
    const CircleChange onCentre = [](std::string& circle, const std::string& start, int) {
        ChangeFields(circle, [&](std::vector<std::string>& fields) {
            const std::vector<std::string> point = Fields(start);
            std::copy(point.begin(), point.end(), fields.begin());
        });
    };
    // More than 19 digits, and a sign in front.
    const CircleChange longFields = [](std::string& circle, const std::string&, int) {
        ChangeFields(circle, [](std::vector<std::string>& fields) {
            fields[0] = "+" + fields[0];
            fields[6] += "000000000000000000001";
        });
    };
    const struct {
        const char* name;
        CircleChange change;
    } cases[] = {
        {"on their circles", [](std::string&, const std::string&, int) {}},
        {"off their circle", every(7, offRadius)},
        {"off their plane", every(5, offPlane)},
        {"starting on their centre", every(11, onCentre)},
        {"long fields", every(3, longFields)},
        {"a field without a point", faultyField(2, "-15")},
        {"an empty field", faultyField(0, "")},
        {"a field with a letter", faultyField(4, "0.0000000x")},
        {"a radius too large to be a number", faultyField(6, "1" + std::string(101, '0') + ".0")},
        {"a radius of nothing", faultyField(6, "0.0000")},
        {"an oblique axis", faultyField(3, "0.7071068")},
        {"six fields",
         [](std::string& circle, const std::string&, int index) {
             if (index == 300)
                 ChangeFields(circle, [](std::vector<std::string>& fields) { fields.resize(6); });
         }},
        // The second stops at its position before its field is read.
        {"a faulty CIRCLE/ behind another",
         [](std::string& circle, const std::string&, int index) {
             if (index != 300)
                 return;
             std::string second = circle;
             ChangeFields(second, [](std::vector<std::string>& fields) { fields[1] = "x"; });
             circle += "\n" + second;
         }},
    };
    const ConvertOptions alone = ReadingAndWritingAlone();
    // Shorter than every line: each line is scanned in a piece of its own.
    const ConvertOptions smallest = SmallestPieces(7);
    ConvertOptions small = smallest;
    small.chunkBytes = 4096;
    small.scanPieceBytes = 97;
    small.blockBatch = 7;
    ConvertOptions larger = smallest;
    larger.chunkBytes = 0;
    larger.scanPieceBytes = 8192;
    larger.blockBatch = 0;
    for (const auto& c : cases) {
        const std::string clsf = ChangedArcs(400, c.change);
        for (const bool showMaxLines : {false, true}) {
            const straightforward::Run reference = straightforward::Convert(clsf, showMaxLines);
            for (ConvertOptions options : {alone, smallest, small, larger}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", threads " << options.scanThreads << ", pieces of "
                             << options.scanPieceBytes << (showMaxLines ? ", max lines" : ""));
                options.showMaxLines = showMaxLines;
                ExpectSame(Convert(clsf, options), reference);
            }
        }
    }
}

// Where a program outgrows its NC text's bound, or a move outgrows its word, the same line is
// named whether the run reads and writes alone or with threads in the smallest pieces.
TEST(ExactnessTest, BoundsStopAtTheSameLineInEveryThreadSetting) {
    const ConvertOptions alone = ReadingAndWritingAlone();
    const ConvertOptions threads = SmallestPieces(1);

    // A hundred thousand chords handed over one at a time would only take long: batches of 7.
    ConvertOptions chordThreads = threads;
    chordThreads.chunkBytes = 4093;
    chordThreads.blockBatch = 7;
    // More than 100,000 chords: a notice too.
    const std::string chords = FullTurnChords(22);
    const std::string straight = gen::GenerateClsf(1500, 8);
    for (const auto& [clsf, threaded] :
         {std::pair(&chords, chordThreads), std::pair(&straight, threads)}) {
        const straightforward::Run unbounded = straightforward::Convert(*clsf);
        ASSERT_EQ(unbounded.outcome, static_cast<int>(RunOutcome::Written));
        const std::uint64_t size = unbounded.ncText.size();
        for (const std::uint64_t bound : {size, size - 1, size / 2, size / 7, std::uint64_t{40}}) {
            SCOPED_TRACE(testing::Message() << "bound " << bound << " of " << size);
            const straightforward::Run reference =
                straightforward::Convert(*clsf, false, {}, bound);
            EXPECT_EQ(reference.outcome,
                      static_cast<int>(bound >= size ? RunOutcome::Written : RunOutcome::Error));
            if (bound < size) {
                ASSERT_EQ(reference.messages.size(), 1u);
                EXPECT_NE(reference.messages[0].find(
                              " 行目の変換で ncf が制御装置の読める大きさを超えました。"),
                          std::string::npos)
                    << reference.messages[0];
            }
            for (ConvertOptions options : {alone, threaded}) {
                options.mostNcBytes = bound;
                const Conversion fast = Convert(*clsf, options);
                if (bound >= size) {
                    ExpectSame(fast, reference);
                    continue;
                }
                // What the run had made when it stopped is nobody's to see, and behind the run
                // more of it is made: the rest is what the user sees.
                EXPECT_EQ(static_cast<int>(fast.outcome), reference.outcome);
                EXPECT_EQ(fast.ncFile, "");
                EXPECT_EQ(fast.messages, reference.messages);
                EXPECT_EQ(fast.status, reference.status);
                EXPECT_EQ(fast.fields, reference.fields);
            }
        }
    }

    // A move of 10^6 far into a program, after a straight move.
    std::string far = gen::GenerateClsf(20000, 9);
    std::size_t at = far.find("\nGOTO/", far.size() / 2);
    while (far.compare(at + 1, 5, "GOTO/") != 0 ||
           far.rfind("\nGOTO/", at - 1) + 1 != far.rfind('\n', at - 1) + 1) {
        at = far.find("\nGOTO/", at + 1);
    }
    far.insert(at + 1, "GOTO/1000000.0,0.0,0.0\n");
    const straightforward::Run reference = straightforward::Convert(far);
    ASSERT_EQ(reference.outcome, static_cast<int>(RunOutcome::Error));
    EXPECT_NE(reference.status.find(" GOTO/ 数値エラー"), std::string::npos) << reference.status;
    ExpectSame(Convert(far, alone), reference);
    ExpectSameRun(far, false, {}, 1024);
}

TEST(ExactnessTest, RealFilesConvertAsTheStraightforwardFormDoes) {
    const auto folder = corpus::CorpusFolder();
    if (!folder)
        GTEST_SKIP() << "no corpus of real clsf files; set PELLOWRIN_CORPUS to its folder";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cls" && extension != ".clsf")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string clsf = corpus::Prepare(corpus::ReadFile(entry.path())).text;
        ExpectSameRun(clsf, true, {});
        ++files;
    }
    EXPECT_GT(files, 0);
}

// Values where a shortcut of the rounding would go wrong first.
std::vector<double> AwkwardValues() {
    std::vector<double> values;
    std::mt19937_64 random(11);
    const auto add = [&values](double v) {
        values.push_back(v);
        values.push_back(-v);
    };
    // Exact binary ties of the third decimal and the decimal ties around them.
    for (int k = 0; k < 40000; ++k) {
        add(k / 16.0);
        add(k / 2000.0);
        add(k / 2000.0 + 1000.0);
    }
    // x.xxx5 and its neighbours a few steps of the last bit away, over many magnitudes.
    std::uniform_int_distribution<std::int64_t> thousandths(0, 999'999'999);
    for (int i = 0; i < 60000; ++i) {
        const double tie = (static_cast<double>(thousandths(random)) + 0.5) / 1000.0;
        double up = tie, down = tie;
        add(tie);
        for (int step = 0; step < 3; ++step) {
            up = std::nextafter(up, INFINITY);
            down = std::nextafter(down, -INFINITY);
            add(up);
            add(down);
        }
    }
    // From 10^-9 to 10^99, evenly over the exponents.
    std::uniform_real_distribution<double> exponent(-9.0, 99.0);
    for (int i = 0; i < 150000; ++i)
        add(std::pow(10.0, exponent(random)));
    // The largest units the whole-number form takes and the first it does not, and the last
    // whole numbers a double holds exactly.
    for (const double edge : {0x1p50, 0x1p52, 0x1p53}) {
        for (double v = edge / 1000.0, w = v, n = 0; n < 2000; ++n) {
            add(v);
            add(w);
            v = std::nextafter(v, INFINITY);
            w = std::nextafter(w, 0.0);
        }
    }
    // Differences of four-decimal clsf coordinates, as every GOTO/ makes them.
    std::uniform_int_distribution<std::int64_t> coordinate(-99'999'999, 99'999'999);
    for (int i = 0; i < 100000; ++i) {
        add(static_cast<double>(coordinate(random)) / 1e4 -
            static_cast<double>(coordinate(random)) / 1e4);
    }
    values.push_back(0.0);
    values.push_back(-0.0);
    values.push_back(5e-324);
    values.push_back(INFINITY);
    values.push_back(NAN);
    return values;
}

TEST(ExactnessTest, RoundDiffAndFormatWordMatchPrintingOnAMillionValues) {
    ScriptedHost host;
    MyDlg dialog(host);
    dialog.OnInitDialog();
    const NcWriter writer(dialog.GetConverter().Settings().digits);
    const std::vector<double> values = AwkwardValues();
    ASSERT_GE(values.size(), 1'000'000u);
    const std::string letter = "X";
    int mismatches = 0;
    for (const double value : values) {
        const double fast = writer.RoundDiff(value, 0.0);
        const double reference = straightforward::RoundDiff(value, 0.0);
        const std::string fastWord = writer.FormatWord(letter, false, value);
        const std::string referenceWord = straightforward::FormatWord(letter, false, value);
        if (!SameBits(fast, reference) && !(std::isnan(fast) && std::isnan(reference))) {
            ADD_FAILURE() << "RoundDiff of " << std::hexfloat << value << ": " << fast << " vs "
                          << reference;
            ++mismatches;
        }
        if (FitsNcWord(fast, dialog.GetConverter().Settings().digits) !=
            straightforward::FitsNcWord(reference)) {
            ADD_FAILURE() << "FitsNcWord of " << std::hexfloat << fast;
            ++mismatches;
        }
        if (fastWord != referenceWord) {
            ADD_FAILURE() << "FormatWord of " << std::hexfloat << value << ": " << fastWord
                          << " vs " << referenceWord;
            ++mismatches;
        }
        ASSERT_LT(mismatches, 20);
    }
    // The largest word and the first beyond it, both ways.
    for (const double edge : {99999.999, -99999.999}) {
        EXPECT_TRUE(FitsNcWord(edge, dialog.GetConverter().Settings().digits));
        EXPECT_TRUE(straightforward::FitsNcWord(edge));
        const double beyond = writer.RoundDiff(edge * 1.00000001, 0.0);
        EXPECT_FALSE(FitsNcWord(beyond, dialog.GetConverter().Settings().digits)) << beyond;
        EXPECT_FALSE(straightforward::FitsNcWord(beyond)) << beyond;
    }
    // The difference itself, as the handlers form it, and the zero test of FormatWord.
    EXPECT_TRUE(SameBits(writer.RoundDiff(5.0, 5.0004), 0.0));
    EXPECT_EQ(writer.FormatWord(letter, true, -0.0), "");
    EXPECT_EQ(writer.FormatWord(letter, false, -0.0), "X-0.");
}

// Field texts of every shape the reader distinguishes.
std::vector<std::string> AwkwardFields() {
    std::vector<std::string> fields = test::HardFields();
    // Texts past the exact digits: a value that underflows to a zero of the field's sign, one that
    // rounds to the first magnitude too large, more digits than a double has.
    for (const std::size_t digits : {20u, 100u, 310u, 330u}) {
        fields.push_back("-0." + std::string(digits, '0') + "1");
        fields.push_back(std::string(digits, '9') + ".4");
        fields.push_back("+." + std::string(digits, '3'));
    }
    std::mt19937_64 random(5);
    const char kBytes[] = "0123456789012345678901234567890123456789.+-,e \x82";
    std::uniform_int_distribution<std::size_t> byte(0, sizeof kBytes - 2);
    std::uniform_int_distribution<int> length(0, 26);
    std::uniform_int_distribution<std::int64_t> coordinate(-99'999'999, 99'999'999);
    for (int i = 0; i < 150000; ++i) {
        std::string field;
        for (int n = length(random); n > 0; --n)
            field += kBytes[byte(random)];
        fields.push_back(field);
        // Realistic numbers: four decimals, sometimes seven, sometimes many digits.
        const std::int64_t c = coordinate(random);
        std::string number = std::to_string(c / 10000) + "." +
                             std::to_string(10000 + std::llabs(c % 10000)).substr(1);
        if (c < 0 && c / 10000 == 0)
            number = "-" + number;
        fields.push_back(number);
        fields.push_back(number + std::to_string(random() % 1000));
        fields.push_back(std::to_string(random()) + std::to_string(random() % 100000) + "." +
                         std::to_string(random() % 1000));
    }
    return fields;
}

TEST(ExactnessTest, ReadNumberMatchesTheStraightforwardReader) {
    ScriptedHost host;
    MyDlg dialog(host);
    dialog.OnInitDialog();
    int mismatches = 0;
    for (const std::string& field : AwkwardFields()) {
        // Short and long tails: the reader looks at 16 bytes at once only where the line has
        // that many left.
        for (const std::string& line :
             {"A," + field, "A," + field + ",7.5", "A," + field + ",-1234.5678,0.0000001"}) {
            for (const bool requirePoint : {false, true}) {
                NumberReader reader(dialog.GetConverter().Settings().stmtWords[kStmtComma]);
                reader.StartAt(2);
                const bool fails = reader.ReadNumber(line, requirePoint);
                const straightforward::Field reference =
                    straightforward::ReadNumber(line, 2, requirePoint);
                if (fails != reference.fails || reader.Cursor() != reference.cursor ||
                    !SameBits(reader.Value(), reference.value)) {
                    ADD_FAILURE() << "\"" << line << "\" requirePoint " << requirePoint << ": "
                                  << fails << " " << reader.Value() << " at " << reader.Cursor()
                                  << " vs " << reference.fails << " " << reference.value << " at "
                                  << reference.cursor;
                    ASSERT_LT(++mismatches, 20);
                }
            }
        }
    }
}

}  // namespace
}  // namespace pellowrin::test
