// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "item_translation_comparison.h"

#include <qt_json_item_translator.h>
#include <qt_json_writer.h>
#include <translation.h>
#include <xml_check.h>

#include <exception>
#include <new>

namespace {

// The element's name: from after its '<' to the first byte that ends a name.
std::string_view rootName(std::string_view item)
{
    const std::size_t end = item.find_first_of(" \t\r\n/>", 1);
    return item.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

} // namespace

ItemTranslations compareItemTranslations(
    std::string_view item, int ancestors, const tavren::ListedNames* listed)
{
    ItemTranslations result;
    // The command's items begin with their start tag and were checked in their ancestors.
    if (item.size() < 2 || item[0] != '<' || item[1] == '?' || item[1] == '!')
        return result;
    const QString text = QString::fromUtf8(item.data(), qsizetype(item.size()));
    if (text.toUtf8() != QByteArrayView(item.data(), qsizetype(item.size()))
        || tavren::checkXml(text, tavren::maxConvertibleDepth).result
            != tavren::XmlCheck::WellFormed)
        return result;
    result.checked = true;
    const std::string_view name = rootName(item);

    std::string copy(item);
    tavren::QtJsonItemTranslator translator(listed);
    tavren::QtJsonWriting inOneStep = tavren::QtJsonWriting::Unsure;
    std::string oneStep;
    try {
        inOneStep = translator.translate(
            copy.data(), copy.size(), name, ancestors, tavren::maxJsonTextSize);
        oneStep = translator.written();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    result.written = inOneStep == tavren::QtJsonWriting::Written;

    copy.assign(item);
    tavren::QtJsonWriting inTwoSteps = tavren::QtJsonWriting::Unsure;
    std::string twoSteps;
    try {
        const std::string json = tavren::translateDocument(copy.data());
        inTwoSteps
            = tavren::writeQtJsonItemUnder(json, std::string(name), ancestors, twoSteps, listed);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    const bool writtenInTwoSteps = inTwoSteps == tavren::QtJsonWriting::Written;
    if (result.written != writtenInTwoSteps)
        result.disagreement = std::string("in one step: ") + (result.written ? oneStep : "none")
            + "\nin two steps: " + (writtenInTwoSteps ? twoSteps : "none");
    else if (result.written && oneStep != twoSteps)
        result.disagreement = "in one step: " + oneStep + "\nin two steps: " + twoSteps;
    return result;
}
