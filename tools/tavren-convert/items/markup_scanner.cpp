// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/markup_scanner.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Digits in a character reference of an entity's literal: enough for U+10FFFF with leading
// zeros, few enough that the value cannot overflow.
constexpr std::size_t maxReferenceDigits = 7;

// What endOfItem() returns for an element read as an ancestor.
constexpr std::size_t holdsSought = npos - 1;
// How far an element is read for one of the sought name before it is taken to hold one: an
// element read as an ancestor though it holds none costs only its own text read by Qt's
// reader, and each element is read ahead this much once at most.
constexpr std::size_t lookAhead = 64 * 1024;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What may follow '<' in a start tag: a name's first byte, or any byte of a multi-byte
// character, which Qt's reader judges later.
bool beginsName(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
        || byte == '_' || byte == ':';
}

bool endsName(char c) { return isSpace(c) || c == '/' || c == '>'; }

// The offset of the first `c` in text[from, end), or npos.
std::size_t find(std::string_view text, char c, std::size_t from)
{
    if (from >= text.size())
        return npos;
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found ? std::size_t(static_cast<const char*>(found) - text.data()) : npos;
}

// Bytes looked at together while a start tag is searched for '>' and quotes.
using Word = std::uint64_t;
constexpr Word lowBits = ~Word(0) / 0xFF; // 0x0101...01
constexpr Word highBits = lowBits * 0x80; // 0x8080...80

// A word whose high bit is set in exactly the bytes of `word` equal to `c`.
Word matches(Word word, char c)
{
    const Word spread = word ^ (lowBits * static_cast<unsigned char>(c));
    const Word lowSeven = ~highBits;
    return ~(((spread & lowSeven) + lowSeven) | spread | lowSeven);
}

// Eight bytes with the first in the lowest bits, whatever the machine's byte order.
Word loadWord(const char* p)
{
    Word word;
    std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// The offset of the first byte among a loaded word's matches.
std::size_t firstMatch(Word found) { return std::size_t(__builtin_ctzll(found) / 8); }

// The first '>', '"' or '\'' in [p, end), or end.
const char* findTagStop(const char* p, const char* end)
{
    while (end - p >= std::ptrdiff_t(sizeof(Word))) {
        const Word word = loadWord(p);
        const Word found = matches(word, '>') | matches(word, '"') | matches(word, '\'');
        if (found)
            return p + firstMatch(found);
        p += sizeof(Word);
    }
    while (p < end && *p != '>' && *p != '"' && *p != '\'')
        ++p;
    return p;
}

// The first `c` in [p, end), or end: for the short runs of attribute values, where memchr's
// call costs more than the search.
const char* findByte(const char* p, const char* end, char c)
{
    while (end - p >= std::ptrdiff_t(sizeof(Word))) {
        const Word word = loadWord(p);
        const Word found = matches(word, c);
        if (found)
            return p + firstMatch(found);
        p += sizeof(Word);
    }
    while (p < end && *p != c)
        ++p;
    return p;
}

#if defined(__SSE2__)
// Sixteen bytes looked at together, each bit of the result set where a byte equals `c`.
unsigned matches16(__m128i bytes, char c)
{
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

__m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// The offset of the first `c` in text[from, end), or npos: the next tag inside an item is
// mostly a few bytes on, where the call of memchr would cost more than the search, so the first
// bytes are looked at here.
std::size_t findNear(std::string_view text, char c, std::size_t from)
{
#if defined(__SSE2__)
    constexpr std::size_t nearBytes = 32;
    if (from < text.size() && text.size() - from >= nearBytes) {
        const char* const p = text.data() + from;
        const unsigned found = matches16(load16(p), c) | (matches16(load16(p + 16), c) << 16);
        if (found)
            return from + std::size_t(__builtin_ctz(found));
        return find(text, c, from + nearBytes);
    }
#endif
    return find(text, c, from);
}

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix)
{
    return text.compare(at, prefix.size(), prefix) == 0;
}

// Whether an entity's literal stays text wherever it is referenced: it holds no '<', no
// parameter entity reference, and no reference but the predefined entities and character
// references to characters other than '<', '&' and '%', which could make markup or references
// once replaced.
bool isPlainEntityText(std::string_view literal)
{
    for (std::size_t at = 0; at < literal.size(); ++at) {
        const char c = literal[at];
        if (c == '<' || c == '%')
            return false;
        if (c != '&')
            continue;
        const std::size_t semicolon = literal.find(';', at + 1);
        if (semicolon == npos)
            return false;
        const std::string_view reference = literal.substr(at + 1, semicolon - at - 1);
        at = semicolon;
        if (reference == "lt" || reference == "gt" || reference == "amp" || reference == "apos"
            || reference == "quot")
            continue;
        if (reference.size() < 2 || reference[0] != '#')
            return false;
        const bool hex = reference[1] == 'x';
        const std::string_view digits = reference.substr(hex ? 2 : 1);
        // More digits than any character needs may be read differently; they are declined.
        if (digits.empty() || digits.size() > maxReferenceDigits)
            return false;
        std::uint32_t value = 0;
        for (const char digit : digits) {
            std::uint32_t place;
            if (digit >= '0' && digit <= '9')
                place = std::uint32_t(digit - '0');
            else if (hex && digit >= 'a' && digit <= 'f')
                place = std::uint32_t(digit - 'a' + 10);
            else if (hex && digit >= 'A' && digit <= 'F')
                place = std::uint32_t(digit - 'A' + 10);
            else
                return false;
            value = value * (hex ? 16 : 10) + place;
        }
        if (value == '<' || value == '&' || value == '%')
            return false;
    }
    return true;
}

} // namespace

