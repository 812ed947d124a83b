// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_STREAMED_TEXT_H
#define TAVREN_CONVERT_STREAMED_TEXT_H

#include "items/document_bytes.h"
#include "reading/incremental_decoding.h"

#include <atomic>
#include <vector>

// The text of a document that arrives a chunk at a time, from a pipe or in an encoding other
// than UTF-8, decoded to UTF-8 on the way, held in one reservation of address space where each
// byte stays at its offset: what is read is appended, and the pages before what is still
// needed are handed back, so that a window of the text is held, not the whole.
class StreamedText : public DocumentBytes {
public:
    explicit StreamedText(qint64 chunkSize = IncrementalDecoder::defaultChunkSize);
    ~StreamedText() override;
    StreamedText(const StreamedText&) = delete;
    StreamedText& operator=(const StreamedText&) = delete;

    // False when the input cannot be opened or the room cannot be reserved; the decoder then
    // says why, or nothing was read.
    bool open(const QString& path);
    // Reads on to the end of the XML declaration, where the encoding is decided; false when
    // the input fails first.
    bool start();

    std::string_view text() const override { return { base, size }; }
    qint64 markSize() const override { return mark; }
    bool complete() const override { return ended; }
    bool grow(std::size_t bytes) override;
    bool wouldWait() const override { return !ended && !input.inputAtHand(); }
    // False once the input has failed, or the text outgrown the room: what was read then is not
    // all of it, even where it reads as a whole document.
    bool intact() const override { return !cutShort; }
    void forgetBefore(
        std::size_t needed, std::size_t resumable, const std::vector<KeptSpan>& kept) override;
    qint64 inputRead(std::size_t) const override { return input.bytesRead(); }
    qint64 inputSize() const override { return input.size(); }

    // What reads the input, and reads on past the text held once the cut reading gives way.
    IncrementalDecoder& decoder() { return input; }

private:
    bool append(const QByteArray& bytes);

    IncrementalDecoder input;
    char* base = nullptr;
    std::size_t room = 0;
    std::size_t size = 0;
    qint64 mark = 0;
    bool ended = false;
    std::atomic<bool> cutShort = false; // read on the delivering thread
    std::size_t forgotten = 0; // all before it is handed back, but for `keptPages`
    std::vector<KeptSpan> keptPages; // page-aligned, before `forgotten`, still held
};

#endif // TAVREN_CONVERT_STREAMED_TEXT_H
