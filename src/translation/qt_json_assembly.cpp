// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "qt_json_assembly.h"

#include "qt_json_output.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tavren {
namespace {

    // A piece of the skeleton's text alone, after the last child.
    constexpr std::uint32_t noBlock = std::numeric_limits<std::uint32_t>::max();

    // "null", which each child's value replaces in the translation's text.
    constexpr std::size_t nullSize = 4;

} // namespace

// Appends one child's finished value to the buffer of its name and records where it lies, so the
// values of one name stand end to end in the order they were added. The sums kept for the name let
// take() and pieceSize() deal with a whole name without visiting its children. translatedSize is
// counted apart from value.size(), since it goes into the size of the translation, not of this
// output.
void WrittenChildren::add(
    std::string_view name, std::string_view value, int depth, std::size_t translatedSize)
{
    // A run of children with the same name skips the map. The test for no names comes first
    // because lastName_ refers to nothing until one is there.
    if (names_.empty() || names_[lastName_].name != name) {
        const auto [found, added]
            = nameIndex_.try_emplace(std::string(name), std::uint32_t(names_.size()));
        if (added) {
            names_.emplace_back();
            names_.back().name = name;
        }
        lastName_ = found->second;
    }
    const std::size_t lineBreaks = std::size_t(std::count(value.begin(), value.end(), '\n'));
    Name& named = names_[lastName_];
    // An index into children_, where the children of different names lie mixed in the order they
    // came.
    named.children.push_back(std::uint32_t(children_.size()));
    named.valueBytes += value.size();
    named.lineBreaks += lineBreaks;
    named.translatedBytes += translatedSize;
    named.deepest = std::max(named.deepest, depth);
    // The buffer's size before the append is the child's offset, so this must come before the
    // value is added: after a first value of 6 bytes, the second begins at 6.
    children_.push_back({ named.values.size(), value.size(), lineBreaks, depth });
    named.values += value;
    bytes_ += value.size();
}

// Gives each null of the skeleton the next children of its name, as pieces.
class QtJsonAssembly::Slots : public ChildSlots {
public:
    explicit Slots(QtJsonAssembly& assembly)
        : assembly(assembly)
    {
    }

    // The value directly follows the text already in out, so its piece has neither a comma nor a
    // line break of its own.
    QtJsonWriting one(const JsonValue* name, int enclosing, std::string& out) override
    {
        return take(name, 1, enclosing, false, out);
    }

    // The values stand as list elements, so the pieces carry the commas and, when indented, the
    // line breaks before the elements. The brackets are not part of them.
    QtJsonWriting list(
        const JsonValue* name, std::size_t count, int level, std::string& out) override
    {
        return take(name, count, level, true, out);
    }

    // A single child written as a list. It has to look at the value itself, since a null makes an
    // empty list where anything else makes a list of one.
    QtJsonWriting alone(const JsonValue* name, int level, std::string& out) override
    {
        Group* group = groupOf(name);
        if (!group || group->nextChunk == group->chunks.size())
            return QtJsonWriting::Unsure;
        const Chunk& chunk = group->chunks[group->nextChunk];
        const WrittenChildren::Name& named = assembly.blocks_[chunk.block].names_[chunk.name];
        const WrittenChildren::Child& child
            = assembly.blocks_[chunk.block].children_[named.children[group->nextInChunk]];
        if (std::string_view(named.values).substr(child.begin, child.size) != "null")
            return take(name, 1, level, true, out);
        // An empty list: nothing of the child is written.
        if (++group->nextInChunk == named.children.size()) {
            // The child is passed over but still counts as used; otherwise the next null of this
            // name would get it, and plan() would find the group unfinished.
            ++group->nextChunk;
            group->nextInChunk = 0;
        }
        return QtJsonWriting::Written;
    }

    std::size_t frameTaken = 0; // of the skeleton's text, by the pieces so far

private:
    // The group of children with this name, or null where there is no name or no child has it; the
    // callers turn that into Unsure.
    Group* groupOf(const JsonValue* name)
    {
        if (!name)
            return nullptr;
        const auto found
            = assembly.groupIndex_.find(std::string(name->GetString(), name->GetStringLength()));
        return found == assembly.groupIndex_.end() ? nullptr : &assembly.groups_[found->second];
    }

