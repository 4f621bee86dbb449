#include "platform/sysinfo/sysinfo.h"

#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <net/if_arp.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace fs = boost::filesystem;

namespace
{

// A processor answering CPUID from a table of leaves.
platform::Cpuid fakeCpu(std::map<std::uint32_t, platform::CpuidResult> leaves)
{
    return [leaves](std::uint32_t leaf, platform::CpuidResult& result) {
        auto it = leaves.find(leaf);
        if (it == leaves.end())
            return false;
        result = it->second;
        return true;
    };
}

std::uint32_t word(const char* four)
{
    std::uint32_t value = 0;
    std::memcpy(&value, four, 4);
    return value;
}

platform::CpuidResult words(const char* sixteen)
{
    return {word(sixteen), word(sixteen + 4), word(sixteen + 8), word(sixteen + 12)};
}

void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string()) << text;
}

} // namespace

TEST(CpuName, ReadsTheBrandTextWithItsLeadingBlanks)
{
    const char brand[49] = "      Intel(R) Xeon(R) CPU E5-2690 v4 @ 2.60GHz";
    auto cpu = fakeCpu({{0, {13, word("Genu"), word("ntel"), word("ineI")}},
                        {0x80000000u, {0x80000008u, 0, 0, 0}},
                        {0x80000002u, words(brand)},
                        {0x80000003u, words(brand + 16)},
                        {0x80000004u, words(brand + 32)}});
    EXPECT_EQ(platform::cpuNameFromCpuid(cpu), std::string(brand));
}

TEST(CpuName, FallsBackToTheVendorTextWithoutBrandLeaves)
{
    auto cpu = fakeCpu({{0, {13, word("Genu"), word("ntel"), word("ineI")}}, {0x80000000u, {0x80000001u, 0, 0, 0}}});
    EXPECT_EQ(platform::cpuNameFromCpuid(cpu), "GenuineIntel");
    EXPECT_EQ(platform::cpuNameFromCpuid(fakeCpu({})), "");
}

TEST(CpuName, ReadsTheModelNameOfCpuinfo)
{
    EXPECT_EQ(platform::cpuModelName("processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 5800X "
                                     "8-Core Processor\nprocessor\t: 1\nmodel name\t: other\n"),
              "AMD Ryzen 7 5800X 8-Core Processor");
    EXPECT_EQ(platform::cpuModelName("processor\t: 0\nmodel\t\t: 1\n"), "");
    EXPECT_FALSE(platform::cpuName().empty());
}

TEST(OsName, ReadsPrettyNameInEachQuotingForm)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single quoted'\n", "Single quoted"},
        {"PRETTY_NAME=Unquoted\n", "Unquoted"},
        {"# PRETTY_NAME=\"commented\"\nPRETTY_NAME=\"A \\\"quoted\\\" \\\\ name\"\n", "A \"quoted\" \\ name"},
        {"NAME=Linux\n", ""},
        {"PRETTY_NAME=\"\"\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::osPrettyName(c.text), c.expected) << c.text;
}

TEST(Memory, CountsOnlyTheOnlineBlocks)
{
    test::TempFolder folder;
    fs::path memory = folder.file("memory");
    writeText(memory / "block_size_bytes", "8000000\n");
    writeText(memory / "memory0" / "online", "1\n");
    writeText(memory / "memory1" / "online", "0\n");
    writeText(memory / "memory12" / "online", "1\n");
    writeText(memory / "memory_tiers" / "online", "1\n");
    writeText(memory / "auto_online_blocks", "online\n");
    EXPECT_EQ(platform::onlineMemoryBytes(memory), 2u * 0x8000000u);

    EXPECT_EQ(platform::onlineMemoryBytes(folder.file("missing")), 0u);
    fs::remove(memory / "block_size_bytes");
    EXPECT_EQ(platform::onlineMemoryBytes(memory), 0u);
    EXPECT_GT(platform::installedMemoryBytes(), 0u);
}

TEST(Memory, UsedIsTotalMinusAvailable)
{
    EXPECT_EQ(platform::usedMemoryBytes("MemTotal:       16000 kB\nMemFree:  1000 kB\nMemAvailable:    4000 kB\n"),
              12000u * 1024u);
    EXPECT_EQ(platform::usedMemoryBytes("MemTotal:       16000 kB\nMemFree:  1000 kB\n"), 0u);
    EXPECT_EQ(platform::usedMemoryBytes("MemTotal: 100 kB\nMemAvailable: 200 kB\n"), 0u);
    EXPECT_GT(platform::usedMemoryBytes(), 0u);
}

TEST(Memory, ProcessUsageIsTheResidentPages)
{
    EXPECT_EQ(platform::residentBytes("765 424 395 5 0 123 0\n", 4096), 424u * 4096u);
    EXPECT_EQ(platform::residentBytes("", 4096), 0u);
    EXPECT_GT(platform::processResidentBytes(), 0u);
}

TEST(UserName, NamesTheEffectiveUser)
{
    EXPECT_FALSE(platform::userName().empty());
}

TEST(WiredAdapter, TakesTheFirstWiredEthernetDeviceInListOrder)
{
    test::TempFolder folder;
    fs::path net = folder.file("net");
    fs::create_directories(net / "lo");
    fs::create_directories(net / "wlan0" / "device");
    fs::create_directories(net / "wlan0" / "wireless");
    fs::create_directories(net / "wlp1" / "device");
    fs::create_directories(net / "wlp1" / "phy80211");
    fs::create_directories(net / "veth0");
    fs::create_directories(net / "eth1" / "device");
    fs::create_directories(net / "eth2" / "device");
    fs::create_directories(net / "ib0" / "device");

    std::vector<platform::NetworkAdapter> adapters = {
        {"lo", ARPHRD_LOOPBACK, {0, 0, 0, 0, 0, 0}},  {"ib0", ARPHRD_INFINIBAND, {1, 2, 3}},
        {"wlan0", ARPHRD_ETHER, {1, 1, 1, 1, 1, 1}}, {"wlp1", ARPHRD_ETHER, {2, 2, 2, 2, 2, 2}},
        {"veth0", ARPHRD_ETHER, {3, 3, 3, 3, 3, 3}}, {"eth2", ARPHRD_ETHER, {4, 4, 4, 4, 4, 4}},
        {"eth1", ARPHRD_ETHER, {5, 5, 5, 5, 5, 5}},
    };
    const platform::NetworkAdapter* found = platform::firstWiredAdapter(adapters, net);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "eth2");

    adapters.erase(adapters.begin() + 5, adapters.end());
    EXPECT_EQ(platform::firstWiredAdapter(adapters, net), nullptr);
}

TEST(WiredAdapter, ListsTheLoopbackAdapter)
{
    auto adapters = platform::networkAdapters();
    bool loopback = false;
    for (const auto& adapter : adapters)
        loopback = loopback || adapter.hardwareType == ARPHRD_LOOPBACK;
    EXPECT_TRUE(loopback);
}
