// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "items/doctype_finder.h"

namespace {

// Walks the prolog as a state machine fed with consecutive pieces of the text. In read,
// readBetween looks at what opens next and sets the state, and the cases for the declaration,
// comments and instructions run to the construct's end and go back to Between. A marker that a
// piece's end may have cut is kept by hold and put ahead of the next piece. Found and Done are
// final: read then returns at once.
const QLatin1String doctypeOpening("<!DOCTYPE");
const QLatin1String commentOpening("<!--");
const QLatin1String declarationOpening("<?xml");

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool isPrefixOf(QStringView text, QLatin1String marker)
{
    return text.size() < marker.size() && QLatin1String(marker.data(), text.size()) == text;
}

} // namespace

void DoctypeFinder::read(QStringView piece, qint64 pieceStart)
{
    if (!searching())
        return;
    QString text = held;
    text += piece;
    // The held characters stand before the piece: with "<!DOC" held from 40 and the next piece at
    // 45, the joined text begins at 40, which start then gets.
    const qint64 textStart = pieceStart - held.size();
    held.clear();
    heldStart = -1;
    const QStringView all(text);
    qsizetype at = 0;
    while (at < all.size() && searching()) {
        switch (state) {
        case State::Start:
        case State::Between:
            readBetween(all, textStart, at);
            break;
        case State::Declaration:
            for (; at < all.size(); ++at) {
                const QChar c = all[at];
                // The open quote is a member, so a value that runs past the piece's end is still
                // known as quoted in the next one.
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c.unicode();
                } else if (c == u'?') {
                    if (at + 1 == all.size()) {
                        hold(all, textStart, at);
                        return;
                    }
                    if (all[at + 1] == u'>') {
                        at += 2;
                        state = State::Between;
                        break;
                    }
                }
            }
            break;
        case State::Comment:
        case State::Instruction: {
            const QLatin1String closing(state == State::Comment ? "-->" : "?>");
            const qsizetype found = all.indexOf(closing, at);
            if (found < 0) {
                // Keeps the last two characters of a comment, or one of an instruction, as the
                // closing marker may be split there. Going back no further than at keeps the
                // opening's own dashes out of it, so "<!-->" does not close itself.
                hold(all, textStart, qMax(at, all.size() - (closing.size() - 1)));
                return;
            }
            at = found + closing.size();
            state = State::Between;
            break;
        }
        case State::Found:
        case State::Done:
            return;
        }
    }
}

// Keeps the text from `from` for the next piece, which may complete what it begins.
void DoctypeFinder::hold(QStringView text, qint64 textStart, qsizetype from)
{
    held = text.sliced(from).toString();
    heldStart = textStart + from;
}

// Reads what begins at `at`: white space, or the opening of the next construct, which decides.
void DoctypeFinder::readBetween(QStringView text, qint64 textStart, qsizetype& at)
{
    // The declaration stands first or not at all.
    if (state == State::Between) {
        while (at < text.size() && isSpace(text[at]))
            ++at;
    }
    const QStringView rest = text.sliced(at);
    if (rest.isEmpty())
        return;
    const bool mayBeDeclaration = state == State::Start;
    if (isPrefixOf(rest, doctypeOpening) || isPrefixOf(rest, commentOpening)
        || (mayBeDeclaration && rest.size() <= declarationOpening.size()
            && (isPrefixOf(rest, declarationOpening) || rest == declarationOpening))) {
        hold(text, textStart, at);
        at = text.size();
        return;
    }
    state = State::Between;
    // rest[5] exists here, since a rest that is only "<?xml" or less was held above. The white
    // space test leaves "<?xml-stylesheet" to be read as an instruction.
    if (mayBeDeclaration && rest.startsWith(declarationOpening) && isSpace(rest[5])) {
        state = State::Declaration;
        at += declarationOpening.size();
    } else if (rest.startsWith(commentOpening)) {
        state = State::Comment;
        at += commentOpening.size();
    } else if (rest.startsWith(QLatin1String("<?"))) {
        state = State::Instruction;
        at += 2;
    } else if (rest.startsWith(doctypeOpening)) {
        start = textStart + at;
        state = State::Found;
    } else {
        state = State::Done;
    }
}