    // Uses up the next count children of the name, adding a piece for each chunk they touch. No
    // value is copied here: a piece records only which children go where, and the group's cursor
    // moves on so that the next call continues behind them.
    QtJsonWriting take(
        const JsonValue* name, std::size_t count, int enclosing, bool separated, std::string& out)
    {
        Group* found = groupOf(name);
        if (!found)
            return QtJsonWriting::Unsure;
        Group& group = *found;
        // The value was laid out as a member of the root's object; in a list it lies a level
        // deeper, one indent more after each of its line breaks (which stand only between
        // tokens, since strings escape them).
        const std::size_t extraIndent
            = assembly.indented_ ? std::size_t(enclosing - rootMemberLevel) * qtJsonIndentWidth : 0;
        bool continuesList = false;
        while (count > 0) {
            // The skeleton has more nulls of this name than there are children.
            if (group.nextChunk == group.chunks.size())
                return QtJsonWriting::Unsure;
            const Chunk chunk = group.chunks[group.nextChunk];
            const WrittenChildren& block = assembly.blocks_[chunk.block];
            const WrittenChildren::Name& named = block.names_[chunk.name];
            const std::size_t first = group.nextInChunk;
            const std::size_t taken = std::min(count, named.children.size() - first);
            int deepest = named.deepest;
            // The name's own maximum covers its whole chunk. For a part of it the depth is taken
            // from the children used, so that a deeper one outside the part does not cause
            // TooDeep.
            if (taken != named.children.size()) {
                deepest = 0;
                for (std::size_t i = first; i < first + taken; ++i)
                    deepest = std::max(deepest, block.children_[named.children[i]].depth);
            }
            if (enclosing + deepest > maxQtJsonDepth)
                return QtJsonWriting::TooDeep;
            // The piece owns the skeleton's text from the end of the previous piece up to here.
            // For a second chunk of the same list that text is empty, as out has not grown in
            // between. The 0 is outBegin, which plan() fills in once the sizes are known.
            assembly.pieces_.push_back({ frameTaken, out.size(), 0, chunk.block, chunk.name,
                chunk.index, first, taken, extraIndent, separated, continuesList, enclosing });
            frameTaken = out.size();
            continuesList = true;
            count -= taken;
            // With chunks of 3 and 4 children, a count of 5 takes 3 from the first and 2 from the
            // second, leaving the cursor at child 2 of the second chunk.
            group.nextInChunk += taken;
            if (group.nextInChunk == named.children.size()) {
                ++group.nextChunk;
                group.nextInChunk = 0;
            }
        }
        return QtJsonWriting::Written;
    }

    QtJsonAssembly& assembly;
};

QtJsonAssembly::QtJsonAssembly(JsonLayout layout, const ListedNames* listed)
    : indented_(layout == JsonLayout::Indented)
    , listed_(listed)
{
}

QtJsonAssembly::~QtJsonAssembly() = default;

// Takes over one block of children and files each of its names as a chunk of that name's group.
// Blocks must be added in document order, because take() hands out the chunks in the order they
// were added here.
void QtJsonAssembly::add(WrittenChildren&& children)
{
    if (children.children_.empty())
        return;
    const auto block = std::uint32_t(blocks_.size());
    blocks_.push_back(std::move(children));
    const WrittenChildren& added = blocks_.back();
    for (std::size_t name = 0; name < added.names_.size(); ++name) {
        const WrittenChildren::Name& named = added.names_[name];
        const auto [found, isNew] = groupIndex_.try_emplace(named.name, groups_.size());
        if (isNew)
            groups_.emplace_back();
        Group& group = groups_[found->second];
        // The chunk number runs on across all groups, so it can index piecesLeft_.
        group.chunks.push_back({ block, std::uint32_t(name), chunkCount_++ });
        group.count += named.children.size();
        childTranslatedBytes_ += named.translatedBytes;
        childCount_ += named.children.size();
    }
}

// Lays out the whole output before any of it is written: the skeleton's text goes into frame_, the
// children become pieces, and each piece gets its offset. write() may be used only after this
// returns Written; an earlier return leaves the pieces incomplete and the sizes not updated.
QtJsonWriting QtJsonAssembly::plan(const std::string& skeletonJson)
{
    pieces_.clear();
    frame_.clear();
    for (Group& group : groups_) {
        group.nextChunk = 0;
        group.nextInChunk = 0;
    }
    Slots placed(*this);
    {
        JsonDocument document;
        // Iteratively, so that deep nesting costs no stack.
        document.Parse<rapidjson::kParseIterativeFlag>(skeletonJson.data(), skeletonJson.size());
        if (document.HasParseError())
            return QtJsonWriting::Unsure;
        // The skeleton's text comes out at about its translation's size, more with indentation.
        frame_.reserve(skeletonJson.size() + skeletonJson.size() / 2);
        QtJsonOutput output(
            indented_ ? JsonLayout::Indented : JsonLayout::Compact, frame_, &placed, listed_);
        const QtJsonWriting result = output.value(document, 0);
        if (result != QtJsonWriting::Written)
            return result;
        if (indented_)
            frame_ += '\n';
    }
    // Children left over mean that the skeleton had fewer nulls for them than expected, and the
    // output would lose their values.
    for (const Group& group : groups_) {
        if (group.nextChunk != group.chunks.size())
            return QtJsonWriting::Unsure;
    }
    pieces_.push_back(
        { placed.frameTaken, frame_.size(), 0, noBlock, 0, 0, 0, 0, 0, false, false, 0 });

    // Counts the pieces that still need each chunk's buffer. A chunk split between several lists
    // or members has more than one.
    piecesLeft_ = std::make_unique<std::atomic<std::size_t>[]>(chunkCount_);
    for (std::size_t chunk = 0; chunk < chunkCount_; ++chunk)
        piecesLeft_[chunk] = 0;
    std::size_t at = 0;
    for (Piece& piece : pieces_) {
        // Each piece starts where the one before it ends, so pieces fill separate ranges and can
        // be written in any order.
        piece.outBegin = at;
        at += pieceSize(piece);
        if (piece.block != noBlock)
            ++piecesLeft_[piece.chunk];
    }
    // For the skeleton {"a":null} of 10 bytes and a child translated as "xyz", 5 bytes with its
    // quotes, this gives 10 + 5 - 4 = 11, the size of {"a":"xyz"}.
    size_ = at;
    // Each child's value stands where the skeleton's translation has a null.
    translatedSize_ = skeletonJson.size() + childTranslatedBytes_ - nullSize * childCount_;
    return QtJsonWriting::Written;
}

