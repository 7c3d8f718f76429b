// Rows written in a run reuse the text of a repeated deck value: each row
// must equal the row written alone, whatever came before it.
#include <gtest/gtest.h>

#include "sweep/case_run.hpp"

namespace vaultmix::sweep {
namespace {

TEST(RowWriter, EachRowEqualsTheRowWrittenAlone) {
    const DeckValues base{50000.0, 1.01e5, 30.0, 273.15, 300.0, 1.3e-3, 6.9e5};
    std::vector<DeckValues> decks(6, base);
    decks[1].VPS = 0.1;                          // one value changes
    decks[2].VPS = 0.1;                          // and repeats
    decks[3].TCONT = -0.0;                       // the same number, another sign
    decks[4].TCONT = 0.0;
    decks[5].VCONT = decks[5].UPS = 1.0 / 3.0;   // two columns change at once
    CaseResult r = run_case(base);
    const std::string end = ",6,grid:VPS*6:0,fits\n";
    RowWriter writer;
    for (std::uint64_t i = 0; i < decks.size(); ++i) {
        std::string run, alone;
        writer.append(run, decks[i], r, i, end);
        append_row(alone, decks[i], r, i, end);
        EXPECT_EQ(run, alone);
    }
    std::string row;
    writer.append(row, decks[3], r, 3, end);
    EXPECT_EQ(row.substr(0, row.find(",273.15")), "50000,101000,-0");
}

}  // namespace
}  // namespace vaultmix::sweep
