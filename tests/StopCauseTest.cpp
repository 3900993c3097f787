// The cause that a run records where it stops, for the advice of the command line: its kind and
// the line, taken from the run's own state.
#include <gtest/gtest.h>

#include <string>

#include "tests/Harness.h"

namespace pellowrin::test {
namespace {

std::string Compensated(const std::string& cutcom) {
    return Program("RAPID\nGOTO/0.0,0.0,5.0\nFEDRAT/MMPM,100.0\nGOTO/1.0,0.0,5.0\n" + cutcom +
                   "\nGOTO/2.0,0.0,5.0\nCUTCOM/OFF\nGOTO/3.0,0.0,5.0\n");
}

TEST(StopCauseTest, RunRecordsThePlainCauseOfItsStop) {
    const struct {
        const char* name;
        std::string clsf;
        // Empty braces expect no recorded cause, also for runs that fail: a FROM/ or USRSEQ/
        // further on, or CUTCOM/LEFT,-1, still gives an error but no plain cause. Lines such as
        // PAINT/PATH or $$ count towards the line number.
        StopCause cause;
    } cases[] = {
        {"a whole program", Compensated("CUTCOM/LEFT,1"), {}},
        {"RAPID without start statements",
         "TOOL PATH/T\nPAINT/PATH\nRAPID\nGOTO/1.0,2.0,3.0\n",
         {StopKind::NoStartStatements, 3}},
        {"GOTO/ without start statements",
         "CYCLE/DRILL\nGOTO/1.0,2.0,3.0\n",
         {StopKind::NoStartStatements, 2}},
        {"CIRCLE/ first", "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,1.0\n", {StopKind::NoStartStatements, 1}},
        {"RAPID after FROM/",
         "$$ x\nFROM/1.0,2.0,3.0,0.0,0.0,1.0\nRAPID\n",
         {StopKind::NoUsrseq, 3}},
        {"FEDRAT/ after FROM/", "FROM/1.0,2.0,3.0\nFEDRAT/MMPM,100.0\n", {StopKind::NoUsrseq, 2}},
        {"a USRSEQ/ further on", "FROM/1.0,2.0,3.0\nRAPID\nUSRSEQ/2,1,1\n", {}},
        {"a USRSEQ/ on the first line", "USRSEQ/2,1,1\nRAPID\n", {}},
        {"an indented USRSEQ/",
         "FROM/1.0,2.0,3.0\n USRSEQ/2,1,1\nRAPID\n",
         {StopKind::NoUsrseq, 3}},
        {"a FROM/ further on", "RAPID\nFROM/1.0,2.0,3.0\n", {}},
        {"a second FROM/", Program("FROM/0.0,0.0,0.0\n"), {}},
        {"a number error in FROM/", "FROM/0,0,0\nRAPID\n", {}},
        {"CUTCOM/LEFT,XYPLAN", Compensated("CUTCOM/LEFT,XYPLAN"), {StopKind::NoDNumber, 7}},
        {"CUTCOM/RIGHT,", Compensated("CUTCOM/RIGHT,"), {StopKind::NoDNumber, 7}},
        {"CUTCOM/LEFT", Compensated("CUTCOM/LEFT"), {StopKind::NoDNumber, 7}},
        {"CUTCOM/LEFT,-1", Compensated("CUTCOM/LEFT,-1"), {}},
        {"CUTCOM/LEFT,.x", Compensated("CUTCOM/LEFT,.x"), {}},
        {"CUTCOM/LEFTX", Compensated("CUTCOM/LEFTX"), {}},
        {"CUTCOM/OFFX", Compensated("CUTCOM/OFFX"), {}},
    };
    ConvertOptions behind;
    behind.blocksBehind = 1;
    behind.blockBatch = 1;
    behind.scanThreads = 2;
    // Shorter than most statements, so lines are split between the two readers while the recorded
    // line must stay the same.
    behind.scanPieceBytes = 8;
    for (const auto& c : cases) {
        for (const ConvertOptions& options : {ConvertOptions{}, behind}) {
            SCOPED_TRACE(testing::Message() << c.name << ", behind " << options.blocksBehind);
            const Conversion run = Convert(c.clsf, options);
            // The row's name decides the outcome, so renaming the first row breaks it. The
            // std::string makes this a comparison of text, not of pointers.
            EXPECT_EQ(run.outcome, std::string(c.name) == "a whole program" ? RunOutcome::Written
                                                                            : RunOutcome::Error);
            EXPECT_EQ(run.stopCause.kind, c.cause.kind);
            EXPECT_EQ(run.stopCause.line, c.cause.line);
        }
    }
}

// The save step's causes, and a cause that does not outlive its run.
TEST(StopCauseTest, DeclinedOrFolderlessSaveAndTheNextRun) {
    MemoryFiles files;
    // One session and one set of files serve all the runs: the file written first is what the
    // later runs ask about.
    Session session(files);
    const std::string program = Program("");
    EXPECT_EQ(session.Convert(program).stopCause.kind, StopKind::None);
    ConvertOptions no;
    no.answers = {BoxAnswer::No};
    EXPECT_EQ(session.Convert(program, no).stopCause, (StopCause{StopKind::OverwriteDeclined, 0}));
    EXPECT_EQ(session.Convert(Compensated("CUTCOM/LEFT")).stopCause.kind, StopKind::NoDNumber);
    ConvertOptions yes;
    yes.answers = {BoxAnswer::Yes};
    EXPECT_EQ(session.Convert(program, yes).stopCause.kind, StopKind::None);

    // In memory no folder exists: every file error of the save step is one without its folder
    // there, except where the folder is put in place.
    files.failWrites = true;
    // With the old file gone the overwrite question does not come up, and the run goes on to the
    // failing write.
    files.files.erase(kNcPath);
    EXPECT_EQ(session.Convert(program).stopCause, (StopCause{StopKind::NcfFolderMissing, 0}));
    std::string folder = kNcPath;
    // Cuts the file name off the end: /cam/_ncf/part.ncf would become /cam/_ncf. The entry made
    // below under that path counts as the folder.
    folder.resize(folder.size() - std::string("/part.ncf").size());
    files.files[folder] = "";
    const Conversion folderThere = session.Convert(program);
    EXPECT_EQ(folderThere.outcome, RunOutcome::FileError);
    // The write still fails, but with the folder there it has no plain cause.
    EXPECT_EQ(folderThere.stopCause.kind, StopKind::None);
}

}  // namespace
}  // namespace pellowrin::test
