// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_SHORTENED_RUNS_H
#define TAVREN_SHORTENED_RUNS_H

#include "items/outside_runs.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtCore/QXmlStreamReader>

// What Qt's reader says of a text: its tokens' types, and its message at the end (empty where
// it takes the text).
struct ReaderVerdict {
    QString tokens;
    QString error;
    QString said() const { return tokens + QStringLiteral(" | ") + error; }
};

inline ReaderVerdict readerVerdict(const QByteArray& text)
{
    QXmlStreamReader reader(text);
    QStringList tokens;
    while (!reader.atEnd()) {
        reader.readNext();
        tokens << reader.tokenString();
        if (reader.tokenType() == QXmlStreamReader::Characters && reader.isWhitespace())
            tokens.last() += QLatin1String(" (white space)");
    }
    return { tokens.join(QLatin1Char(' ')), reader.hasError() ? reader.errorString() : QString() };
}

// `text` shortened as the cut reading shortens it, fed in pieces of `pieceSize` bytes.
inline QByteArray shortenedRuns(const QByteArray& text, qsizetype pieceSize)
{
    OutsideRuns runs;
    QByteArray out;
    for (qsizetype at = 0; at < text.size(); at += pieceSize) {
        const QByteArray piece = text.mid(at, pieceSize);
        runs.feed(std::string_view(piece.constData(), std::size_t(piece.size())), out);
    }
    runs.finish(out);
    return out;
}

#endif // TAVREN_SHORTENED_RUNS_H
