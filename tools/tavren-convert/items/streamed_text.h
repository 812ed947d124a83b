// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_STREAMED_TEXT_H
#define TAVREN_CONVERT_STREAMED_TEXT_H

#include "items/document_bytes.h"
#include "reading/incremental_decoding.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// The text of a document that arrives a chunk at a time, from a pipe or in an encoding other
// than UTF-8, decoded to UTF-8 on the way, held in one reservation of address space where each
// byte stays at its offset: what is read is appended, and the pages before what is still
// needed are handed back, so that a window of the text is held, not the whole. A thread of its
// own reads and decodes a little ahead of what the reading asks for, so that reading the input
// costs the reading thread nothing.
class StreamedText : public DocumentBytes {
public:
    explicit StreamedText(qint64 chunkSize = IncrementalDecoder::defaultChunkSize);
    ~StreamedText() override;
    StreamedText(const StreamedText&) = delete;
    StreamedText& operator=(const StreamedText&) = delete;

    // False when the input cannot be opened or the room cannot be reserved; the decoder then
    // says why, or nothing was read.
    bool open(const QString& path);
    // The same for the UTF-8 bytes from `begin` to `end` of the file at `path`, in a frame: the
    // text begins with `frame` and, once those bytes are read without a failure, ends with
    // `closing`.
    bool openRange(
        const QString& path, QByteArray frame, qint64 begin, qint64 end, QByteArray closing);
    // Reads the first piece, where the encoding is decided, and starts reading ahead; false
    // when the input fails first.
    bool start();

    std::string_view text() const override { return { base, size }; }
    qint64 markSize() const override { return mark; }
    bool complete() const override { return ended; }
    bool grow(std::size_t bytes) override;
    bool wouldWait() const override;
    // False once the input has failed, or the text outgrown the room: what was read then is not
    // all of it, even where it reads as a whole document.
    bool intact() const override { return !cutShort; }
    void forgetBefore(
        std::size_t needed, std::size_t resumable, const std::vector<KeptSpan>& kept) override;
    bool rereadable() const override { return false; }
    qint64 inputRead(std::size_t) const override { return bytesRead; }
    qint64 inputSize() const override { return input.size(); }

    // Once the text has outgrown the room and the reading has taken all of it: the rest of
    // the input in UTF-8, a piece at a time, read on the calling thread, the closing last;
    // nothing at its end or failure, or where the text fitted.
    std::optional<QByteArray> beyondRoom();

    // Why the input ended, once complete().
    ExitStatus failureStatus() const { return input.failureStatus(); }
    const QString& failure() const { return input.failure(); }

private:
    void readAhead();
    // Reads a piece into the room past `arrived`; false at the end of the input or of the room.
    bool readPiece();
    // Appends to the room past `arrived`; false, with the text cut short, where it is full.
    bool append(const QByteArray& bytes);
    // At the input's end: appends the closing, once; false when there is none (left), or the
    // input failed.
    bool appendClosing();
    void publish(bool inputEnded);

    bool reserve();

    IncrementalDecoder input;
    QByteArray frame;
    QByteArray closing; // until it is in the text
    char* base = nullptr;
    std::size_t room = 0;
    qint64 mark = 0;

    // The reading's view: the text that it has been given, and whether that is all.
    std::size_t size = 0;
    bool ended = false;
    std::size_t forgotten = 0; // all before it is handed back, but for `keptPages`
    std::vector<KeptSpan> keptPages; // page-aligned, before `forgotten`, still held

    // Shared with the thread that reads ahead, under `lock` but for what is atomic.
    mutable std::mutex lock;
    std::condition_variable arrivedMore;
    std::condition_variable wantedMore;
    std::size_t arrived = 0; // bytes in the room
    std::size_t wanted = 0; // what the reading waits for
    bool inputEnded = false;
    bool stopping = false;
    std::exception_ptr readFailure;
    std::atomic<bool> cutShort = false;
    bool outgrown = false; // the room was full: `overflow` and the input's rest remain
    QByteArray overflow; // what did not fit
    bool beyondEnded = false;
    std::atomic<qint64> bytesRead = 0;
    std::size_t written = 0; // the reading thread's own count of `arrived`
    std::thread reader;
};

#endif // TAVREN_CONVERT_STREAMED_TEXT_H