MarkupScanner::MarkupScanner(
    std::string_view text, int itemDepth, bool complete, std::string_view soughtName)
    : text_(text)
    , complete_(complete)
    , itemDepth_(itemDepth < 1 ? 1 : std::size_t(itemDepth))
    , soughtName_(soughtName)
{
}

void MarkupScanner::extend(std::string_view longer, bool complete)
{
    text_ = longer;
    complete_ = complete;
    if (status_ == Status::NeedsMore)
        status_ = Status::Going;
}

// Nothing of the construct is taken until it has been read whole, so it is read again from its
// start once more text has come.
MarkupScanner::Status MarkupScanner::declineOrWait(std::size_t at, ScanSink& sink)
{
    if (complete_)
        return status_ = Status::Declined;
    position_ = at;
    reportOutside(at, sink);
    return status_ = Status::NeedsMore;
}

MarkupScanner::Status MarkupScanner::scan(std::size_t bytes, ScanSink& sink)
{
    if (status_ != Status::Going)
        return status_;
    const std::size_t size = text_.size();
    const std::size_t step = bytes == 0 ? 1 : bytes;
    const std::size_t goal = step >= size - position_ ? size : position_ + step;
    while (position_ < goal) {
        if (inComment_) {
            // A comment is read in steps, as a run of text is. The last two bytes looked at may
            // begin its end, and are looked at again.
            const std::size_t limit = size - goal <= 2 ? size : goal + 2;
            const std::size_t found = text_.substr(0, limit).find("-->", position_);
            if (found != npos) {
                position_ = found + 3;
                inComment_ = false;
                continue;
            }
            std::size_t stop = std::max(position_, limit - std::min<std::size_t>(limit, 2));
            while (stop < size && (static_cast<unsigned char>(text_[stop]) & 0xC0) == 0x80)
                ++stop;
            position_ = stop;
            if (limit == size) {
                if (complete_)
                    return status_ = Status::Declined;
                reportOutside(position_, sink);
                return status_ = Status::NeedsMore;
            }
            break;
        }
        const std::size_t at = find(text_.substr(0, goal), '<', position_);
        if (at == npos) {
            // A run of text is handed on as far as it is scanned, ending between characters, so
            // that however long it is, it is read and let go of in steps.
            std::size_t stop = goal;
            while (stop < size && (static_cast<unsigned char>(text_[stop]) & 0xC0) == 0x80)
                ++stop;
            position_ = stop;
            break;
        }
        if (at + 1 >= size)
            return declineOrWait(at, sink);
        const char next = text_[at + 1];
        std::size_t end;
        if (next == '/') {
            if (ancestors_.empty())
                return declineOrWait(at, sink);
            end = find(text_, '>', at + 2);
            if (end == npos)
                return declineOrWait(at, sink);
            ++end;
            ancestors_.pop_back();
            ++ancestry_;
        } else if (next == '?' || next == '!') {
            if (startsWith(text_, at, "<!--")) {
                inComment_ = true;
                position_ = at + 4;
                continue;
            }
            if (startsWith(text_, at, "<!DOCTYPE")) {
                if (rootSeen_ || !doctype_.empty())
                    return declineOrWait(at, sink);
                end = endOfDoctype(at);
                if (end == npos)
                    return declineOrWait(at, sink);
                doctype_ = text_.substr(at, end - at);
            } else {
                end = endOfMarkup(at, !ancestors_.empty());
                if (end == npos)
                    return declineOrWait(at, sink);
            }
        } else {
            if (!beginsName(next))
                return declineOrWait(at, sink);
            if (ancestors_.empty() && rootSeen_)
                return declineOrWait(at, sink);
            // Above the item depth an element is an ancestor; from there down it is an item,
            // but for one of another name that holds one of the sought name.
            const bool mayBeItem = ancestors_.size() + 1 >= itemDepth_;
            end = holdsSought;
            if (mayBeItem) {
                end = endOfItem(at, !soughtName_.empty() && nameAt(at) != soughtName_);
                if (end == npos)
                    return declineOrWait(at, sink);
            }
            if (end != holdsSought) {
                rootSeen_ = true;
                reportOutside(at, sink);
                sink.item(at, end, nameAt(at));
                outsideBegin_ = end;
            } else {
                end = endOfStartTag(at);
                if (end == npos)
                    return declineOrWait(at, sink);
                rootSeen_ = true;
                if (text_[end - 2] != '/') {
                    ancestors_.push_back({ at, end, nameAt(at) });
                    ++ancestry_;
                }
            }
        }
        position_ = end;
    }
    if (position_ == size) {
        if (complete_)
            return finish(sink);
        reportOutside(size, sink);
        return status_ = Status::NeedsMore;
    }
    reportOutside(position_, sink);
    return Status::Going;
}

