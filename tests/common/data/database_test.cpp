#include "common/data/database.h"

#include "common/data/chunk.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "tests/common/data/datafilesprogram.h"
#include "tests/common/data/streambytes.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempfolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

using test::appendInt;
using test::Bytes;
using test::operator+;
using test::bytesOf;
using test::chunkHeader;
using test::compressionSignature;
using test::streamOf;
namespace fs = boost::filesystem;

namespace
{

void appendString(Bytes& bytes, const std::string& text)
{
    appendInt(bytes, int32_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// A file of one chunk with id 0 holding the data.
Bytes fileOf(const Bytes& data)
{
    return chunkHeader(0, int32_t(12 + data.size()), int32_t(data.size())) + data;
}

// Version "t" 1.2.3 and one table "items" keyed by Int32 (10, 20) with a
// String column "name", written byte by byte. The table part is left out
// with columnType < 0; columnType replaces the String column's type id.
Bytes handMadeStream(int columnType = 11)
{
    Bytes bytes;
    appendString(bytes, "t");
    appendInt(bytes, 1);
    appendInt(bytes, 2);
    appendInt(bytes, 3);
    appendInt(bytes, 1);
    appendString(bytes, "items");
    bytes.push_back(1);  // has keys
    appendInt(bytes, 5); // Int32 keys
    appendInt(bytes, 2);
    appendInt(bytes, 10);
    appendInt(bytes, 20);
    appendInt(bytes, 1); // one column
    appendString(bytes, "name");
    appendInt(bytes, columnType);
    appendInt(bytes, 2);
    appendString(bytes, "ten");
    appendString(bytes, "twenty");
    return bytes;
}

// The bytes compressed by zlib itself at level 1 behind the signature.
Bytes compressedByZlib(const Bytes& bytes)
{
    Bytes packed(compressBound(uLong(bytes.size())));
    uLongf size = uLongf(packed.size());
    EXPECT_EQ(compress2(packed.data(), &size, bytes.data(), uLong(bytes.size()), 1), Z_OK);
    packed.resize(size);
    return compressionSignature + packed;
}

Bytes inflatedByZlib(const Bytes& compressed, size_t size)
{
    Bytes out(size + 1);
    uLongf outSize = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &outSize, compressed.data() + 32, uLong(compressed.size() - 32)), Z_OK);
    out.resize(outSize);
    return out;
}

void writeBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readBytes(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes streamFormOf(const DataBase& database)
{
    DataStream stream;
    database.serialize(stream);
    return bytesOf(stream);
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Saves a database whose version major number tells which save it was.
bool saveNumbered(int major, const fs::path& path, int count)
{
    DataBase database;
    database.version = Version(major, 0, 0);
    database.getOrCreateTable("values")->newRow().set("save", major);
    return database.saveToFile(path, count);
}

int loadedMajor(const fs::path& path, int count)
{
    DataBase database;
    return database.loadFromFile(path, count) == 0 ? database.version.major : -1;
}

} // namespace

TEST(DataBase, EmptyDatabaseFileIsOneChunkOfTheCompressedStreamForm)
{
    DataBase empty;
    const Bytes streamForm = streamFormOf(empty);
    EXPECT_EQ(streamForm, Bytes(20, 0));

    test::TempFolder folder;
    const fs::path path = folder.file("empty.dat");
    ASSERT_TRUE(empty.saveToFile(path, 0));
    const Bytes file = readBytes(path);
    ASSERT_GT(file.size(), 12u + 32u);
    const int32_t n = int32_t(file.size() - 12);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 12), chunkHeader(0, 12 + n, n));
    const Bytes data(file.begin() + 12, file.end());
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 32), compressionSignature);
    EXPECT_EQ(inflatedByZlib(data, 20), streamForm);

    std::ifstream in(path.string(), std::ios::binary);
    Chunk chunk(in);
    EXPECT_EQ(chunk.getId(), 0);
    EXPECT_TRUE(chunk.getChildren().empty());
    EXPECT_EQ(bytesOf(chunk.getData()), data);
}

