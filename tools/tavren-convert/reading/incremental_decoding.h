// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_INCREMENTAL_DECODING_H
#define TAVREN_CONVERT_INCREMENTAL_DECODING_H

#include "reading/text_source.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

// Reads a document from a file or standard input a chunk at a time and decodes it by the same
// rules as decodeXml, so that no more than a chunk of its bytes is held at once.
class IncrementalDecoder : public TextSource {
public:
    // Large enough that reading and decoding cost little per call, small beside the items.
    static constexpr qint64 defaultChunkSize = 256 * 1024;

    // What each piece holds: the text and its UTF-8, or, for a reader of UTF-8 alone, the
    // UTF-8 only where the input is UTF-8 (which is then checked, not decoded).
    enum Pieces { TextAndUtf8, Utf8Only };

    // Reads `chunkSize` bytes at a time.
    explicit IncrementalDecoder(qint64 chunkSize = defaultChunkSize, Pieces pieces = TextAndUtf8)
        : chunkSize(chunkSize)
        , utf8Only(pieces == Utf8Only)
    {
    }
    // The size of the input's byte order mark, once the first piece is read.
    qint64 markSize() const { return mark; }

    // Opens `path` ("-" is standard input); false, with failure() set, when it cannot.
    bool open(const QString& path);
    // Opens `path` to read on from byte `at` in `encoding`, UTF-8, UTF-16 or UTF-32 (which keep
    // no state between characters), as if all before had been read: `at` begins a character.
    // With an `end` (>= 0, at a character's start too), the bytes from there on are not read,
    // as if the input ended there.
    bool openAt(const QString& path, qint64 at, const QByteArray& encoding, qint64 end = -1);

    // The next piece of the text, never empty; nothing at the end or on failure.
    std::optional<DecodedPiece> next() override;

    ExitStatus failureStatus() const override { return status; }
    const QString& failure() const override { return reason; }

    qint64 bytesRead() const override { return offset; }
    // Whether the input has bytes (or its end) ready to be read without waiting.
    bool inputAtHand() const { return waitForInput(0); }
    // The same, waiting up to `milliseconds` for them.
    bool waitForInput(int milliseconds) const;
    // The file's size, or -1 for a pipe or terminal.
    qint64 size() const override { return knownSize; }

private:
    bool fail(ExitStatus failed, const QString& why);
    bool readChunk();
    qsizetype safeEnd(const QByteArray& bytes) const;
    std::optional<DecodedPiece> decode(qsizetype end);
    std::optional<DecodedPiece> decodeWithState();
    void follow(QByteArrayView piece);
    std::optional<DecodedPiece> textBefore(qint64 bad, QString text);
    DecodedPiece take(QString text, qsizetype end);
    void failBadBytes(qint64 at);

    const qint64 chunkSize;
    const bool utf8Only;
    qint64 mark = 0;
    QFile input;
    QString source;
    QByteArray encoding;
    QByteArray pending; // read but not decoded yet; begins at a character boundary
    qint64 pendingOffset = 0; // of pending's first byte in the file
    qint64 offset = 0;
    qint64 knownSize = -1;
    qint64 endAt = -1; // where reading stops, -1 at the input's end
    bool started = false;
    bool atEnd = false;
    ExitStatus status = Converted;
    QString reason;
    // Encodings other than UTF-8, UTF-16 and UTF-32 may shift state between characters
    // (ISO-2022-JP's escape sequences), so one decoder reads their text from start to end.
    // Made in place: Qt's ICU decoders keep a pointer to their own state, which a move leaves
    // behind.
    bool statefulEncoding = false;
    std::optional<QStringDecoder> decoder;
    // The same, one piece behind: when a piece fails, where its bad sequence begins.
    std::optional<QStringDecoder> lagging;
    qint64 lastCharacterEnd = 0; // in the file, of the last character that `lagging` gave
    bool flushed = false;
    qint64 badBytesOffset = -1; // bytes that do not decode there, after the text before them
};

#endif // TAVREN_CONVERT_INCREMENTAL_DECODING_H
