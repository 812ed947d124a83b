// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_MARKUP_SCANNER_H
#define TAVREN_CONVERT_MARKUP_SCANNER_H

// Finds the elements at one depth of a UTF-8 XML document held whole in memory, or the
// outermost elements of one name at any depth from there down, by the structure of its markup
// alone: tags and their quoted attribute values, comments, CDATA
// sections, processing instructions (the XML declaration among them) and the DOCTYPE with its
// internal subset. Names, the nesting of names, attribute syntax and characters are not checked:
// Qt's reader checks every byte later. Only ASCII bytes are looked at, so a multi-byte UTF-8
// sequence is never split.
//
// The scanner declines a text (Status::Declined; the caller then reads it the slow way) where:
// - a '<' begins no construct: not "<?", "<!--", "<![CDATA[", "<!DOCTYPE", "</", nor a start
//   tag, whose name begins with an ASCII letter, '_', ':' or a byte of a multi-byte sequence;
// - a DOCTYPE is not in the prolog (it follows the root's start tag) or is a second one;
// - its internal subset holds anything but whitespace, comments, processing instructions,
//   parameter entity references and markup declarations ("<!" to '>' outside quoted literals),
//   or it is not closed by ']', optional whitespace and '>';
// - an entity declaration has a quoted literal holding '<', '%', or a reference other than the
//   predefined entities and character references to characters other than '<', '&' and '%',
//   or a parameter entity's literal holds any reference: its replacement text could hold
//   markup that Qt's reader expands into elements the bytes do not show;
// - a CDATA section lies outside the root element;
// - a start tag opens a second root element;
// - an end tag comes with no element open;
// - the text ends inside a construct, with elements still open, or without a root element.
// Declining is always safe; taking a text whose structure Qt's reader sees otherwise is not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where the scanner's reading of the bytes goes, in document order: every byte of the text lies
// in exactly one outside span or one item.
class ScanSink {
public:
    virtual ~ScanSink() = default;
    // Bytes [begin, end) that lie in no item (prolog, ancestors' tags, text between items...).
    virtual void outside(std::size_t begin, std::size_t end) = 0;
    // One element at the item depth, or of the name sought below it, [begin, end): from its '<'
    // to after the '>' of its end tag or of its "/>". `name` is its qualified name as written.
    // During this call, MarkupScanner::ancestors() holds the elements that contain it, root
    // first.
    virtual void item(std::size_t begin, std::size_t end, std::string_view name) = 0;
};

struct OpenElement {
    std::size_t begin; // its '<'
    std::size_t tagEnd; // after its start tag's '>'
    std::string_view name; // qualified name as written
};

class MarkupScanner {
public:
    // NeedsMore: the text so far is all reported, but for a construct that it may end inside;
    // extend() it, and scan on.
    enum class Status { Going, Done, Declined, NeedsMore };
    // `itemDepth` >= 1: the root is at depth 1. Unless `complete`, more text may follow.
    // With a `soughtName` (a qualified name as written), an element at the item depth or deeper
    // is an item where it has that name, or where it holds none of that name, which spares
    // the caller the reading of its content; an element of another name that holds one is an
    // ancestor, whose children are looked at in turn.
    MarkupScanner(std::string_view text, int itemDepth, bool complete = true,
        std::string_view soughtName = {});
    // The text again, with more of it, from the same first byte.
    void extend(std::string_view longer, bool complete);
    // Scans on from where it stopped, reporting to `sink`, until at least `bytes` more of the
    // text have been read and the scanner is not inside an item (an item is reported whole, so
    // one large item may take it further), or to the end. Done once all the text is reported;
    // Declined (and nothing more is reported, ever) where the text is one it does not take, or
    // NeedsMore where it is not complete and may be, once more of it has come.
    // The outside bytes read so far are reported before the call returns Going or Done.
    Status scan(std::size_t bytes, ScanSink& sink);
    // The open elements that hold the next item, root first.
    const std::vector<OpenElement>& ancestors() const { return ancestors_; }
    // Changes whenever an element that may hold items opens or closes, so that items seen with
    // the same value share the same ancestors. An empty-element tag above the item depth holds
    // no items and leaves it as it was.
    std::uint64_t ancestry() const { return ancestry_; }
    // "<!DOCTYPE ... >" as written, once it has been read; empty before, or without one.
    std::string_view doctype() const { return doctype_; }
    // Where scanning has got to.
    std::size_t position() const { return position_; }
    // Whether the root's start tag has been read.
    bool rootSeen() const { return rootSeen_; }

private:
    // Each returns the offset after the construct that begins at `from` (its '<'), or npos
    // where the text is declined.
    std::size_t endOfMarkup(std::size_t from, bool inRoot) const;
    std::size_t endOfStartTag(std::size_t from) const;
    std::size_t endOfStartTagQuoted(std::size_t from) const;
    std::size_t endOfDoctype(std::size_t from) const;
    std::size_t endOfItem(std::size_t from, bool watchSought) const;
    std::size_t endOfDeclaration(std::size_t from) const;
    std::size_t after(std::size_t from, std::string_view terminator) const;
    std::string_view nameAt(std::size_t lessThan) const;
    Status finish(ScanSink& sink);
    // Where the text is declined at the construct from `at`, or, while more may follow, waits.
    Status declineOrWait(std::size_t at, ScanSink& sink);
    void reportOutside(std::size_t end, ScanSink& sink);

    std::string_view text_;
    bool complete_;
    std::size_t itemDepth_;
    std::string soughtName_; // empty for items at the item depth alone
    std::size_t position_ = 0;
    std::size_t outsideBegin_ = 0;
    std::vector<OpenElement> ancestors_;
    std::uint64_t ancestry_ = 0;
    std::string_view doctype_;
    bool rootSeen_ = false;
    bool inComment_ = false; // position_ lies in a comment, whose end is still to be found
    Status status_ = Status::Going;
};

// "<NAME" and, as written, each attribute of `startTag` (an ancestor's whole start tag) that
// declares a namespace ("xmlns" or "xmlns:..."), each after one space, then ">": the wrapping in
// which an item's namespace prefixes resolve as in the document.
std::string namespaceWrapping(std::string_view startTag);

#endif // TAVREN_CONVERT_MARKUP_SCANNER_H
