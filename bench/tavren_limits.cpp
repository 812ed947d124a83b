// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Makes one hostile or large input, makes one call on it, and prints one tab-separated line:
// what the input is, its size, the call's time, its result and the most memory the process
// held during the call (the input, held as a QString of two bytes a character, included). One
// call per process keeps each peak the call's own. scripts/limits runs it for every input and
// both calls.
//
//   build/bench/tavren_limits INPUT verify|parse [RECORD_BYTES]

#include "tavren.h"

#include "name_sets.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <rapidxml/rapidxml.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int attributeCount = 50000;
constexpr int entityLength = 4000;
constexpr int entityReferences = 600000;

struct Input {
    std::string description;
    std::string utf8;
};

// 131072 as "131,072".
std::string grouped(std::size_t number)
{
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string manyAttributes()
{
    std::string xml = "<e";
    for (int i = 0; i < attributeCount; ++i)
        xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + '"';
    return xml + "/>";
}

std::string entityReferencedOften()
{
    std::string xml = "<!DOCTYPE r [<!ENTITY e \"" + std::string(entityLength, 'x') + "\">]><r>";
    for (int i = 0; i < entityReferences; ++i)
        xml += "&e;";
    return xml + "</r>";
}

std::string nameOfLength(std::size_t length)
{
    const std::string name(length, 'n');
    return "<r><" + name + ">x</" + name + "></r>";
}

std::string records(std::size_t bytes)
{
    std::string xml = "<records>";
    xml.reserve(bytes + 256);
    for (std::size_t i = 0; xml.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        xml += "<record id=\"" + n + "\"><name>Record " + n + "</name><value>" + n
            + "</value><note>An ordinary line of text.</note></record>\n";
    }
    return xml + "</records>";
}

bool makeInput(const std::string& name, std::size_t recordBytes, Input& input)
{
    if (name == "attributes") {
        input = { grouped(attributeCount) + " attributes on one element", manyAttributes() };
    } else if (name == "entity") {
        input = { "an entity of " + grouped(entityLength) + " characters referenced "
                + grouped(entityReferences) + " times",
            entityReferencedOften() };
    } else if (name == "name-4096" || name == "name-4097") {
        const std::size_t length = name == "name-4096" ? 4096 : 4097;
        input = { "an element name of " + grouped(length) + " characters", nameOfLength(length) };
    } else if (name == "colliding-names" || name == "random-names") {
        const std::vector<std::string> names = name == "colliding-names"
            ? names::fnvCollidingNames(names::collidingCount)
            : names::randomNames(names::collidingCount, names::collidingLength);
        input = { grouped(names::collidingCount) + " sibling names of "
                + std::to_string(names::collidingLength) + " characters, "
                + (name == "colliding-names" ? "one FNV-1a hash" : "random"),
            names::childrenNamed(names) };
    } else if (name == "records") {
        input = { "ordinary records", records(recordBytes) };
    } else {
        return false;
    }
    return true;
}

std::string megabytes(double bytes)
{
    char text[32];
    if (bytes >= 1e9)
        std::snprintf(text, sizeof text, "%.2f GB", bytes / 1e9);
    else if (bytes >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f KB", bytes / 1e3);
    return text;
}

// Starts the process's peak resident memory afresh from what it holds now, so that the making
// of the input, which briefly holds it twice, is no part of the peak.
void forgetPeak()
{
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (file) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

double peakResidentBytes()
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    char line[256];
    double kilobytes = 0;
    while (file && std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kilobytes = std::strtod(line + 6, nullptr);
    }
    if (file)
        std::fclose(file);
    return kilobytes * 1024;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string call = argc > 2 ? argv[2] : "";
    const std::size_t recordBytes
        = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : std::size_t(1) << 30;
    Input input;
    if (argc < 3 || (call != "verify" && call != "parse")
        || !makeInput(argv[1], recordBytes, input)) {
        std::fprintf(stderr,
            "usage: tavren_limits attributes|entity|name-4096|name-4097|colliding-names|"
            "random-names|records verify|parse [RECORD_BYTES]\n");
        return 2;
    }
    const double size = double(input.utf8.size());
    QString text = QString::fromStdString(input.utf8);
    std::string().swap(input.utf8);

    forgetPeak();
    Tavren tavren;
    std::string result;
    QVariant tree; // kept until the clock has stopped: its release is no part of the call
    const auto start = std::chrono::steady_clock::now();
    if (call == "verify") {
        result = tavren.verify(text) ? "true" : "false";
    } else {
        try {
            tree = tavren.parse(text);
            result = tree.isValid() ? "a tree" : "invalid";
        } catch (const rapidxml::parse_error& error) {
            result = std::string("parse_error: ") + error.what();
        }
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%s\t%s\t%.2f s\t%s\t%s\n", input.description.c_str(), megabytes(size).c_str(),
        seconds, result.c_str(), megabytes(peakResidentBytes()).c_str());
    return 0;
}
