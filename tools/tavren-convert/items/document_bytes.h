// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_DOCUMENT_BYTES_H
#define TAVREN_CONVERT_DOCUMENT_BYTES_H

#include <QtCore/QtGlobal>

#include <cstddef>
#include <string_view>
#include <vector>

// A stretch of the text that must stay at hand whatever is forgotten before it.
struct KeptSpan {
    std::size_t begin;
    std::size_t end;
};

// The UTF-8 text of a document as the cut reading reads it: all of it at once (a mapped file),
// or as it arrives (a pipe, or another encoding decoded on the way). The text's first byte never
// moves, so offsets into it and views of it hold as it grows.
class DocumentBytes {
public:
    virtual ~DocumentBytes() = default;
    // What has arrived, after the byte order mark.
    virtual std::string_view text() const = 0;
    // The mark's size in the input.
    virtual qint64 markSize() const = 0;
    // Whether all of the text has arrived: the input ended, failed, or the text outgrew room.
    virtual bool complete() const = 0;
    // Waits until at least `bytes` more have arrived, or the text is complete; false when
    // nothing came.
    virtual bool grow(std::size_t bytes) = 0;
    // Whether grow() would wait for the input now, with nothing at hand.
    virtual bool wouldWait() const = 0;
    // Whether the bytes read are still those of the input (a file may shrink meanwhile).
    virtual bool intact() const = 0;
    // Hands back the memory of the text that is needed no more: the text before `needed`,
    // but what lies from `resumable` on stays at hand where it cannot be read again, and so do
    // the `kept` spans.
    virtual void forgetBefore(
        std::size_t needed, std::size_t resumable, const std::vector<KeptSpan>& kept)
        = 0;
    // Whether the text forgotten can be read again (a file's can); else a reading that fails
    // can resume only from what is still at hand.
    virtual bool rereadable() const { return true; }
    // For progress: the input's bytes read once `scanned` bytes of the text are, and its size
    // (-1 when unknown).
    virtual qint64 inputRead(std::size_t scanned) const = 0;
    virtual qint64 inputSize() const = 0;
};

#endif // TAVREN_CONVERT_DOCUMENT_BYTES_H