TEST(DataBase, TableLookupsFindGetCreateAndRefuse)
{
    DataBase database;
    EXPECT_EQ(database.findTable("values"), nullptr);
    try
    {
        database.getTable("values");
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "table values doesn't exist");
    }

    DataTable* created = database.createTable("values");
    EXPECT_EQ(created->getDataBase(), &database);
    created->newRow();
    try
    {
        database.createTable("values", 5);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "table values exists already");
    }
    EXPECT_EQ(database.getTable("values"), created);
    EXPECT_EQ(created->getNumRows(), 1u);
    EXPECT_EQ(database.getOrCreateTable("values"), created);
    // An existing table keeps its (missing) keys.
    EXPECT_EQ(database.getOrCreateTable("values", 5), created);
    EXPECT_EQ(created->getKeys(), nullptr);

    DataTable* keyed = database.getOrCreateTable("keyed", 11);
    ASSERT_NE(keyed->getKeys(), nullptr);
    EXPECT_EQ(keyed->getKeys()->getType(), 11);
    EXPECT_EQ(database.findTable("keyed"), keyed);
    // An unknown key type creates nothing.
    EXPECT_THROW(database.createTable("bad", 26), std::runtime_error);
    EXPECT_EQ(database.findTable("bad"), nullptr);
}

TEST(DataBase, StreamFormListsTablesInByteOrderAndRoundTrips)
{
    DataBase database;
    database.version = Version("beta", 4, 5, 6, "", "");
    for (const char* name : {"b", "a", "B"})
        database.createTable(name)->newRow().set("v", int(name[0]));

    Bytes expected;
    appendString(expected, "beta");
    appendInt(expected, 4);
    appendInt(expected, 5);
    appendInt(expected, 6);
    appendInt(expected, 3);
    for (const char* name : {"B", "a", "b"})
    {
        appendString(expected, name);
        expected = expected + bytesOf(
                                  [&]
                                  {
                                      DataStream table;
                                      database.getTable(name)->serialize(table);
                                      return table;
                                  }());
    }
    const Bytes form = streamFormOf(database);
    EXPECT_EQ(form, expected);

    DataBase back;
    back.createTable("stale");
    DataStream in = streamOf(form);
    back.deserialize(in);
    EXPECT_EQ(back.version, database.version);
    EXPECT_EQ(back.findTable("stale"), nullptr);
    EXPECT_EQ(back.getTables().size(), 3u);
    EXPECT_EQ(back.getTable("B")->getDataBase(), &back);
    EXPECT_EQ(back.getTable("a")->getRow(0u).get("v", 0), int('a'));
}

TEST(DataBase, ReadingKeepsTheFirstTableOfANameAndWhatPrecededAFailure)
{
    DataTable first(nullptr), second(nullptr);
    first.newRow().set("v", 1);
    second.newRow().set("v", 2);
    DataStream twice;
    twice << std::string("x") << 7 << 0 << 0 << 2u;
    twice << std::string("t");
    first.serialize(twice);
    twice << std::string("t");
    second.serialize(twice);
    DataBase database;
    database.deserialize(twice);
    EXPECT_EQ(database.getTables().size(), 1u);
    EXPECT_EQ(database.getTable("t")->getRow(0u).get("v", 0), 1);

    // The second table's stream is cut short.
    Bytes cut = bytesOf(twice);
    cut.resize(cut.size() - 2);
    DataStream damaged = streamOf(cut);
    DataBase partial;
    EXPECT_THROW(partial.deserialize(damaged), std::out_of_range);
    EXPECT_EQ(partial.version.status, "x");
    EXPECT_EQ(partial.version.major, 7);
    ASSERT_NE(partial.findTable("t"), nullptr);
    EXPECT_EQ(partial.getTable("t")->getRow(0u).get("v", 0), 1);
}

