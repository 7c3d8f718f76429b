// Runs on case files end to end: the bundled example writes its record and
// its JSON and answers in three lines; a bad case file is named line by
// line and leaves every file as it was; --check writes nothing; a record
// that cannot be written is a failed write that leaves no stray file.
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "e2e/run_helpers.hpp"

namespace vaultmix::testing {
namespace {

std::set<std::string> names_in(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

RunResult run_case(const TempDir& dir, std::vector<std::string> arguments) {
    RunOptions options;
    options.arguments = std::move(arguments);
    return run_vaultmix(dir.path(), options);
}

std::string example() { return read_file(std::string(VAULTMIX_SOURCE_DIR) + "/examples/textbook/case.toml"); }

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(CaseRun, ExampleWritesItsRecordAndJson) {
    TempDir dir;
    dir.write("case.toml", example());
    const std::string command = "cd '" + dir.path() + "' && SOURCE_DATE_EPOCH=0 '" + vaultmix_binary() +
                                "' --passes --json case.json case.toml >out 2>err";
    ASSERT_EQ(run_shell(command, "vaultmix on the example case"), 0) << dir.read("err");
    EXPECT_EQ(dir.read("err"), "");
    EXPECT_EQ(dir.read("out"),
              "Large dry containment, double-ended break of the primary system\n"
              "saturated at 147.617 °C: total pressure 583039 Pa (vapour 446457, air 136581)\n"
              "record: case.record.txt\nJSON: case.json\n");
    const std::string record = dir.read("case.record.txt");
    EXPECT_EQ(record.find('\r'), std::string::npos);
    for (const char* part : {"1970-01-01T00:00:00Z", "IAPWS-IF97 (if97)", "release.primary.state",
                             "saturated liquid at 15.5 MPa and 344.79 °C", "enters through a break",
                             "saturated: liquid and vapour fill the volume together", "\nPasses\n"}) {
        EXPECT_NE(record.find(part), std::string::npos) << part;
    }
    // The fingerprint is the file's, as the system's own tool gives it.
    if (on_path("sha256sum")) {
        ASSERT_EQ(run_shell("cd '" + dir.path() + "' && sha256sum case.toml | cut -c1-64 >sum", "sha256sum"), 0);
        EXPECT_NE(record.find(dir.read("sum").substr(0, 64)), std::string::npos);
    }
    const std::string json = dir.read("case.json");
    EXPECT_NE(json.find("\"total_pressure_Pa\": 583"), std::string::npos) << json;
    if (on_path("python3")) {
        EXPECT_EQ(run_shell("python3 -m json.tool '" + dir.file("case.json") + "' >/dev/null", "json.tool"), 0);
    }
    // Each pass once in the text record, and the legacy files untouched.
    const std::size_t passes = record.find("\nPasses\n"), warnings = record.find("\nWarnings\n");
    ASSERT_LT(passes, warnings);
    EXPECT_EQ(count(json, "\"residual_J\""), count(record.substr(passes, warnings - passes), "\n  ") - 1);
    EXPECT_FALSE(dir.exists("vaultmix.out"));
    EXPECT_FALSE(dir.exists("vaultmix.dat"));
}

TEST(CaseRun, BadCaseFileIsNamedLineByLineAndNothingIsWritten) {
    const struct {
        const char* what;
        std::string text;
        int status;
        std::string err;
    } cases[] = {
        {"two wrong values", "[containment]\nvolume = 1000\npressure = \"1 kg\"\ntemperature = 30\nhumidity = 120\n"
                             "[[release]]\nmass = 10\nenthalpy = 1e6\n",
         64,
         "vaultmix: case.toml:3:12: containment.pressure: \"1 kg\" is a mass, not a pressure; expected a pressure in "
         "Pa, kPa, MPa, bar or psia (a bare number is in Pa)\n"
         "vaultmix: case.toml:5:12: containment.humidity: expected a relative humidity from 0 to 100 %\n"
         "vaultmix: case.toml: nothing computed, nothing written\n"},
        {"not TOML", "[containment\n", 59, "vaultmix: case.toml:1:13: not TOML: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("case.toml", c.text);
        dir.write("case.record.txt", "an old record\n");
        const std::set<std::string> before = names_in(dir);
        const RunResult r = run_case(dir, {"--json", "case.json", "case.toml"});
        EXPECT_EQ(r.exit_status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(names_in(dir), before);
        EXPECT_EQ(dir.read("case.record.txt"), "an old record\n");
    }
}

TEST(CaseRun, CaseFileThatCannotBeReadHasTheDecksStatuses) {
    TempDir dir;
    EXPECT_EQ(run_case(dir, {"absent.toml"}).exit_status, 29);
    std::filesystem::create_directory(dir.file("folder.toml"));
    EXPECT_EQ(run_case(dir, {"folder.toml"}).exit_status, 30);
    EXPECT_EQ(run_case(dir, {"--passes"}).exit_status, 4) << "--passes without a case file";
    EXPECT_EQ(run_case(dir, {"--check", "--json", "x.json"}).exit_status, 4) << "--json with the deck's check";
}

TEST(CaseRun, CheckShowsTheRecordAndWritesNothing) {
    TempDir dir;
    dir.write("case.toml", example());
    const std::set<std::string> before = names_in(dir);
    const RunResult r = run_case(dir, {"--check", "case.toml"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("Initial inventory"), std::string::npos);
    EXPECT_EQ(names_in(dir), before);
}

TEST(CaseRun, RecordThatCannotBeWrittenIsAFailedWrite) {
    TempDir dir;
    dir.write("case.toml", example());
    const RunResult r = run_case(dir, {"--record", "missing/r.txt", "case.toml"});
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(r.err, "vaultmix: cannot write the record missing/r.txt: No such file or directory\n");
    EXPECT_EQ(names_in(dir), std::set<std::string>{"case.toml"});
}

}  // namespace
}  // namespace vaultmix::testing

namespace vaultmix::testing {
namespace {

// --json after a run on the deck: the report, console and status are the
// run's own, byte for byte; the JSON has every pass the console echoed.
TEST(CaseRun, DeckRunWithJsonKeepsItsReportAndConsole) {
    const std::string deck = read_file(std::string(VAULTMIX_SOURCE_DIR) + "/examples/textbook/vaultmix.dat");
    TempDir plain, with_json;
    plain.write("vaultmix.dat", deck);
    with_json.write("vaultmix.dat", deck);
    const RunResult a = run_vaultmix(plain.path());
    RunOptions options;
    options.arguments = {"--json", "run.json"};
    const RunResult b = run_vaultmix(with_json.path(), options);
    EXPECT_EQ(b.exit_status, a.exit_status);
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.err, a.err);
    EXPECT_EQ(with_json.read("vaultmix.out"), plain.read("vaultmix.out"));
    const std::string json = with_json.read("run.json");
    EXPECT_EQ(count(json, "\"residual_J\""), count(a.out, "Iter ="));
    EXPECT_NE(json.find("\"key\": \"VSPPS\", \"written\": \"0.0016824\""), std::string::npos) << json;
}

}  // namespace
}  // namespace vaultmix::testing

namespace vaultmix::testing {
namespace {

// The files a run writes are never the ones it reads or writes else; a
// link is written through, a device as it is.
TEST(CaseRun, RecordAndJsonNeverTakeAnotherFilesPlace) {
    TempDir dir;
    dir.write("case.toml", example());
    dir.write("vaultmix.dat", "a deck\n");
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"--record", "case.toml", "case.toml"}, "vaultmix: cannot write the record case.toml: it is the case file\n"},
        {{"--json", "./case.toml", "case.toml"}, "vaultmix: cannot write ./case.toml: it is the case file\n"},
        {{"--json", "case.record.txt", "case.toml"}, "vaultmix: cannot write case.record.txt: it is the record\n"},
        {{"--json", "vaultmix.dat"}, "vaultmix: cannot write vaultmix.dat: it is the deck\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = run_case(dir, c.arguments);
        EXPECT_EQ(r.exit_status, 30) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.read("case.toml"), example());
        EXPECT_EQ(dir.read("vaultmix.dat"), "a deck\n");
        EXPECT_EQ(names_in(dir), (std::set<std::string>{"case.toml", "vaultmix.dat"}));
    }
    // Through a symbolic link to the file it names; a device as it is.
    std::filesystem::create_symlink("real.json", dir.file("link.json"));
    EXPECT_EQ(run_case(dir, {"--json", "link.json", "case.toml"}).exit_status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.json")));
    EXPECT_EQ(dir.read("real.json").front(), '{');
    ::unlink(dir.file("real.json").c_str());
    ::unlink(dir.file("link.json").c_str());
    const RunResult full = run_case(dir, {"--json", "/dev/full", "case.toml"});
    EXPECT_EQ(full.exit_status, 38);
    EXPECT_EQ(full.err, "vaultmix: cannot write /dev/full: No space left on device\n");
}

// What the program cannot write or read is said, with its status.
TEST(CaseRun, FailedStandardOutputAndOversizedCaseFilesAreSaid) {
    TempDir dir;
    dir.write("case.toml", example());
    RunOptions options;
    options.arguments = {"--check", "case.toml"};
    options.stdout_file = "/dev/full";
    const RunResult r = run_vaultmix(dir.path(), options);
    EXPECT_EQ(r.exit_status, 38);
    EXPECT_EQ(r.err, "vaultmix: cannot write to standard output\n");
    dir.write("big.toml", "title = \"" + std::string((1 << 20) + 1, 'x') + "\"\n");
    const RunResult big = run_case(dir, {"big.toml"});
    EXPECT_EQ(big.exit_status, 30);
    EXPECT_EQ(big.err, "vaultmix: cannot read the case file big.toml: it is larger than 1 MiB, which no case file is\n");
    // A byte-order mark is TOML's; a release written as one table is no
    // syntax error but a value in the wrong shape.
    dir.write("bom.toml", "\xEF\xBB\xBF" + example());
    EXPECT_EQ(run_case(dir, {"--check", "bom.toml"}).exit_status, 0);
    dir.write("one.toml", "[containment]\nvolume = 1000\npressure = 1e5\ntemperature = 30\n"
                          "[release]\nmass = 1\nenthalpy = 1e6\n");
    EXPECT_EQ(run_case(dir, {"one.toml"}).exit_status, 64);
}

// The JSON of a deck run comes from what the run read: a deck that is a
// pipe, read once, is recorded all the same.
TEST(CaseRun, DeckRunJsonFromAPipe) {
    TempDir dir;
    dir.write("deck.txt", read_file(std::string(VAULTMIX_SOURCE_DIR) + "/examples/reference/vaultmix.dat"));
    const std::string command = "cd '" + dir.path() + "' && mkfifo vaultmix.dat && (cat deck.txt > vaultmix.dat &) && '" +
                                vaultmix_binary() + "' --json run.json >out 2>err";
    ASSERT_EQ(run_shell(command, "vaultmix on a deck through a pipe"), 0) << dir.read("err");
    EXPECT_EQ(dir.read("err"), "");
    EXPECT_NE(dir.read("run.json").find("\"ending\": \"converged\", \"passes\": 31"), std::string::npos);
}

}  // namespace
}  // namespace vaultmix::testing
