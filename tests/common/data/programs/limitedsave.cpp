// Saves a small database to the path given as the only argument, then lowers
// the file size limit of the process below the size of a second, larger
// database (with SIGXFSZ ignored, so writes fail instead of killing the
// process) and saves that one over the first. Writes "saved" or "failed" for
// the second save; exit code 2 when the setup itself failed.
#include "common/data/database.h"
#include "common/data/datatable.h"

#include <boost/filesystem/path.hpp>

#include <csignal>
#include <cstdint>
#include <iostream>
#include <string>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const boost::filesystem::path path = argv[1];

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
