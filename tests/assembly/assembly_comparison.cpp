// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "assembly_comparison.h"

#include <checked_translation.h>
#include <qt_json_assembly.h>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// How much of the two texts a disagreement shows before the first difference.
constexpr std::size_t contextSize = 200;

const tavren::JsonLayout layouts[] = { tavren::JsonLayout::Compact, tavren::JsonLayout::Indented };

// Children a buffer in the assemblies compared, 0 for the whole list at once: one, so that each
// name's list spans buffers, and a few, so that a buffer holds several names.
const qsizetype assembledBlockSizes[] = { 0, 1, 3 };

std::string outcome(tavren::QtJsonWriting result, std::string written)
{
    switch (result) {
    case tavren::QtJsonWriting::Written:
        return written;
    case tavren::QtJsonWriting::TooDeep:
        return "(too deep)";
    case tavren::QtJsonWriting::Unsure:
        break;
    }
    return "(unsure)";
}

std::string raised(const std::exception& error)
{
    return std::string("(raises: ") + error.what() + ')';
}

// The translation of a child in its wrapping, which must be well-formed on its own too.
std::string translatedPart(const QString& text)
{
    const tavren::XmlCheck check = tavren::checkXml(text, tavren::maxConvertibleDepth);
    if (check.result != tavren::XmlCheck::WellFormed)
        return std::string();
    return tavren::translateCheckedXml(text, check);
}

struct TranslatedParts {
    std::string skeleton;
    std::vector<std::string> children;
    std::string failure; // why the parts have no translation, when they have none
};

// The skeleton is translated as the whole text is, whose prolog it shares: Qt's reader may not
// take it, for a child's empty stand-in lacks the namespace declarations that the child made
// for its own name.
TranslatedParts translatedParts(const RootChildren& parts, const tavren::XmlCheck& check)
{
    TranslatedParts translated;
    try {
        translated.skeleton = tavren::translateCheckedXml(parts.skeleton, check);
        for (const QString& child : parts.children) {
            translated.children.push_back(
                translatedPart(parts.wrappingStart + child + parts.wrappingEnd));
            if (translated.children.back().empty() && translated.failure.empty())
                translated.failure = "(child not well-formed)";
        }
    } catch (const std::exception& error) {
        translated.failure = raised(error);
    }
    return translated;
}

std::string assembled(
    const RootChildren& parts, const TranslatedParts& translated, tavren::JsonLayout layout)
{
    if (!translated.failure.empty())
        return translated.failure;
    std::vector<tavren::WrittenChild> children;
    const std::string root = parts.rootName.toStdString();
    for (qsizetype i = 0; i < parts.children.size(); ++i) {
        tavren::WrittenChild child { parts.names.at(i).toStdString(), std::string(), 0 };
        const tavren::QtJsonWriting result
            = tavren::writeQtJsonValue(translated.children[std::size_t(i)], { root, child.name },
                layout, child.value, child.depth);
        if (result != tavren::QtJsonWriting::Written)
            return outcome(result, std::string());
        children.push_back(std::move(child));
    }
    std::string written;
    const tavren::QtJsonWriting result
        = tavren::assembleQtJsonDocument(translated.skeleton, children, layout, written);
    for (const tavren::WrittenChild& child : children) {
        if (result == tavren::QtJsonWriting::Written && !child.value.empty())
            return "(a child's value kept)";
    }
    return outcome(result, std::move(written));
}

// The same with the values gathered `perBlock` children to a buffer, as the batches of the
// command gather them, and the pieces written last first, as threads may write them.
std::string assembledInBlocks(const RootChildren& parts, const TranslatedParts& translated,
    tavren::JsonLayout layout, qsizetype perBlock)
{
    if (!translated.failure.empty())
        return translated.failure;
    tavren::QtJsonAssembly assembly(layout);
    tavren::WrittenChildren block;
    const std::string root = parts.rootName.toStdString();
    std::string value;
    for (qsizetype i = 0; i < parts.children.size(); ++i) {
        const std::string name = parts.names.at(i).toStdString();
        int depth = 0;
        const tavren::QtJsonWriting result = tavren::writeQtJsonValue(
            translated.children[std::size_t(i)], { root, name }, layout, value, depth);
        if (result != tavren::QtJsonWriting::Written)
            return outcome(result, std::string());
        block.add(name, value, depth, 0);
        if (block.count() == std::size_t(perBlock)) {
            assembly.add(std::move(block));
            block = tavren::WrittenChildren();
        }
    }
    assembly.add(std::move(block));
    const tavren::QtJsonWriting result = assembly.plan(translated.skeleton);
    if (result != tavren::QtJsonWriting::Written)
        return outcome(result, std::string());
    std::string written(assembly.size(), '\0');
    for (std::size_t piece = assembly.pieces(); piece-- > 0;)
        assembly.write(piece, written.data());
    return written;
}

} // namespace

std::string writtenWhole(
    const QString& text, const tavren::XmlCheck& check, tavren::JsonLayout layout)
{
    try {
        const std::string json = tavren::translateCheckedXml(text, check);
        std::string written;
        const tavren::QtJsonWriting result = tavren::writeQtJsonDocument(json, layout, written);
        return outcome(result, std::move(written));
    } catch (const std::exception& error) {
        return raised(error);
    }
}

QString assemblyDisagreement(
    const QString& text, const tavren::XmlCheck& check, const RootChildren& parts)
{
    const TranslatedParts translated = translatedParts(parts, check);
    for (const tavren::JsonLayout layout : layouts) {
        const std::string whole = writtenWhole(text, check, layout);
        for (const qsizetype perBlock : assembledBlockSizes) {
            const std::string fromParts = perBlock == 0
                ? assembled(parts, translated, layout)
                : assembledInBlocks(parts, translated, layout, perBlock);
            if (whole != fromParts) {
                // From a little before the first byte that differs.
                const auto same
                    = std::mismatch(whole.begin(), whole.end(), fromParts.begin(), fromParts.end());
                const std::size_t differs = std::size_t(same.first - whole.begin());
                const std::size_t from = differs > contextSize ? differs - contextSize : 0;
                return QStringLiteral(
                    "%1 layout, %2 children a buffer, from byte %3:\nwhole:     %4\nassembled: %5")
                    .arg(layout == tavren::JsonLayout::Compact ? QStringLiteral("compact")
                                                               : QStringLiteral("indented"),
                        perBlock == 0 ? QStringLiteral("all") : QString::number(perBlock),
                        QString::number(from),
                        QString::fromStdString(whole.substr(from, 2 * contextSize)),
                        QString::fromStdString(fromParts.substr(from, 2 * contextSize)));
            }
        }
    }
    return QString();
}