MarkupScanner::Status MarkupScanner::finish(ScanSink& sink)
{
    // A comment that the text ends in is Qt's reader's to report, however the steps fell.
    if (!ancestors_.empty() || !rootSeen_ || inComment_)
        return status_ = Status::Declined;
    reportOutside(text_.size(), sink);
    return status_ = Status::Done;
}

void MarkupScanner::reportOutside(std::size_t end, ScanSink& sink)
{
    if (end > outsideBegin_)
        sink.outside(outsideBegin_, end);
    outsideBegin_ = end;
}

std::size_t MarkupScanner::after(std::size_t from, std::string_view terminator) const
{
    const std::size_t found = text_.find(terminator, from);
    return found == npos ? npos : found + terminator.size();
}

// A processing instruction, a comment, or (inside the root) a CDATA section.
std::size_t MarkupScanner::endOfMarkup(std::size_t from, bool inRoot) const
{
    if (text_[from + 1] == '?')
        return after(from + 2, "?>");
    if (startsWith(text_, from, "<!--"))
        return after(from + 4, "-->");
    if (inRoot && startsWith(text_, from, "<![CDATA["))
        return after(from + 9, "]]>");
    return npos;
}

// Attribute values, in either quote, may hold '>'; quotes appear nowhere else in a start tag.
// Where only '"' quotes values, a '>' ends the tag when an even number of them come before it:
// eight bytes are read at a time, without a branch for each attribute.
std::size_t MarkupScanner::endOfStartTag(std::size_t from) const
{
    const char* const data = text_.data();
    const char* const end = data + text_.size();
    const char* p = data + from + 1;
#if defined(__SSE2__)
    // The same sixteen bytes at a time; what is left at the text's end is read as below.
    unsigned inValue16 = 0; // all ones when a value is open at the start of the bytes
    while (end - p >= 16) {
        const __m128i bytes = load16(p);
        unsigned open = matches16(bytes, '"');
        open ^= open << 1;
        open ^= open << 2;
        open ^= open << 4;
        open ^= open << 8;
        open = (open ^ inValue16) & 0xFFFF;
        const unsigned close = matches16(bytes, '>') & ~open;
        const unsigned before = close ? (close & (~close + 1)) - 1 : 0xFFFF;
        if (matches16(bytes, '\'') & before)
            return endOfStartTagQuoted(from);
        if (close)
            return std::size_t(p - data) + std::size_t(__builtin_ctz(close)) + 1;
        inValue16 = (open >> 15) ? 0xFFFF : 0;
        p += 16;
    }
    if (inValue16)
        return endOfStartTagQuoted(from);
#endif
    Word inValue = 0; // highBits when a value is open at the start of the word
    while (end - p >= std::ptrdiff_t(sizeof(Word))) {
        const Word word = loadWord(p);
        Word open = matches(word, '"');
        open ^= open << 8;
        open ^= open << 16;
        open ^= open << 32;
        open ^= inValue;
        const Word close = matches(word, '>') & ~open;
        const Word before = close ? (close & (~close + 1)) - 1 : ~Word(0);
        if (matches(word, '\'') & before)
            return endOfStartTagQuoted(from);
        if (close)
            return std::size_t(p - data) + firstMatch(close) + 1;
        inValue = (open >> 63) ? highBits : 0;
        p += sizeof(Word);
    }
    return endOfStartTagQuoted(from);
}

