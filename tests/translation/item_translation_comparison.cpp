// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "item_translation_comparison.h"

#include <qt_json_item_translator.h>
#include <translation.h>
#include <xml_check.h>

#include <exception>
#include <new>

namespace {

// The element's name: from after its '<' to the first byte that ends a name.
std::string_view rootName(std::string_view item)
{
    // The search starts at 1 to pass over the '<', so the end found counts it too: for "<item/>"
    // it is 5, and the name is the 4 bytes from 1. Where no byte ends the name, the rest of the
    // item is taken.
    const std::size_t end = item.find_first_of(" \t\r\n/>", 1);
    return item.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// Whether the command would take `item` as an item: it begins with its start tag, and Qt's
// reader checked it.
bool checkedItem(std::string_view item)
{
    // The size is tested first because the second byte is read. That byte turns away declarations,
    // instructions, comments and CDATA sections, none of which is a start tag.
    if (item.size() < 2 || item[0] != '<' || item[1] == '?' || item[1] == '!')
        return false;
    const QString text = QString::fromUtf8(item.data(), qsizetype(item.size()));
    // Bytes that are not valid UTF-8 become U+FFFD in the QString and do not come back the same,
    // so such an item is refused before the XML check.
    return text.toUtf8() == QByteArrayView(item.data(), qsizetype(item.size()))
        && tavren::checkXml(text, tavren::maxConvertibleDepth).result
        == tavren::XmlCheck::WellFormed;
}

// Runs `write` on a copy of the item, which it overwrites; a parser's refusal writes nothing.
template <typename Write> bool writtenFromCopy(std::string_view item, Write write)
{
    // Each call makes its own copy, so the second route starts from the item as given and not from
    // what the first left behind.
    std::string copy(item);
    try {
        // Caught apart, and first, because std::bad_alloc is itself a std::exception: running out
        // of memory must not pass for a refusal of the item.
        return write(copy.data(), copy.size()) == tavren::QtJsonWriting::Written;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// Needs result.written set by the one-step route. A line from one route alone is a disagreement,
// as are two different lines; where neither wrote, the texts are not compared and the disagreement
// stays empty.
void compare(ItemTranslations& result, const std::string& oneStep, bool writtenInTwoSteps,
    const std::string& twoSteps)
{
    if (result.written != writtenInTwoSteps)
        result.disagreement = std::string("in one step: ") + (result.written ? oneStep : "none")
            + "\nin two steps: " + (writtenInTwoSteps ? twoSteps : "none");
    else if (result.written && oneStep != twoSteps)
        result.disagreement = "in one step: " + oneStep + "\nin two steps: " + twoSteps;
}

} // namespace

ItemTranslations compareItemTranslations(
    std::string_view item, int ancestors, const tavren::ListedNames* listed)
{
    ItemTranslations result;
    result.checked = checkedItem(item);
    if (!result.checked)
        return result;
    // Views the caller's item and not a copy, so it stays valid while the translation overwrites
    // its own text.
    const std::string_view name = rootName(item);
    tavren::QtJsonItemTranslator translator(listed);
    std::string oneStep;
    result.written = writtenFromCopy(item, [&](char* text, std::size_t size) {
        const tavren::QtJsonWriting written
            = translator.translate(text, size, name, ancestors, tavren::maxJsonTextSize);
        // Taken whatever the result, since compare looks at it only where the result was Written.
        oneStep = translator.written();
        return written;
    });
    std::string twoSteps;
    // The size goes unused: the translation gets only the pointer, and the copy's data ends with a
    // NUL as that of any std::string. An exception from either step counts as not written.
    const bool writtenInTwoSteps = writtenFromCopy(item, [&](char* text, std::size_t) {
        return tavren::writeQtJsonItemUnder(
            tavren::translateDocument(text), std::string(name), ancestors, twoSteps, listed);
    });
    compare(result, oneStep, writtenInTwoSteps, twoSteps);
    return result;
}

ItemTranslations compareDocumentTranslations(
    std::string_view item, tavren::JsonLayout layout, const tavren::ListedNames* listed)
{
    ItemTranslations result;
    result.checked = checkedItem(item);
    // Returns with `written` false and no disagreement, so a caller must look at `checked` to tell
    // this from two routes that agree.
    if (!result.checked)
        return result;
    tavren::QtJsonItemTranslator translator(listed);
    std::string oneStep;
    result.written = writtenFromCopy(item, [&](char* text, std::size_t size) {
        const tavren::QtJsonWriting written
            = translator.translateDocument(text, size, tavren::maxJsonTextSize, layout);
        oneStep = translator.written();
        // An indented document ends with a line break.
        if (layout == tavren::JsonLayout::Indented)
            oneStep += '\n';
        return written;
    });
    std::string twoSteps;
    const bool writtenInTwoSteps = writtenFromCopy(item, [&](char* text, std::size_t) {
        return tavren::writeQtJsonDocument(
            tavren::translateDocument(text), layout, twoSteps, listed);
    });
    compare(result, oneStep, writtenInTwoSteps, twoSteps);
    return result;
}
