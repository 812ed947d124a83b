// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_MAPPED_DOCUMENT_H
#define TAVREN_CONVERT_MAPPED_DOCUMENT_H

#include <QtCore/QFile>

#include <cstddef>
#include <string_view>

// A regular file's bytes mapped into memory, read where they lie rather than copied.
class MappedDocument {
public:
    // False for what is no regular file, an empty one, or one that cannot be mapped.
    bool open(const QString& path);
    std::string_view bytes() const { return text; }
    // Hands the pages before `offset` back to the system, which reads them again should they be
    // touched: the file's pages would otherwise count in the process's memory to the end.
    void forgetBefore(std::size_t offset);

private:
    QFile file;
    std::string_view text;
    std::size_t forgotten = 0;
};

#endif // TAVREN_CONVERT_MAPPED_DOCUMENT_H
