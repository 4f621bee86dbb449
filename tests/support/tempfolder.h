#pragma once

#include <string>

namespace test
{

// A fresh folder under the test environment's TMPDIR, removed with everything
// in it when the object ends. Unique per object, so tests may run in parallel.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return root; }
    // The path of a name inside the folder ("<folder>/<name>").
    std::string file(const std::string& name) const;

private:
    std::string root;
};

// Path of a file relative to the repository's root.
std::string sourcePath(const std::string& relative);
// Path of a file in the repository's data/ folder.
std::string dataPath(const std::string& relative);
// Path of a file in the shared test data folder beside the repository.
std::string sharedTestData(const std::string& relative);
// Path of a helper program built with the tests.
std::string testProgram(const std::string& name);

} // namespace test