// The same, one value at a time, for either quote.
std::size_t MarkupScanner::endOfStartTagQuoted(std::size_t from) const
{
    const char* const data = text_.data();
    const char* const end = data + text_.size();
    const char* p = data + from + 1;
    for (;;) {
        p = findTagStop(p, end);
        if (p == end)
            return npos;
        if (*p == '>')
            return std::size_t(p + 1 - data);
        p = findByte(p + 1, end, *p);
        if (p == end)
            return npos;
        ++p;
    }
}

// From the item's '<' to the end of the tag that closes it; nothing but its depth is kept. With
// `watchSought`, holdsSought where an element of the sought name opens inside, or where the
// element runs on past `lookAhead` bytes.
std::size_t MarkupScanner::endOfItem(std::size_t from, bool watchSought) const
{
    std::size_t depth = 0;
    std::size_t at = from;
    for (;;) {
        if (watchSought && at - from > lookAhead)
            return holdsSought;
        if (at + 1 >= text_.size())
            return npos;
        const char next = text_[at + 1];
        std::size_t end;
        if (next == '/') {
            end = findNear(text_, '>', at + 2);
            if (end == npos)
                return npos;
            ++end;
            if (--depth == 0)
                return end;
        } else if (next == '?' || next == '!') {
            end = endOfMarkup(at, true);
            if (end == npos)
                return npos;
        } else {
            if (!beginsName(next))
                return npos;
            if (watchSought && depth > 0) {
                const std::string_view name = nameAt(at);
                // A name that the text ends in may go on once more of it has come.
                if (name.data() + name.size() == text_.data() + text_.size())
                    return npos;
                if (name == soughtName_)
                    return holdsSought;
            }
            end = endOfStartTag(at);
            if (end == npos)
                return npos;
            if (text_[end - 2] != '/')
                ++depth;
            else if (depth == 0)
                return end;
        }
        at = findNear(text_, '<', end);
        if (at == npos)
            return npos;
    }
}