TEST(DataBase, LoadsHandMadeFilesCompressedOrNot)
{
    test::TempFolder folder;
    const struct
    {
        const char* what;
        Bytes data;
    } cases[] = {{"compressed", compressedByZlib(handMadeStream())}, {"uncompressed", handMadeStream()}};
    for (const auto& c : cases)
    {
        const fs::path path = folder.file(std::string(c.what) + ".dat");
        writeBytes(path, fileOf(c.data));
        DataBase database;
        ASSERT_EQ(database.loadFromFile(path, 0), 0) << c.what;
        EXPECT_EQ(database.version.status, "t") << c.what;
        EXPECT_EQ(database.version.major, 1) << c.what;
        EXPECT_EQ(database.version.minor, 2) << c.what;
        EXPECT_EQ(database.version.patch, 3) << c.what;
        DataTable* items = database.getTable("items");
        EXPECT_EQ(items->getRow(20).get<std::string>("name", ""), "twenty") << c.what;
        EXPECT_EQ(items->getRow(10).get<std::string>("name", ""), "ten") << c.what;
    }
}

TEST(DataBase, DamagedFilesAreLoggedAndReportedNotThrown)
{
    // A table whose column holds fewer cells than the keys still loads.
    Bytes shortColumn = handMadeStream();
    shortColumn.resize(shortColumn.size() - 10); // drop "twenty"
    shortColumn[shortColumn.size() - 11] = 1;    // the column's count

    Bytes nestedTooDeep;
    for (int level = Chunk::maxDepth + 1; level >= 0; --level)
        nestedTooDeep = chunkHeader(level, int32_t(12 + nestedTooDeep.size()), 0) + nestedTooDeep;
    Bytes forgedString;
    appendInt(forgedString, -1); // version text of 4 GiB

    const struct
    {
        const char* what;
        Bytes file;
        const char* error;
    } cases[] = {
        {"under 12 bytes", {0, 0, 0, 0, 5, 0}, "Unexpected end of file"},
        {"data size past the end", chunkHeader(0, 112, 100) + Bytes(10, 1), "Unexpected end of file"},
        {"2 GiB promised", chunkHeader(0, 0x7fffffff, 0x7fffffff - 12) + Bytes(40, 1), "Unexpected end of file"},
        {"signature alone", fileOf(compressionSignature), "decompression failed"},
        {"signature and garbage", fileOf(compressionSignature + Bytes(40, 0x5a)), "decompression failed"},
        {"column type 26", fileOf(compressedByZlib(handMadeStream(26))), "unknown data type"},
        {"chunks nested too deep", nestedTooDeep, "An error occurred reading the file"},
        {"string count FF FF FF FF", fileOf(compressedByZlib(forgedString)), "DataStream access error"},
    };
    test::TempFolder folder;
    for (const auto& c : cases)
    {
        const fs::path path = folder.file("damaged.dat");
        writeBytes(path, c.file);
        test::LogCapture info(test::LogCapture::info);
        DataBase database;
        EXPECT_EQ(database.loadFromFile(path, 0), 1) << c.what;
        const std::string log = info.text();
        EXPECT_TRUE(has(log, "FileSecurer error: Reading of file ")) << c.what << ": " << log;
        EXPECT_TRUE(has(log, c.error)) << c.what << ": " << log;
        EXPECT_TRUE(has(log, "Reading of all instances of")) << c.what << ": " << log;
    }

    const fs::path path = folder.file("short.dat");
    writeBytes(path, fileOf(compressedByZlib(shortColumn)));
    test::LogCapture error(test::LogCapture::error);
    DataBase database;
    ASSERT_EQ(database.loadFromFile(path, 0), 0);
    EXPECT_TRUE(has(error.text(), "padded with defaults")) << error.text();
    DataTable* items = database.getTable("items");
    EXPECT_EQ(items->getRow(20).get<std::string>("name", "x"), "");
    items->getRow(20).set("name", "twenty");
    EXPECT_EQ(items->getRow(20).get<std::string>("name", ""), "twenty");
}

