/*
 * Parsing decodes the bytes, splits them into lines and tracks the current section, starting at
 * "General". Each Name=value line goes through setValue, so a repeated name, matched without
 * regard to case, keeps its last value. serialize() writes each value through encodeValue, whose
 * quoting and four-digit \x escapes are exactly what unquote reads back. Lookups scan the sections
 * and entries in order.
 */
#include "platform/IniText.h"

#include "platform/Text8.h"

#include <QStringDecoder>

namespace {

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Names as an older writer of this file stored them: blanks as "%20".
QString decodePercent(const QString& name)
{
    // Most names hold no '%' and are returned unchanged.
    if (!name.contains(QLatin1Char('%')))
        return name;
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Only a '%' followed by two hex digits is decoded, so "Team%20A" becomes "Team A", while
        // "%zz" or a '%' near the end stays as written.
        if (name[i] == QLatin1Char('%') && i + 2 < name.size() && isHexDigit(name[i + 1])
            && isHexDigit(name[i + 2])) {
            out += QChar(name.mid(i + 1, 2).toUShort(nullptr, 16));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The text between the quotes of a quoted value; false when it is not one
// (an unknown escape or a bare quote inside), and the value is then literal.
bool unquote(const QString& quoted, QString& out)
{
    if (quoted.size() < 2 || !quoted.startsWith(QLatin1Char('"')) || !quoted.endsWith(QLatin1Char('"')))
        return false;
    const QString inner = quoted.mid(1, quoted.size() - 2);
    out.clear();
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // An unescaped quote inside means this is no quoted value: "a"b" is kept literally, quotes
        // and all.
        if (c == QLatin1Char('"'))
            return false;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash at the very end escapes nothing, so the value is read literally.
        if (++i >= inner.size())
            return false;
        switch (inner[i].unicode()) {
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'a': out += QLatin1Char('\a'); break;
        case 'b': out += QLatin1Char('\b'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'v': out += QLatin1Char('\v'); break;
        case '0': out += QChar(0); break;
        case 'x': {
            qsizetype digits = 0;
            // Takes up to four hex digits and stops at the first that is not one: "\x4142" gives
            // U+4142, and "\x41g" gives 'A' followed by 'g'.
            while (digits < 4 && i + 1 + digits < inner.size() && isHexDigit(inner[i + 1 + digits]))
                ++digits;
            if (digits == 0)
                return false;
            out += QChar(inner.mid(i + 1, digits).toUShort(nullptr, 16));
            i += digits;
            break;
        }
        default: return false;
        }
    }
    return true;
}

QString decodeValue(const QString& written)
{
    QString unquoted;
    // When the text is not a well-formed quoted value, the raw text is kept, quotes included.
    return unquote(written, unquoted) ? unquoted : written;
}

QString decodeBytes(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // A single invalid sequence anywhere sends the whole file to Text8::decode, never part of it.
    if (!utf8.hasError())
        return text;
    return Text8::decode(bytes);
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
}

IniText::Parsed IniText::parse(const QByteArray& bytes)
{
    Parsed result;
    QString text = decodeBytes(bytes);
    // Without this, a BOM before a first "[Section]" line would not be trimmed away and would make
    // that line fail the '[' test.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Values that come before any section header belong to this section.
    QString section = QStringLiteral("General");
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        // Lines are split at '\n', and a trailing '\r' is removed, so CR LF and LF files read the
        // same.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString where = QStringLiteral("line %1").arg(n + 1);
        // A NUL stops the whole parse, so a binary file is never read as settings.
        if (line.contains(QChar(0))) {
            result.error = where + QStringLiteral(" holds a NUL byte: this is not a text file");
            return result;
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            // "[]" has only two characters and is refused. An empty name such as "[ ]" still
            // passes this test.
            if (!trimmed.endsWith(QLatin1Char(']')) || trimmed.size() < 3) {
                result.error = where + QStringLiteral(" \"%1\" is not a whole [Section] name").arg(trimmed);
                return result;
            }
            section = decodePercent(trimmed.mid(1, trimmed.size() - 2).trimmed());
            // A section header met again, in any case, reuses the section already made, so its
            // later values join the earlier ones.
            if (!result.text.findSection(section))
                result.text.m_sections.append({section, {}});
            continue;
        }
        // The name ends at the first '=', so a value may hold '=' but a name cannot.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? QString() : decodePercent(line.left(equals).trimmed());
        if (equals < 0 || name.isEmpty()) {
            result.error = where + QStringLiteral(" \"%1\" is neither a [Section] nor a Name=value line")
                                       .arg(trimmed.left(60));
            return result;
        }
        QString value = line.mid(equals + 1);
        // Only spaces and tabs are removed, and before unquoting, so blanks inside quotes survive.
        while (!value.isEmpty() && isBlank(value.front()))
            value.remove(0, 1);
        while (!value.isEmpty() && isBlank(value.back()))
            value.chop(1);
        result.text.setValue(section, name, decodeValue(value));
    }
    return result;
}

QString IniText::encodeValue(const QString& value)
{
    // A value is quoted when it begins with a quote (it would otherwise be read as a quoted value)
    // or has a blank at either end (parse would remove it). For example, "ä" is written as
    // "\x00e4" inside quotes.
    bool quote = value.startsWith(QLatin1Char('"'))
                 || (!value.isEmpty() && (isBlank(value.front()) || isBlank(value.back())));
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            quote = true;
    if (!quote)
        return value;
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            // Four digits always, so a hex digit after it is never taken in.
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QByteArray IniText::serialize() const
{
    QString out;
    for (const Section& section : m_sections) {
        // A blank line goes between sections, never before the first.
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        out += QLatin1Char('[') + section.name + QStringLiteral("]\n");
        for (const Entry& entry : section.entries)
            out += entry.name + QLatin1Char('=') + encodeValue(entry.value) + QLatin1Char('\n');
    }
    return Text8::encodeForFile(out);
}

IniText::Section* IniText::findSection(const QString& name)
{
    for (Section& section : m_sections)
        if (section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    return nullptr;
}

const IniText::Section* IniText::findSection(const QString& name) const
{
    for (const Section& section : m_sections)
        if (section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    return nullptr;
}

bool IniText::contains(const QString& section, const QString& name) const
{
    // value() returns null only for a missing name, because stored nulls are turned into empty
    // strings.
    return !value(section, name).isNull();
}

QString IniText::value(const QString& section, const QString& name) const
{
    if (const Section* found = findSection(section))
        for (const Entry& entry : found->entries)
            if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
                return entry.value.isNull() ? QStringLiteral("") : entry.value;
    return QString();
}

void IniText::setValue(const QString& section, const QString& name, const QString& value)
{
    Section* found = findSection(section);
    if (!found) {
        // New sections go at the end, so the order of the file is kept. The pointer is used only
        // within this call.
        m_sections.append({section, {}});
        found = &m_sections.back();
    }
    // Storing empty instead of null keeps null free to mean "missing" in value().
    const QString stored = value.isNull() ? QStringLiteral("") : value;
    for (Entry& entry : found->entries)
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0) {
            entry.value = stored;
            return;
        }
    // A new name is appended at the end. When a name is set again in a different case, the first
    // spelling is kept.
    found->entries.append({name, stored});
}
