// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds a plan, which is outside input, edited at random, against what a part may print: the plan
// that --plan writes for one of a few small documents, its fields then changed by the fuzzer's
// bytes (numbers set, grown and shrunk, arrays cut, grown and shuffled, values copied between
// parts, strings and booleans changed, a boundary between parts moved), read back and run as
// --part runs it (readPlanJson, then runPart). Whatever the plan holds, the part exits 0, 1 or
// 2, does not crash or run long, and prints only lines of the items that begin in its span, in
// their order: those that the document's items, each in a part of its own, print.
//
// The first byte picks the document and the number of parts; the second the part run and
// whether the edited plan gets the fingerprints of the bytes it now points at, so that the
// edits reach the reading rather than stop at the fingerprint (its spans only moved to item
// starts then, since a plan whose part begins inside a comment may rightly read an item there).
// Each edit after them takes three bytes: what to do, where, and with what.
#include "input_file.h"

#include "captured_lines.h"
#include "parts/part_plan.h"
#include "parts/part_run.h"
#include "parts/plan_fingerprint.h"
#include "parts/plan_json.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct Document {
    QByteArray bytes;
    int depth;
};

// Small documents that --plan cuts, and one that it does not.
const std::vector<Document>& documents()
{
    static const std::vector<Document> all {
        { "<r>\n<a>1</a>\n<a x=\"2\">2</a>\n<b>3</b>\n<a/>\n<a>5</a>\n</r>\n", 2 },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r [<!ENTITY e \"t\">]>\n"
          "<r><g k=\"v\"><a>&e;</a><a>2</a></g><g><a>3</a><!-- <a>no</a> --><a>4</a></g></r>",
            3 },
        { "\xEF\xBB\xBF<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:a>1</p:a><a>\xC3\xA9</a>"
          "<![CDATA[<a>no</a>]]><a>3</a><?pi <a>?><a>4</a></p:r>",
            2 },
        { "<r>\r\n<a>1</a>\r\n<a>2</c>\r\n<a>3</a>\r\n<a>&#1;</a>\r\n<a>6</a>\r\n</r>", 2 },
        { "<r><a>1</a><a>2</a><a>3</a></r>trailing", 2 },
        { "<!DOCTYPE r [<!ENTITY e \"<a/>\">]><r><a>1</a>&e;<a>2</a></r>", 2 },
    };
    return all;
}

constexpr int threads = 2;

RunOptions threaded()
{
    RunOptions options;
    options.threads = threads;
    return options;
}

constexpr int mostParts = 8;

// The lines of each item of a document, by where the item begins: each item in a part of its own,
// which fuzz_parts holds to the whole run.
using ItemLines = std::multimap<qint64, QByteArray>;

std::vector<qint64> everyByte(qint64 size, int)
{
    std::vector<qint64> cuts;
    for (qint64 at = 1; at < size && qint64(cuts.size()) + 1 < maxPlannedParts; ++at)
        cuts.push_back(at);
    return cuts;
}

// Nothing where the document is not cut: then no plan but the whole document's is right.
std::optional<ItemLines> itemLines(const QString& path, const ItemSelection& selection)
{
    const Planned planned = planParts(path, selection, maxPlannedParts, { threads, everyByte });
    const PartPlan& plan = planned.plan;
    if (!planned.error.isEmpty() || !plan.cut)
        return std::nullopt;
    ItemLines lines;
    for (std::size_t part = 0; part < plan.parts.size(); ++part) {
        const CapturedRun run = withCapturedLines([&](LineOutput& output) {
            return runPart({ path, plan, int(part + 1) }, selection, output, threaded());
        });
        for (const QByteArray& line : run.lines.split('\n')) {
            if (!line.isEmpty())
                lines.emplace(plan.parts[part].begin, line);
        }
    }
    return lines;
}

// The same for the selection, once for each document.
const std::optional<ItemLines>& cachedItemLines(
    std::size_t document, const QString& path, const ItemSelection& selection)
{
    static std::map<std::pair<std::size_t, QString>, std::optional<ItemLines>> cache;
    const auto key = std::make_pair(document, selection.where());
    auto found = cache.find(key);
    if (found == cache.end())
        found = cache.emplace(key, itemLines(path, selection)).first;
    return found->second;
}