TEST(DataBase, MissingFilesLoadNothing)
{
    test::TempFolder folder;
    const fs::path path = folder.file("none.dat");
    DataBase database;
    database.version = Version(9, 9, 9);
    database.createTable("kept");
    EXPECT_EQ(database.loadFromFile(path, 0), 1);
    EXPECT_EQ(database.loadFromFile(path, 3), 1);
    EXPECT_EQ(database.version.major, 9);
    EXPECT_NE(database.findTable("kept"), nullptr);
    EXPECT_FALSE(DataBase::filesAvailable(path, 0));
    EXPECT_FALSE(DataBase::filesAvailable(path, 3));

    ASSERT_TRUE(saveNumbered(1, path, 0));
    EXPECT_TRUE(DataBase::filesAvailable(path, 0));
    EXPECT_TRUE(DataBase::filesAvailable(path, 3));
}

TEST(DataBase, SavesRotateOverInstancesAndLoadingFallsBackToTheNextNewest)
{
    test::TempFolder folder;
    const fs::path path = folder.file("server.dat");
    const auto instance = [&](int i) { return fs::path(path.string() + "." + std::to_string(i)); };
    const std::time_t now = std::time(nullptr);

    // Each save is dated back so the next one is clearly newer.
    for (int save = 1; save <= 3; ++save)
    {
        ASSERT_TRUE(saveNumbered(save, path, 2));
        ASSERT_TRUE(fs::exists(instance(save - 1))) << save;
        fs::last_write_time(instance(save - 1), now - 400 + 100 * save);
    }
    ASSERT_TRUE(saveNumbered(4, path, 2));
    EXPECT_EQ(loadedMajor(instance(0), 0), 4);
    EXPECT_EQ(loadedMajor(instance(1), 0), 2);
    EXPECT_EQ(loadedMajor(instance(2), 0), 3);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(loadedMajor(path, 2), 4);

    writeBytes(instance(0), Bytes{1, 2, 3});
    fs::last_write_time(instance(0), now);
    test::LogCapture info(test::LogCapture::info);
    EXPECT_EQ(loadedMajor(path, 2), 3);
    std::ostringstream line;
    line << "FileSecurer error: Reading of file " << instance(0);
    EXPECT_TRUE(has(info.text(), line.str())) << info.text();
}

TEST(DataBase, FailedSaveUnderABackupFolderKeepsThePreviousFile)
{
    test::TempFolder folder;
    const fs::path path = folder.file("galaxy.dat");
    ASSERT_TRUE(saveNumbered(1, path, 0));
    fs::create_directory(path.string() + "~");

    test::LogCapture error(test::LogCapture::error);
    EXPECT_FALSE(saveNumbered(2, path, 0));
    EXPECT_TRUE(has(error.text(), path.string())) << error.text();
    EXPECT_FALSE(fs::exists(path.string() + "~.tmp"));
    EXPECT_EQ(loadedMajor(path, 0), 1);
    EXPECT_TRUE(fs::is_directory(path.string() + "~"));
}

TEST(DataBase, FailedWriteBeyondTheFileSizeLimitKeepsThePreviousFile)
{
    test::TempFolder folder;
    const fs::path path = folder.file("sector.dat");
    const test::ChildRun run = test::runDataFiles({"limited-save", path.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(has(run.output, "failed\n")) << run.output;
    EXPECT_TRUE(has(run.output, "Error: Writing of file ")) << run.output;

    EXPECT_FALSE(fs::exists(path.string() + "~"));
    EXPECT_FALSE(fs::exists(path.string() + "~.tmp"));
    EXPECT_EQ(loadedMajor(path, 0), 1);
}

TEST(DataBase, PrintedTablesStayInsideTheFolder)
{
    test::TempFolder root;
    const fs::path folder = root.file("dump");
    fs::create_directory(folder);
    fs::create_symlink(root.file("outside.txt"), folder / "link");

    DataBase database;
    for (const char* name : {"plain", "../escape", "a/b", "link", ".", "tab\tname"})
        database.createTable(name)->newRow().set("v", 1);
    database.printTables(folder);

    std::ostringstream dump;
    database.getTable("plain")->print(dump);
    dump << "\n";
    const Bytes plain = readBytes(folder / "plain");
    EXPECT_EQ(std::string(plain.begin(), plain.end()), dump.str());
    for (const char* name : {"___escape", "a_b", "_", "tab_name"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_FALSE(fs::exists(root.file("escape")));
    EXPECT_FALSE(fs::exists(root.file("outside.txt")));
}
