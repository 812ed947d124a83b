// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/outside_runs.h"

#include <algorithm>

namespace {

// A run keeps this much of its start and of its end: far below what Qt's reader holds without
// trouble, far above what any reading of the run would look at.
constexpr std::size_t keptHead = 256;
constexpr std::size_t keptTail = 256;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Bytes of a multi-byte UTF-8 sequence fail this whether char is signed (negative, so below 0x20)
// or unsigned (0x80 and up), so a run holds ASCII alone and cutting its middle splits no
// character.
bool printable(char c) { return c >= 0x20 && c < 0x7F; }

bool inContentRun(char c)
{
    if (c == '\t' || c == '\n')
        return true;
    // '<' and '&' have to reach step(), which changes state on them. ']' and '>' stay out so that
    // "]]>", which XML forbids in content, is passed on whole.
    return printable(c) && c != '&' && c != '<' && c != '>' && c != ']' && c != ';' && c != '#';
}

bool inCommentRun(char c) { return c == '\t' || c == '\n' || (printable(c) && c != '-'); }

bool nameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'
        || static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

OutsideRuns::Run OutsideRuns::runHere() const
{
    if (gaveUp)
        return Run::None;
    // After "--" the next character is stepped, for the ">" that ends the comment.
    if (state == State::Comment)
        return dashes >= 2 ? Run::None : Run::Comment;
    if (state != State::Text || inReference)
        return Run::None;
    return depth > 0 ? Run::Content : Run::Between;
}

// Takes the longest stretch of run characters at once and gives any other byte to step(), which
// tracks the markup. A run may go on over several calls, since its counters are members: of 1000
// bytes, however they are split, the first 256 go out at once, 744 count as skipped, and endRun()
// later appends the last 256.
void OutsideRuns::feed(std::string_view bytes, QByteArray& out)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Run run = runHere();
        std::size_t end = at;
        if (run == Run::Content)
            end = std::size_t(
                std::find_if_not(bytes.begin() + at, bytes.end(), inContentRun) - bytes.begin());
        else if (run == Run::Comment)
            end = std::size_t(
                std::find_if_not(bytes.begin() + at, bytes.end(), inCommentRun) - bytes.begin());
        else if (run == Run::Between)
            end = std::size_t(
                std::find_if_not(bytes.begin() + at, bytes.end(), isSpace) - bytes.begin());
        if (end == at) {
            // The held tail has to go out before step() appends the byte that ended the run, or
            // the output would be out of order.
            if (runLength > 0)
                endRun(out);
            step(bytes[at], out);
            ++at;
            continue;
        }
        // The run's start is kept, and then only the last of it and whether it held more
        // than white space.
        if (runLength == 0)
            ++runCount;
        std::string_view span = bytes.substr(at, end - at);
        // step() has already counted a '\r', so a '\n' right after it is the same line break: for
        // "\r\n\n" it counts one, and the span adds 2 - 1, making two.
        if (run == Run::Comment)
            commentBreaks += qint64(std::count(span.begin(), span.end(), '\n'))
                - (span.front() == '\n' && previous == '\r' ? 1 : 0);
        // The inner min keeps the unsigned subtraction from wrapping once the head is full. With
        // 200 bytes of the run read and a span of 100, 56 are kept and 44 go to the rest.
        const std::size_t head = std::min(span.size(), keptHead - std::min(keptHead, runLength));
        const std::string_view kept = span.substr(0, head);
        out.append(kept.data(), qsizetype(kept.size()));
        emittedNonSpace = emittedNonSpace || !std::all_of(kept.begin(), kept.end(), isSpace);
        const std::string_view rest = span.substr(head);
        if (!rest.empty()) {
            // Remembered only while the head is all white space, so that endRun() can still show
            // that the run was not blank.
            if (!emittedNonSpace && !skippedNonSpace) {
                const auto found = std::find_if_not(rest.begin(), rest.end(), isSpace);
                if (found != rest.end())
                    skippedNonSpace = *found;
            }
            skipped += rest.size();
            // The tail holds the last 256 skipped bytes at most: a long rest replaces it, a short
            // one pushes out its oldest bytes.
            if (rest.size() >= keptTail) {
                tail.assign(rest.substr(rest.size() - keptTail));
            } else {
                tail.append(rest);
                if (tail.size() > keptTail)
                    tail.erase(0, tail.size() - keptTail);
            }
        }
        runLength += span.size();
        previous = span.back();
        // A run in a comment holds no '-', so dashes before it no longer count; otherwise "-a->"
        // would pass for the end of the comment.
        dashes = 0;
        at = end;
    }
}

