// A child program for the data file tests, for what changes the process:
//   limited-save PATH  saves a small database to PATH, then lowers the file
//                      size limit below the size of a second, larger database
//                      (with SIGXFSZ ignored, so writes fail instead of killing
//                      the process) and saves that one over the first; writes
//                      "saved" or "failed" for the second save.
//   traced-chunk LOG PATH
//                      logs to LOG with the io trace on, writes a chunk to
//                      PATH and loads it back; writes "loaded" when it did.
// Exit code 2 when the setup itself failed.
#include "common/data/chunk.h"
#include "common/data/database.h"
#include "common/data/datatable.h"
#include "common/util/diagnostics/log.h"

#include <boost/filesystem/path.hpp>

#include <csignal>
#include <cstdint>
#include <iostream>
#include <string>
#include <sys/resource.h>

namespace
{

int limitedSave(const boost::filesystem::path& path)
{
    DataBase small;
    small.version = Version(1, 0, 0);
    small.getOrCreateTable("values")->newRow().set("v", 1);
    if (!small.saveToFile(path, 0))
        return 2;

    // Bytes that do not compress, so the file stays large.
    std::string noise(200000, ' ');
    uint32_t state = 1;
    for (char& c : noise)
    {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    DataBase large;
    large.version = Version(2, 0, 0);
    large.getOrCreateTable("values")->newRow().set("v", noise);

    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16384, 16384};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 2;
    std::cout << (large.saveToFile(path, 0) ? "saved" : "failed") << std::endl;
    return 0;
}

int tracedChunk(const boost::filesystem::path& log, const boost::filesystem::path& path)
{
    Log::instance().initialize(log);
    Log::instance().enableTraces({"io"});
    bool ok = Chunk(5).writeToFile(path);
    Chunk back(0);
    ok = ok && back.loadFromFile(path) == 0 && back.getId() == 5;
    Log::instance().finalize();
    std::cout << (ok ? "loaded" : "not loaded") << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "limited-save" && argc == 3)
        return limitedSave(argv[2]);
    if (mode == "traced-chunk" && argc == 4)
        return tracedChunk(argv[2], argv[3]);
    return 2;
}
