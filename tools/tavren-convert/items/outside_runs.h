// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_OUTSIDE_RUNS_H
#define TAVREN_CONVERT_OUTSIDE_RUNS_H

#include <QtCore/QByteArray>

#include <string>
#include <string_view>

// Shortens the long runs of text and comments in the text that Qt's reader checks outside the
// items, which it would otherwise hold whole while it reads them. Only runs of characters that
// Qt accepts anywhere there are shortened, and only in their middle: a run keeps its first and
// last characters, whether it is all white space, and nothing that ends it or begins a
// reference, so that Qt finds a fault in the shortened text where and only where it finds one
// in the whole. The runs lie in element content (printable ASCII but "&", "<", ">", "]", ";"
// and "#", with tabs and line feeds), in comments (printable ASCII but "-", with tabs and line
// feeds), and between the top-level constructs (spaces, tabs and line feeds). Anything else, a
// DOCTYPE, tags, instructions and CDATA sections, passes as it is; markup that reads as none of
// these ends all shortening. No item needs these runs, and nothing of them is reported: once
// Qt finds a fault, the reading reads the text again whole.
class OutsideRuns {
public:
    // Appends `bytes`, the next of the text, to `out`, shortened.
    void feed(std::string_view bytes, QByteArray& out);
    // Appends what a run still holds back, as at the end of the text or before bytes that are
    // not fed (which must not be in a run).
    void finish(QByteArray& out);

    // Whether the last byte fed lies in a run, and it and the one before were left out of what
    // Qt's reader is given: the text there is no markup and no reference, and what follows it
    // reads as it would after any character of the run.
    bool amidShortenedRun() const { return runLength > 0 && skipped >= 2; }
    // Whether that run lies in a comment.
    bool runInComment() const { return state == State::Comment; }
    // The line breaks in the comment fed so far since its "<!--".
    qint64 commentLineBreaks() const { return commentBreaks; }
    // The runs begun so far, so that two places in one run are known to be.
    qint64 runsBegun() const { return runCount; }

private:
    enum class State { Text, Open, Bang, BangDash, Tag, Comment, Instruction, CData, Doctype };
    enum class Run { None, Content, Comment, Between };

    void step(char c, QByteArray& out);
    Run runHere() const;
    void endRun(QByteArray& out);

    State state = State::Text;
    bool gaveUp = false;
    int depth = 0;
    bool endTag = false;
    char quote = 0;
    char previous = 0;
    int dashes = 0;
    qint64 commentBreaks = 0;
    int brackets = 0; // "]" seen in a row in a CDATA section
    bool inReference = false;
    // In the DOCTYPE.
    bool subset = false;
    bool subsetComment = false;
    bool subsetInstruction = false;
    std::string recent; // the last few characters in the DOCTYPE, to find "<!--" there

    // The run being read.
    std::size_t runLength = 0;
    qint64 runCount = 0;
    bool emittedNonSpace = false;
    char skippedNonSpace = 0;
    std::size_t skipped = 0;
    std::string tail; // the last of what was skipped
};

#endif // TAVREN_CONVERT_OUTSIDE_RUNS_H
