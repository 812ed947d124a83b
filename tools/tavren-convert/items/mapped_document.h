// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_MAPPED_DOCUMENT_H
#define TAVREN_CONVERT_MAPPED_DOCUMENT_H

#include <QtCore/QFile>

#include <cstddef>
#include <string_view>

// A regular file's bytes mapped into memory, read where they lie rather than copied. Should
// another process shrink the file meanwhile, its pages past the new end read as zero bytes.
class MappedDocument {
public:
    MappedDocument() = default;
    ~MappedDocument();
    MappedDocument(const MappedDocument&) = delete;
    MappedDocument& operator=(const MappedDocument&) = delete;

    // False for what is no regular file, an empty one, or one that cannot be mapped or guarded.
    // "-" is standard input, when it is a regular file read from its start.
    bool open(const QString& path);
    std::string_view bytes() const { return text; }
    // Whether the file still holds all the bytes mapped, none of which has read as zero for
    // lying past its end: once not, what was read of the mapping since the file shrank may
    // hold zeros in place of its text. Safe on any thread.
    bool intact() const;
    // Hands the pages before `offset` back to the system, which reads them again should they be
    // touched: the file's pages would otherwise count in the process's memory to the end.
    void forgetBefore(std::size_t offset);
    // Hands back the pages from `begin` to `end` once more, after they were read again.
    void forgetAgain(std::size_t begin, std::size_t end);
    // Tells the system that a few bytes here and there will be read, so that a page read for
    // them brings no more of the file with it (the device's read-ahead can be megabytes).
    void readScattered();

private:
    QFile file;
    std::string_view text;
    std::size_t forgotten = 0;
    int guard = -1;
};

#endif // TAVREN_CONVERT_MAPPED_DOCUMENT_H
