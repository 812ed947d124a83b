// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_DOCTYPE_FINDER_H
#define TAVREN_CONVERT_DOCTYPE_FINDER_H

#include <QtCore/QString>
#include <QtCore/QStringView>

// Finds where a document's DOCTYPE begins, reading the prolog a piece at a time as it arrives, so
// that the DOCTYPE can be taken as written: Qt's reader reports only its end, and its text with
// the references in its literals replaced. The XML declaration (whose quoted values Qt lets hold
// "?>"), white space, comments and processing instructions may come before it; any other markup
// ends the search.
class DoctypeFinder {
public:
    // Reads the next piece of the text, which begins at `pieceStart` in it.
    void read(QStringView piece, qint64 pieceStart);
    bool searching() const { return state != State::Found && state != State::Done; }
    // Where "<!DOCTYPE" begins in the text, or -1 when it does not (yet).
    qint64 doctypeStart() const { return start; }
    // Where the text begins that the search still needs, to tell or to take the DOCTYPE; -1
    // when it needs none.
    qint64 neededFrom() const { return state == State::Found ? start : heldStart; }

private:
    enum class State { Start, Between, Declaration, Comment, Instruction, Found, Done };
    void readBetween(QStringView rest, qint64 restStart, qsizetype& at);
    void hold(QStringView text, qint64 textStart, qsizetype from);

    State state = State::Start;
    char16_t quote = 0; // the quote of the declaration's value being read, or 0
    QString held; // the end of the last piece, where a marker may be cut in two
    qint64 heldStart = -1; // where it begins in the text, while it holds anything
    qint64 start = -1;
};

#endif // TAVREN_CONVERT_DOCTYPE_FINDER_H
