#pragma once

#include "common/data/datastream.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace boost::filesystem
{
class path;
}

// One node of a tagged tree of binary blocks: an id chosen by its creator, a
// block of data bytes and child chunks, all owned. In a file a chunk is its
// id, its total size (12 header bytes, the data and the children), the data
// size, the data and then the children. Database files are single chunks.
// No lock: one thread uses a chunk at a time.
class Chunk
{
public:
    // Deepest nesting a read accepts; the top chunk is depth 0.
    static constexpr int maxDepth = 64;

    // Empty data, no children.
    explicit Chunk(int id);
    // A copy of the data, no children.
    Chunk(int id, const DataStream& data);
    // A chunk read from the input; throws as read does.
    explicit Chunk(std::istream& in);

    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    // Writes the chunk and its children. The sizes are those at the time of
    // writing. Failures stay in the stream's state; nothing is thrown.
    void write(std::ostream& out) const;
    // Appends the data and children read from the input to this chunk. A
    // truncated input, or sizes that promise more than it holds, throw
    // std::out_of_range "Unexpected end of file"; other read errors and
    // nesting beyond maxDepth throw "An error occurred reading the file".
    void read(std::istream& in);

    // Appends the child (ownership passes); returns its total size.
    int addChild(std::unique_ptr<Chunk> child);
    // The first child with that id, or null.
    Chunk* findChild(int id) const;
    const std::vector<std::unique_ptr<Chunk>>& getChildren() const { return children; }

    int getId() const { return id; }
    // Bytes the chunk occupies in a file with its children: 12 + data + children.
    int64_t getTotalSize() const;
    DataStream& getData() { return data; }
    const DataStream& getData() const { return data; }

    // Writes the chunk tree to the path through the file securer; false (with
    // a line on the error channel) when the file could not be written, and the
    // existing file then stays as it was.
    bool writeToFile(const boost::filesystem::path& path) const;
    // Reads the chunk tree of the path into this (new) chunk: 0 when read, 1
    // when the file does not exist. Read failures throw as read does.
    int loadFromFile(const boost::filesystem::path& path);

    // Writes the chunk as the file at path (or, for count > 0, as one of its
    // numbered instances) through the file securer. False, with the path on
    // the error channel, when the bytes could not all be written and kept;
    // every existing file then stays as it was.
    bool writeSecured(const boost::filesystem::path& path, int count) const;

private:
    // Reads into this chunk with at most limit bytes for the whole chunk (the
    // space its parent has left); depth counts the parents. Returns the
    // total size the header gave.
    int64_t read(std::istream& in, int depth, int64_t limit);

    int id = 0;
    DataStream data;
    std::vector<std::unique_ptr<Chunk>> children;
};
