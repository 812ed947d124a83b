// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Runs one stage of parse, once, on one document, with callgrind collecting only while the
// stage runs; the stage's input is made before and its result destroyed after, but for what
// parse frees itself. Under
//   valgrind --tool=callgrind --collect-atstart=no build/bench/parse_instructions FILE STAGE
// the totals are that stage's instructions, which, unlike times, come out the same on every
// run on a busy machine (scripts/instructions).
//   STAGE: parse (the whole call), check (Qt's reader and the library's refusals), utf8
//   (QString::toUtf8), fromjson (QJsonDocument::fromJson on the translation's JSON text, and
//   freeing the document, as parse does) or variant (QJsonDocument::toVariant on that
//   document).

#include "tavren.h"

#include <checked_translation.h>
#include <xml_check.h>

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Collection is toggled around the call alone. Out of line, so that callgrind_annotate shows
// the stage under one function of its own.
template <typename Work> __attribute__((noinline)) auto measured(Work&& work)
{
    CALLGRIND_TOGGLE_COLLECT;
    auto result = work();
    CALLGRIND_TOGGLE_COLLECT;
    return result;
}

QByteArray translationOf(const QString& text)
{
    const tavren::XmlCheck check = tavren::checkXml(text, tavren::maxConvertibleDepth);
    if (check.result != tavren::XmlCheck::WellFormed)
        return QByteArray();
    return QByteArray::fromStdString(tavren::translateCheckedXml(text, check));
}

int usage()
{
    std::fputs("usage: parse_instructions FILE.xml parse|check|utf8|fromjson|variant\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return usage();
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "parse_instructions: cannot read %s\n", argv[1]);
        return 2;
    }
    const QString text = QString::fromUtf8(file.readAll());
    const std::string stage = argv[2];

    bool converted = false;
    if (stage == "parse") {
        Tavren tavren;
        converted = measured([&] { return tavren.parse(text); }).isValid();
    } else if (stage == "check") {
        converted
            = measured([&] { return tavren::checkXml(text, tavren::maxConvertibleDepth); }).result
            == tavren::XmlCheck::WellFormed;
    } else if (stage == "utf8") {
        converted = !measured([&] { return text.toUtf8(); }).isEmpty();
    } else if (stage == "fromjson") {
        const QByteArray json = translationOf(text);
        // parse frees the document it reads, so the stage does too.
        converted = measured([&] { return !QJsonDocument::fromJson(json).isNull(); });
    } else if (stage == "variant") {
        const QJsonDocument document = QJsonDocument::fromJson(translationOf(text));
        converted = measured([&] { return document.toVariant(); }).isValid();
    } else {
        return usage();
    }
    if (!converted) {
        std::fprintf(stderr, "parse_instructions: %s does not convert\n", argv[1]);
        return 1;
    }
    return 0;
}
