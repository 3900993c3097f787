/*
 * Runs a table of faulty programs through Convert and holds each one to an exact last message, an
 * exact status text and no NC file. The programs grow from nested prefixes, so the line of the
 * faulty statement is known beforehand: the first line added is 3 after kStart, 6 after kMoving
 * and 8 after kCompensating. These numbers are written out in the expected texts, so a line added
 * to a prefix shifts them in the rows built on it. The strings build on one another and the table
 * on them, so their order of definition in this file is also their order of initialisation and
 * must stay.
 */
#include <gtest/gtest.h>

#include "tests/Harness.h"

namespace pellowrin::test {
namespace {

// FROM/ and USRSEQ/ on lines 1 and 2.
const std::string kStart = "FROM/0.0,0.0,0.0\nUSRSEQ/2,1,1000\n";
// Then a rapid move to (10, 0, 0) and a feed on lines 3 to 5: cutting moves may follow.
const std::string kMoving = kStart + "RAPID\nGOTO/10.0,0.0,0.0\nFEDRAT/MMPM,500\n";
// Then compensation switched on and a move on lines 6 and 7.
const std::string kCompensating = kMoving + "CUTCOM/LEFT,1\nGOTO/20.0,0.0,0.0\n";

// Fits only a GOTO/ that is the first line after kMoving, because the 6 is part of the text; rows
// with the GOTO/ elsewhere spell the text out. It is also expected for well-formed numbers that
// are out of range: from x = 10, GOTO/100010.0 is an increment of 100000.
const std::string kGotoNumber =
    "6 行目の GOTO/ 以降に , が 2 つ無いか　数値が 3 つ無いか　数値が不正です。";
const std::string kCircleNumber =
    "6 行目の CIRCLE/ 以降に , が 6 つ無いか　数値が 7 つ無いか　数値が不正です。";
const std::string kUsrseqNumber =
    "2 行目の USRSEQ/ 以降に , が 2 つ無いか　数値が 3 つ無いか　数値が不正です。";

// One row is one run that must fail. The members are filled by position, so their order here is
// the order in each row of the table.
struct ErrorCase {
    // Shown only in the trace of a failed check; no expectation depends on it.
    const char* name;
    // The whole program text, prefix included. Lines count from 1, and each statement brings its
    // own newline, so a missing one would join two statements and shift the expected numbers.
    std::string clsf;
    // Compared in full, including the wide blanks between its parts, so a change of wording in the
    // converter has to be repeated here.
    std::string message;  // without the closing "\nncf は作成しません。"
    // Compared in full as well, with its leading blank. It names the same line as the message; the
    // errors found at the end of the clsf belong to no statement and carry no line number.
    std::string status;
};

const ErrorCase kErrorCases[] = {
    // The order of statements.
    {"second FROM/", kStart.substr(0, 17) + "FROM/0.0,0.0,0.0\n",
     "2 行目の FROM/ 前に FROM/ か USRSEQ/ か RAPID か GOTO/ か CIRCLE/ が有ります。",
     " 2行 FROM/ 位置エラー"},
    {"FROM/ after motion", kMoving + "FROM/0.0,0.0,0.0\n",
     "6 行目の FROM/ 前に FROM/ か USRSEQ/ か RAPID か GOTO/ か CIRCLE/ が有ります。",
     " 6行 FROM/ 位置エラー"},
    {"USRSEQ/ first", "SPINDL/ON\nUSRSEQ/2,1,1\n",
     "2 行目の USRSEQ/ 前に FROM/ が無いか USRSEQ/ か RAPID か GOTO/ か CIRCLE/ が有ります。",
     " 2行 USRSEQ/ 位置エラー"},
    {"USRSEQ/ twice", kStart + "USRSEQ/2,1,1\n",
     "3 行目の USRSEQ/ 前に FROM/ が無いか USRSEQ/ か RAPID か GOTO/ か CIRCLE/ が有ります。",
     " 3行 USRSEQ/ 位置エラー"},
    {"RAPID before USRSEQ/", "FROM/0.0,0.0,0.0\nRAPID\n",
     "2 行目の RAPID 前に USRSEQ/ が無いか RAPID か CIRCLE/ が有ります。", " 2行 RAPID 位置エラー"},
    {"RAPID twice", kStart + "RAPID\nRAPID\n",
     "4 行目の RAPID 前に USRSEQ/ が無いか RAPID か CIRCLE/ が有ります。", " 4行 RAPID 位置エラー"},
    {"RAPID after CIRCLE/", kMoving + "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\nRAPID\n",
     "7 行目の RAPID 前に USRSEQ/ が無いか RAPID か CIRCLE/ が有ります。", " 7行 RAPID 位置エラー"},
    {"RAPID during compensation", kCompensating + "RAPID\n",
     "8 行目の RAPID 前に CUTCOM/ が有ります。", " 8行 RAPID エラー"},
    {"RAPID before G40 is written", kCompensating + "CUTCOM/OFF\nRAPID\n",
     "9 行目の RAPID 前に CUTCOM/ が有ります。", " 9行 RAPID エラー"},
    {"blank after RAPID", kStart + "RAPID \n", "3 行目の RAPID 以降に 文字が有ります。",
     " 3行 RAPID エラー"},
    {"GOTO/ before FROM/", "GOTO/1.0,2.0,3.0\n",
     "1 行目の GOTO/ 前に RAPID か GOTO/ か CIRCLE/ が有りません。", " 1行 GOTO/ 位置エラー"},
    {"GOTO/ after USRSEQ/", kStart + "GOTO/1.0,2.0,3.0\n",
     "3 行目の GOTO/ 前に RAPID か GOTO/ か CIRCLE/ が有りません。", " 3行 GOTO/ 位置エラー"},
    {"second GOTO/ without feed", kStart + "RAPID\nGOTO/1.0,0.0,0.0\nGOTO/2.0,0.0,0.0\n",
     "5 行目の GOTO/ 前に FEDRAT/MMPM, が有りません。", " 5行 GOTO/ FEDRAT/MMPM, エラー"},
    {"CIRCLE/ after RAPID", kStart + "RAPID\nCIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\n",
     "4 行目の CIRCLE/ 前が GOTO/ 以外です。", " 4行 CIRCLE/ 位置エラー"},
    {"two CIRCLE/",
     kMoving + "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\nCIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\n",
     "7 行目の CIRCLE/ 前が GOTO/ 以外です。", " 7行 CIRCLE/ 位置エラー"},
    {"CIRCLE/ after CUTCOM/", kMoving + "CUTCOM/LEFT,1\nCIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\n",
     "7 行目の CIRCLE/ 前が CUTCOM/ です。", " 7行 CIRCLE/ 位置エラー"},
    {"CIRCLE/ without feed",
     kStart + "RAPID\nGOTO/10.0,0.0,0.0\nCIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\n",
     "5 行目の CIRCLE/ 前に FEDRAT/MMPM, が有りません。", " 5行 CIRCLE/ FEDRAT/MMPM, エラー"},
    {"FEDRAT/MMPM, after RAPID", kStart + "RAPID\nFEDRAT/MMPM,300\n",
     "4 行目の FEDRAT/MMPM, 前が GOTO/ 以外です。", " 4行 FEDRAT/MMPM, 位置エラー"},
    {"CUTCOM/ twice", kMoving + "CUTCOM/LEFT,1\nCUTCOM/OFF\n",
     "7 行目の CUTCOM/ 前が CUTCOM/ です。", " 7行 CUTCOM/ 位置エラー"},
    {"CUTCOM/OFF twice", kMoving + "CUTCOM/OFF\nCUTCOM/OFF\n",
     "7 行目の CUTCOM/ 前が CUTCOM/ です。", " 7行 CUTCOM/ 位置エラー"},
    {"CUTCOM/ after RAPID", kStart + "RAPID\nCUTCOM/OFF\n",
     "4 行目の CUTCOM/ 前が GOTO/ 以外です。", " 4行 CUTCOM/ 位置エラー"},

    // Numbers of the statements.
    {"FROM/ without points", "FROM/0,0,100\n",
     "1 行目の FROM/ 以降に , が 2 つ以上ないか　数値が 3 つ以上ないか　数値が不正です。",
     " 1行 FROM/ 数値エラー"},
    {"FROM/ with two numbers", "FROM/1.0,2.0\n",
     "1 行目の FROM/ 以降に , が 2 つ以上ないか　数値が 3 つ以上ないか　数値が不正です。",
     " 1行 FROM/ 数値エラー"},
    {"USRSEQ/ with one number", "FROM/0.0,0.0,0.0\nUSRSEQ/5\n",
     "2 行目の USRSEQ/ 以降に , が 2 つ無いか　数値が 3 つ無いか　数値が不正です。",
     " 2行 USRSEQ/ 数値エラー"},
    {"USRSEQ/ template 5", "FROM/0.0,0.0,0.0\nUSRSEQ/5,1,1\n",
     "2 行目の USRSEQ/ の一番目の数値が１から４以外です。", " 2行 USRSEQ/ 数値エラー"},
    {"USRSEQ/ template 0.9", "FROM/0.0,0.0,0.0\nUSRSEQ/0.9,123,800\n",
     "2 行目の USRSEQ/ の一番目の数値が１から４以外です。", " 2行 USRSEQ/ 数値エラー"},
    {"USRSEQ/ program number beyond int", "FROM/0.0,0.0,0.0\nUSRSEQ/2,2147483648,800\n",
     "2 行目の USRSEQ/ 以降に , が 2 つ無いか　数値が 3 つ無いか　数値が不正です。",
     " 2行 USRSEQ/ 数値エラー"},
    {"GOTO/ without points", kStart + "RAPID\nGOTO/10,20,5\n",
     "4 行目の GOTO/ 以降に , が 2 つ無いか　数値が 3 つ無いか　数値が不正です。",
     " 4行 GOTO/ 数値エラー"},
    {"GOTO/ with a blank at the end", kStart + "RAPID\nGOTO/1.0,2.0,3.0 \n",
     "4 行目の GOTO/ 以降に , が 2 つ無いか　数値が 3 つ無いか　数値が不正です。",
     " 4行 GOTO/ 数値エラー"},
    {"FEDRAT/MMPM, without number", kMoving + "FEDRAT/MMPM,\n",
     "6 行目の FEDRAT/MMPM, 以降に数値が１つ無いか　数値が不正です。",
     " 6行 FEDRAT/MMPM, 数値エラー"},
    {"FEDRAT/MMPM, too small", kMoving + "FEDRAT/MMPM,9.9\n",
     "6 行目の FEDRAT/MMPM, 以降の数値が１０未満です。", " 6行 FEDRAT/MMPM, 数値エラー"},
    {"FEDRAT/MMPM, beyond int", kMoving + "FEDRAT/MMPM,3000000000.0\n",
     "6 行目の FEDRAT/MMPM, 以降に数値が１つ無いか　数値が不正です。",
     " 6行 FEDRAT/MMPM, 数値エラー"},
    {"CUTCOM/LEFT without comma", kMoving + "CUTCOM/LEFT\n",
     "6 行目の CUTCOM/ 以降が OFF か LEFT, か RIGHT, 以外です。", " 6行 CUTCOM/ エラー"},
    {"CUTCOM/ON", kMoving + "CUTCOM/ON\n",
     "6 行目の CUTCOM/ 以降が OFF か LEFT, か RIGHT, 以外です。", " 6行 CUTCOM/ エラー"},
    {"CUTCOM/OFFSET", kMoving + "CUTCOM/OFFSET\n", "6 行目の CUTCOM/OFF 以降に 文字が有ります。",
     " 6行 CUTCOM/OFF エラー"},
    {"CUTCOM/ without D number", kMoving + "CUTCOM/LEFT,XYPLAN\n",
     "6 行目の CUTCOM/ 以降に数値が１つ無いか　数値が不正です。", " 6行 CUTCOM/ 数値エラー"},
    {"CUTCOM/ negative", kMoving + "CUTCOM/LEFT,-1\n",
     "6 行目の CUTCOM/ 以降の数値がゼロ未満です。", " 6行 CUTCOM/ 数値エラー"},
    {"CUTCOM/ D beyond int", kMoving + "CUTCOM/RIGHT,-2147483649\n",
     "6 行目の CUTCOM/ 以降に数値が１つ無いか　数値が不正です。", " 6行 CUTCOM/ 数値エラー"},
    {"CUTCOM/ already on", kCompensating + "CUTCOM/RIGHT,2\n",
     "8 行目の CUTCOM/ 前に CUTCOM/OFF が有りません。", " 8行 CUTCOM/ エラー"},
    {"CUTCOM/ after a ZX arc",
     kMoving + "CIRCLE/0.0,0.0,0.0,0.0,1.0,0.0,10.0\nGOTO/0.0,0.0,-10.0\nCUTCOM/LEFT,1\n",
     "8 行目の CUTCOM/ 前で G18 です。", " 8行 CUTCOM/ エラー"},
    {"CUTCOM/ after a YZ arc",
     kStart + "RAPID\nGOTO/0.0,10.0,0.0\nFEDRAT/MMPM,500\n"
              "CIRCLE/0.0,0.0,0.0,1.0,0.0,0.0,10.0\nGOTO/0.0,0.0,10.0\nCUTCOM/RIGHT,1\n",
     "8 行目の CUTCOM/ 前で G19 です。", " 8行 CUTCOM/ エラー"},

    // Circles.
    {"CIRCLE/ with six numbers", kMoving + "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0\n",
     "6 行目の CIRCLE/ 以降に , が 6 つ無いか　数値が 7 つ無いか　数値が不正です。",
     " 6行 CIRCLE/ 数値エラー"},
    {"CIRCLE/ with a whole number", kMoving + "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10\n",
     "6 行目の CIRCLE/ 以降に , が 6 つ無いか　数値が 7 つ無いか　数値が不正です。",
     " 6行 CIRCLE/ 数値エラー"},
    {"CIRCLE/ nearly on Z", kMoving + "CIRCLE/0.0,0.0,0.0,0.0,0.0,0.999999,10.0\n",
     "6 行目の CIRCLE/ がＸＹ平面やＺＸ平面やＹＺ平面以外です。", " 6行 CIRCLE/ 平面エラー"},
    {"CIRCLE/ oblique", kMoving + "CIRCLE/0.0,0.0,0.0,0.6,0.0,0.8,10.0\n",
     "6 行目の CIRCLE/ がＸＹ平面やＺＸ平面やＹＺ平面以外です。", " 6行 CIRCLE/ 平面エラー"},
    {"ZX CIRCLE/ during compensation", kCompensating + "CIRCLE/20.0,0.0,10.0,0.0,1.0,0.0,10.0\n",
     "8 行目の CIRCLE/ 前の CUTCOM/ と平面が一致しません。", " 8行 CIRCLE/ 平面エラー"},
    {"YZ start on centre during compensation",
     kCompensating + "CIRCLE/20.0,0.0,0.0,-1.0,0.0,0.0,10.0\n",
     "8 行目の CIRCLE/ 前の CUTCOM/ と平面が一致しません。", " 8行 CIRCLE/ 平面エラー"},
    {"start on centre during compensation",
     kCompensating + "CIRCLE/20.0,0.0,5.0,0.0,0.0,1.0,10.0\n",
     "8 行目の CUTCOM/ 中の CIRCLE/ の始点が中心です。", " 8行 CIRCLE/ 始点エラー"},
    {"start off the plane during compensation",
     kCompensating + "CIRCLE/10.0,0.0,5.0,0.0,0.0,1.0,10.0\n",
     "8 行目の CUTCOM/ 中の CIRCLE/ の平面と始点が一致しません。", " 8行 CIRCLE/ 始点エラー"},
    {"end on centre during compensation",
     kCompensating + "CIRCLE/10.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/10.0,0.0,0.0\n",
     "9 行目の CUTCOM/ 中の CIRCLE/ の終点が中心です。", " 9行 CIRCLE/ 終点エラー"},
    {"full circle", kMoving + "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/10.0,0.0,0.0\n",
     "6 行目の CIRCLE/ は始点と終点が同じの全円です。", " 6行 CIRCLE/ 全円エラー"},
    // The full-circle error names the CIRCLE/, whatever stands between it and its GOTO/.
    {"full circle with lines between",
     kMoving + "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\nTLDATA/MILL\nSPINDL/ON\nGOTO/10.0,0.0,0.0\n",
     "6 行目の CIRCLE/ は始点と終点が同じの全円です。", " 6行 CIRCLE/ 全円エラー"},
    // A radius too large for chords needs a centre further off than a centre word can hold.
    {"radius too large for chords",
     kMoving + "CIRCLE/-1" + std::string(90, '0') + ".0,0.0,0.0,0.0,0.0,1.0,1" +
         std::string(90, '0') + ".0\nGOTO/10.0,1.0,0.0\n",
     kCircleNumber, " 6行 CIRCLE/ 数値エラー"},
    {"radius too large: too many chords",
     kMoving +
         "CIRCLE/-1000000000000.0,0.0,0.0,0.0,0.0,-1.0,1000000000010.0\nGOTO/10.0,-0.001,0.0\n",
     kCircleNumber, " 6行 CIRCLE/ 数値エラー"},
    // Arcs that do not fit their circle; the tool stands at (10, 0, 0).
    {"radius zero", kMoving + "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,0.0\n",
     "6 行目の CIRCLE/ の半径がゼロ以下です。", " 6行 CIRCLE/ 半径エラー"},
    {"radius negative, start on the centre", kMoving + "CIRCLE/10.0,0.0,0.0,0.0,0.0,1.0,-10.0\n",
     "6 行目の CIRCLE/ の半径がゼロ以下です。", " 6行 CIRCLE/ 半径エラー"},
    {"chords of a 10 mm arc said to have a radius of 1000 km",
     kMoving + "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,1000000000.0\nGOTO/0.0,-10.0,0.0\n",
     "6 行目の CIRCLE/ の円弧は点が円に合わないので直線に分割できません。",
     " 6行 CIRCLE/ 半径エラー"},
    {"chords from a start 0.011 off the circle",
     kMoving + "CIRCLE/-20000.0,0.0,0.0,0.0,0.0,1.0,20010.011\nTLDATA/MILL\nGOTO/10.0,-10.0,0.0\n",
     "6 行目の CIRCLE/ の円弧は点が円に合わないので直線に分割できません。",
     " 6行 CIRCLE/ 半径エラー"},
    {"chords to an end 0.011 off the circle",
     kMoving + "CIRCLE/-20000.0,0.0,0.0,0.0,0.0,1.0,20010.0\nGOTO/-40010.011,0.0,0.0\n",
     "7 行目の CIRCLE/ の円弧は点が円に合わないので直線に分割できません。",
     " 7行 CIRCLE/ 半径エラー"},

    // Words that no control reads: eight digits at most, 1 to 9999 after O and N, no sign after
    // S, one digit after M0.
    {"GOTO/ increment of 100000", kMoving + "GOTO/100010.0,0.0,0.0\n", kGotoNumber,
     " 6行 GOTO/ 数値エラー"},
    {"rapid increment of -100000 in Z", kMoving + "RAPID\nGOTO/10.0,0.0,-100000.0\n",
     "7 行目の GOTO/ 以降に , が 2 つ無いか　数値が 3 つ無いか　数値が不正です。",
     " 7行 GOTO/ 数値エラー"},
    {"coordinate of 1e99", kMoving + "GOTO/1" + std::string(99, '0') + ".0,0.0,0.0\n", kGotoNumber,
     " 6行 GOTO/ 数値エラー"},
    {"first rapid from a FROM/ far away",
     "FROM/-100000.0,0.0,0.0\nUSRSEQ/2,1,1000\nRAPID\nGOTO/0.0,0.0,0.0\n",
     "4 行目の GOTO/ 以降に , が 2 つ無いか　数値が 3 つ無いか　数値が不正です。",
     " 4行 GOTO/ 数値エラー"},
    {"centre word of 100000", kMoving + "CIRCLE/100010.0,0.0,0.0,0.0,0.0,1.0,100000.0\n",
     kCircleNumber, " 6行 CIRCLE/ 数値エラー"},
    {"move into the plane of 100000", kMoving + "CIRCLE/0.0,0.0,100000.0,0.0,0.0,1.0,10.0\n",
     kCircleNumber, " 6行 CIRCLE/ 数値エラー"},
    {"program number 0", "FROM/0.0,0.0,0.0\nUSRSEQ/2,0,1000\n", kUsrseqNumber,
     " 2行 USRSEQ/ 数値エラー"},
    {"program number 10000", "FROM/0.0,0.0,0.0\nUSRSEQ/1,10000,1000\n", kUsrseqNumber,
     " 2行 USRSEQ/ 数値エラー"},
    {"program number -5, template 4", "FROM/0.0,0.0,0.0\nUSRSEQ/4,-5,-3\n", kUsrseqNumber,
     " 2行 USRSEQ/ 数値エラー"},
    {"negative spindle speed", "FROM/0.0,0.0,0.0\nUSRSEQ/2,5,-800\n", kUsrseqNumber,
     " 2行 USRSEQ/ 数値エラー"},
    {"negative spindle speed, template 3", "FROM/0.0,0.0,0.0\nUSRSEQ/3,5,-1\n", kUsrseqNumber,
     " 2行 USRSEQ/ 数値エラー"},
    {"M digit 10", "FROM/0.0,0.0,0.0\nUSRSEQ/4,7,12\n", kUsrseqNumber, " 2行 USRSEQ/ 数値エラー"},
    {"M digit -1", "FROM/0.0,0.0,0.0\nUSRSEQ/4,7,-1\n", kUsrseqNumber, " 2行 USRSEQ/ 数値エラー"},
    {"template error before the range", "FROM/0.0,0.0,0.0\nUSRSEQ/5,0,-1\n",
     "2 行目の USRSEQ/ の一番目の数値が１から４以外です。", " 2行 USRSEQ/ 数値エラー"},

    // The end of the clsf.
    {"compensation never cancelled", kCompensating, "CUTCOM/ 後に CUTCOM/OFF が有りません。",
     " CUTCOM/OFF 無しエラー"},
    {"CUTCOM/OFF without a move after it", kCompensating + "CUTCOM/OFF\n",
     "CUTCOM/ 後に CUTCOM/OFF が有りません。", " CUTCOM/OFF 無しエラー"},
    {"CUTCOM/OFF with only a zero move after it", kCompensating + "CUTCOM/OFF\nGOTO/20.0,0.0,0.0\n",
     "CUTCOM/ 後に CUTCOM/OFF が有りません。", " CUTCOM/OFF 無しエラー"},
    {"CUTCOM/ switched on but never written", kMoving + "CUTCOM/RIGHT,3\n",
     "CUTCOM/ 後に CUTCOM/OFF が有りません。", " CUTCOM/OFF 無しエラー"},
};

// In the run's own thread, and with threads reading ahead and writing behind in the smallest
// pieces: the same line named.
TEST(StatementErrorTest, EachErrorStopsTheRunWithItsTexts) {
    // The plain case: reading and writing stay in the run's own thread. A row that fails here is
    // wrong in itself, while one that fails only with the second set points to the threads.
    ConvertOptions alone;
    alone.scanThreads = 0;
    alone.blocksBehind = 0;
    ConvertOptions threads;
    // A piece of NC text is full as soon as it holds a block, so text has already left for the
    // file before many of these errors are met.
    threads.chunkBytes = 1;
    // Smaller than any statement, so the borders between pieces fall within lines, and the line
    // numbers in the messages must still come out right.
    threads.scanPieceBytes = 1;
    // With more than one reader, pieces can be finished out of order, yet the error reported must
    // be the one the run meets first.
    threads.scanThreads = 2;
    threads.blocksBehind = 1;
    // Hands blocks over singly instead of collecting them, so that a statement error can arrive
    // while earlier blocks are still with the other thread.
    threads.blockBatch = 1;
    for (const ErrorCase& c : kErrorCases) {
        for (const ConvertOptions& options : {alone, threads}) {
            // Both loops share the checks below, so without this trace a failure would not show
            // its row or its options. A blocksBehind other than zero marks the run with threads.
            SCOPED_TRACE(testing::Message() << c.name << (options.blocksBehind ? ", threads" : ""));
            const Conversion run = Convert(c.clsf, options);
            EXPECT_EQ(run.outcome, RunOutcome::Error);
            // back() on an empty vector is undefined, so this has to be an ASSERT. It also leaves
            // the whole test: the rows after a run without messages are not tried.
            ASSERT_FALSE(run.messages.empty());
            // Only the last message is compared; one shown before it would not fail the row.
            EXPECT_EQ(run.messages.back(), c.message + "\nncf は作成しません。");
            EXPECT_EQ(run.status, c.status);
            // Text that left in pieces before the error must not remain as the finished file.
            EXPECT_EQ(run.ncFile, "");
            EXPECT_EQ(run.Field(1017), "");
        }
    }
}

}  // namespace
}  // namespace pellowrin::test
