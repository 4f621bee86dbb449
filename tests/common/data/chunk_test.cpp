#include "common/data/chunk.h"

#include "tests/common/data/datafilesprogram.h"
#include "tests/common/data/streambytes.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempfolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

using test::Bytes;
using test::operator+;
using test::bytesOf;
using test::chunkHeader;
using test::streamOf;

namespace
{

std::string textOf(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes written(const Chunk& chunk)
{
    std::ostringstream out(std::ios::binary);
    chunk.write(out);
    const std::string text = out.str();
    return Bytes(text.begin(), text.end());
}

// Input that can neither seek nor tell its length, like a pipe.
class UnseekableBuffer : public std::streambuf
{
public:
    explicit UnseekableBuffer(std::string text) : text(std::move(text))
    {
        setg(this->text.data(), this->text.data(), this->text.data() + this->text.size());
    }

private:
    std::string text;
};

// Input whose device fails after the given bytes.
class FailingBuffer : public std::streambuf
{
public:
    explicit FailingBuffer(std::string text) : text(std::move(text))
    {
        setg(this->text.data(), this->text.data(), this->text.data() + this->text.size());
    }

protected:
    int_type underflow() override { throw std::runtime_error("device error"); }

private:
    std::string text;
};

// The text of the std::out_of_range that reading the input throws, or "" when it reads.
std::string readFailure(std::istream& in)
{
    try
    {
        Chunk chunk(in);
        return "";
    }
    catch (const std::out_of_range& e)
    {
        return e.what();
    }
}

std::string readFailure(const Bytes& bytes)
{
    std::istringstream in(textOf(bytes), std::ios::binary);
    return readFailure(in);
}

// A chunk nested depth levels below the top one, each with one child.
Bytes nested(int depth)
{
    Bytes bytes;
    for (int level = depth; level >= 0; --level)
        bytes = chunkHeader(level, int32_t(12 + bytes.size()), 0) + bytes;
    return bytes;
}

} // namespace

TEST(Chunk, WritesHeaderDataAndChildrenInOrder)
{
    Chunk leaf(7, streamOf({0x61, 0x62, 0x63}));
    EXPECT_EQ(written(leaf), (Bytes{0x07, 0, 0, 0, 0x0F, 0, 0, 0, 0x03, 0, 0, 0, 0x61, 0x62, 0x63}));

    Chunk parent(1);
    EXPECT_EQ(parent.getTotalSize(), 12);
    EXPECT_EQ(parent.addChild(std::make_unique<Chunk>(7, streamOf({0x61, 0x62, 0x63}))), 15);
    EXPECT_EQ(parent.addChild(std::make_unique<Chunk>(9)), 12);
    EXPECT_EQ(parent.getTotalSize(), 39);
    const Bytes expected =
        chunkHeader(1, 39, 0) + chunkHeader(7, 15, 3) + Bytes{0x61, 0x62, 0x63} + chunkHeader(9, 12, 0);
    EXPECT_EQ(written(parent), expected);

    std::istringstream in(textOf(expected), std::ios::binary);
    Chunk back(in);
    EXPECT_EQ(back.getId(), 1);
    ASSERT_EQ(back.getChildren().size(), 2u);
    ASSERT_NE(back.findChild(7), nullptr);
    EXPECT_EQ(bytesOf(back.findChild(7)->getData()), (Bytes{0x61, 0x62, 0x63}));
    EXPECT_EQ(back.findChild(9), back.getChildren()[1].get());
    EXPECT_EQ(back.findChild(8), nullptr);
    EXPECT_EQ(written(back), expected);
}

TEST(Chunk, WritesTheSizesOfWhatItHoldsWhenWritten)
{
    Chunk parent(1, streamOf({0x01}));
    auto child = std::make_unique<Chunk>(2);
    Chunk* inner = child.get();
    parent.addChild(std::move(child));
    // Data that grows after the child was added still leaves the child readable.
    parent.getData().write("xyz", 3);
    inner->getData().write("ab", 2);
    const Bytes expected = chunkHeader(1, 30, 4) + Bytes{0x01, 'x', 'y', 'z'} + chunkHeader(2, 14, 2) + Bytes{'a', 'b'};
    EXPECT_EQ(written(parent), expected);
}

TEST(Chunk, TotalsTooSmallForTheDataMeanNoChildren)
{
    const Bytes bytes = chunkHeader(5, 0, 3) + Bytes{'a', 'b', 'c'} + chunkHeader(6, 12, 0);
    std::istringstream in(textOf(bytes), std::ios::binary);
    Chunk chunk(in);
    EXPECT_EQ(bytesOf(chunk.getData()), (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(chunk.getChildren().empty());

    // A negative data size reads no data.
    std::istringstream negative(textOf(chunkHeader(5, 12, -4)), std::ios::binary);
    EXPECT_EQ(Chunk(negative).getData().size(), 0u);
}

TEST(Chunk, RefusesTruncatedAndInconsistentInput)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* text;
    };
    const Case cases[] = {
        {"empty", {}, "Unexpected end of file"},
        {"inside the header", {0x07, 0, 0, 0, 0x0F, 0, 0}, "Unexpected end of file"},
        {"data past the end", chunkHeader(7, 15, 3) + Bytes{0x61}, "Unexpected end of file"},
        {"2 GiB of data promised", chunkHeader(0, 0x7fffffff, 0x7fffffff - 12) + Bytes(20, 0),
         "Unexpected end of file"},
        {"child missing", chunkHeader(1, 24, 0), "Unexpected end of file"},
        {"child total below its header", chunkHeader(1, 40, 0) + chunkHeader(2, 0, 0) + chunkHeader(3, 12, 0),
         "Unexpected end of file"},
        {"child larger than its parent", chunkHeader(1, 24, 0) + chunkHeader(2, 16, 4) + Bytes{1, 2, 3, 4},
         "Unexpected end of file"},
        {"nested too deep", nested(Chunk::maxDepth + 1), "An error occurred reading the file"},
        {"nested to the bound", nested(Chunk::maxDepth), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readFailure(c.bytes), c.text) << c.what;
}

TEST(Chunk, InputsWithoutLengthAreReadInBoundedPieces)
{
    // Without a known length a forged size still ends at the real end.
    const Bytes promise = chunkHeader(0, 0x7fffffff, 0x7fffffff - 12) + Bytes(100, 0);
    UnseekableBuffer forged(textOf(promise));
    std::istream forgedIn(&forged);
    EXPECT_EQ(readFailure(forgedIn), "Unexpected end of file");

    Bytes large(3 << 20, 0);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = uint8_t(i * 7);
    const Bytes whole = chunkHeader(4, int32_t(12 + large.size()), int32_t(large.size())) + large;
    UnseekableBuffer piped(textOf(whole));
    std::istream pipedIn(&piped);
    Chunk chunk(pipedIn);
    EXPECT_EQ(bytesOf(chunk.getData()), large);
}

TEST(Chunk, DeviceErrorsAreReportedApartFromTheEnd)
{
    FailingBuffer failing(textOf(chunkHeader(7, 15, 3)));
    std::istream in(&failing);
    EXPECT_EQ(readFailure(in), "An error occurred reading the file");
}

TEST(Chunk, FileHelpersWriteThroughTheSecurerAndReadBack)
{
    test::TempFolder folder;
    const boost::filesystem::path path = folder.file("tree.bin");
    {
        test::LogCapture info(test::LogCapture::info);
        test::LogCapture error(test::LogCapture::error);
        Chunk missing(0);
        EXPECT_EQ(missing.loadFromFile(path), 1);
        EXPECT_EQ(info.text() + error.text(), "");
    }

    Chunk tree(3, streamOf({1, 2}));
    tree.addChild(std::make_unique<Chunk>(4, streamOf({5})));
    ASSERT_TRUE(tree.writeToFile(path));
    EXPECT_FALSE(boost::filesystem::exists(folder.file("tree.bin~")));
    EXPECT_FALSE(boost::filesystem::exists(folder.file("tree.bin~.tmp")));

    Chunk back(0);
    EXPECT_EQ(back.loadFromFile(path), 0);
    EXPECT_EQ(written(back), written(tree));
}

TEST(Chunk, FileHelpersTraceThePathsInQuotedForm)
{
    test::TempFolder folder;
    const std::string log = folder.file("log.txt");
    const boost::filesystem::path path = folder.file("odd&\"name.bin");
    const test::ChildRun run = test::runDataFiles({"traced-chunk", log, path.string()});
    EXPECT_EQ(run.output, "loaded\n");
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string quoted = "\"" + folder.path() + "/odd&&&\"name.bin\"";
    EXPECT_EQ(test::countOf(text, "writing Chunk to file: " + quoted), 1) << text;
    EXPECT_EQ(test::countOf(text, "loading Chunk from file: " + quoted), 1) << text;
}