// The lines of the document's elements at every depth that a plan cuts at, as items: a plan
// whose frame holds more start tags than are open has deeper elements read as items.
ItemLines elementLines(std::size_t document, const QString& path)
{
    ItemLines all;
    for (int depth = 2; depth <= 6; ++depth) {
        if (const std::optional<ItemLines>& lines
            = cachedItemLines(document, path, ItemSelection::atDepth(depth)))
            all.insert(lines->begin(), lines->end());
    }
    return all;
}

// The leaves and arrays of a JSON value, by their paths: member names and indices.
using Path = std::vector<QJsonValue>;

void collect(const QJsonValue& value, Path& at, std::vector<Path>& found)
{
    found.push_back(at);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            at.push_back(member.key());
            collect(member.value(), at, found);
            at.pop_back();
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            at.push_back(double(i));
            collect(array[i], at, found);
            at.pop_back();
        }
    }
}

QJsonValue valueAt(const QJsonValue& within, const Path& path, std::size_t step = 0)
{
    if (step == path.size())
        return within;
    if (path[step].isString())
        return valueAt(within.toObject().value(path[step].toString()), path, step + 1);
    return valueAt(within.toArray().at(qsizetype(path[step].toDouble())), path, step + 1);
}

QJsonValue replaced(
    const QJsonValue& within, const Path& path, const QJsonValue& value, std::size_t step = 0)
{
    if (step == path.size())
        return value;
    if (path[step].isString()) {
        QJsonObject object = within.toObject();
        const QString key = path[step].toString();
        object[key] = replaced(object.value(key), path, value, step + 1);
        return object;
    }
    QJsonArray array = within.toArray();
    const qsizetype index = qsizetype(path[step].toDouble());
    if (index >= array.size()) // taken away by an edit before
        return within;
    array[index] = replaced(array[index], path, value, step + 1);
    return array;
}

// A number near `number`, or one of those that a plan's fields hold at their bounds and past.
double changedNumber(double number, std::uint8_t how, double size)
{
    switch (how % 12) {
    case 0:
        return number + 1 + how / 12;
    case 1:
        return number - 1 - how / 12;
    case 2:
        return number * 2;
    case 3:
        return size;
    case 4:
        return size + 1;
    case 5:
        return 0;
    case 6:
        return 1e15;
    case 7:
        return 9007199254740992.0;
    case 8:
        return -1;
    case 9:
        return 0.5;
    case 10:
        return 3;
    default:
        return double(how);
    }
}

QJsonValue changedString(const QJsonValue& value, std::uint8_t how)
{
    static const char* const strings[] = { "r", "a", "g", "p:r", "", "x y", "</r>", "65", "2", "3",
        "/r/*", "/r/a", "//a", "/r/b", "0123456789abcdef", "0000000000000000" };
    if (how % 2 == 0)
        return QString::fromLatin1(strings[(how / 2) % std::size(strings)]);
    QString text = value.toString();
    text.insert(text.isEmpty() ? 0 : (how / 2) % text.size(), QLatin1Char("0a/<:"[(how / 2) % 5]));
    return text;
}

struct Edits {
    QJsonObject plan;
    bool moved = false; // a part's bytes
};

