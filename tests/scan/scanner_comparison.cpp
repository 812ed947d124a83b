// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "scanner_comparison.h"

#include "reading/xml_declaration.h"
#include "reading/xml_decoding.h"

#include <QtCore/QXmlStreamReader>

#include <map>
#include <optional>

namespace {

// Stands for an offset that cannot be told; as the largest std::size_t it equals no real position
// in a text.
constexpr std::size_t npos = std::size_t(-1);

// Checks the scanner's reports as they arrive and stores the items in the result. Spans must
// follow one another without gap or overlap, and every item must look like an element under
// ancestors in order. It holds references only, so the scanner, text and result must outlive it.
class Recorder : public ScanSink {
public:
    Recorder(const MarkupScanner& scanner, const QByteArray& text, ScanResult& result)
        : scanner_(scanner)
        , text_(text)
        , result_(result)
    {
    }

    void outside(std::size_t begin, std::size_t end) override
    {
        ++reports;
        takeSpan(begin, end, "outside");
    }

    void item(std::size_t begin, std::size_t end, std::string_view name) override
    {
        ++reports;
        // The checks below index the text at `begin` and `end - 1`, which only a span that has
        // passed is sure to hold.
        if (!takeSpan(begin, end, "item"))
            return;
        const QByteArray written(name.data(), qsizetype(name.size()));
        // For "<b>x</b>" at [5, 13), byte 5 must be '<', byte 12 '>' and the name "b" must stand
        // at byte 6.
        if (text_[qsizetype(begin)] != '<' || text_[qsizetype(end - 1)] != '>'
            || text_.mid(qsizetype(begin) + 1, written.size()) != written)
            return fail(QStringLiteral("item [%1, %2) named %3 is not an element")
                            .arg(begin)
                            .arg(end)
                            .arg(QString::fromUtf8(written)));
        FoundItem found { begin, end, written, {} };
        std::size_t last = 0;
        // Ancestors come outermost first, and each start tag must end before the next begins. In
        // "<s><b>" the tag of s is [0, 3), which may touch the item at 3 but not pass it.
        for (const OpenElement& ancestor : scanner_.ancestors()) {
            if (ancestor.begin < last || ancestor.tagEnd > begin
                || ancestor.begin >= ancestor.tagEnd)
                return fail(QStringLiteral("ancestor at %1 out of order for item at %2")
                                .arg(ancestor.begin)
                                .arg(begin));
            last = ancestor.tagEnd;
            found.ancestorBegins.push_back(ancestor.begin);
        }
        // emplace keeps the list first seen with an ancestry number. A later item with the same
        // number must have the same ancestors, or the number would not identify them.
        const auto [seen, isNew] = ancestries_.emplace(scanner_.ancestry(), found.ancestorBegins);
        if (!isNew && seen->second != found.ancestorBegins)
            return fail(
                QStringLiteral("item at %1 has the ancestry of other ancestors").arg(begin));
        result_.items.push_back(std::move(found));
    }

    // Accepts a span only where the last one ended, so the reports tile the text. With [0, 10)
    // covered, [12, 15) fails and leaves `covered` at 10.
    bool takeSpan(std::size_t begin, std::size_t end, const char* kind)
    {
        if (begin != covered || end <= begin || end > std::size_t(text_.size())) {
            fail(QStringLiteral("%1 [%2, %3) after [0, %4) of %5 bytes")
                     .arg(QLatin1String(kind))
                     .arg(begin)
                     .arg(end)
                     .arg(covered)
                     .arg(text_.size()));
            return false;
        }
        covered = end;
        return true;
    }

    void fail(const QString& fault)
    {
        // Only the first fault is kept, as later ones may merely follow from it.
        if (result_.fault.isEmpty())
            result_.fault = fault;
    }

    // The end of the text reported so far, which scanText holds against the scanner's own
    // position.
    std::size_t covered = 0;
    // Counts faulty reports too; scanText uses it to see that a scanner that has declined reports
    // nothing more.
    std::size_t reports = 0;

private:
    const MarkupScanner& scanner_;
    const QByteArray& text_;
    ScanResult& result_;
    std::map<std::uint64_t, std::vector<std::size_t>> ancestries_;
};

// The byte offset of each UTF-16 unit of `bytes` decoded as UTF-8, with one past the end, or
// nothing where the bytes are not UTF-8.
std::optional<std::vector<std::size_t>> unitOffsets(const QByteArray& bytes, std::size_t from)
{
    std::vector<std::size_t> offsets;
    const auto size = std::size_t(bytes.size());
    // Starting after a byte order mark gives the mark no unit, while the offsets still count from
    // the start of `bytes`.
    std::size_t at = from;
    while (at < size) {
        const auto lead = static_cast<unsigned char>(bytes[qsizetype(at)]);
        int length = 1;
        char32_t value = lead;
        // The masks keep the bits of the value that the lead byte carries. Bytes 0x80 to 0xC1 and
        // those above 0xF4 match no range and are refused by the last test, as they cannot begin a
        // character.
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0x80) {
            return std::nullopt;
        }
        // A character cut off by the end of the text is refused before its missing bytes are read.
        if (at + std::size_t(length) > size)
            return std::nullopt;
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[qsizetype(at) + i]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
            value = (value << 6) | (next & 0x3F);
        }
        // The least value that needs each length, indexed by that length, to refuse overlong
        // forms: E0 80 80 gives 0, below 0x800. Surrogates and values above 0x10FFFF are no
        // characters either.
        const char32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        offsets.push_back(at);
        // Such a character takes two UTF-16 units, and both map to its first byte. An "a", a
        // four-byte character and a "b" give 0, 1, 1, 5 and, with the end, 6.
        if (value >= 0x10000)
            offsets.push_back(at);
        at += std::size_t(length);
    }
    // Lets a token that ends with the text be given an offset too.
    offsets.push_back(size);
    return offsets;
}

