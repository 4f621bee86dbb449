#include "common/entity/scripts.h"

#include "common/util/uuid.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(EntityScriptCandidates, JoinTheNameWholeToEachFolderWithAndWithoutSuffix)
{
    const std::vector<std::string> expected = {
        "data/scripts/entity/ai/patrol",   "data/scripts/entity/ai/patrol.lua", "data/scripts/entityai/patrol",
        "data/scripts/entityai/patrol.lua", "data/scripts/systems/ai/patrol",  "data/scripts/systems/ai/patrol.lua",
        "data/scripts/systemsai/patrol",   "data/scripts/systemsai/patrol.lua",
    };
    EXPECT_EQ(cp::entityScriptCandidates("ai/patrol"), expected);
    for (const char* name : {"x", "...", "a..b/c", "dir/./file.lua", "C", "ab:c"})
        EXPECT_EQ(cp::entityScriptCandidates(name).size(), 8u) << name;
}

TEST(EntityScriptCandidates, RefuseNamesThatCouldLeaveTheScriptFolders)
{
    const std::string unsafe[] = {"",          "/etc/passwd", "../secret",  "ai/../../x", "ai/..",
                                  "..",        "C:/x.lua",    "c:x",        "ai\\x",      std::string("a\0b", 3),
                                  "./../x"};
    for (const auto& name : unsafe)
    {
        test::LogCapture errors(test::LogCapture::error);
        EXPECT_TRUE(cp::entityScriptCandidates(name).empty()) << name;
        EXPECT_NE(errors.text().find("Refusing unsafe entity script name"), std::string::npos) << name;
    }
}

TEST(ComponentTableName, JoinsTypeEntityIndexAndTable)
{
    const ut::uuid id("01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ(cp::componentTableName(17, id, "ScriptValues"), "17_01234567-89ab-cdef-0123-456789abcdef_ScriptValues");
    EXPECT_EQ(cp::componentTableName(10, ut::uuid(), "ScriptRestoreValues"),
              "10_00000000-0000-0000-0000-000000000000_ScriptRestoreValues");
}

} // namespace
