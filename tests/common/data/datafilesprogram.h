#pragma once

// Runs the data file tests' child program (tests/common/data/programs/datafiles.cpp).
#include "common/util/process.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test
{

struct ChildRun
{
    int exitCode = -1;
    // Standard output and error together.
    std::string output;
};

inline ChildRun runDataFiles(const std::vector<std::string>& arguments)
{
    ChildRun run;
    ut::Process process(true);
    if (process.start(testProgram("datafiles"), arguments, true) != 0)
    {
        ADD_FAILURE() << "datafiles did not start";
        return run;
    }
    std::string line;
    while (process.readLine(line))
        run.output += line + "\n";
    EXPECT_TRUE(process.waitFor(60));
    run.exitCode = process.exitCode();
    return run;
}

} // namespace test