// The external ID's literals may hold '>' and '['; the internal subset is read declaration by
// declaration up to its ']'.
std::size_t MarkupScanner::endOfDoctype(std::size_t from) const
{
    std::size_t at = from + 9;
    const std::size_t size = text_.size();
    for (;; ++at) {
        if (at >= size)
            return npos;
        const char c = text_[at];
        if (c == '>')
            return at + 1;
        if (c == '"' || c == '\'') {
            at = find(text_, c, at + 1);
            if (at == npos)
                return npos;
        } else if (c == '[') {
            break;
        }
    }
    ++at;
    for (;;) {
        while (at < size && isSpace(text_[at]))
            ++at;
        if (at >= size)
            return npos;
        const char c = text_[at];
        if (c == ']') {
            ++at;
            while (at < size && isSpace(text_[at]))
                ++at;
            return at < size && text_[at] == '>' ? at + 1 : npos;
        }
        if (c == '%') {
            const std::size_t semicolon = find(text_, ';', at + 1);
            if (semicolon == npos || semicolon == at + 1)
                return npos;
            for (std::size_t i = at + 1; i < semicolon; ++i) {
                if (isSpace(text_[i]) || std::strchr("<>\"'[]%&", text_[i]))
                    return npos;
            }
            at = semicolon + 1;
        } else if (startsWith(text_, at, "<!--")) {
            at = after(at + 4, "-->");
        } else if (startsWith(text_, at, "<?")) {
            at = after(at + 2, "?>");
        } else if (startsWith(text_, at, "<!")) {
            at = endOfDeclaration(at);
        } else {
            return npos;
        }
        if (at == npos)
            return npos;
    }
}

// A markup declaration, "<!" to '>' outside quoted literals. An entity's literal that could
// bring markup or further references is declined, as are brackets and '<' outside literals.
std::size_t MarkupScanner::endOfDeclaration(std::size_t from) const
{
    const bool entity = startsWith(text_, from, "<!ENTITY");
    // A parameter entity's literal is read again as declarations: it may hold no reference.
    std::size_t afterKeyword = from + 8;
    while (afterKeyword < text_.size() && isSpace(text_[afterKeyword]))
        ++afterKeyword;
    const bool parameter = entity && afterKeyword < text_.size() && text_[afterKeyword] == '%';
    for (std::size_t at = from + 2; at < text_.size(); ++at) {
        const char c = text_[at];
        if (c == '>')
            return at + 1;
        if (c == '<' || c == '[' || c == ']' || c == '\0')
            return npos;
        if (c == '"' || c == '\'') {
            const std::size_t close = find(text_, c, at + 1);
            if (close == npos)
                return npos;
            const std::string_view literal = text_.substr(at + 1, close - at - 1);
            if (entity && !isPlainEntityText(literal))
                return npos;
            if (parameter && literal.find('&') != npos)
                return npos;
            at = close;
        }
    }
    return npos;
}

std::string_view MarkupScanner::nameAt(std::size_t lessThan) const
{
    std::size_t end = lessThan + 1;
    while (end < text_.size() && !endsName(text_[end]))
        ++end;
    return text_.substr(lessThan + 1, end - lessThan - 1);
}

std::string namespaceWrapping(std::string_view startTag)
{
    const std::size_t size = startTag.size();
    std::size_t at = 1;
    while (at < size && !endsName(startTag[at]))
        ++at;
    std::string wrapping(startTag.substr(0, at));
    for (;;) {
        while (at < size && isSpace(startTag[at]))
            ++at;
        if (at >= size || startTag[at] == '/' || startTag[at] == '>')
            break;
        const std::size_t attributeBegin = at;
        while (at < size && !endsName(startTag[at]) && startTag[at] != '=')
            ++at;
        const std::string_view name = startTag.substr(attributeBegin, at - attributeBegin);
        while (at < size && isSpace(startTag[at]))
            ++at;
        if (at >= size || startTag[at] != '=')
            break;
        ++at;
        while (at < size && isSpace(startTag[at]))
            ++at;
        if (at >= size || (startTag[at] != '"' && startTag[at] != '\''))
            break;
        const std::size_t close = startTag.find(startTag[at], at + 1);
        if (close == npos)
            break;
        at = close + 1;
        if (name == "xmlns" || name.substr(0, 6) == "xmlns:") {
            wrapping += ' ';
            wrapping += startTag.substr(attributeBegin, at - attributeBegin);
        }
    }
    wrapping += '>';
    return wrapping;
}