void OutsideRuns::finish(QByteArray& out) { endRun(out); }

// Up to 256 skipped bytes are all still in the tail, so a run of at most 512 comes out unchanged.
// The reset makes the next run start with a fresh head, and makes a call with no run open
// harmless.
void OutsideRuns::endRun(QByteArray& out)
{
    if (skipped > 0) {
        if (!emittedNonSpace && skippedNonSpace && std::all_of(tail.begin(), tail.end(), isSpace))
            out.append(skippedNonSpace);
        out.append(tail.data(), qsizetype(tail.size()));
    }
    runLength = 0;
    emittedNonSpace = false;
    skippedNonSpace = 0;
    skipped = 0;
    tail.clear();
}

// Passes one byte through unchanged, then moves the state on which runHere() decides. Once gaveUp
// is set, bytes are still copied but no state changes again.
void OutsideRuns::step(char c, QByteArray& out)
{
    out.append(c);
    if (gaveUp)
        return;
    switch (state) {
    case State::Text:
        if (c == '<') {
            state = State::Open;
            // A reference left without its ';' must not keep runs from being shortened after the
            // next tag.
            inReference = false;
        } else if (c == '&') {
            inReference = true;
        } else if (c == ';') {
            inReference = false;
        }
        break;
    case State::Open:
        if (c == '/') {
            state = State::Tag;
            endTag = true;
        } else if (c == '?') {
            state = State::Instruction;
            c = 0; // "<?>" does not end it
        } else if (c == '!') {
            state = State::Bang;
        } else if (nameStart(c)) {
            state = State::Tag;
            endTag = false;
        } else {
            gaveUp = true;
        }
        quote = 0;
        break;
    case State::Bang:
        if (c == '-') {
            state = State::BangDash;
        } else if (c == '[') {
            state = State::CData;
            brackets = 0;
        } else if (c >= 'A' && c <= 'Z') {
            state = State::Doctype;
            subset = subsetComment = subsetInstruction = false;
            quote = 0;
            recent.clear();
        } else {
            gaveUp = true;
        }
        break;
    case State::BangDash:
        if (c == '-') {
            state = State::Comment;
            // The opening dashes do not count towards the closing ones, so "<!-->" leaves the
            // comment open.
            dashes = 0;
            commentBreaks = 0;
        } else {
            gaveUp = true;
        }
        break;
    case State::Comment:
        if (c == '\r' || (c == '\n' && previous != '\r'))
            ++commentBreaks;
        // Tested before dashes is updated, because it counts the dashes in a row before this
        // character.
        if (c == '>' && dashes >= 2)
            state = State::Text;
        dashes = c == '-' ? dashes + 1 : 0;
        break;
    case State::Instruction:
        if (c == '>' && previous == '?')
            state = State::Text;
        break;
    case State::CData:
        if (c == '>' && brackets >= 2)
            state = State::Text;
        brackets = c == ']' ? brackets + 1 : 0;
        break;
    case State::Tag:
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            // "<a><b/></a>" takes depth from 0 to 1, leaves it there at "/>", and brings it back
            // to 0. A '>' within a quoted value does not get here.
            if (endTag)
                --depth;
            else if (previous != '/')
                ++depth;
            state = State::Text;
            if (depth < 0)
                gaveUp = true;
        }
        break;
    case State::Doctype:
        recent.push_back(c);
        if (recent.size() > 4)
            recent.erase(0, 1);
        // Comments and instructions are looked at before quotes, so the apostrophe in "<!-- don't
        // -->" opens no literal that would hide the end of the subset.
        if (subsetComment) {
            if (c == '>' && dashes >= 2)
                subsetComment = false;
            dashes = c == '-' ? dashes + 1 : 0;
        } else if (subsetInstruction) {
            if (c == '>' && previous == '?')
                subsetInstruction = false;
        } else if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (subset) {
            // Within the subset a '>' ends only a declaration; the DOCTYPE itself ends at a '>'
            // after the ']'.
            if (recent == "<!--") {
                subsetComment = true;
                dashes = 0;
            } else if (c == '?' && previous == '<') {
                subsetInstruction = true;
                c = 0; // "<?>" does not end it
            } else if (c == ']') {
                subset = false;
            }
        } else if (c == '[') {
            subset = true;
        } else if (c == '>') {
            state = State::Text;
        }
        break;
    }
    previous = c;
}