// One edit of `plan` by three of the fuzzer's bytes.
void edit(Edits& edits, std::uint8_t what, std::uint8_t where, std::uint8_t with, double size)
{
    std::vector<Path> paths;
    Path at;
    collect(edits.plan, at, paths);
    const Path path = paths[where % paths.size()];
    const QJsonValue value = valueAt(edits.plan, path);
    QJsonValue made = value;
    switch (what % 8) {
    case 0: // a leaf changed as its kind allows
        if (value.isDouble())
            made = changedNumber(value.toDouble(), with, size);
        else if (value.isString())
            made = changedString(value, with);
        else if (value.isBool())
            made = !value.toBool();
        else if (value.isArray())
            made = QJsonArray();
        break;
    case 1: { // an array cut short
        QJsonArray array = value.toArray();
        while (array.size() > qsizetype(with % 4) && !array.isEmpty())
            array.removeLast();
        made = array;
        break;
    }
    case 2: { // an element repeated, many times over
        QJsonArray array = value.toArray();
        if (!array.isEmpty()) {
            const QJsonValue repeated = array[with % array.size()];
            for (int i = 0; i < 1 + (with % 4) * 40; ++i)
                array.append(repeated);
        }
        made = array;
        break;
    }
    case 3: { // two elements swapped
        QJsonArray array = value.toArray();
        if (array.size() > 1) {
            const qsizetype i = with % array.size();
            const qsizetype j = (with / 16) % array.size();
            const QJsonValue kept = array[i];
            array[i] = array[j];
            array[j] = kept;
        }
        made = array;
        break;
    }
    case 4: { // a member or element taken away
        if (path.empty())
            break;
        const Path parent(path.begin(), path.end() - 1);
        QJsonValue container = valueAt(edits.plan, parent);
        if (container.isObject()) {
            QJsonObject object = container.toObject();
            object.remove(path.back().toString());
            container = object;
        } else {
            QJsonArray array = container.toArray();
            array.removeAt(qsizetype(path.back().toDouble()));
            container = array;
        }
        edits.plan = replaced(edits.plan, parent, container).toObject();
        return;
    }
    case 5: { // a field of one part put in another's place
        const QJsonArray parts = edits.plan.value(QStringLiteral("parts")).toArray();
        if (parts.size() < 2)
            break;
        static const char* const fields[]
            = { "ancestors", "open_at_end", "fingerprint", "line", "column", "bytes" };
        const QString field = QLatin1String(fields[where % std::size(fields)]);
        const qsizetype from = with % parts.size();
        const qsizetype to = (with / 16) % parts.size();
        const Path target { QStringLiteral("parts"), double(to), field };
        edits.plan = replaced(edits.plan, target, parts[from].toObject().value(field)).toObject();
        edits.moved = edits.moved || field == QLatin1String("bytes");
        return;
    }
    case 6: { // the boundary between two parts moved, the parts still tiling the file
        const QJsonArray parts = edits.plan.value(QStringLiteral("parts")).toArray();
        if (parts.size() < 2)
            break;
        const qsizetype after = where % (parts.size() - 1);
        const QJsonArray first = parts[after].toObject().value(QStringLiteral("bytes")).toArray();
        const QJsonArray second
            = parts[after + 1].toObject().value(QStringLiteral("bytes")).toArray();
        const double begin = first.at(0).toDouble();
        const double end = second.at(1).toDouble();
        const double boundary = begin + double(with) * (end - begin) / 255.0;
        const double moved = std::floor(boundary);
        edits.plan = replaced(edits.plan,
            { QStringLiteral("parts"), double(after), QStringLiteral("bytes"), 1.0 }, moved)
                         .toObject();
        edits.plan = replaced(edits.plan,
            { QStringLiteral("parts"), double(after + 1), QStringLiteral("bytes"), 0.0 }, moved)
                         .toObject();
        edits.moved = true;
        return;
    }
    default: { // a number grown past any bound
        if (value.isDouble())
            made = value.toDouble() * 1e6 + with;
        break;
    }
    }
    if (path.size() > 1 && path[path.size() - 2].toString() == QLatin1String("bytes"))
        edits.moved = true;
    if (!path.empty() && path.back().toString() == QLatin1String("bytes"))
        edits.moved = true;
    edits.plan = replaced(edits.plan, path, made).toObject();
}

QList<QByteArray> linesOf(const QByteArray& lines)
{
    QList<QByteArray> split = lines.split('\n');
    split.removeAll(QByteArray());
    return split;
}

// Whether `lines` are some of `allowed`'s, each once, in their order.
bool inOrderAmong(const QList<QByteArray>& lines, const QList<QByteArray>& allowed)
{
    qsizetype next = 0;
    for (const QByteArray& line : lines) {
        while (next < allowed.size() && allowed[next] != line)
            ++next;
        if (next == allowed.size())
            return false;
        ++next;
    }
    return true;
}