// The exact number of bytes that write() produces for the piece. The two must change together, or
// neighbouring pieces would overlap or leave gaps.
std::size_t QtJsonAssembly::pieceSize(const Piece& piece) const
{
    std::size_t size = piece.frameEnd - piece.frameBegin;
    if (piece.block == noBlock)
        return size;
    const WrittenChildren& block = blocks_[piece.block];
    const WrittenChildren::Name& named = block.names_[piece.name];
    if (piece.first == 0 && piece.count == named.children.size()) {
        size += named.valueBytes + piece.extraIndent * named.lineBreaks;
    } else {
        for (std::size_t i = piece.first; i < piece.first + piece.count; ++i) {
            const WrittenChildren::Child& child = block.children_[named.children[i]];
            size += child.size + piece.extraIndent * child.lineBreaks;
        }
    }
    if (piece.separated) {
        // The first element of a list has no comma before it, but a piece that continues a list
        // has one before its first element too. With 3 values at level 2 and an indent of 4, a
        // first piece adds 2 + 3 * 9 = 29 bytes, a continuing one 30.
        const std::size_t commas = piece.continuesList ? piece.count : piece.count - 1;
        const std::size_t lineBreak
            = indented_ ? 1 + std::size_t(piece.level) * qtJsonIndentWidth : 0;
        size += commas + piece.count * lineBreak;
    }
    return size;
}

// Writes one piece at its place in out, the start of a buffer with room for the whole planned
// size. Each piece may be written only once per plan, as the last one of a chunk frees the values
// it was copied from.
void QtJsonAssembly::write(std::size_t index, char* out)
{
    const Piece& piece = pieces_[index];
    char* at = out + piece.outBegin;
    const std::size_t frameSize = piece.frameEnd - piece.frameBegin;
    std::memcpy(at, frame_.data() + piece.frameBegin, frameSize);
    at += frameSize;
    if (piece.block == noBlock)
        return;
    const WrittenChildren& block = blocks_[piece.block];
    WrittenChildren::Name& named = blocks_[piece.block].names_[piece.name];
    const std::size_t listIndent = std::size_t(piece.level) * qtJsonIndentWidth;
    for (std::size_t i = piece.first; i < piece.first + piece.count; ++i) {
        if (piece.separated) {
            if (i > piece.first || piece.continuesList)
                *at++ = ',';
            if (indented_) {
                *at++ = '\n';
                std::memset(at, ' ', listIndent);
                at += listIndent;
            }
        }
        const WrittenChildren::Child& child = block.children_[named.children[i]];
        const char* value = named.values.data() + child.begin;
        if (piece.extraIndent == 0 || child.lineBreaks == 0) {
            std::memcpy(at, value, child.size);
            at += child.size;
            continue;
        }
        const char* const end = value + child.size;
        // Copies up to and including each line break, then adds the extra indent in front of the
        // spaces that the value already has there. What follows the last line break is copied
        // after the loop.
        for (const char* lineEnd; (lineEnd
                 = static_cast<const char*>(std::memchr(value, '\n', std::size_t(end - value))));
             value = lineEnd + 1) {
            std::memcpy(at, value, std::size_t(lineEnd + 1 - value));
            at += lineEnd + 1 - value;
            std::memset(at, ' ', piece.extraIndent);
            at += piece.extraIndent;
        }
        std::memcpy(at, value, std::size_t(end - value));
        at += end - value;
    }
    // A name's values in one buffer lie together in the output, so they go as soon as they
    // are copied.
    if (piecesLeft_[piece.chunk].fetch_sub(1, std::memory_order_acq_rel) == 1)
        std::string().swap(named.values);
}

} // namespace tavren
