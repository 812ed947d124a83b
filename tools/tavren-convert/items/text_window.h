// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_TEXT_WINDOW_H
#define TAVREN_CONVERT_TEXT_WINDOW_H

#include <QtCore/QString>

#include <deque>
#include <functional>

// The decoded text of a document that may still be needed, kept in the pieces in which it was
// decoded. Positions count UTF-16 units from the document's start, as Qt's reader's do.
class TextWindow {
public:
    void append(const QString& piece);
    qint64 end() const { return windowEnd; }

    QString copy(qint64 from, qint64 to) const;
    // Calls `part` with the text from `from` to `to`, one view per piece.
    void forEachPart(qint64 from, qint64 to, const std::function<void(QStringView)>& part) const;
    // Where the last `c` before `to` and not before `from` lies, or -1.
    qint64 lastIndexOf(QChar c, qint64 from, qint64 to) const;
    // Drops the pieces that end at or before `from`.
    void dropBefore(qint64 from);
    // Where the line that holds `at` begins, after the last line break before it in the text
    // kept or dropped; `known` is a line start not after `at` that is known otherwise.
    qint64 lineStartBefore(qint64 at, qint64 known) const;

private:
    struct Piece {
        qint64 start;
        QString text;
        qint64 end() const { return start + text.size(); }
    };
    // The index of the piece that holds position `at`.
    std::size_t pieceAt(qint64 at) const;

    std::deque<Piece> pieces;
    qint64 windowEnd = 0;
    qint64 droppedLineStart = 0; // after the last line break in the dropped text
};

#endif // TAVREN_CONVERT_TEXT_WINDOW_H
