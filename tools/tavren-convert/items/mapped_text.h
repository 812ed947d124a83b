// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_MAPPED_TEXT_H
#define TAVREN_CONVERT_MAPPED_TEXT_H

#include "items/document_bytes.h"
#include "items/mapped_document.h"

#include <QtCore/QString>

// A regular file in UTF-8, mapped: all of its text has arrived from the start.
class MappedText : public DocumentBytes {
public:
    // False for what is no regular file in UTF-8 (a mark allowed).
    bool open(const QString& path);

    std::string_view text() const override { return all.substr(std::size_t(mark)); }
    qint64 markSize() const override { return mark; }
    bool complete() const override { return true; }
    bool grow(std::size_t) override { return false; }
    bool wouldWait() const override { return false; }
    bool intact() const override { return document.intact(); }
    // The file's pages are read again should they be touched, so none needs keeping.
    // Where the reading may resume is found by counting the text up to it, which reads pages
    // that may have been handed back before: they go again once counted.
    void forgetBefore(
        std::size_t needed, std::size_t resumable, const std::vector<KeptSpan>&) override
    {
        document.forgetBefore(std::size_t(mark) + needed);
        if (resumable > recounted) {
            document.forgetAgain(std::size_t(mark) + recounted, std::size_t(mark) + resumable);
            recounted = resumable;
        }
    }
    qint64 inputRead(std::size_t scanned) const override { return mark + qint64(scanned); }
    qint64 inputSize() const override { return qint64(all.size()); }

private:
    MappedDocument document;
    std::string_view all;
    qint64 mark = 0;
    std::size_t recounted = 0; // pages before it that the count read are handed back
};

#endif // TAVREN_CONVERT_MAPPED_TEXT_H