// `doctypeEnd` stays 0 where the reader meets no DOCTYPE.
struct QtReading {
    std::vector<FoundItem> items;
    std::size_t doctypeEnd = 0;
};

// Qt's reading of `bytes` in bytes, or nothing where it finds the text ill-formed or where its
// offsets cannot be told in bytes (another encoding, bytes that are not UTF-8).
std::optional<QtReading> qtReading(const QByteArray& bytes, int depth)
{
    if (bytes.contains('\0') || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return std::nullopt;
    const std::size_t mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const std::string_view all(bytes.constData() + mark, std::size_t(bytes.size()) - mark);
    const QByteArray declared
        = readXmlDeclaration(QByteArrayView(all.data(), qsizetype(all.size()))).encoding;
    // XML without a declared encoding or a mark is read as UTF-8, so an empty name goes on; the
    // comparison ignores case.
    if (!declared.isEmpty() && declared.toUpper() != "UTF-8")
        return std::nullopt;
    const std::optional<std::vector<std::size_t>> offsets = unitOffsets(bytes, mark);
    if (!offsets)
        return std::nullopt;
    // Turns the reader's offsets, counted in UTF-16 units, into bytes. A unit outside the table
    // gives npos rather than a read past its end.
    const auto byteAt = [&](qint64 unit) {
        return unit >= 0 && std::size_t(unit) < offsets->size() ? (*offsets)[std::size_t(unit)]
                                                                : npos;
    };

    QtReading reading;
    QXmlStreamReader reader(bytes);
    int level = 0;
    std::vector<std::size_t> open;
    FoundItem pending {};
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // After readNext the offset stands behind the token just read, so this is the token's end.
        const std::size_t end = byteAt(reader.characterOffset());
        if (token == QXmlStreamReader::StartElement) {
            ++level;
            // Attribute values hold no '<', so the last one before the tag's end begins it.
            const qsizetype lessThan
                = end == npos || end == 0 ? -1 : bytes.lastIndexOf('<', qsizetype(end) - 1);
            const std::size_t begin = lessThan < 0 ? npos : std::size_t(lessThan);
            // The root is level 1. With depth 2, "<s><b>x</b></s>" puts s in `open` at 0, then b
            // becomes pending at 3 with a copy of `open`, and its end tag closes it as [3, 11).
            // Deeper elements change only `level`.
            if (level < depth)
                open.push_back(begin);
            else if (level == depth)
                pending = { begin, 0, reader.qualifiedName().toUtf8(), open };
        } else if (token == QXmlStreamReader::EndElement) {
            // Tested before `level` goes down, because the end tag belongs to the element at the
            // present level. Elements at one depth cannot nest, so a single pending item is
            // enough.
            if (level == depth) {
                pending.end = end;
                reading.items.push_back(pending);
            } else if (level < depth) {
                open.pop_back();
            }
            --level;
        } else if (token == QXmlStreamReader::DTD) {
            reading.doctypeEnd = end;
        }
    }
    // An error also ends the loop, so the items found before it are dropped here and the text is
    // left uncompared.
    if (reader.hasError())
        return std::nullopt;
    return reading;
}

QString described(const FoundItem& item)
{
    QStringList ancestors;
    for (std::size_t begin : item.ancestorBegins)
        ancestors << QString::number(begin);
    return QStringLiteral("%1 [%2, %3) in (%4)")
        .arg(QString::fromUtf8(item.name))
        .arg(item.begin)
        .arg(item.end)
        .arg(ancestors.join(QLatin1Char(' ')));
}

// Finds the first difference only. Running to the longer list makes a missing or extra item count:
// with two expected and three scanned, item 2, counted from 0, is "expected none".
QString itemsDiffer(const std::vector<FoundItem>& expected, const std::vector<FoundItem>& seen)
{
    for (std::size_t i = 0; i < std::max(expected.size(), seen.size()); ++i) {
        if (i >= expected.size() || i >= seen.size() || !(expected[i] == seen[i]))
            return QStringLiteral("item %1: expected %2, scanned %3")
                .arg(i)
                .arg(i < expected.size() ? described(expected[i]) : QStringLiteral("none"))
                .arg(i < seen.size() ? described(seen[i]) : QStringLiteral("none"));
    }
    return {};
}

