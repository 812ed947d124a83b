// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_QT_JSON_ASSEMBLY_H
#define TAVREN_QT_JSON_ASSEMBLY_H

#include "listed_names.h"
#include "qt_json_writer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavren {

// The values of consecutive children of the root, each as writeQtJsonValue wrote it, in one
// buffer a name rather than one allocation each, with what the assembly needs of each name: its
// children in document order, their sizes and their deepest nesting, summed where the children
// were written.
class WrittenChildren {
public:
    // `translatedSize` is the size of the value in the translation's JSON text.
    void add(std::string_view name, std::string_view value, int depth, std::size_t translatedSize);

    std::size_t bytes() const { return bytes_; }
    std::size_t count() const { return children_.size(); }

private:
    friend class QtJsonAssembly;

    struct Child {
        std::size_t begin; // in its name's values
        std::size_t size;
        std::size_t lineBreaks;
        int depth;
    };
    struct Name {
        std::string name;
        std::string values; // of its children, which follow each other in the output
        std::vector<std::uint32_t> children; // into children_, in document order
        std::size_t valueBytes = 0;
        std::size_t lineBreaks = 0;
        std::size_t translatedBytes = 0;
        int deepest = 0;
    };

    std::vector<Child> children_;
    std::vector<Name> names_; // in the order first met
    std::unordered_map<std::string, std::uint32_t> nameIndex_;
    std::uint32_t lastName_ = 0; // siblings often share the name of the one before
    std::size_t bytes_ = 0;
};

// Writes what writeQtJsonDocument writes of a whole document's translation from the
// translation of its skeleton and the values of its root's children (qt_json_writer.h), as a
// plan of pieces that threads write at once into one buffer: each piece a stretch of the
// skeleton's text and the children that follow it there. The k-th null under a name takes the
// k-th child of that name, and a list of nulls takes the children whole, so that nothing is
// sorted or visited per child but by the piece that copies it.
class QtJsonAssembly {
public:
    // The members that `listed` names are written as lists (listed_names.h).
    explicit QtJsonAssembly(JsonLayout layout, const ListedNames* listed = nullptr);
    ~QtJsonAssembly();
    QtJsonAssembly(const QtJsonAssembly&) = delete;
    QtJsonAssembly& operator=(const QtJsonAssembly&) = delete;

    // The next children, in document order.
    void add(WrittenChildren&& children);

    // Writes the skeleton's text and places the children. TooDeep where a child's value nests
    // too deep where it goes; Unsure where the children do not match the skeleton's nulls, or
    // as writeQtJsonDocument would be unsure.
    QtJsonWriting plan(const std::string& skeletonJson);

    // Once planned: the size of the document's text, which ends with a line break only when
    // indented, as writeQtJsonDocument's does.
    std::size_t size() const { return size_; }
    // The size of the whole document's translation, which the skeleton's and the children's
    // give.
    std::size_t translatedSize() const { return translatedSize_; }
    std::size_t pieces() const { return pieces_.size(); }

    // Writes piece `piece` at its place in `out`, of size() bytes. Different pieces may be
    // written at once on different threads; each buffer of values goes once its last piece is
    // written, on the thread that wrote it.
    void write(std::size_t piece, char* out);

private:
    class Slots;
    // The children of one name in one buffer.
    struct Chunk {
        std::uint32_t block;
        std::uint32_t name; // into the block's names_
        std::size_t index; // among all chunks
    };
    struct Group {
        std::vector<Chunk> chunks;
        std::size_t count = 0;
        std::size_t translatedBytes = 0;
        std::size_t nextChunk = 0; // where the next null's child is, as the plan goes
        std::size_t nextInChunk = 0;
    };
    struct Piece {
        std::size_t frameBegin; // the skeleton's text before the children
        std::size_t frameEnd;
        std::size_t outBegin;
        std::uint32_t block;
        std::uint32_t name;
        std::size_t chunk; // its index
        std::size_t first; // into the name's children; `count` of them
        std::size_t count;
        std::size_t extraIndent; // after each line break of a value
        bool separated; // each value after a list's separator
        bool continuesList; // the first one's separator too begins with a comma
        int level; // of the list
    };

    std::size_t pieceSize(const Piece& piece) const;

    const bool indented_;
    const ListedNames* const listed_;
    std::deque<WrittenChildren> blocks_;
    std::unordered_map<std::string, std::size_t> groupIndex_;
    std::vector<Group> groups_;
    std::string frame_;
    std::vector<Piece> pieces_;
    std::size_t chunkCount_ = 0;
    std::unique_ptr<std::atomic<std::size_t>[]> piecesLeft_; // of each chunk
    std::size_t size_ = 0;
    std::size_t translatedSize_ = 0;
    std::size_t childTranslatedBytes_ = 0;
    std::size_t childCount_ = 0;
};

} // namespace tavren

#endif // TAVREN_QT_JSON_ASSEMBLY_H
