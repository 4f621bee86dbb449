// A small program that the process tests start as a child. Options run in
// order:
//   --print TEXT      writes TEXT as it is (no newline added)
//   --print-pid       writes the process id and a newline
//   --ignore-term     ignores SIGTERM from then on
//   --sleep MS        sleeps
//   --echo            copies standard input to standard output until it ends
//   --count           reads standard input to its end, writes the byte count
//   --cwd             writes the current directory and a newline
//   --fds             writes the open descriptor numbers, one a line
//   --sigpipe         writes "ignored" or "default" for SIGPIPE's disposition
//   --args ...        writes every further argument on a line of its own
//   --exit CODE       ends with the code (the default is 0)
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

void writeAll(const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        ssize_t n = ::write(1, text.data() + done, text.size() - done);
        if (n < 0)
            std::exit(100);
        done += static_cast<size_t>(n);
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--print" && hasValue)
            writeAll(argv[++i]);
        else if (option == "--print-pid")
            writeAll(std::to_string(getpid()) + "\n");
        else if (option == "--ignore-term")
            signal(SIGTERM, SIG_IGN);
        else if (option == "--sleep" && hasValue)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[++i])));
        else if (option == "--echo" || option == "--count")
        {
            char buffer[4096];
            size_t total = 0;
            ssize_t n;
            while ((n = ::read(0, buffer, sizeof buffer)) > 0)
            {
                total += static_cast<size_t>(n);
                if (option == "--echo")
                    writeAll(std::string(buffer, static_cast<size_t>(n)));
            }
            if (option == "--count")
                writeAll(std::to_string(total) + "\n");
        }
        else if (option == "--cwd")
        {
            std::vector<char> path(4096);
            writeAll(std::string(getcwd(path.data(), path.size()) ? path.data() : "?") + "\n");
        }
        else if (option == "--fds")
        {
            DIR* dir = opendir("/proc/self/fd");
            std::string list;
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(dir))
                    list += std::string(entry->d_name) + "\n";
            closedir(dir);
            writeAll(list);
        }
        else if (option == "--sigpipe")
        {
            struct sigaction current = {};
            sigaction(SIGPIPE, nullptr, &current);
            writeAll(current.sa_handler == SIG_IGN ? "ignored\n" : "default\n");
        }
        else if (option == "--args")
        {
            for (++i; i < argc; ++i)
                writeAll(std::string(argv[i]) + "\n");
        }
        else if (option == "--exit" && hasValue)
            return std::atoi(argv[++i]);
        else
        {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 99;
        }
    }
    return 0;
}