const char* statusName(MarkupScanner::Status status)
{
    switch (status) {
    case MarkupScanner::Status::Going:
        return "going";
    case MarkupScanner::Status::Done:
        return "done";
    case MarkupScanner::Status::Declined:
        return "declined";
    case MarkupScanner::Status::NeedsMore:
        return "needs more";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

} // namespace

// Drives the scanner in calls of `step` bytes and checks it after each one. The items and most
// faults come through the recorder, which writes into the same result. Faults come back in
// `fault`, and then the other fields hold only what was found until that point.
ScanResult scanText(
    const QByteArray& bytes, int depth, std::size_t step, std::string_view soughtName)
{
    ScanResult result;
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    MarkupScanner scanner(text, depth, true, soughtName);
    Recorder recorder(scanner, bytes, result);
    // Each call reads at least one construct, so more calls than bytes means it stopped moving.
    for (std::size_t calls = 0; calls <= text.size() + 1; ++calls) {
        const std::size_t before = scanner.position();
        result.status = scanner.scan(step, recorder);
        // Looked at before the status, so a bad report counts even in the call that finishes or
        // declines.
        if (!result.fault.isEmpty())
            return result;
        if (result.status == MarkupScanner::Status::Declined) {
            const std::size_t reports = recorder.reports;
            // Declining must be final: another call has to decline again and report nothing.
            if (scanner.scan(step, recorder) != MarkupScanner::Status::Declined
                || recorder.reports != reports)
                result.fault = QStringLiteral("declined, then scanned on");
            return result;
        }
        // A call must move at least `step` bytes, with 0 taken as 1, or to the end of the text:
        // from 95 of 100 in steps of 10, 5 are enough.
        const std::size_t wanted = std::min(step == 0 ? 1 : step, text.size() - before);
        // It may go further than asked, but not beyond the text, and all it has passed must have
        // been reported.
        if (scanner.position() < before + wanted || scanner.position() > text.size()
            || recorder.covered != scanner.position()) {
            result.fault = QStringLiteral("a call from %1 stopped at %2 with [0, %3) reported")
                               .arg(before)
                               .arg(scanner.position())
                               .arg(recorder.covered);
            return result;
        }
        if (result.status == MarkupScanner::Status::Done) {
            // The DOCTYPE is a view into `text`, so the distance between the pointers is its
            // begin: 20 bytes at 10 end at 30.
            if (!scanner.doctype().empty())
                result.doctypeEnd = std::size_t(scanner.doctype().data() - text.data())
                    + scanner.doctype().size();
            return result;
        }
    }
    result.fault = QStringLiteral("never done");
    return result;
}

// Scans once for each step and holds every result against that of the first, since the step must
// not change what is found. Only then is the first result compared with Qt's reading. With no
// steps nothing is scanned and nothing differs.
QString scannerDisagreement(
    const QByteArray& bytes, int depth, const std::vector<std::size_t>& steps)
{
    std::optional<ScanResult> first;
    for (std::size_t step : steps) {
        ScanResult result = scanText(bytes, depth, step);
        if (!result.fault.isEmpty())
            return QStringLiteral("in steps of %1: %2").arg(step).arg(result.fault);
        if (!first) {
            first = std::move(result);
            continue;
        }
        if (result.status != first->status)
            return QStringLiteral("%1 in steps of %2, %3 in steps of %4")
                .arg(QLatin1String(statusName(first->status)))
                .arg(steps.front())
                .arg(QLatin1String(statusName(result.status)))
                .arg(step);
        // Compared for declined scans too, so the items found before declining must not depend on
        // the step.
        const QString differ = itemsDiffer(first->items, result.items);
        if (!differ.isEmpty())
            return QStringLiteral("in steps of %1 against %2: %3")
                .arg(step)
                .arg(steps.front())
                .arg(differ);
    }
    // A declined text has no complete list of items to hold against Qt's.
    if (!first || first->status == MarkupScanner::Status::Declined)
        return {};
    const std::optional<QtReading> qt = qtReading(bytes, depth);
    // Without a reading from Qt there is nothing to compare, so agreement among the steps is
    // enough.
    if (!qt)
        return {};
    // Qt's items stand as the expected ones. An offset that could not be told is npos there and so
    // shows as a difference.
    const QString differ = itemsDiffer(qt->items, first->items);
    if (!differ.isEmpty())
        return QStringLiteral("Qt's reader against the scanner: ") + differ;
    if (qt->doctypeEnd != first->doctypeEnd)
        return QStringLiteral("the DOCTYPE ends at %1 for Qt's reader, at %2 for the scanner")
            .arg(qt->doctypeEnd)
            .arg(first->doctypeEnd);
    return {};
}