// Whether `lines` are some of `allowed`'s, each once, in any order.
bool among(const QList<QByteArray>& lines, QList<QByteArray> allowed)
{
    for (const QByteArray& line : lines) {
        if (!allowed.removeOne(line))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::vector<Document>& all = documents();
    const Document& document = all[data[0] % all.size()];
    const int parts = 1 + (data[0] / all.size()) % mostParts;
    const InputFile input("fuzz_plan", document.bytes);
    const QString& path = input.path();

    WrittenPlan made { PartPlan(), QStringLiteral("item-depth"), QString::number(document.depth),
        {}, ItemSelection::atDepth(document.depth) };
    Planned planned = planParts(path, *made.selection, parts, { threads, evenCuts });
    if (!planned.error.isEmpty())
        input.fail();
    made.plan = std::move(planned.plan);
    QString error;
    Edits edits { QJsonDocument::fromJson(planJson(made)).object() };
    for (std::size_t at = 2; at + 3 <= size; at += 3)
        edit(edits, data[at], data[at + 1], data[at + 2], double(document.bytes.size()));
    QByteArray json = QJsonDocument(edits.plan).toJson(QJsonDocument::Compact);

    std::optional<WrittenPlan> read = readPlanJson(json, error);
    if (!read) {
        // Refused as --part refuses it, with a message and exit status 2.
        if (error.isEmpty())
            input.fail();
        return 0;
    }
    const ItemSelection selection = *read->selection;
    const std::size_t documentIndex = data[0] % all.size();
    const std::optional<ItemLines>& items = cachedItemLines(documentIndex, path, selection);
    // Fingerprints made again, where the spans begin where items do, as a plan's own do: the
    // frame may then hold any of the document's start tags.
    bool resealed = false;
    if ((data[1] & 0x80) != 0) {
        bool truthful = !edits.moved;
        if (!truthful && items && read->plan.cut) {
            std::vector<qint64> cuts;
            for (std::size_t i = 1; i < read->plan.parts.size(); ++i)
                cuts.push_back(read->plan.parts[i].begin);
            const Planned replanned = planParts(path, selection, int(read->plan.parts.size()),
                { threads, [&](qint64, int) { return cuts; } });
            const PartPlan& planned = replanned.plan;
            truthful = replanned.error.isEmpty() && planned.parts.size() == read->plan.parts.size();
            for (std::size_t i = 0; truthful && i < planned.parts.size(); ++i)
                truthful = planned.parts[i].begin == read->plan.parts[i].begin;
        }
        if (truthful) {
            const std::string_view bytes(
                document.bytes.constData(), std::size_t(document.bytes.size()));
            for (PlannedPart& part : read->plan.parts)
                part.fingerprint = partFingerprint(bytes, read->plan, part);
            json = planJson(*read);
            read = readPlanJson(json, error);
            if (!read)
                input.fail(); // what was read back must read back again
            resealed = true;
        }
    }
    const int number = 1 + (data[1] & 0x7F) % int(read->plan.parts.size());
    const PlannedPart& part = read->plan.parts[std::size_t(number - 1)];
    const CapturedRun run = withCapturedLines([&](LineOutput& output) {
        return runPart({ path, read->plan, number }, selection, output, threaded());
    });
    const int status = run.outcome.status;
    if (status != Converted && status != NotConverted && status != CannotRun) {
        std::fprintf(stderr, "part %d exits %d\n", number, status);
        input.fail();
    }
    if (status != Converted && run.outcome.error.isEmpty()) {
        std::fprintf(stderr, "part %d exits %d without a message\n", number, status);
        input.fail();
    }
    // The lines that the part may print: those of the items that begin in its span, in order,
    // or where the frame was made again, of any elements that begin there; where the document is
    // not cut, the whole run's.
    const QList<QByteArray> lines = linesOf(run.lines);
    bool fine = true;
    if (items) {
        const ItemLines elements = resealed ? elementLines(documentIndex, path) : *items;
        QList<QByteArray> allowed;
        for (auto item = elements.lower_bound(part.begin);
             item != elements.end() && item->first < part.end; ++item)
            allowed.append(item->second);
        fine = resealed ? among(lines, allowed) : inOrderAmong(lines, allowed);
    } else {
        const CapturedRun whole = withCapturedLines([&](LineOutput& output) {
            return runItems({ path, std::nullopt }, selection, output, threaded());
        });
        fine = inOrderAmong(lines, linesOf(whole.lines));
    }
    if (!fine) {
        std::fprintf(stderr,
            "part %d of bytes [%lld, %lld) printed lines of no item of its own:\n%s\nplan: %s\n",
            number, static_cast<long long>(part.begin), static_cast<long long>(part.end),
            run.lines.constData(), json.constData());
        input.fail();
    }
    return 0;
}
